// The three layouts drawn into a raster context through IViewObject::Draw,
// checked where the drawing fixes pixels (the bar's row, the slanted line's
// ends) and otherwise by the side of a line the text falls on.
#include "Container.h"

#include "com/Guids.h"
#include "com/Runtime.h"
#include "draw/RasterDC.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using com::ComPtr;

// Each test builds a control with makeControl, has drawInto render it into an in-memory raster,
// and asks inkOf for the extent and count of one exact colour. Text and line are told apart by
// colour alone: BackColor paints the text and ForeColor the line, so tests that must separate them
// give the line its own colour. The screenshot test shares one raster between three controls and
// checks only return codes and the file write.
constexpr int kW = 120, kH = 60, kMid = 30;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The start values are an inverted box, so the first matching pixel sets all four edges. Without a
// match left and top stay at 1 << 30 and right and bottom at -1; a comparison of edges may then
// pass by accident, so check count as well.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};

// Rows run from fromRow up to but excluding toRow. The match is exact, so a blended edge pixel
// counts for neither colour. The default toRow is kH whatever the raster's height, while columns
// follow the raster's own width.
Box inkOf(const draw::RasterDC& dc, COLORREF color, int fromRow = 0, int toRow = kH) {
    Box b;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < dc.width(); ++x)
            if (dc.pixel(x, y) == color) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
                ++b.count;
            }
    return b;
}

// A control without IViewObject gives E_FAIL, so the caller's check for S_OK fails in place of a
// call through a null pointer.
HRESULT drawInto(IFraction* control, draw::RasterDC& dc, RECTL bounds = {0, 0, kW, kH}) {
    ComPtr<IViewObject> view;
    if (FAILED(control->QueryInterface(IID_IViewObject, view.putVoid())))
        return E_FAIL;
    // Transparent text cells, so that text pixels show against the black.
    SetBkMode(dc.hdc(), TRANSPARENT);
    return view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.hdc(), &bounds, nullptr, nullptr,
                      0);
}

// The layout comes in as a plain LONG and is cast, which lets tests pass values that name no
// layout. The strings stay the caller's under COM rules and are freed here once the call returns.
ComPtr<IFraction> makeControl(LONG layout, const char16_t* numerator, const char16_t* denominator,
                              bool font = true) {
    auto control = container::createDirect();
    control->put_FractionType(tagFracType(layout));
    BSTR n = SysAllocString(numerator), d = SysAllocString(denominator);
    control->SetNumeratorAndDenominator(n, d);
    SysFreeString(n);
    SysFreeString(d);
    if (font)
        control->putref_Font(container::makeFont().get());
    return control;
}

// Without a font even the bar is missing: all 120 * 60 = 7200 pixels keep the raster's black.
TEST(Drawing, newControlWithoutFontDrawsNothing) {
    auto control = makeControl(fracHorizontal, u"1", u"2", false);
    draw::RasterDC dc(kW, kH);
    ASSERT_EQ(drawInto(control.get(), dc), S_OK);
    EXPECT_EQ(inkOf(dc, kWhite).count, 0);
    EXPECT_EQ(inkOf(dc, kBlack).count, kW * kH);
}

TEST(Drawing, defaultColoursAreWhiteTextAndBar) {
    auto control = makeControl(fracHorizontal, u"12", u"345");
    draw::RasterDC dc(kW, kH);
    ASSERT_EQ(drawInto(control.get(), dc), S_OK);
    for (int x = 0; x < kW; ++x)
        ASSERT_EQ(dc.pixel(x, kMid), kWhite) << "bar at x " << x;
    // Bar and text are both white here, so row 30 is left out of both halves. Counting it would
    // add 120 pixels from x 0 to 119 and make the checks on the lower text pass without any text.
    Box above = inkOf(dc, kWhite, 0, kMid), below = inkOf(dc, kWhite, kMid + 1, kH);
    EXPECT_GT(above.count, 0);
    EXPECT_GT(below.count, 0);
    // Both texts centred on x = 60.
    EXPECT_LT(above.left, 60);
    EXPECT_GT(above.right, 60);
    EXPECT_LT(below.left, 60);
    EXPECT_GT(below.right, 60);
}

struct LayoutCase {
    const char* name;
    LONG layout;
    const char16_t* numerator;
    const char16_t* denominator;
    bool bar;              // a full-width line at yMid
    bool inkAbove;         // text ink above yMid
    bool inkBelow;         // text ink below yMid
    // Upper bound for the left edge of the text: 3 means that some text ink must start in columns
    // 0 to 3.
    int leftmostInkAtMost; // -1: do not check
    friend std::ostream& operator<<(std::ostream& os, const LayoutCase& c) { return os << c.name; }
};

const LayoutCase kLayouts[] = {
    {"horizontal_numerator_only", fracHorizontal, u"7", u"", true, true, false, -1},
    {"horizontal_denominator_only", fracHorizontal, u"", u"8", true, false, true, -1},
    {"tolerance_has_no_bar", fracTolerance, u"+0.1", u"-0.2", false, true, true, 3},
};

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

// A count of 120 together with top and bottom on row 30 and edges at 0 and 119 proves one unbroken
// row, with no gap and no second line.
TEST_P(LayoutTest, drawsTheLayout) {
    const LayoutCase& c = GetParam();
    auto control = makeControl(c.layout, c.numerator, c.denominator);
    control->put_ForeColor(RGB(255, 0, 0));
    draw::RasterDC dc(kW, kH);
    ASSERT_EQ(drawInto(control.get(), dc), S_OK);
    Box bar = inkOf(dc, RGB(255, 0, 0));
    if (c.bar) {
        EXPECT_EQ(bar.count, kW);
        EXPECT_EQ(bar.top, kMid);
        EXPECT_EQ(bar.bottom, kMid);
        EXPECT_EQ(bar.left, 0);
        EXPECT_EQ(bar.right, kW - 1);
    } else {
        EXPECT_EQ(bar.count, 0);
    }
    EXPECT_EQ(inkOf(dc, kWhite, 0, kMid).count > 0, c.inkAbove);
    // The lower half may start on row 30 itself, because the bar is red here and never counts as
    // white ink.
    EXPECT_EQ(inkOf(dc, kWhite, kMid, kH).count > 0, c.inkBelow);
    if (c.leftmostInkAtMost >= 0) {
        EXPECT_LE(inkOf(dc, kWhite).left, c.leftmostInkAtMost);
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Drawing, LayoutTest, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Drawing, diagonalLineRunsBetweenTheTexts) {
    auto control = makeControl(fracDiagonal, u"", u"9");
    control->put_ForeColor(RGB(255, 0, 0));
    draw::RasterDC dc(kW, kH);
    ASSERT_EQ(drawInto(control.get(), dc), S_OK);
    // h = 30: from (0 + 0 + 6, 0 + 7.5) to (120 - w - 6, 52.5), truncated.
    EXPECT_EQ(dc.pixel(6, 7), RGB(255, 0, 0)) << "an empty numerator measures 0";
    Box line = inkOf(dc, RGB(255, 0, 0));
    EXPECT_EQ(line.left, 6);
    EXPECT_EQ(line.top, 7);
    EXPECT_LE(line.bottom, 52);
    // The end row is 52, but the end pixel is not drawn. With a text width of 8, say, the line
    // goes from (6, 7) to (106, 52), and its last drawn column, 105, lies at about 51.55, hence 51
    // or 52.
    EXPECT_GE(line.bottom, 51);
    EXPECT_NE(dc.pixel(line.right + 1, 52), RGB(255, 0, 0)) << "the end pixel is left out";
    Box text = inkOf(dc, kWhite);
    EXPECT_GT(text.left, line.right) << "the denominator stands at the right";
    // This also catches missing text: an empty box has top at 1 << 30, while its left edge would
    // pass the check before it.
    EXPECT_LT(text.top, 20) << "both texts sit at the top edge";
}

TEST(Drawing, otherLayoutsDrawNothingAndRestoreTheContext) {
    for (LONG layout : {0, 4}) {
        auto control = makeControl(layout, u"1", u"2");
        draw::RasterDC dc(kW, kH);
        // The handles are taken before drawing and compared afterwards, since a pen, brush or font
        // left selected would leak into whatever the context's owner draws next.
        HGDIOBJ pen = GetCurrentObject(dc.hdc(), OBJ_PEN);
        HGDIOBJ brush = GetCurrentObject(dc.hdc(), OBJ_BRUSH);
        HGDIOBJ font = GetCurrentObject(dc.hdc(), OBJ_FONT);
        ASSERT_EQ(drawInto(control.get(), dc), S_OK);
        EXPECT_EQ(inkOf(dc, kBlack).count, kW * kH) << layout;
        EXPECT_EQ(GetCurrentObject(dc.hdc(), OBJ_PEN), pen);
        EXPECT_EQ(GetCurrentObject(dc.hdc(), OBJ_BRUSH), brush);
        EXPECT_EQ(GetCurrentObject(dc.hdc(), OBJ_FONT), font);
    }
}

TEST(Drawing, backColorIsTheTextColour) {
    // Tolerance is the layout without a bar. The bar is white by default, so a horizontal layout
    // would leave 120 white pixels and break the last check.
    auto control = makeControl(fracTolerance, u"1", u"2");
    control->put_BackColor(RGB(0, 255, 0));
    OLE_COLOR read = 0;
    control->get_BackColor(&read);
    EXPECT_EQ(read, RGB(0, 255, 0));
    draw::RasterDC dc(kW, kH);
    drawInto(control.get(), dc);
    EXPECT_GT(inkOf(dc, RGB(0, 255, 0)).count, 0);
    EXPECT_EQ(inkOf(dc, kWhite).count, 0);
}

TEST(Drawing, savedAndLoadedControlDrawsTheSame) {
    auto control = makeControl(fracHorizontal, u"5", u"16");
    control->put_ForeColor(RGB(0, 128, 255));
    control->put_BackColor(RGB(255, 255, 0));
    ComPtr<IPersistStreamInit> persist;
    control.as(IID_IPersistStreamInit, persist);
    ComPtr<IStream> stream;
    com::createMemoryStream(stream.put());
    ASSERT_EQ(persist->Save(stream.get(), TRUE), S_OK);
    auto fresh = container::createDirect();
    ComPtr<IPersistStreamInit> freshPersist;
    fresh.as(IID_IPersistStreamInit, freshPersist);
    LARGE_INTEGER zero;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(freshPersist->Load(stream.get()), S_OK);
    draw::RasterDC a(kW, kH), b(kW, kH);
    drawInto(control.get(), a);
    drawInto(fresh.get(), b);
    // Differences are summed so that a mismatch gives one failure with a number, not up to 7200 of
    // them.
    int differing = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // Two blank rasters would also be equal. Yellow text rules that out and shows that the font
    // came through the stream, as none was set on the fresh control.
    EXPECT_GT(inkOf(b, RGB(255, 255, 0)).count, 0);
}

TEST(Drawing, screenshotOfTheThreeLayouts) {
    draw::RasterDC dc(3 * kW + 40, kH + 20, RGB(32, 32, 32));
    const LONG layouts[] = {fracHorizontal, fracDiagonal, fracTolerance};
    const char16_t* texts[][2] = {{u"3", u"4"}, {u"5", u"8"}, {u"+0.02", u"-0.01"}};
    for (int i = 0; i < 3; ++i) {
        auto control = makeControl(layouts[i], texts[i][0], texts[i][1]);
        control->put_ForeColor(RGB(255, 80, 80));
        // Each cell is 120 wide with a gap of 10, so the left edges are 10, 140 and 270 and the
        // last cell ends at 390 of 400. The second and third cells also exercise bounds away from
        // the origin.
        RECTL bounds{10 + i * (kW + 10), 10, 10 + i * (kW + 10) + kW, 10 + kH};
        ASSERT_EQ(drawInto(control.get(), dc, bounds), S_OK);
    }
    base::Status saved = dc.savePng(NUMBREL_SCREENSHOT);
    EXPECT_TRUE(saved.ok()) << (saved.ok() ? "" : saved.error().text);
}

} // namespace
