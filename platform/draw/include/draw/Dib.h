// Device-independent bitmaps: a BITMAPINFO header (with its colour table) and
// the pixel rows, as metafiles, clipboard files and the DIB drawing calls hand
// them over. This is the one decoder; every size is checked against the bytes
// it is given and against one pixel limit.
#pragma once
#include "base/Result.h"
#include "draw/GdiTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace draw {

// The largest DIB any reader decodes: a side of at most 16,384 pixels and at
// most 64 megapixels in all (256 MiB decoded).
struct DibLimit {
    std::uint64_t side;
    std::uint64_t pixels;
    constexpr bool admits(std::uint64_t width, std::uint64_t height) const {
        return width <= side && height <= side && width * height <= pixels;
    }
};
inline constexpr DibLimit kDibLimit{16384, std::uint64_t(64) << 20};

// The code of a decoding error.
inline constexpr int kDibMalformed = 2;

// Pixels top-down, each 0xAARRGGBB (not premultiplied). Alpha comes from
// 32-bit rows; other depths are opaque.
struct Pixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> argb;
    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return argb[size_t(y) * size_t(width) + size_t(x)];
    }
};

// A packed DIB: header, colour table and rows in one block, as a clipboard
// .dib file or a metafile's bitmap holds it.
struct PackedDib {
    std::vector<std::uint8_t> bytes;
    std::uint32_t headerBytes = 0; // header and colour table; the rows follow
};

// A 32-bit bottom-up DIB of the pixels; alpha is kept in the fourth byte.
PackedDib makeDib32(const Pixels& pixels);

// Decodes BI_RGB (1, 4, 8, 16, 24, 32 bits), BI_BITFIELDS and RLE4/RLE8.
// `info` is the header with its colour table, `bits` the rows.
base::Result<Pixels> decodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits);

// Splits a packed DIB into its header (with colour table) and the rows.
base::Result<PackedDib> splitPackedDib(std::span<const std::uint8_t> packed);

// The bytes of an uncompressed DIB's header with colour table and of its rows,
// for callers that hold only pointers; false for other headers and for images
// beyond the limit.
bool dibBlockSizes(const BITMAPINFOHEADER& header, size_t& headerBytes, size_t& bitsBytes);

} // namespace draw
