// Polylines of edges for displays, and the edge queries that go with them.
// Every call that can fail returns an outcome and lets no exception out.
#pragma once
#include "kernel/Math.h"
#include "kernel/Outcome.h"

namespace kernel {

class EDGE;
class CURVE;

// The edge's parameter range in its own direction; for an edge that runs
// against its curve these are the negated curve parameters.
SPAinterval edge_param_range(const EDGE* edge);
// False when the range cannot be drawn: unbounded, not a number, or empty.
bool usable_param_range(const SPAinterval& range);
// True when the edge starts and ends at one vertex and is not a point.
bool edge_closed(const EDGE* edge);

// Points of the curve from the range's start to its end, so that no part of
// the curve strays farther than the tolerance from the polyline, into points
// (capacity positions). count
// is the number written; a count equal to capacity means the buffer may have
// been too small, and the caller tries again with a larger one. The
// tolerance is raised to a millionth of the curve's extent (and to resabs),
// and a curve needs at most tessellation_point_limit points, so any
// tolerance gives a bounded count.
outcome api_tessellate_curve(const CURVE* curve, const SPAinterval& range, double tolerance,
                             SPAposition* points, int capacity, int& count);
constexpr int tessellation_point_limit = 1 << 16;

} // namespace kernel
