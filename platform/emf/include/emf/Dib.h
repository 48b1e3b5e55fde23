// Device-independent bitmaps as metafiles carry them: a BITMAPINFO header
// (with its colour table) and the pixel rows. Decoding checks every size
// against the bytes it is given.
#pragma once
#include "base/Result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace emf {

// Pixels top-down, each 0xAARRGGBB (not premultiplied). Alpha comes from
// 32-bit rows; other depths are opaque.
struct Pixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb;
    uint32_t at(int32_t x, int32_t y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
};

// A packed DIB: header, colour table and rows in one block, as a clipboard
// .dib file or a metafile's bitmap holds it.
struct PackedDib {
    std::vector<uint8_t> bytes;
    uint32_t headerBytes = 0; // header and colour table; the rows follow
};

// A 32-bit bottom-up DIB of the pixels; alpha is kept in the fourth byte.
PackedDib makeDib32(const Pixels& pixels);

// Decodes BI_RGB (1, 4, 8, 16, 24, 32 bits), BI_BITFIELDS and RLE4/RLE8.
// `info` is the header with its colour table, `bits` the rows. Images larger
// than 64 megapixels are refused.
base::Result<Pixels> decodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits);

// Splits a packed DIB into its header (with colour table) and the rows.
base::Result<PackedDib> splitPackedDib(std::span<const uint8_t> packed);

} // namespace emf
