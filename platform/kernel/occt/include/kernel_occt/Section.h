// Sections of bodies by tool bodies, computed by the geometry engine behind
// the kernel. Every call returns an outcome and lets no exception out.
#pragma once
#include "kernel/Outcome.h"

namespace kernel {

class BODY;

// A new wire body of the curves where the blank meets the tool, each edge
// with a curve of its own that ends where the edge ends. A tool that is one
// planar face without loops stands for its whole plane. Neither body
// changes; a tool that misses the blank gives a body without wires.
outcome api_slice(BODY* tool, BODY* blank, BODY*& graph);

} // namespace kernel
