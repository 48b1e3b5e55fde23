// Helpers of the edits of a cached body's faces: the face array the kernel's
// local operations take, the body a face belongs to, the marker walks that
// sweep faces one after another, and the split of a body into one sheet per
// face.
#pragma once
#include <memory>
#include <vector>

namespace kernel {
class BODY;
class ENTITY;
class ENTITY_LIST;
class FACE;
} // namespace kernel

// A new array with a copy of the vector's pointers; false, and no array, for
// an empty vector.
bool toEntityArray(const std::vector<kernel::FACE*>& faces, std::unique_ptr<kernel::FACE*[]>& array);

// Face to shell to lump to body through the owner links; null when a link is
// missing.
kernel::BODY* owningBody(const kernel::FACE* face);

// Null at once for an empty face vector; otherwise the first entity of the
// list that carries a marker, whose marker is lost; null when none has one.
kernel::ENTITY* takeMarkedEntity(const kernel::ENTITY_LIST& list, const std::vector<kernel::ENTITY*>& faces);

// The marker walks: the vector's last face is swept first, then each face
// that still carries a marker, in the body's face order, until none is left.
// Markers the body carried before are cleared first. False for an empty
// vector; a kernel failure throws. steps, when given, counts the faces swept.
bool sweepFacesAlongWire(std::vector<kernel::ENTITY*>& faces, kernel::BODY* path, int* steps = nullptr);
bool extrudeFacesByDistance(std::vector<kernel::ENTITY*>& faces, double distance, double draftAngle,
                            int* steps = nullptr);

// One double-sided sheet per face of a copy of the body, in the body's face
// order; the body stays as it is. The caller owns the pieces.
bool splitFacesIntoBodies(kernel::BODY* body, std::vector<kernel::BODY*>& pieces);
