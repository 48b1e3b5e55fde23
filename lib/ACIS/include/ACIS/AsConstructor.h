// Builders of kernel topology from plain data: solids and sheets from a
// polyface mesh, a body around loose topology, a planar face over a closed
// wire, free copies of a body's edges, and the small pieces these use.
//
// Each builder that makes topology runs in one kernel API block (nested
// builders join the block of their caller), so a failure leaves nothing
// behind; it then throws std::exception after checkOutcome has put the
// block's error number in lastErrorCode (a failure of the builder's own, or
// a nested builder's, is the kernel's generic API failure). What a builder
// returns belongs to the caller.
#pragma once
#include <host/Point3.h>

#include <cstdint>
#include <vector>

namespace kernel {
class ENTITY;
class ENTITY_LIST;
class BODY;
class FACE;
class LOOP;
class EDGE;
class VERTEX;
class PLANE;
} // namespace kernel

// One face of a polyface mesh: one-based indices into the vertex points, 0
// for an empty slot (empty slots only at the end). A negative index hides the
// edge that starts at that vertex when the mesh is shown; the builders use
// the magnitude. The vertex order is counter-clockwise seen from outside.
struct MeshFace {
    std::int32_t slot[4] = {0, 0, 0, 0};
};
static_assert(sizeof(MeshFace) == 4 * sizeof(std::int32_t), "MeshFace is four int32");

// Results of coverPlanarWire.
enum CoverCode : int {
    CoverSecondCheckFailed = -3, // the wire crosses itself
    CoverFirstCheckFailed = -2,  // the wire is not closed
    CoverNotPlanar = -1,
    CoverNothing = 0, // no body, no wire, or the kernel could not cover it
    CoverDone = 1,
};

// A solid or sheet of one lump and one shell, one planar face per record, in
// order; edges that two records share are made once, with partner coedges.
// Records that are all 0 give no face. Refused (std::exception, nothing left
// behind): no face at all, a 0 before a used slot, fewer than three used
// slots, an index outside the points, one vertex twice in a row, an edge
// that a third face would share. Points that no face uses are not kept.
kernel::BODY* makePolyfaceBody(const std::vector<Point3>& vertices, const std::vector<MeshFace>& faces);

// The face of one record over the given vertices (made by makeVertices),
// reusing an edge that already joins two consecutive vertices; null for an
// all-zero record or no vertices. Refusals as for makePolyfaceBody, and when
// two edges already join two consecutive vertices.
kernel::FACE* makePolyfaceFace(std::vector<kernel::VERTEX*>& vertices, const MeshFace& face);

// Appends one new vertex (on a new point) per position, in order.
void makeVertices(const std::vector<Point3>& points, std::vector<kernel::VERTEX*>& out);

// A new edge from start to end on a new line through them; refused for
// vertices closer than resabs.
kernel::EDGE* makeStraightEdge(kernel::VERTEX* start, kernel::VERTEX* end);

// A new plane through the start of the loop's second coedge, with the
// right-hand normal of the loop's direction.
kernel::PLANE* makeLoopPlane(kernel::LOOP* loop);

// Adds to out every entity that is in both a and b; true when out is not
// empty.
bool commonEdges(const kernel::ENTITY_LIST& a, const kernel::ENTITY_LIST& b, kernel::ENTITY_LIST& out);

// A body is returned as it is; a lump, shell, wire or face gets a new body
// (with the lump and shell it lacks) around it, linked both ways. Anything
// else throws with lastErrorCode at the kernel's generic API failure.
kernel::BODY* wrapInBody(kernel::ENTITY* entity);

// Covers the body's first wire with a planar face (a CoverCode). With a
// direction, the face's outward side is the one the direction points to
// (the plane taken through the body's transform; a direction in the plane
// counts as pointing against it); without one the face is double-sided with
// both sides outside. Throws only when the body's wires cannot be listed or
// the face cannot be turned over.
int coverPlanarWire(kernel::BODY* body, const Point3* direction);

// Appends a free copy (its own two vertices and curve) of every edge of the
// body; the body stays as it was. On failure out is as it was on entry.
void copyFreeEdges(kernel::BODY* body, std::vector<kernel::EDGE*>& out);

// Deletes the entity through the kernel; null does nothing.
void deleteEntity(kernel::ENTITY* entity);
