/*
 * Builds a 16 by 16 bitmap file in memory, writing the headers field by field in little-endian
 * order and then three equal bytes per pixel, so the result depends on neither struct padding nor
 * host byte order.
 */
#include "NumbrelResources.h"

#include <cstdint>

namespace numbrel {

std::string toolboxBitmap() {
    constexpr int kSide = 16;
    std::string bmp;
    auto u16 = [&](std::uint16_t v) {
        bmp.push_back(char(v & 0xFF));
        bmp.push_back(char(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(std::uint16_t(v & 0xFFFF));
        u16(std::uint16_t(v >> 16));
    };
    // BMP rows are padded to four bytes; 16 * 3 = 48 needs none, giving 768 pixel bytes.
    const std::uint32_t pixels = kSide * kSide * 3;
    bmp += "BM";
    u32(14 + 40 + pixels);
    u32(0);
    u32(14 + 40);
    u32(40);
    u32(kSide);
    u32(kSide);
    u16(1);
    u16(24);
    u32(0);
    u32(pixels);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    // Rows bottom-up: a dark block over the bar, a bar, a dark block under it, on grey.
    for (int row = kSide - 1; row >= 0; --row)
        for (int x = 0; x < kSide; ++x) {
            bool bar = row == 7 && x >= 2 && x < 14;
            bool digit = x >= 6 && x < 10 && ((row >= 2 && row < 6) || (row >= 9 && row < 13));
            char v = bar ? char(0x00) : digit ? char(0x40) : char(0xC0);
            bmp.append(3, v);
        }
    return bmp;
}

} // namespace numbrel
