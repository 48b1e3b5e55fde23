// The player's cairo side: plays a checked metafile onto any cairo context.
#pragma once
#include "emf/Player.h"

#include <cairo.h>

namespace emf::detail {

base::Status playOnCairo(const EnhMetaFile& file, cairo_t* cr, const Rect& dst, const PlayOptions& options);

} // namespace emf::detail
