// Free edges and wire bodies made from plain data: straight and elliptical
// edges, wire bodies of given edges, polylines and bulged polylines. Every
// call returns an outcome and lets no exception out; on failure nothing is
// left behind and the out pointer is untouched. What a call makes belongs
// to the caller.
#pragma once
#include "kernel/Math.h"
#include "kernel/Outcome.h"

namespace kernel {

class BODY;
class EDGE;

// A straight edge from a to b, parameter 0 at a and |b - a| at b.
// CoincidentPoints when a and b are within resabs.
outcome api_make_line_edge(const SPAposition& a, const SPAposition& b, EDGE*& edge);

// An elliptical edge from start to end (start <= end) on the ellipse
// centre + M cos t + ratio (N x M) sin t. A span of a full turn, or none at
// all, gives the closed ellipse from start round to start + 2 pi, on one
// vertex. Refused: a zero normal, a zero major axis or one not at right
// angles to the normal, a ratio outside (0, 1], start above end.
outcome api_make_ellipse_edge(const SPAposition& centre, const SPAvector& normal, const SPAvector& majorAxis,
                              double ratio, double start, double end, EDGE*& edge);

// A wire body of the free edges in order, each on one new coedge along the
// edge. Consecutive edges must meet: their vertices are merged where the end
// of one lies within resabs of the start of the next; when the last ends at
// the first's start the chain is a ring. The edges belong to the body on
// success. Refused: no edges, a null or non-free edge, a gap.
outcome api_make_wire_body(int count, EDGE* const* edges, BODY*& body);

// A wire body of straight edges through the points in order; a point within
// resabs of the one before it is passed over. Fewer than two distinct points
// are refused.
outcome api_make_polyline_wire(int count, const SPAposition* points, BODY*& body);

// As the polyline, but segment i is the circular arc whose bulge (the tangent
// of a quarter of its angle, positive counter-clockwise about the normal) is
// bulges[i]; a zero bulge is a straight segment. bulgeCount must cover the
// segments (count - 1); of repeated points, the segment leaving the last
// one gives the bulge.
outcome api_make_bulge_wire(const SPAvector& normal, int count, const SPAposition* points, int bulgeCount,
                            const double* bulges, BODY*& body);

} // namespace kernel
