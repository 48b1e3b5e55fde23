// Chains of host curves and the ends of wire bodies.
#pragma once
#include <kernel/Math.h>

#include <vector>

namespace geodata {
class curve;
} // namespace geodata

namespace kernel {
class BODY;
class WIRE;
} // namespace kernel

// Reorders the curves so that each one meets the previous one's far end,
// by its start or by its end (a curve met backwards is not reversed). True
// only when the chain closes; fewer than two curves, or a curve that finds
// no follower, give false. The vector stays reordered either way.
bool sortCurveChain(std::vector<geodata::curve*>& curves);

// The start of the first coedge of the body's first wire: the first shell's
// wire of its first lump, or the body's own first wire (where the kernel
// keeps a wire body's wires). A body without a wire throws std::exception.
kernel::SPAposition wireStartPoint(const kernel::BODY* body);
// The end of the wire that starts at the first coedge: the coedge reached by
// the next links at an open end or before the chain closes. A missing link
// throws std::exception.
kernel::SPAposition wireEndPoint(const kernel::BODY* body);

// The first wire of the first shell of a body's only lump, or the body's own
// first wire when it has no lump; null for a null body, more than one lump,
// no shell or no wire.
kernel::WIRE* firstWire(const kernel::BODY* body);
