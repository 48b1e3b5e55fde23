// One cached body with its display list. The object owns the body: ending
// the object deletes the body through the kernel, whatever the kernel answers.
#pragma once
#include "ACIS/CAsDisplayObject.h"

namespace kernel {
class BODY;
class SPAbox;
class SPAtransf;
} // namespace kernel
struct HostDisplayRecord;
struct Point3;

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

    // The host's records of the display for the request: the present list
    // when it fits (mode, isolines, resolution within the mode's ratio),
    // else a new one. A negative isoline count asks for the shaded display.
    void updateDisplay(HostDisplayRecord** out, int isolines, double resolution);
    // Builds the list again in the stored mode. A failed build leaves an
    // empty list, mode None and no drawn-markers on the body's edges.
    void rebuildDisplay();
    // The first point of the first chain that has one; builds the list
    // first when it is empty.
    bool getFirstPoint(Point3* out);
    void buildWireframe();
    // The faces' facets at the stored resolution (AsShadedDisplay.cpp).
    void buildShaded();

    DisplayMode mode = DisplayNone;
    int isolines = 0;
    double resolution = 0.0;

private:
    kernel::BODY* m_body = nullptr;
    CAsDisplayObject m_display;
};
