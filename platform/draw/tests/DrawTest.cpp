// Lines, shapes, objects, saved states, bitmaps and clipping on the raster device.
#include "draw/RasterDC.h"
#include "files/SaveFault.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <utility>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

using Pixels = std::set<std::pair<int, int>>;

// Scans the whole raster for exact matches of one colour. The size of the set therefore counts
// stray pixels as well as expected ones, and a pixel blended with its neighbours would be missing
// from it.
Pixels pixelsOf(const draw::RasterDC& dc, COLORREF color) {
    Pixels out;
    for (int y = 0; y < dc.height(); ++y)
        for (int x = 0; x < dc.width(); ++x)
            if (dc.pixel(x, y) == color)
                out.insert({x, y});
    return out;
}

// One line and the pixels it must set. The count is the larger of the horizontal and vertical
// distance, because the end pixel is left out: from (2, 5) to (12, 5) gives 10. With a count of 0
// the firstIn and lastIn values are not looked at.
struct LineCase {
    const char* name;
    POINT from, to;
    size_t count;          // pixels set
    POINT firstIn, lastIn; // set
    POINT endOut;          // the end point, left out
    friend std::ostream& operator<<(std::ostream& os, const LineCase& c) { return os << c.name; }
};

// The steep case moves 2 across and 10 down, so it sets one pixel in each of rows 0 to 9. In row 9
// the exact x is 3 + 2 * 9 / 10 = 4.8, which rounds to 5, hence (5, 9) as the last pixel.
const LineCase kLines[] = {
    {"horizontal", {2, 5}, {12, 5}, 10, {2, 5}, {11, 5}, {12, 5}},
    {"leftwards", {12, 5}, {2, 5}, 10, {12, 5}, {3, 5}, {2, 5}},
    {"vertical", {4, 1}, {4, 9}, 8, {4, 1}, {4, 8}, {4, 9}},
    {"diagonal", {1, 1}, {7, 7}, 6, {1, 1}, {6, 6}, {7, 7}},
    {"steep", {3, 0}, {5, 10}, 10, {3, 0}, {5, 9}, {5, 10}},
    {"single point", {5, 5}, {5, 5}, 0, {0, 0}, {0, 0}, {5, 5}},
};

class LineTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineTest, leavesOutTheEndPixel) {
    const LineCase& c = GetParam();
    draw::RasterDC dc(20, 20);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(dc.hdc(), pen);
    MoveToEx(dc.hdc(), c.from.x, c.from.y, nullptr);
    ASSERT_TRUE(LineTo(dc.hdc(), c.to.x, c.to.y));
    Pixels red = pixelsOf(dc, kRed);
    EXPECT_EQ(red.size(), c.count);
    if (c.count) {
        EXPECT_TRUE(red.count({c.firstIn.x, c.firstIn.y}));
        EXPECT_TRUE(red.count({c.lastIn.x, c.lastIn.y}));
    }
    EXPECT_FALSE(red.count({c.endOut.x, c.endOut.y}));
    // The current position moves to the end point although that pixel stays unset. A following
    // LineTo starts there and sets it, so joined lines have no gap and no pixel drawn twice at the
    // joint.
    POINT pos;
    GetCurrentPositionEx(dc.hdc(), &pos);
    EXPECT_EQ(pos.x, c.to.x);
    EXPECT_EQ(pos.y, c.to.y);
    // The old pen goes back in first, since DeleteObject refuses a pen that is still selected.
    SelectObject(dc.hdc(), old);
    EXPECT_TRUE(DeleteObject(pen));
}

INSTANTIATE_TEST_SUITE_P(Draw, LineTest, testing::ValuesIn(kLines), [](const auto& info) {
    std::string n = info.param.name;
    // GoogleTest does not accept spaces in parameter names, so "single point" is registered as
    // single_point.
    for (char& ch : n)
        if (ch == ' ')
            ch = '_';
    return n;
});

TEST(Draw, rectangleBorderWithPenAndFillWithBrush) {
    draw::RasterDC dc(20, 20);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kBlue);
    HGDIOBJ oldPen = SelectObject(dc.hdc(), pen);
    HGDIOBJ oldBrush = SelectObject(dc.hdc(), brush);
    // Right and bottom are exclusive: the shape covers columns 2 to 9 and rows 3 to 7, 40 pixels.
    // The border takes two rows of 8 plus 3 more pixels on each side, 22 in all, and leaves 6 x 3
    // = 18 for the brush.
    Rectangle(dc.hdc(), 2, 3, 10, 8);
    EXPECT_EQ(pixelsOf(dc, kRed).size(), size_t(2 * 8 + 2 * 3));
    EXPECT_EQ(dc.pixel(2, 3), kRed);
    EXPECT_EQ(dc.pixel(9, 7), kRed);
    EXPECT_EQ(dc.pixel(10, 7), kBlack);
    EXPECT_EQ(dc.pixel(9, 8), kBlack);
    EXPECT_EQ(pixelsOf(dc, kBlue).size(), size_t(6 * 3));
    SelectObject(dc.hdc(), oldPen);
    SelectObject(dc.hdc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(Draw, rectangleWithoutPenIsOnePixelSmaller) {
    draw::RasterDC dc(20, 20);
    HBRUSH brush = CreateSolidBrush(kBlue);
    SelectObject(dc.hdc(), GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc.hdc(), brush);
    // With the null pen the fill covers columns 0 to 3 and rows 0 to 2, 12 pixels, where a
    // one-pixel pen would bring the shape to 5 x 4.
    Rectangle(dc.hdc(), 0, 0, 5, 4);
    EXPECT_EQ(pixelsOf(dc, kBlue).size(), size_t(4 * 3));
    SelectObject(dc.hdc(), oldBrush);
    DeleteObject(brush);
}

TEST(Draw, fillRectCoversRightAndBottomExclusive) {
    draw::RasterDC dc(10, 10);
    HBRUSH brush = CreateSolidBrush(kRed);
    RECT r{1, 2, 4, 6};
    // The brush is passed in and never selected, so it can be deleted without putting an old one
    // back.
    FillRect(dc.hdc(), &r, brush);
    Pixels red = pixelsOf(dc, kRed);
    EXPECT_EQ(red.size(), size_t(3 * 4));
    EXPECT_TRUE(red.count({3, 5}));
    EXPECT_FALSE(red.count({4, 5}));
    DeleteObject(brush);
}

TEST(Draw, polygonFillsInteriorAndOutlines) {
    draw::RasterDC dc(20, 20);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kBlue);
    HGDIOBJ oldPen = SelectObject(dc.hdc(), pen);
    HGDIOBJ oldBrush = SelectObject(dc.hdc(), brush);
    // The slanted side runs along x + y = 18. Point (4, 4) with sum 8 lies inside it, and (15, 15)
    // with sum 30 lies outside, though still within the bounding box.
    POINT tri[] = {{2, 2}, {16, 2}, {2, 16}};
    Polygon(dc.hdc(), tri, 3);
    EXPECT_EQ(dc.pixel(4, 4), kBlue);
    EXPECT_EQ(dc.pixel(2, 2), kRed);
    EXPECT_EQ(dc.pixel(15, 15), kBlack);
    SelectObject(dc.hdc(), oldPen);
    SelectObject(dc.hdc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(Draw, polyPolygonCutsHolesWithInnerRings) {
    draw::RasterDC dc(20, 20);
    HBRUSH brush = CreateSolidBrush(kBlue);
    SelectObject(dc.hdc(), GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc.hdc(), brush);
    // Both rings lie in one array and are split by the counts. They run in the same direction, so
    // a winding fill would paint the middle too; the hole shows that the even-odd rule is at work.
    POINT rings[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
    INT counts[] = {4, 4};
    ASSERT_TRUE(PolyPolygon(dc.hdc(), rings, counts, 2));
    EXPECT_EQ(dc.pixel(2, 2), kBlue);
    EXPECT_EQ(dc.pixel(10, 10), kBlack) << "the inner ring is a hole under ALTERNATE";
    // A figure of one point is no polygon, and it makes the whole call fail even though the first
    // figure is good.
    INT bad[] = {4, 1};
    EXPECT_FALSE(PolyPolygon(dc.hdc(), rings, bad, 2));
    SelectObject(dc.hdc(), oldBrush);
    DeleteObject(brush);
}

TEST(Draw, deviceCapsOfARasterAreItsBitmap) {
    draw::RasterDC dc(300, 200);
    EXPECT_EQ(GetDeviceCaps(dc.hdc(), HORZRES), 300);
    EXPECT_EQ(GetDeviceCaps(dc.hdc(), VERTRES), 200);
    EXPECT_EQ(GetDeviceCaps(dc.hdc(), LOGPIXELSX), 96);
    // The size in millimetres follows from the resolution: 300 * 25.4 / 96 = 79.4, given as 79.
    EXPECT_EQ(GetDeviceCaps(dc.hdc(), HORZSIZE), 79);
}

TEST(Draw, deleteObjectRefusesSelectedAndSavedObjects) {
    draw::RasterDC dc(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(dc.hdc(), pen);
    EXPECT_FALSE(DeleteObject(pen));
    SaveDC(dc.hdc());
    SelectObject(dc.hdc(), old);
    EXPECT_FALSE(DeleteObject(pen)) << "still held by the saved state";
    // Restoring selects the pen again, so it has to be taken out a second time before it can be
    // deleted.
    RestoreDC(dc.hdc(), -1);
    EXPECT_EQ(GetCurrentObject(dc.hdc(), OBJ_PEN), pen);
    SelectObject(dc.hdc(), old);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen)) << "a stale handle";
    EXPECT_EQ(SelectObject(dc.hdc(), pen), nullptr);
}

TEST(Draw, restoreDcBringsBackAttributesAndLevels) {
    draw::RasterDC dc(4, 4);
    HDC h = dc.hdc();
    SetTextColor(h, kRed);
    EXPECT_EQ(SaveDC(h), 1);
    SetTextColor(h, kBlue);
    SetBkMode(h, TRANSPARENT);
    EXPECT_EQ(SaveDC(h), 2);
    SetTextColor(h, kBlack);
    // Going back to level 1 also discards level 2. The background mode was changed after the first
    // save, so it returns to OPAQUE.
    EXPECT_TRUE(RestoreDC(h, 1));
    EXPECT_EQ(GetTextColor(h), kRed);
    EXPECT_EQ(GetBkMode(h), OPAQUE);
    EXPECT_FALSE(RestoreDC(h, 1)) << "level 1 was taken off by the restore";
    EXPECT_FALSE(RestoreDC(h, -1));
}

TEST(Draw, stretchDibitsReadsBottomUpRows) {
    draw::RasterDC dc(4, 4);
    // 2 x 2, 24 bits, bottom-up: the first row in memory is the bottom one.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    // Rows are padded to a multiple of four bytes: two pixels take 6 bytes, and two zero bytes
    // fill the row up to 8.
    const unsigned char bits[] = {0,   0, 255, 0,   0, 255, 0, 0,  // bottom row red (B, G, R)
                                  255, 0, 0,   255, 0, 0,   0, 0}; // top row blue
    // The result counts source rows, 2, not the 4 rows painted. Each source pixel becomes a 2 x 2
    // block, so blue fills rows 0 and 1 and red rows 2 and 3.
    EXPECT_EQ(StretchDIBits(dc.hdc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(dc.pixel(0, 0), kBlue);
    EXPECT_EQ(dc.pixel(3, 1), kBlue);
    EXPECT_EQ(dc.pixel(0, 2), kRed);
    EXPECT_EQ(dc.pixel(3, 3), kRed);
}

TEST(Draw, stretchDibitsRefusesUnsupportedHeaders) {
    draw::RasterDC dc(4, 4);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = 1; // run-length encoded
    const unsigned char bits[16] = {};
    EXPECT_EQ(StretchDIBits(dc.hdc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 0);
    // The compression is set back so that the width alone causes the second refusal. The buffer
    // holds 16 bytes, so the header must be refused before any row of that width is read.
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biWidth = 1 << 20;
    EXPECT_EQ(StretchDIBits(dc.hdc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(Draw, bitBltCopiesFromAMemoryContext) {
    draw::RasterDC source(3, 3, kRed);
    draw::RasterDC target(6, 6);
    ASSERT_TRUE(BitBlt(target.hdc(), 2, 2, 3, 3, source.hdc(), 0, 0, SRCCOPY));
    EXPECT_EQ(pixelsOf(target, kRed).size(), size_t(9));
    EXPECT_EQ(target.pixel(2, 2), kRed);
    EXPECT_EQ(target.pixel(5, 5), kBlack);
}

TEST(Draw, clipRectangleLimitsDrawing) {
    draw::RasterDC dc(10, 10);
    HBRUSH brush = CreateSolidBrush(kRed);
    // Leaves columns and rows 2 to 4 open, 9 pixels; the SetPixel at (8, 8) falls outside and
    // changes nothing.
    IntersectClipRect(dc.hdc(), 2, 2, 5, 5);
    RECT all{0, 0, 10, 10};
    FillRect(dc.hdc(), &all, brush);
    SetPixel(dc.hdc(), 8, 8, kBlue);
    EXPECT_EQ(pixelsOf(dc, kRed).size(), size_t(9));
    EXPECT_EQ(dc.pixel(8, 8), kBlack);
    // A null region removes the clip, so the same fill now reaches all 100 pixels.
    SelectClipRgn(dc.hdc(), nullptr);
    FillRect(dc.hdc(), &all, brush);
    EXPECT_EQ(pixelsOf(dc, kRed).size(), size_t(100));
    DeleteObject(brush);
}

TEST(Draw, excludeClipRectLeavesAHole) {
    draw::RasterDC dc(10, 10);
    HBRUSH brush = CreateSolidBrush(kRed);
    // Takes columns 0 to 4 out over the full height, leaving 5 x 10 = 50 pixels.
    ExcludeClipRect(dc.hdc(), 0, 0, 5, 10);
    RECT all{0, 0, 10, 10};
    FillRect(dc.hdc(), &all, brush);
    EXPECT_EQ(pixelsOf(dc, kRed).size(), size_t(50));
    EXPECT_EQ(dc.pixel(4, 4), kBlack);
    DeleteObject(brush);
}

TEST(Draw, refusesImpossibleSurfaceSizes) {
    draw::RasterDC dc(0, 10);
    EXPECT_FALSE(dc.valid());
    // A refused size still leaves a context that can be queried, with a width of 1 rather than 0.
    EXPECT_EQ(dc.width(), 1);
    draw::RasterDC big(40000, 10);
    EXPECT_FALSE(big.valid());
}

TEST(Draw, savesPngAndReportsAnUnwritablePath) {
    draw::RasterDC dc(8, 8, kRed);
    testing_support::TempDir folder;
    std::string path = (folder.path() / "draw_save.png").string();
    EXPECT_TRUE(dc.savePng(path).ok());
    EXPECT_GT(std::filesystem::file_size(path), 0u);
    std::filesystem::remove(path);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    base::Status bad = dc.savePng("/nonexistent-folder/x.png");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().text.find("/nonexistent-folder/x.png"), std::string::npos);
}

TEST(Draw, aPngSaveFailingAtAnyStepKeepsTheOldFileAndSaysSo) {
    draw::RasterDC dc(16, 16, kRed);
    testing_support::TempDir folder;
    const std::filesystem::path path = folder.path() / "picture.png";
    std::ofstream(path) << "old";
    auto content = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The first function is the save under test, and the second judges the state of the folder
    // after a failed step.
    const int steps = files::failEachStep(
        [&] { return dc.savePng(path.string()); },
        [&](int step, const base::Status& st) {
            ASSERT_FALSE(st.ok()) << "step " << step;
            EXPECT_NE(st.error().text.find(path.string()), std::string::npos);
            // Only the folder sync comes after the rename.
            if (content() != "old") {
                // A PNG file starts with one non-text byte followed by the letters PNG, so the
                // check skips the first byte.
                EXPECT_EQ(content().substr(1, 3), "PNG") << "step " << step;
            }
            int entries = 0;
            for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder.path()))
                ++entries;
            // A single entry means the failed save left no partial file beside the picture.
            EXPECT_EQ(entries, 1) << "step " << step;
        });
    // The lower bound keeps the test from passing when hardly any step was made to fail.
    EXPECT_GE(steps, 8);
    EXPECT_EQ(content().substr(1, 3), "PNG");
}

} // namespace
