// Map modes, world transforms and their effect on drawing.
#include "draw/RasterDC.h"

#include <gtest/gtest.h>

namespace {

// Sets map modes, extents, origins and world transforms on a RasterDC and checks where LPtoDP puts
// a logical point; the first test also fills a rectangle to show that drawing follows the same
// mapping.
constexpr COLORREF kRed = RGB(255, 0, 0);

TEST(Mapping, anisotropicScalesAndMovesTheOrigin) {
    draw::RasterDC dc(40, 40);
    HDC h = dc.hdc();
    SetMapMode(h, MM_ANISOTROPIC);
    SetWindowOrgEx(h, 100, 100, nullptr);
    SetWindowExtEx(h, 10, 10, nullptr);
    SetViewportExtEx(h, 20, 20, nullptr);
    // The scale is 20 / 10 = 2 after subtracting the window origin: (105 - 100) x 2 = 10 and (110
    // - 100) x 2 = 20.
    POINT p{105, 110};
    LPtoDP(h, &p, 1);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    HBRUSH brush = CreateSolidBrush(kRed);
    // Becomes device columns 0 to 3 and rows 0 to 1.
    RECT r{100, 100, 102, 101};
    FillRect(h, &r, brush);
    EXPECT_EQ(dc.pixel(3, 1), kRed);
    EXPECT_EQ(dc.pixel(4, 1), RGB(0, 0, 0));
    EXPECT_EQ(dc.pixel(3, 2), RGB(0, 0, 0));
    DeleteObject(brush);
}

TEST(Mapping, extentsAreIgnoredInMmText) {
    draw::RasterDC dc(4, 4);
    EXPECT_TRUE(SetWindowExtEx(dc.hdc(), 10, 10, nullptr));
    POINT p{3, 3};
    LPtoDP(dc.hdc(), &p, 1);
    EXPECT_EQ(p.x, 3);
}

TEST(Mapping, fixedModesTurnYUp) {
    draw::RasterDC dc(400, 400);
    SetMapMode(dc.hdc(), MM_LOMETRIC);
    // Units are 0.1 mm, so 254 make 25.4 mm, or 96 pixels at 96 dpi.
    POINT p{254, -254}; // one inch right, one inch down
    LPtoDP(dc.hdc(), &p, 1);
    EXPECT_EQ(p.x, 96);
    EXPECT_EQ(p.y, 96);
}

TEST(Mapping, worldTransformNeedsAdvancedMode) {
    draw::RasterDC dc(40, 40);
    XFORM shift{1, 0, 0, 1, 10, 5};
    EXPECT_FALSE(SetWorldTransform(dc.hdc(), &shift));
    SetGraphicsMode(dc.hdc(), GM_ADVANCED);
    EXPECT_TRUE(SetWorldTransform(dc.hdc(), &shift));
    // Its determinant is zero, so it has no inverse. The refusal keeps the earlier shift, which
    // the point below still shows.
    XFORM singular{0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(SetWorldTransform(dc.hdc(), &singular));
    POINT p{1, 1};
    LPtoDP(dc.hdc(), &p, 1);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 6);
    EXPECT_EQ(SetGraphicsMode(dc.hdc(), GM_COMPATIBLE), 0) << "refused while a transform is set";
    ModifyWorldTransform(dc.hdc(), nullptr, MWT_IDENTITY);
    EXPECT_EQ(SetGraphicsMode(dc.hdc(), GM_COMPATIBLE), GM_ADVANCED);
}

TEST(Mapping, saveDcKeepsTheMapping) {
    draw::RasterDC dc(40, 40);
    SaveDC(dc.hdc());
    SetViewportOrgEx(dc.hdc(), 7, 7, nullptr);
    RestoreDC(dc.hdc(), -1);
    POINT p{0, 0};
    LPtoDP(dc.hdc(), &p, 1);
    EXPECT_EQ(p.x, 0);
}

} // namespace
