// The one traversal order of the kernel (see kernel/Api.h), as a walk that
// calls a visitor for every topological entity below a start entity.
#pragma once
#include "kernel/Topology.h"

#include <functional>
#include <unordered_set>

namespace kernel {

// Visits each entity once, parents before children. The walk is bounded, so
// corrupt (cyclic) chains end it instead of hanging.
void walkTopology(ENTITY* start, const std::function<void(ENTITY*)>& visit);

} // namespace kernel
