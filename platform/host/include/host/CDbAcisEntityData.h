// The entity record that crosses the modeler interface: the body as SAT text
// and the kind of body it is. The host names every solid by its text.
#pragma once
#include <string>

class CDbAcisEntityData {
public:
    enum EType : int {
        None = 0,   // no kind: cannot be looked up
        Solid = 1,  // solid body
        Region = 2, // body whose faces are all planar and lie in one plane
        Sheet = 3,  // sheet or any other body
    };

    CDbAcisEntityData() = default;
    CDbAcisEntityData(const std::string& sat, const EType& type);
    CDbAcisEntityData(const CDbAcisEntityData&) = default;
    CDbAcisEntityData& operator=(const CDbAcisEntityData&) = default;
    virtual ~CDbAcisEntityData();

    const std::string& getSat() const { return m_sat; }
    void setSat(const std::string& text) { m_sat = text; }
    EType getType() const { return m_type; }
    void setType(const EType& type) { m_type = type; }

    // Back to an empty text of kind None.
    void clear();

private:
    std::string m_sat;
    EType m_type = None;
};
