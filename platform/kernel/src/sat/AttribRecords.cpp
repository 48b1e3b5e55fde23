// The colour attribute and the restore functions of attribute types: both
// read and write SAT records, so they live with the SAT layer.
#include "AttribRegistry.h"
#include "kernel/Attrib.h"
#include "kernel/Sat.h"

#include <map>

namespace kernel {

ATTRIB_RGB::ATTRIB_RGB(ENTITY* owner, double red, double green, double blue) : ATTRIB(owner) {
    m.r = red;
    m.g = green;
    m.b = blue;
}

void ATTRIB_RGB::set_color(double red, double green, double blue) {
    // Saves the old colour for undo, so it has to come before the assignment.
    backup();
    m = {red, green, blue};
}

// The order red, green, blue is the record layout that restoreRgb reads back; change both
// together.
void ATTRIB_RGB::save_data(SatWriteContext& out) const {
    out.stream().writeDouble(m.r);
    out.stream().writeDouble(m.g);
    out.stream().writeDouble(m.b);
}

// The copy starts without an owner.
ATTRIB* ATTRIB_RGB::copy_attrib() const {
    return new ATTRIB_RGB(nullptr, m.r, m.g, m.b);
}

std::function<void()> ATTRIB_RGB::snapshot() {
    auto base = ATTRIB::snapshot();
    Fields saved = m;
    return [this, base, saved] {
        base();
        m = saved;
    };
}

namespace {

// A function-local static is built on first use, so registering works even during static
// initialisation elsewhere.
std::map<std::string, AttribRestoreFn>& registry() {
    static std::map<std::string, AttribRestoreFn> r;
    return r;
}

ATTRIB* restoreRgb(SatReadContext& in) {
    // Separate statements fix the read order; as constructor arguments the three reads could run
    // in any order.
    double r = in.stream().readDouble();
    double g = in.stream().readDouble();
    double b = in.stream().readDouble();
    return new ATTRIB_RGB(nullptr, r, g, b);
}

} // namespace

void register_attrib_restore(const std::string& fullTypeName, AttribRestoreFn fn) {
    // Registering a name again replaces the earlier function.
    registry()[fullTypeName] = fn;
}

void unregister_attrib_restore(const std::string& fullTypeName) {
    registry().erase(fullTypeName);
}

AttribRestoreFn findAttribRestore(const std::string& fullTypeName) {
    // The built-in type is tested first, so an entry registered under this name is never
    // consulted. Unknown names give nullptr.
    if (fullTypeName == "rgb_color-st-attrib")
        return &restoreRgb;
    auto it = registry().find(fullTypeName);
    return it == registry().end() ? nullptr : it->second;
}

} // namespace kernel
