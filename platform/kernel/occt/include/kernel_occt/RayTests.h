// Rays against bodies and faces, and the smooth chain of an edge, computed
// by the geometry engine behind the kernel. Every call returns an outcome
// and lets no exception out.
#pragma once
#include "kernel/EntityList.h"
#include "kernel/Math.h"
#include "kernel/Outcome.h"

#include <vector>

namespace kernel {

class BODY;
class EDGE;
class ENTITY;
class FACE;

// One entity the ray met: a face it passes through, or an edge or vertex
// within the radius of it. param is the distance along the unit direction
// from the root to the hit.
struct ray_hit {
    ENTITY* entity = nullptr;
    double param = 0;
};

// The hits of the half-line from root along dir with one face, its edges
// and its vertices, appended to hits (nearest first within this face).
outcome api_ray_test_face(const SPAposition& root, const SPAunit_vector& dir, double radius, FACE* face,
                          std::vector<ray_hit>& hits);

// The faces, edges and vertices of the body that the half-line meets, in
// order along it (each entity once, at its nearest hit), with their
// parameters; wanted > 0 keeps only the first that many. hits and params
// are emptied first.
outcome api_ray_test_body(const SPAposition& root, const SPAunit_vector& dir, double radius, int wanted,
                          BODY* body, ENTITY_LIST& hits, std::vector<double>& params);

// Whether the half-line passes within tol of the box.
bool ray_hits_box(const SPAposition& root, const SPAunit_vector& dir, const SPAbox& box, double tol);

// The edges that meet edge tangent-continuously, directly or through other
// such edges, within the same body; the edge itself comes first.
outcome api_tangent_chain(EDGE* edge, ENTITY_LIST& chain);

} // namespace kernel
