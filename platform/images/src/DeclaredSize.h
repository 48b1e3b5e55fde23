// What a raster file says about itself before any decoder sees it: its
// format from the signature and the size of every frame it declares. The
// toolkit's decoders allocate whatever a header asks for, so a size beyond
// what the drawing layer takes is refused here, unread.
#pragma once
#include "base/Result.h"

#include <cstdint>
#include <span>

namespace images {

enum class PictureFormat { Bmp, Png, Gif, Jpeg, Tiff };

// The format, or an error when the bytes carry no known signature or declare
// a frame (or, for GIF, frames in all) too large to decode. A header cut
// short is left for the decoder to refuse.
base::Result<PictureFormat> checkDeclaredSize(std::span<const std::uint8_t> bytes);

} // namespace images
