// Text placement, measuring and DrawText formats on the raster device.
#include "draw/RasterDC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

namespace {

// Draws text on a RasterDC and checks the bounding box of its ink, found by exact colour, against
// alignment points, rectangles and the sizes the measuring calls report. TextDc supplies a context
// with a selected font, white text and no background fill, so white pixels are ink and nothing
// else. Expected sizes come from GetTextMetricsA and GetTextExtentPoint32A rather than fixed
// numbers where the font decides them.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

struct Box {
    // Starts inside out, so the first pixel found sets all four sides; right stays -1 when none is
    // found, which is what empty() tests.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // inclusive pixel bounds
    bool empty() const { return right < 0; }
};

// A smaller rows value looks only at the top of the bitmap, which keeps anything below the
// baseline out of the box.
Box boxOf(const draw::RasterDC& dc, COLORREF color, int rows = 1 << 30) {
    Box b;
    for (int y = 0; y < std::min(rows, dc.height()); ++y)
        for (int x = 0; x < dc.width(); ++x)
            if (dc.pixel(x, y) == color) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// Owns one font handle and deletes it at the end of its scope. The font must be selected out of
// the context by then, since DeleteObject refuses a selected object.
class Font {
public:
    explicit Font(int height, const char* face = "DejaVu Sans") {
        LOGFONTA lf;
        lf.lfHeight = height;
        std::strcpy(lf.lfFaceName, face);
        m_font = CreateFontIndirectA(&lf);
    }
    ~Font() { DeleteObject(m_font); }
    HFONT get() const { return m_font; }

private:
    HFONT m_font;
};

struct TextDc {
    draw::RasterDC dc{160, 80};
    // A negative height asks for the character height, without the internal leading of the cell.
    Font font{-16};
    HGDIOBJ old;
    TextDc() {
        old = SelectObject(dc.hdc(), font.get());
        SetTextColor(dc.hdc(), kWhite);
        SetBkMode(dc.hdc(), TRANSPARENT);
    }
    // Runs before the members are destroyed: the old font goes back first, then font deletes its
    // handle, then dc goes. Declaring font after dc keeps that order.
    ~TextDc() { SelectObject(dc.hdc(), old); }
};

// A flag that is false is not checked, except that leftOf and rightOf both false mean the ink must
// lie on both sides of x = 80.
struct AlignCase {
    const char* name;
    UINT align;
    // Where the ink must lie relative to the reference point (80, 40).
    bool above, below, leftOf, rightOf;
    friend std::ostream& operator<<(std::ostream& os, const AlignCase& c) { return os << c.name; }
};

const AlignCase kAligns[] = {
    {"left_top", TA_LEFT | TA_TOP, false, true, false, true},
    {"left_bottom", TA_LEFT | TA_BOTTOM, true, false, false, true},
    {"right_top", TA_RIGHT | TA_TOP, false, true, true, false},
    {"center_bottom", TA_CENTER | TA_BOTTOM, true, false, false, false},
};

class AlignTest : public testing::TestWithParam<AlignCase> {};

TEST_P(AlignTest, inkFallsOnTheAlignedSide) {
    const AlignCase& c = GetParam();
    TextDc t;
    SetTextAlign(t.dc.hdc(), c.align);
    // The g reaches below the baseline, so TA_BOTTOM passes only when the whole cell, not just the
    // baseline, sits above row 40.
    ASSERT_TRUE(TextOutA(t.dc.hdc(), 80, 40, "Hg12", 4));
    Box ink = boxOf(t.dc, kWhite);
    ASSERT_FALSE(ink.empty());
    if (c.above) {
        EXPECT_LT(ink.bottom, 40);
    }
    if (c.below) {
        EXPECT_GE(ink.top, 40);
    }
    if (c.leftOf) {
        EXPECT_LT(ink.right, 80);
    }
    if (c.rightOf) {
        EXPECT_GE(ink.left, 80);
    }
    if (!c.leftOf && !c.rightOf) {
        EXPECT_LT(ink.left, 80);
        EXPECT_GT(ink.right, 80);
    }
}

// The names go to gtest unchanged, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Text, AlignTest, testing::ValuesIn(kAligns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Text, inkIsExactlyTheTextColour) {
    TextDc t;
    TextOutA(t.dc.hdc(), 10, 10, "Numbrel 3/4", 11);
    for (int y = 0; y < t.dc.height(); ++y)
        for (int x = 0; x < t.dc.width(); ++x) {
            COLORREF c = t.dc.pixel(x, y);
            // Any blended edge pixel would fail here. ASSERT leaves the test at the first one
            // instead of reporting up to 12800.
            ASSERT_TRUE(c == kWhite || c == kBlack) << x << "," << y;
        }
}

TEST(Text, opaqueModeFillsTheMeasuredCell) {
    TextDc t;
    SetBkMode(t.dc.hdc(), OPAQUE);
    SetBkColor(t.dc.hdc(), kGreen);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32A(t.dc.hdc(), "1234", 4, &size));
    TextOutA(t.dc.hdc(), 5, 7, "1234", 4);
    Box cell = boxOf(t.dc, kGreen);
    EXPECT_EQ(cell.left, 5);
    EXPECT_EQ(cell.top, 7);
    // The cell starts at row 7 and is size.cy rows high, hence the - 1 for an inclusive bound. The
    // right edge may end one column short of the measured width; the other sides must match
    // exactly.
    EXPECT_EQ(cell.bottom, 7 + size.cy - 1);
    EXPECT_LE(cell.right, 5 + size.cx - 1);
    EXPECT_GE(cell.right, 5 + size.cx - 2);
}

TEST(Text, extentGrowsWithTextAndFont) {
    TextDc t;
    SIZE one, two, empty;
    GetTextExtentPoint32A(t.dc.hdc(), "1", 1, &one);
    GetTextExtentPoint32A(t.dc.hdc(), "11", 2, &two);
    GetTextExtentPoint32A(t.dc.hdc(), "", 0, &empty);
    EXPECT_GT(one.cx, 0);
    // Holds only if advances add up without rounding or kerning between the digits.
    EXPECT_EQ(two.cx, 2 * one.cx);
    EXPECT_EQ(empty.cx, 0);
    // An empty string has no width but keeps the line height.
    EXPECT_EQ(empty.cy, one.cy);
    Font big(-32);
    SelectObject(t.dc.hdc(), big.get());
    SIZE large;
    GetTextExtentPoint32A(t.dc.hdc(), "1", 1, &large);
    EXPECT_GT(large.cy, one.cy);
    // big is destroyed before t, so it has to be selected out here for its DeleteObject to
    // succeed.
    SelectObject(t.dc.hdc(), t.font.get());
}

TEST(Text, chineseTextDrawsWithTheChineseFont) {
    draw::RasterDC dc(80, 40);
    LOGFONTA lf;
    lf.lfHeight = -16;
    lf.lfCharSet = GB2312_CHARSET;
    std::strcpy(lf.lfFaceName, "SimSun");
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc.hdc(), font);
    SetTextColor(dc.hdc(), kWhite);
    SetBkMode(dc.hdc(), TRANSPARENT);
    // The count is in bytes: three characters of three UTF-8 bytes each. Only the presence of ink
    // is checked, not the glyph shapes.
    TextOutA(dc.hdc(), 2, 2, "主视图", 9);
    EXPECT_FALSE(boxOf(dc, kWhite).empty());
    SelectObject(dc.hdc(), old);
    DeleteObject(font);
}

struct DrawTextCase {
    const char* name;
    const char* text;
    UINT format;
    bool atTop;            // ink in the upper half of the 80-high box
    bool atRight;          // ink in the right half of the 160-wide box
    const char* widthText; // ink as wide as this text's, when given
    friend std::ostream& operator<<(std::ostream& os, const DrawTextCase& c) { return os << c.name; }
};

// DT_VCENTER takes effect only together with DT_SINGLELINE. A single ampersand is a prefix mark
// and is not drawn, a doubled one draws one, and DT_NOPREFIX turns this off.
const DrawTextCase kDrawTexts[] = {
    {"vcenter_without_singleline_stays_on_top", "12", DT_VCENTER, true, false, nullptr},
    {"right", "12", DT_VCENTER | DT_RIGHT, true, true, nullptr},
    {"singleline_vcenter_centres", "12", DT_SINGLELINE | DT_VCENTER, false, false, nullptr},
    {"prefix_is_dropped", "A&B", DT_LEFT, true, false, "AB"},
    {"noprefix_keeps_ampersand", "A&B", DT_NOPREFIX, true, false, "A&B"},
    {"double_ampersand_draws_one", "A&&B", DT_LEFT, true, false, "A&B"},
};

class DrawTextTest : public testing::TestWithParam<DrawTextCase> {};

TEST_P(DrawTextTest, placesText) {
    const DrawTextCase& c = GetParam();
    TextDc t;
    RECT r{0, 0, 160, 80};
    int height = DrawTextA(t.dc.hdc(), c.text, -1, &r, c.format);
    EXPECT_GT(height, 0);
    Box ink = boxOf(t.dc, kWhite);
    ASSERT_FALSE(ink.empty());
    if (c.atTop) {
        // The font is 16 pixels high in a box of 80, so a line at the top ends above row 30 and a
        // centred one starts below row 25.
        EXPECT_LT(ink.bottom, 30);
    } else {
        EXPECT_GT(ink.top, 25);
    }
    if (c.atRight) {
        EXPECT_GT(ink.left, 80);
    } else {
        EXPECT_LT(ink.right, 80);
    }
    if (c.widthText) {
        // Above the baseline, where a prefix underline does not reach.
        TEXTMETRICA tm;
        GetTextMetricsA(t.dc.hdc(), &tm);
        Box glyphs = boxOf(t.dc, kWhite, tm.tmAscent);
        // The expected width comes from TextOutA, which gives ampersands no special meaning, in a
        // fresh context so that the two inks do not mix.
        TextDc other;
        TextOutA(other.dc.hdc(), 0, 0, c.widthText, int(std::strlen(c.widthText)));
        Box expect = boxOf(other.dc, kWhite, tm.tmAscent);
        EXPECT_EQ(glyphs.right - glyphs.left, expect.right - expect.left);
    }
}

INSTANTIATE_TEST_SUITE_P(Text, DrawTextTest, testing::ValuesIn(kDrawTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Text, drawTextCentresAndBreaksWords) {
    TextDc t;
    TEXTMETRICA tm;
    GetTextMetricsA(t.dc.hdc(), &tm);
    RECT r{0, 0, 160, 80};
    DrawTextA(t.dc.hdc(), "12", -1, &r, DT_CENTER | DT_SINGLELINE);
    Box centred = boxOf(t.dc, kWhite);
    EXPECT_LT(centred.left, 80);
    EXPECT_GT(centred.right, 80);

    TextDc u;
    SIZE word;
    GetTextExtentPoint32A(u.dc.hdc(), "1111", 4, &word);
    // Wide enough for one word but not for both, so the break falls at the space. The last column
    // inside is word.cx + 1.
    RECT narrow{0, 0, word.cx + 2, 80};
    int height = DrawTextA(u.dc.hdc(), "1111 2222", -1, &narrow, DT_WORDBREAK);
    EXPECT_EQ(height, 2 * tm.tmHeight);
    EXPECT_GE(boxOf(u.dc, kWhite).bottom, tm.tmHeight) << "the second word moved to a second line";
    EXPECT_LE(boxOf(u.dc, kWhite).right, word.cx + 1);
}

TEST(Text, drawTextClipsToTheRectangleUnlessNoclip) {
    TextDc t;
    RECT r{0, 0, 20, 80};
    DrawTextA(t.dc.hdc(), "1234567890", -1, &r, DT_LEFT);
    EXPECT_LT(boxOf(t.dc, kWhite).right, 20);
    TextDc u;
    // The same rectangle serves again, as DrawTextA changes it only under DT_CALCRECT.
    DrawTextA(u.dc.hdc(), "1234567890", -1, &r, DT_LEFT | DT_NOCLIP);
    EXPECT_GE(boxOf(u.dc, kWhite).right, 20);
}

TEST(Text, drawTextCalcRectMeasuresLines) {
    TextDc t;
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(t.dc.hdc(), &tm));
    // An empty rectangle at (10,10): the call moves right and bottom to fit the widest line,
    // "1234", and two line heights, as the newline starts a second line.
    RECT r{10, 10, 10, 10};
    int height = DrawTextA(t.dc.hdc(), "12\n1234", -1, &r, DT_CALCRECT);
    SIZE wide;
    GetTextExtentPoint32A(t.dc.hdc(), "1234", 4, &wide);
    EXPECT_EQ(height, 2 * tm.tmHeight);
    EXPECT_EQ(r.right - r.left, wide.cx);
    EXPECT_EQ(r.bottom - r.top, 2 * tm.tmHeight);
    EXPECT_TRUE(boxOf(t.dc, kWhite).empty()) << "DT_CALCRECT draws nothing";
}

TEST(Text, drawTextRestoresTheTextAlignment) {
    TextDc t;
    SetTextAlign(t.dc.hdc(), TA_CENTER | TA_BOTTOM);
    RECT r{0, 0, 160, 80};
    // The text must still start at the left of the rectangle. Under the alignment set above, it
    // would be centred on x = 0 and lie above row 0.
    DrawTextA(t.dc.hdc(), "12", -1, &r, DT_LEFT);
    EXPECT_EQ(GetTextAlign(t.dc.hdc()), TA_CENTER | TA_BOTTOM);
    EXPECT_LT(boxOf(t.dc, kWhite).right, 40);
}

} // namespace
