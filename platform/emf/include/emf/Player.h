// Plays an enhanced metafile stretched into a rectangle of a raster target,
// as PlayEnhMetaFile does: the picture frame maps onto the rectangle, the
// records draw with GDI's mapping modes, transforms, clipping and paths.
// EMF+ comments are skipped, so dual files draw their GDI records.
#pragma once
#include "base/Result.h"
#include "emf/Dib.h"
#include "emf/EnhMetaFile.h"

namespace emf {

struct PlayOptions {
    bool antialias = false; // GDI draws hard edges; exact pixel checks want that too
};

// Draws into `target` (0xAARRGGBB pixels, kept opaque where painted). Records
// the player does not know are skipped; the file was checked when loaded.
base::Status playInto(const EnhMetaFile& file, Pixels& target, const Rect& dst,
                      const PlayOptions& options = {});

} // namespace emf
