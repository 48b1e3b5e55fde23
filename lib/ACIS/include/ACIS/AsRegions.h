// Closed loops among the host's curves and the plane regions over them. A
// closed curve is a loop by itself; open curves are chained end to end,
// whichever way each runs, until a chain comes back to where it started.
#pragma once
#include <host/Point3.h>

#include <list>
#include <vector>

namespace geodata {
class curve;
} // namespace geodata

namespace kernel {
class BODY;
} // namespace kernel

// The curves of one loop in chain order. They stay the host's: a loop frees
// only its own list.
class AsLoop : public std::list<geodata::curve*> {
public:
    virtual ~AsLoop() = default;

    // A new wire body through the kernel edges of the curves in order, or
    // null when the edges cannot be made or do not chain.
    kernel::BODY* makeWireBody();
    // The wire covered with a double-sided planar face, or null when it
    // cannot be covered.
    kernel::BODY* makeRegionBody();
};

// Appends the loops found: first each closed curve in input order, then the
// chains in the order found. Curves without both end points, and open curves
// that lead nowhere, are in no loop. The caller owns the loops.
void buildLoops(const std::vector<geodata::curve*>& curves, std::vector<AsLoop*>& loops);

// Depth-first search through the pool for a chain from current back to
// start. The curves that touch current are taken out of the pool; the one
// that leads back goes to the back of the loop (so the loop gets the chain
// innermost first) and the others return to the back of the pool.
bool growLoop(AsLoop& loop, std::list<geodata::curve*>& pool, const Point3& start, const Point3& current);
