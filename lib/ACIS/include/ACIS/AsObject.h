// One cached body with its display list. The object owns the body: ending
// the object deletes the body through the kernel, whatever the kernel answers.
#pragma once
#include "ACIS/CAsDisplayObject.h"

namespace kernel {
class BODY;
class SPAbox;
class SPAtransf;
} // namespace kernel

enum DisplayMode : int { DisplayNone = 0, DisplayWireframe = 1, DisplayShaded = 2 };

class CAsObj {
public:
    CAsObj() = default;
    explicit CAsObj(kernel::BODY* body) : m_body(body) {}
    CAsObj(const CAsObj&) = delete;
    CAsObj& operator=(const CAsObj&) = delete;
    virtual ~CAsObj();

    kernel::BODY* getBody() const { return m_body; }
    // Replaces the pointer; the old body is not deleted.
    void setBody(kernel::BODY* body) { m_body = body; }

    // Applies the transform to the body (a failed outcome throws) and then to
    // every point of the display.
    void transform(const kernel::SPAtransf& t);
    kernel::SPAbox getBox() const;
    CAsDisplayObject& getDisplay() { return m_display; }

    DisplayMode mode = DisplayNone;
    int isolines = 0;
    double resolution = 0.0;

private:
    kernel::BODY* m_body = nullptr;
    CAsDisplayObject m_display;
};
