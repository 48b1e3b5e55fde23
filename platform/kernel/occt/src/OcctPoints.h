// Points and directions between the kernel's math types and the engine's.
#pragma once
#include "kernel/Math.h"

#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>

namespace kernel::occt {

inline gp_Pnt pnt(const SPAposition& p) {
    return {p.x(), p.y(), p.z()};
}
inline gp_Dir dir(const SPAvector& v) {
    return {v.x(), v.y(), v.z()};
}
inline SPAposition pos(const gp_Pnt& p) {
    return {p.X(), p.Y(), p.Z()};
}
inline SPAunit_vector unit(const gp_Dir& d) {
    return {d.X(), d.Y(), d.Z()};
}
inline SPAvector vec(const gp_Dir& d, double len) {
    return {d.X() * len, d.Y() * len, d.Z() * len};
}

} // namespace kernel::occt
