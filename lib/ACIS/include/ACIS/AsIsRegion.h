// Whether a body is a region: flat, with all its faces in one plane and
// facing one way.
#pragma once

namespace kernel {
class ENTITY;
} // namespace kernel

// True for a body without faces, and for one whose faces all lie on planes
// with the first face's plane normal (within resabs) and root points on that
// plane. A curved face, or a coplanar face whose plane points the other way,
// makes it false.
bool isRegion(const kernel::ENTITY* body);
