// Drawings rendered into a 520 x 480 metafile and played back: the geometry
// lands where the property dumps of the fixtures put it after the zoom.
#include "dwg/DwgReader.h"
#include "dwg/Render.h"

#include "draw/RasterDC.h"
#include "emf/Metafile.h"
#include "testing/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// What one fixture leaves behind for the checks: the scene maps drawing points to pixels, the
// raster holds the picture played back, and the header gives the metafile's bounds.
struct Rendered {
    dwg::Scene scene;
    std::unique_ptr<draw::RasterDC> raster;
    ENHMETAHEADER header;
};

// Runs the whole path: read, flatten, record a metafile, play it into a raster. If reading fails
// it returns early with a null raster and an unset header, so callers assert on the raster before
// anything else.
Rendered render(const char* fixture) {
    Rendered r;
    auto d = dwg::readDrawing(testing_support::fixture(fixture));
    EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error().text);
    if (!d)
        return r;
    r.scene = dwg::vectorizeActiveLayout(*d.value());
    // The explicit zero plus the literal's own terminator make the double null that ends a
    // metafile description.
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, u"Metafile\0");
    EXPECT_TRUE(dwg::drawScene(dc, r.scene));
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    EXPECT_NE(mf, nullptr);
    GetEnhMetaFileHeader(mf, sizeof r.header, &r.header);
    // The raster starts dark grey, not black, so a black pixel proves that the picture painted it.
    // The ink checks count whatever is not black and therefore rely on that painted background.
    r.raster = std::make_unique<draw::RasterDC>(520, 480, RGB(40, 40, 40));
    RECT all{0, 0, 520, 480};
    EXPECT_TRUE(PlayEnhMetaFile(r.raster->hdc(), mf, &all));
    DeleteEnhMetaFile(mf);
    std::filesystem::create_directories("dwg-previews");
    // The preview is named after the fixture's stem, so dwg/R2000_Line.dwg becomes
    // dwg-previews/R2000_Line.png under the working directory.
    auto saved = r.raster->savePng("dwg-previews/" + std::filesystem::path(fixture).stem().string() + ".png");
    EXPECT_TRUE(saved.ok());
    return r;
}

// Something is drawn within one pixel of the point.
bool inked(const Rendered& r, double x, double y) {
    // Maps through the same default view as the picture; the 3 x 3 search then absorbs rounding to
    // whole pixels.
    dwg::Point2 d = dwg::toDevice(r.scene, dwg::View{}, {x, y});
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (r.raster->pixel(int(std::lround(d.x)) + dx, int(std::lround(d.y)) + dy) != RGB(0, 0, 0))
                return true;
    return false;
}

TEST(RenderTest, BlackBackgroundFillsThePicture) {
    Rendered r = render("dwg/R2000_Line.dwg");
    ASSERT_TRUE(r.raster);
    EXPECT_EQ(r.header.rclBounds.left, 0);
    EXPECT_EQ(r.header.rclBounds.top, 0);
    // Metafile bounds include their last pixel, so a width of 520 ends at 519 and a height of 480
    // at 479.
    EXPECT_EQ(r.header.rclBounds.right, 519);
    EXPECT_EQ(r.header.rclBounds.bottom, 479);
    EXPECT_EQ(r.raster->pixel(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(r.raster->pixel(517, 477), RGB(0, 0, 0));
}

TEST(RenderTest, LineLandsWhereTheDumpSays) {
    Rendered r = render("dwg/R2000_Line.dwg");
    ASSERT_TRUE(r.raster);
    // StartPoint (21.6078 2.81192), EndPoint (11.0307 16.6375)
    EXPECT_TRUE(inked(r, 21.6078, 2.81192));
    EXPECT_TRUE(inked(r, 11.0307, 16.6375));
    EXPECT_TRUE(inked(r, (21.6078 + 11.0307) / 2, (2.81192 + 16.6375) / 2));
    // This corner of the line's bounding box lies well off the diagonal and must stay black.
    EXPECT_FALSE(inked(r, 21.6078, 16.6375));
    // The line fills the taller side of the view, 2 % kept free.
    dwg::Point2 top = dwg::toDevice(r.scene, dwg::View{}, {11.0307, 16.6375});
    dwg::Point2 bottom = dwg::toDevice(r.scene, dwg::View{}, {21.6078, 2.81192});
    // The line is 13.8256 high and 10.5771 wide, so the height limits the zoom: 480 / 1.02 is
    // about 470.6 pixels. Device y grows downwards, hence bottom minus top.
    EXPECT_NEAR(bottom.y - top.y, 480 / 1.02, 1);
    EXPECT_EQ(r.raster->pixel(int(std::lround(bottom.x)), int(std::lround(bottom.y))), RGB(255, 255, 255));
}

TEST(RenderTest, CircleLandsWhereTheDumpSays) {
    Rendered r = render("dwg/R2000_circle.dwg");
    ASSERT_TRUE(r.raster);
    // Center (23.4493 -1.09239), Radius 13.5304
    const double cx = 23.4493, cy = -1.09239, rad = 13.5304;
    for (double a : {0.0, 0.7, 1.5708, 3.1416, 4.5})
        EXPECT_TRUE(inked(r, cx + rad * std::cos(a), cy + rad * std::sin(a))) << a;
    // An empty centre shows that the circle is an outline and not a filled disc.
    EXPECT_FALSE(inked(r, cx, cy));
}

TEST(RenderTest, ArcKeepsItsGap) {
    Rendered r = render("dwg/R2000_Arc.dwg");
    ASSERT_TRUE(r.raster);
    // Center (-18.1933 6.68652), Radius 8.2931, StartAngle 2.00242, EndAngle 1.51876
    const double cx = -18.1933, cy = 6.68652, rad = 8.2931;
    for (double a : {2.00242, 3.1416, 4.7124, 0.0, 1.51876})
        EXPECT_TRUE(inked(r, cx + rad * std::cos(a), cy + rad * std::sin(a))) << a;
    // The gap runs from 1.51876 to 2.00242, and 1.76 is about its middle, away from both arc ends.
    EXPECT_FALSE(inked(r, cx + rad * std::cos(1.76), cy + rad * std::sin(1.76)));
}

TEST(RenderTest, PolylineVerticesLandWhereTheDumpSays) {
    Rendered r = render("dwg/R2000_Polyline.dwg");
    ASSERT_TRUE(r.raster);
    // Coordinates = (9.00535 12.2913 17.1819 14.7267 20.7826 8.24476 ...)
    EXPECT_TRUE(inked(r, 9.00535, 12.2913));
    EXPECT_TRUE(inked(r, 17.1819, 14.7267));
    // The dump lists x and y in turn, so this is the third pair.
    EXPECT_TRUE(inked(r, 20.7826, 8.24476));
    // Open (Closed = 0): nothing between the last and the first vertex.
    EXPECT_FALSE(inked(r, (9.00535 + 10.9932) / 2, (12.2913 + 2.21244) / 2));
}

TEST(RenderTest, TextStartsAtItsInsertionPoint) {
    Rendered r = render("dwg/R2000_Text.dwg");
    ASSERT_TRUE(r.raster);
    // InsertionPoint (7.33298 14.1158), Height 0.2, attached top left: the
    // text runs right and down from there.
    dwg::Point2 at = dwg::toDevice(r.scene, dwg::View{}, {7.33298, 14.1158});
    int ink = 0;
    for (int y = int(at.y); y < int(at.y) + 20; ++y)
        for (int x = int(at.x); x < int(at.x) + 60; ++x)
            ink += r.raster->pixel(x, y) != RGB(0, 0, 0);
    EXPECT_GT(ink, 10);
    int above = 0;
    // The band covers the full width but stops 5 rows short of the insertion point, which leaves
    // some slack at the top edge of the letters.
    for (int y = int(at.y) - 30; y < int(at.y) - 5; ++y)
        for (int x = 0; x < 520; ++x)
            above += r.raster->pixel(x, y) != RGB(0, 0, 0);
    EXPECT_EQ(above, 0);
}

TEST(RenderTest, LargerDrawingsKeepAPicture) {
    for (const char* f : {"dwg/R2000_entities-2d.dwg", "dwg/R2004_HatchG.dwg", "dwg/R2018_example.dwg",
                          "dwg/R2004_ACAD_libereco.dwg", "dwg/R2018_acadsharp_export_sample.dwg"}) {
        Rendered r = render(f);
        ASSERT_TRUE(r.raster) << f;
        int ink = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 520; ++x)
                ink += r.raster->pixel(x, y) != RGB(0, 0, 0);
        // Only a minimum of ink is asked for, 50 of 249,600 pixels, so an all-black picture fails
        // while small changes in the drawing pass.
        EXPECT_GT(ink, 50) << f;
    }
}

} // namespace
