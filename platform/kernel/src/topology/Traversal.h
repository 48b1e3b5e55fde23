// The one traversal order of the kernel (see kernel/Api.h), as a walk that
// calls a visitor for every topological entity below a start entity.
#pragma once
#include "kernel/Topology.h"

#include <functional>

namespace kernel {

// How far down a walk goes: to the vertices, or no further than the faces
// and wires (for lists of lumps, shells, faces or wires).
enum class WalkDepth { Vertices, Faces };

// Visits each entity once, parents before children. The walk is bounded, so
// corrupt (cyclic) chains end it instead of hanging. Its cost is linear in
// what it visits: each entity is marked as seen, no set is built.
void walkTopology(ENTITY* start, const std::function<void(ENTITY*)>& visit,
                  WalkDepth depth = WalkDepth::Vertices);

} // namespace kernel
