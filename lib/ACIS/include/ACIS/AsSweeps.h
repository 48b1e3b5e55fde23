// Helpers the sweeps of regions and of faces share.
#pragma once
#include <vector>

namespace kernel {
class BODY;
class ENTITY;
class SURFACE;
} // namespace kernel

// *copy receives a new copy of the open wire body, moved so that one of its
// ends lies on the plane: the start when the end lies farther from the
// plane, else the end. Throws std::exception on a kernel failure (or a
// surface that is no plane) after deleting the copy; *copy stays null until
// the copy exists. Returns 1.
int placePathOnPlane(kernel::BODY* wire, const kernel::SURFACE* plane, kernel::BODY** copy);

// Every entity but the last gets a marker attribute; the last leaves the
// vector and is returned (null for an empty vector).
kernel::ENTITY* markAllButLast(std::vector<kernel::ENTITY*>& entities);
