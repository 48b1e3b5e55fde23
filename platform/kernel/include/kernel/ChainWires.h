// Wire bodies of free edges that follow one another end to end whichever way
// each edge runs, as loose curves picked up into a loop do. The call returns
// an outcome and lets no exception out; on failure nothing changes and the
// out pointer is untouched.
#pragma once
#include "kernel/Outcome.h"

namespace kernel {

class BODY;
class EDGE;

// A wire body of the free edges in order, each on one new coedge that runs
// along its edge or against it, so that it starts where the coedge before it
// ends. The first coedge runs against its edge only when the edge's start,
// not its end, meets the second edge. Meeting vertices within resabs are
// merged; when the chain's end comes back to its start the wire is a ring.
// The edges belong to the body on success. Refused: no edges, a null or
// non-free edge, an edge that meets the one before it at neither end.
outcome api_make_chain_wire_body(int count, EDGE* const* edges, BODY*& body);

} // namespace kernel
