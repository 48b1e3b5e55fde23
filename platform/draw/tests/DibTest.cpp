#include "draw/Dib.h"
#include "draw/Gdi.h"
#include "draw/RasterDC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<std::uint8_t> header(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                                 std::uint32_t coloursUsed = 0) {
    BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = bitCount;
    h.biClrUsed = coloursUsed;
    std::vector<std::uint8_t> out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    return out;
}

size_t rowBytes(std::int64_t width, int bitCount) {
    return size_t(((width * bitCount + 31) / 32) * 4);
}

struct SizeCase {
    const char* name;
    std::int32_t width, height;
    bool decoded;
};

class DibSizeLimit : public ::testing::TestWithParam<SizeCase> {};

// The limit is the same for a metafile's bitmap and a DIB handed to a drawing
// call: both go through the one decoder.
TEST_P(DibSizeLimit, isTheSameForEveryReader) {
    const SizeCase& c = GetParam();
    auto info = header(c.width, c.height, 1);
    info.resize(info.size() + 8, 0xFF); // two colour table entries
    size_t rows = rowBytes(c.width, 1) * size_t(c.height);
    std::vector<std::uint8_t> bits(c.decoded ? rows : 64);
    auto pixels = draw::decodeDib(info, bits);
    EXPECT_EQ(bool(pixels), c.decoded) << (pixels ? "" : pixels.error().text);

    BITMAPINFOHEADER h;
    std::memcpy(&h, info.data(), sizeof h);
    size_t headerBytes = 0, bitsBytes = 0;
    EXPECT_EQ(draw::dibBlockSizes(h, headerBytes, bitsBytes), c.decoded);
    if (c.decoded) {
        EXPECT_EQ(headerBytes, info.size());
        EXPECT_EQ(bitsBytes, rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Dib, DibSizeLimit,
                         ::testing::Values(SizeCase{"widest_row", 16384, 1, true},
                                           SizeCase{"one_column_too_wide", 16385, 1, false},
                                           SizeCase{"one_row_too_tall", 1, 16385, false},
                                           SizeCase{"sixty_four_megapixels", 16384, 4096, true},
                                           SizeCase{"over_sixty_four_megapixels", 16384, 4097, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A count of colours past what the bit count can index: the entries it can
// index are all that is read, so a short table decodes.
TEST(Dib, colourCountBeyondTheBitCountReadsOnlyIndexableEntries) {
    auto info = header(2, 1, 1, 10);
    const std::uint8_t table[8] = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}; // red, blue
    info.insert(info.end(), table, table + 8);
    const std::uint8_t bits[4] = {0x40, 0, 0, 0}; // pixel 0 red, pixel 1 blue
    auto pixels = draw::decodeDib(info, bits);
    ASSERT_TRUE(pixels) << pixels.error().text;
    EXPECT_EQ(pixels.value().at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixels.value().at(1, 0), 0xFF0000FFu);
}

// Drawing calls paint a 32-bit DIB opaque whatever its fourth byte holds.
TEST(Dib, drawingCallsIgnoreTheAlphaByte) {
    draw::RasterDC dc(2, 1);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biBitCount = 32;
    const std::uint8_t bits[8] = {0, 0, 0xFF, 0x00, 0xFF, 0, 0, 0x80};
    ASSERT_EQ(StretchDIBits(dc.hdc(), 0, 0, 2, 1, 0, 0, 2, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(dc.pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(dc.pixel(1, 0), RGB(0, 0, 255));
}

} // namespace
