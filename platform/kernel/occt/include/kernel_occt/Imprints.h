// Imprints and clean-up of a body's faces by the geometry engine. Every call
// returns an outcome, lets no exception out and leaves the bodies as they
// were when it fails.
#pragma once
#include "kernel/Outcome.h"

namespace kernel {

class BODY;

// Splits the blank's faces and edges where the tool meets them: along the
// intersection curves of a tool with faces, along the tool's own edges for a
// wire tool. The blank keeps its shape; pieces of a split face keep its
// attributes. The tool stays as it is.
outcome api_imprint(BODY* tool, BODY* blank);

// Merges neighbouring faces that lie on one surface, and edges on one curve,
// into one (an imprint's split goes away). The survivor keeps its own
// attributes; those of a merged face move to it where it has none.
outcome api_clean_body(BODY* body);

} // namespace kernel
