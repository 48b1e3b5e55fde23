// Attributes: records chained on an owning entity. The kernel defines the base
// and the RGB colour attribute; other attribute classes (the bridge's colour
// and marker) register their SAT restore functions by type name.
#pragma once
#include "kernel/Entity.h"

#include <memory>
#include <string>
#include <vector>

namespace kernel {

class SatWriteContext;
class SatReadContext;

class ATTRIB : public ENTITY {
public:
    EntityType identity() const override { return EntityType::Attrib; }
    const char* type_name() const override { return "attrib"; }
    ENTITY* owner() const override { return m.owner; }
    ATTRIB* next() const { return m.next; }
    ATTRIB* previous() const { return m.previous; }
    // Links the attribute into the chain of the new owner (null: unowned).
    void set_owner(ENTITY* owner);
    // Detaches the attribute from its owner and deletes it.
    void lose() override;

    // SAT type name pieces, most derived first, ending with "attrib":
    // e.g. {"rgb_color", "st", "attrib"} is written "rgb_color-st-attrib".
    virtual std::vector<std::string> sat_type_chain() const { return {"attrib"}; }
    // Writes the fields after the common attribute part.
    virtual void save_data(SatWriteContext& out) const;
    // Copy for a copied owner; null when the attribute does not travel.
    virtual ATTRIB* copy_attrib() const { return nullptr; }

protected:
    explicit ATTRIB(ENTITY* owner = nullptr);
    std::function<void()> snapshot() override;

private:
    friend class ENTITY;
    struct Fields {
        ENTITY* owner = nullptr;
        ATTRIB* next = nullptr;
        ATTRIB* previous = nullptr;
    } m;
};

// First attribute of a chain with the given most-derived SAT name (e.g.
// "rgb_color"), or null.
ATTRIB* find_attrib(const ENTITY* owner, const std::string& leafName);

// The kernel's RGB colour: three doubles in 0..1.
class ATTRIB_RGB : public ATTRIB {
public:
    ATTRIB_RGB(ENTITY* owner, double red, double green, double blue);
    std::vector<std::string> sat_type_chain() const override { return {"rgb_color", "st", "attrib"}; }
    double red() const { return m.r; }
    double green() const { return m.g; }
    double blue() const { return m.b; }
    void set_color(double red, double green, double blue);
    void save_data(SatWriteContext& out) const override;
    ATTRIB* copy_attrib() const override;

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        double r = 0, g = 0, b = 0;
    } m;
};

// Restores an attribute class from the fields after the common attribute part
// (make it unowned: the reader links it to its owner once every record is
// read); throw KernelError on bad data.
using AttribRestoreFn = ATTRIB* (*)(SatReadContext& in);

// Registers a restore function under the full SAT type name (e.g.
// "color-adesk-attrib"). Attributes of unregistered types are skipped on read.
void register_attrib_restore(const std::string& fullTypeName, AttribRestoreFn fn);
void unregister_attrib_restore(const std::string& fullTypeName);

} // namespace kernel
