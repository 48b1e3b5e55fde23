/*
 * Turns a device-independent bitmap of 1 to 32 bits per pixel into opaque 0xAARRGGBB pixels, top
 * row first. decodeDib checks the header, prepares a palette or channel masks, then converts row
 * by row. The output is not touched until the checks have passed, so a false return leaves it as
 * it was. No buffer lengths are passed in: the caller must supply the whole colour table and every
 * padded row.
 */
#include "Dib.h"

#include <bit>
#include <cstring>

namespace draw::detail {

namespace {

struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    std::uint32_t get(std::uint32_t v) const {
        if (!mask)
            return 0;
        std::uint32_t c = (v & mask) >> shift;
        // Scales the channel to 0..255. Five bits go from 31 to 255 and from 16 to 16 * 255 / 31 =
        // 131; a ten-bit channel just loses its two lowest bits.
        return bits >= 8 ? c >> (bits - 8) : (c * 255u) / ((1u << bits) - 1u);
    }
    static Channel of(std::uint32_t mask) {
        Channel c;
        c.mask = mask;
        if (mask) {
            c.shift = std::countr_zero(mask);
            c.bits = std::popcount(mask);
        }
        return c;
    }
};

} // namespace

bool decodeDib(const BITMAPINFO* info, const void* bits, UINT usage, DecodedDib& out) {
    if (!info || !bits || usage != DIB_RGB_COLORS)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1)
        return false;
    const int width = h.biWidth;
    const bool topDown = h.biHeight < 0;
    // Widened before negation, because the most negative 32-bit height has no positive counterpart
    // in 32 bits.
    const long long height = topDown ? -static_cast<long long>(h.biHeight) : h.biHeight;
    if (width > 16384 || height > 16384)
        return false;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return false;

    const auto* tableStart = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
    Channel red, green, blue;
    if (h.biCompression == BI_BITFIELDS) {
        std::uint32_t masks[3];
        std::memcpy(masks, tableStart, sizeof masks);
        red = Channel::of(masks[0]);
        green = Channel::of(masks[1]);
        blue = Channel::of(masks[2]);
    } else if (bpp == 16) {
        red = Channel::of(0x7C00);
        green = Channel::of(0x03E0);
        blue = Channel::of(0x001F);
    } else {
        red = Channel::of(0x00FF0000);
        green = Channel::of(0x0000FF00);
        blue = Channel::of(0x000000FF);
    }
    std::vector<std::uint32_t> palette;
    if (bpp <= 8) {
        std::uint32_t count = h.biClrUsed ? h.biClrUsed : (1u << bpp);
        if (count > (1u << bpp))
            count = 1u << bpp;
        // The table gets its full size even if fewer colours are supplied, so every index a pixel
        // can hold is in range. Entries not supplied stay opaque black.
        palette.resize(1u << bpp, 0xFF000000u);
        for (std::uint32_t i = 0; i < count; ++i) {
            RGBQUAD q;
            std::memcpy(&q, tableStart + i * sizeof(RGBQUAD), sizeof q);
            palette[i] =
                0xFF000000u | (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
        }
    }

    // Rows are padded to a multiple of 4 bytes: three pixels at 24 bits take 9 bytes and occupy
    // 12.
    const size_t stride = ((size_t(width) * size_t(bpp) + 31) / 32) * 4;
    out.width = width;
    out.height = int(height);
    out.pixels.assign(size_t(width) * size_t(height), 0xFF000000u);
    const auto* src = static_cast<const std::uint8_t*>(bits);
    for (long long row = 0; row < height; ++row) {
        const std::uint8_t* line = src + size_t(row) * stride;
        // A positive height stores the bottom row first, so with height 3 the first source row
        // goes to output row 2.
        std::uint32_t* dst = out.pixels.data() + size_t(topDown ? row : height - 1 - row) * size_t(width);
        for (int x = 0; x < width; ++x) {
            std::uint32_t v = 0;
            switch (bpp) {
            case 1:
                // The leftmost pixel is the highest bit. For x = 10 that is byte 1 shifted right
                // by 5.
                v = palette[(line[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                // Even x takes the high half of the byte, odd x the low half.
                v = palette[(line[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                break;
            case 8:
                v = palette[line[x]];
                break;
            case 16: {
                std::uint32_t p = std::uint32_t(line[2 * x]) | (std::uint32_t(line[2 * x + 1]) << 8);
                v = 0xFF000000u | (red.get(p) << 16) | (green.get(p) << 8) | blue.get(p);
                break;
            }
            case 24:
                v = 0xFF000000u | (std::uint32_t(line[3 * x + 2]) << 16) |
                    (std::uint32_t(line[3 * x + 1]) << 8) | line[3 * x];
                break;
            case 32: {
                std::uint32_t p;
                std::memcpy(&p, line + 4 * x, 4);
                // The top byte of the source pixel is not used as alpha; the result is made
                // opaque.
                v = 0xFF000000u | (red.get(p) << 16) | (green.get(p) << 8) | blue.get(p);
                break;
            }
            }
            dst[x] = v;
        }
    }
    return true;
}

} // namespace draw::detail
