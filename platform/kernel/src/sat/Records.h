// What the SAT writer and reader share: the pointer fields of each record in
// record order, and the SAT type name pieces of an entity.
#pragma once
#include "kernel/Entity.h"

#include <string>
#include <vector>

namespace kernel {

// False for records the writer leaves out (parameter-space curves).
bool savable(const ENTITY* e);
// Pointer fields in record order, the attribute pointer first; null entries
// stand for empty slots.
struct PointerFields {
    ENTITY* p[6] = {};
    int n = 0;
    void add(ENTITY* e) { p[n++] = e; }
    ENTITY* const* begin() const { return p; }
    ENTITY* const* end() const { return p + n; }
};
PointerFields pointerFields(ENTITY* e);
// "plane-surface" -> {"plane", "surface"}.
std::vector<std::string> typeChain(const ENTITY* e);

} // namespace kernel
