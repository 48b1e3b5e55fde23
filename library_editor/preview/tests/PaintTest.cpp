// Painting previews into a control: the scaling rule, and black for what
// cannot be painted.
#include "preview/PreviewPictures.h"
#include "preview/RasterControl.h"

#include "base/Text.h"
#include "emf/Metafile.h"
#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

namespace {

// An EMF whose bounds are w x h units, all white.
CString whiteEmf(const std::filesystem::path& folder, int w, int h) {
    // The size is in the name so that EMFs of different sizes can share a folder.
    auto file = folder / ("white_" + std::to_string(w) + "x" + std::to_string(h) + ".emf");
    std::u16string path = base::utf8ToUtf16(file.string());
    HDC dc = CreateEnhMetaFileW(nullptr, path.c_str(), nullptr, nullptr);
    // FillRect leaves out the right and bottom edges while metafile bounds include them, so one
    // unit is added. For w = 200 the fill covers 0 to 200 and the bounds differ by 200; for h = 0
    // one row is filled and the difference is 0.
    RECT r{0, 0, w + 1, h + 1};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    EXPECT_NE(mf, nullptr);
    DeleteEnhMetaFile(mf);
    return CString(path);
}

// Bounding box of the non-black pixels, exclusive right and bottom; empty
// (all zero) when everything is black.
RECT inkBox(const draw::RasterDC& dc) {
    // The box starts inside out, with left and top at the far edges and right and bottom at 0, so
    // the first ink pixel sets all four sides.
    RECT box{dc.width(), dc.height(), 0, 0};
    for (int y = 0; y < dc.height(); ++y)
        for (int x = 0; x < dc.width(); ++x)
            if (dc.pixel(x, y) != RGB(0, 0, 0)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    // An ink pixel makes right at least 1, so 0 means that none was found.
    return box.right ? box : RECT{};
}

// Sizes in, rectangle out: emfW and emfH are differences of the bounds, and expected is in control
// pixels with right and bottom exclusive.
struct ScaleCase {
    const char* name;
    int emfW, emfH, controlW, controlH;
    RECT expected;
    friend std::ostream& operator<<(std::ostream& os, const ScaleCase& c) { return os << c.name; }
};

class PaintScaleTest : public testing::TestWithParam<ScaleCase> {};

// A white EMF on the black fill makes the ink box equal to the rectangle it was played into. The
// raster starts white, so a missing black fill would show as well.
TEST_P(PaintScaleTest, PlaysIntoTheRuleRectangle) {
    const auto& c = GetParam();
    testing_support::TempHome home;
    CString emf = whiteEmf(home.root(), c.emfW, c.emfH);
    RasterControl control(c.controlW, c.controlH);
    PaintEmfPreview(&control, emf);
    EXPECT_EQ(control.paints(), 1);
    RECT box = inkBox(control.raster());
    EXPECT_EQ(box.left, c.expected.left);
    EXPECT_EQ(box.top, c.expected.top);
    EXPECT_EQ(box.right, c.expected.right);
    EXPECT_EQ(box.bottom, c.expected.bottom);
}

// The tall case in numbers: 100 * 120 / 200 = 60 pixels wide, (300 - 60) / 2 = 120 on the left, so
// 120 to 180. With zero height nothing is played and the box is empty.
const ScaleCase kScales[] = {
    // Scaled to the height, centred: 200 x 100 in 300 x 120 plays into (30, 0)-(270, 115).
    {"example_of_the_rule", 200, 100, 300, 120, {30, 0, 270, 115}},
    {"tall_picture_centred", 100, 200, 300, 120, {120, 0, 180, 115}},
    // Wider than the control allows: the full width, 5 pixels short of the bottom.
    {"wide_picture_squeezed", 400, 100, 300, 120, {0, 0, 300, 115}},
    {"same_aspect_fills", 300, 120, 300, 120, {0, 0, 300, 115}},
    {"zero_height_stays_black", 200, 0, 300, 120, {0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Scaling, PaintScaleTest, testing::ValuesIn(kScales),
                         [](const auto& info) { return std::string(info.param.name); });

struct BlackCase {
    const char* name;
    const char* fixture; // null: an empty path
    friend std::ostream& operator<<(std::ostream& os, const BlackCase& c) { return os << c.name; }
};

class PaintBlackTest : public testing::TestWithParam<BlackCase> {};

TEST_P(PaintBlackTest, LeavesTheControlBlack) {
    // The raster starts white, so black at the end proves that the painter filled it before giving
    // up on the file.
    RasterControl control(120, 90);
    CString path = GetParam().fixture ? CString::fromUtf8(testing_support::fixture(GetParam().fixture).string())
                                      : CString();
    PaintEmfPreview(&control, path);
    // BeginPaint must be reached even without a picture, or the control would keep its old
    // content.
    EXPECT_EQ(control.paints(), 1);
    RECT box = inkBox(control.raster());
    EXPECT_EQ(box.right, 0) << "something was painted";
}

const BlackCase kBlacks[] = {
    {"empty_path", nullptr},
    
    {"malformed_emf", "emf/poi_61294.emf"},
    {"malformed_wmf", "wmf/poi_61338.wmf"},
    {"not_a_metafile", "images/pillow_hopper.png"},
};

INSTANTIATE_TEST_SUITE_P(Black, PaintBlackTest, testing::ValuesIn(kBlacks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PaintTest, MissingFileLeavesTheControlBlack) {
    testing_support::TempDir dir;
    RasterControl control(120, 90);
    PaintEmfPreview(&control, CString::fromUtf8((dir.path() / "missing.emf").string()));
    EXPECT_EQ(inkBox(control.raster()).right, 0);
}

TEST(PaintTest, NullControlDoesNothing) {
    PaintEmfPreview(nullptr, u"whatever.emf");
    // Null arguments return before a window is used, so this needs no windows; the test passes by
    // not crashing.
    InvalidateChild(nullptr, nullptr);
}

TEST(PaintTest, RealPreviewPaints) {
    RasterControl control(300, 120);
    PaintEmfPreview(&control, CString::fromUtf8(testing_support::fixture("emf/pillow_drawing.emf").string()));
    RECT box = inkBox(control.raster());
    // A real drawing has no exact ink box to expect, so the limits are loose: clearly visible in
    // width, and above the 5 rows kept free at the bottom (120 - 5 = 115).
    EXPECT_GT(box.right - box.left, 50);
    EXPECT_LE(box.bottom, 115);
}

} // namespace
