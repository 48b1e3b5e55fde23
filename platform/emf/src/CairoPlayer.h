// The player's cairo side: plays a checked metafile onto any cairo context.
#pragma once
#include "emf/Player.h"

#include <cairo.h>

#include <vector>

namespace emf::detail {

// `clip`: device rectangles the drawing must stay in besides `dst` (the
// target context's own clipping); empty for none.
base::Status playOnCairo(const EnhMetaFile& file, cairo_t* cr, const Rect& dst, const PlayOptions& options,
                         const std::vector<Rect>& clip = {});

} // namespace emf::detail
