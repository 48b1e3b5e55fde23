// A wire's coedges in chain order and the points that stand for its shape,
// shared by the planar-wire test, the wire checks and the cover.
#pragma once
#include "kernel/Outcome.h"
#include "kernel/Topology.h"

#include <vector>

namespace kernel {

// Refuses a list of edges a new wire cannot be made of: none, a missing edge
// or vertex (NullArgument), or an edge some coedge already uses (BadTopology).
inline void requireFreeEdges(int count, EDGE* const* edges) {
    if (count < 1 || !edges)
        sys_error(err::NullArgument, "wire without edges");
    for (int i = 0; i < count; ++i)
        if (!edges[i] || !edges[i]->start() || !edges[i]->end())
            sys_error(err::NullArgument, "wire edge missing");
        else if (edges[i]->coedge())
            sys_error(err::BadTopology, "wire edge already in use");
}

// The coedges from the start of the chain, each once. A closed ring starts
// at the wire's own coedge; an open chain at the coedge whose previous link
// is null or points back at itself.
std::vector<COEDGE*> wireCoedges(const WIRE* wire);

// Points along one coedge in its direction, its end excluded: the start for
// a line, samples along the edge for a curve.
void coedgePoints(const COEDGE* c, std::vector<SPAposition>& out);

// The polygon of the whole chain, and for each point the index of the coedge
// it came from.
void chainPolygon(const std::vector<COEDGE*>& chain, std::vector<SPAposition>& points,
                  std::vector<int>* owners = nullptr);

} // namespace kernel
