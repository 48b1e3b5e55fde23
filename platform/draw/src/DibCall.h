// DIBs as the drawing calls receive them: a header pointer and a rows pointer
// whose sizes the header implies, decoded to top-down opaque 0xFFRRGGBB pixels.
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
// whose size is beyond the DIB size limit.
bool decodeDib(const BITMAPINFO* info, const void* bits, UINT usage, DecodedDib& out);

} // namespace draw::detail
