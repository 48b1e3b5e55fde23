// Local operations on the faces of a solid, computed by the geometry engine:
// the neighbouring faces stretch or shrink to meet the faces that move, and
// the solid changes in place. Every call takes the faces of one body, returns
// an outcome, lets no exception out and leaves the body as it was when it
// fails: a request that cannot give a valid closed solid of positive volume
// (a face pushed through the opposite one, an offset the body cannot take)
// is refused. Colours and other attributes stay with the faces, edges and
// vertices that survive; new faces carry none. The limiting box is accepted
// and not used: the faces extend as far as their neighbours need.
#pragma once
#include "kernel/Math.h"
#include "kernel/Outcome.h"

namespace kernel {

class BODY;
class FACE;

// Moves the faces by the transform: each plane of a listed face is replaced
// by its image, and the neighbours follow. Only planar faces move; a plane
// turned over onto itself, or by a right angle or more, is refused.
outcome api_move_faces(int count, FACE* const* faces, const SPAtransf& transform, const SPAbox& box);

// Moves the faces along their outward normals by distance (inwards when
// negative); a curved face is offset as a parallel surface.
outcome api_offset_faces(int count, FACE* const* faces, double distance, const SPAbox& box);

// Removes the faces and closes the gap by extending their neighbours (a
// blend or a hole goes away).
outcome api_remove_faces(int count, FACE* const* faces, const SPAbox& box);

// Tilts each face about the line where it meets the plane through point with
// the given normal, so that it makes the angle with the normal: a positive
// angle narrows the solid towards the normal's side. |angle| must be below a
// right angle. The integer is accepted and not used.
outcome api_taper_faces(int count, FACE* const* faces, const SPAposition& point, const SPAunit_vector& normal,
                        const double& angle, const SPAbox& box, int);

// Hollows the solid: the listed faces are kept, every other face of the body
// is opened, and a wall of the thickness is built inside the kept faces
// (outside them for a negative thickness). With nothing opened the result is
// closed with a void inside; with every face opened it is refused.
outcome api_hollow_body(BODY* body, int count, FACE* const* faces, double thickness, const SPAbox& box);

} // namespace kernel
