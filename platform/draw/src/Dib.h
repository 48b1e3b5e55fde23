// Device-independent bitmaps as callers hand them over: header, colour table
// and rows (bottom-up unless the height is negative), decoded to top-down
// opaque 0xFFRRGGBB pixels.
#pragma once
#include "draw/GdiTypes.h"

#include <cstdint>
#include <vector>

namespace draw::detail {

struct DecodedDib {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // top row first
};

// False for headers that are not uncompressed 1/4/8/16/24/32-bit RGB DIBs or
// whose size is beyond 16384 x 16384.
bool decodeDib(const BITMAPINFO* info, const void* bits, UINT usage, DecodedDib& out);

} // namespace draw::detail
