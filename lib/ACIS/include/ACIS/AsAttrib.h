// The bridge's own attributes on kernel entities: the host colour index on
// faces and edges (family "adesk", class "color") and a data-free marker
// (family "itc", class "marker"). They travel with their owners through SAT
// text, copies, splits and merges.
#pragma once
#include <kernel/Attrib.h>
#include <kernel_occt/AttribEvents.h>

#include <functional>

// Type numbers the bridge gives its classes at load: family, then class.
int attribTypeNumber(const char* typeName);

class CAsAcadAttrib : public kernel::ATTRIB {
public:
    explicit CAsAcadAttrib(kernel::ENTITY* owner = nullptr) : ATTRIB(owner) {}
    std::vector<std::string> sat_type_chain() const override { return {"adesk", "attrib"}; }
    kernel::ATTRIB* copy_attrib() const override { return new CAsAcadAttrib(nullptr); }
    virtual const char* typeName() const { return "adesk"; }
    // Type number at a derivation level (0: the class's own, 1: the kernel
    // attribute's, above the class's level: -1; negative: the base one up).
    virtual int identityAt(int level) const;
};

class CAsAcadColorAttrib : public CAsAcadAttrib, public kernel::AttribEvents {
public:
    CAsAcadColorAttrib(kernel::ENTITY* owner, int colour) : CAsAcadAttrib(owner), m_colour(colour) {}
    std::vector<std::string> sat_type_chain() const override { return {"color", "adesk", "attrib"}; }
    const char* typeName() const override { return "color"; }
    int identityAt(int level) const override;
    int colour() const { return m_colour; }
    void setColour(int colour);
    void save_data(kernel::SatWriteContext& out) const override;
    kernel::ATTRIB* copy_attrib() const override { return new CAsAcadColorAttrib(nullptr, m_colour); }
    void split_owner(kernel::ENTITY* newPiece) override;
    void merge_owner(kernel::ENTITY* other, bool deleteOwner) override;

protected:
    std::function<void()> snapshot() override;

private:
    int m_colour;
};

class CAsAttrib : public kernel::ATTRIB {
public:
    explicit CAsAttrib(kernel::ENTITY* owner = nullptr) : ATTRIB(owner) {}
    std::vector<std::string> sat_type_chain() const override { return {"itc", "attrib"}; }
    kernel::ATTRIB* copy_attrib() const override { return new CAsAttrib(nullptr); }
    virtual const char* typeName() const { return "itc"; }
    virtual int identityAt(int level) const;
};

class CAsAttribMarker : public CAsAttrib, public kernel::AttribEvents {
public:
    explicit CAsAttribMarker(kernel::ENTITY* owner = nullptr) : CAsAttrib(owner) {}
    std::vector<std::string> sat_type_chain() const override { return {"marker", "itc", "attrib"}; }
    const char* typeName() const override { return "marker"; }
    int identityAt(int level) const override;
    kernel::ATTRIB* copy_attrib() const override { return new CAsAttribMarker(nullptr); }
    void split_owner(kernel::ENTITY* newPiece) override;
    void merge_owner(kernel::ENTITY* other, bool deleteOwner) override;
    void copy_owner(kernel::ENTITY* copy) override;
};

// The entity's first colour or marker attribute, or null.
CAsAcadColorAttrib* findColorAttrib(const kernel::ENTITY* e);
CAsAttribMarker* findMarker(const kernel::ENTITY* e);
