// Playing real files: each fixture draws without error, and a few draw where
// their records say.
#include "emf/Player.h"

#include "testing/Fixtures.h"

#include <gtest/gtest.h>

namespace {

// Plays fixture metafiles into plain pixel buffers: canvas() makes one filled with a single
// colour, playInto() draws a loaded file into a rectangle of it, and the pixels are then compared
// with that background.
emf::Pixels canvas(int w, int h, uint32_t fill = 0xFF000000u) {
    emf::Pixels p;
    p.width = w;
    p.height = h;
    p.argb.assign(size_t(w) * h, fill);
    return p;
}

// Alpha is forced to opaque before comparing, so 0x00000000 counts as unchanged on black; the
// background must therefore be passed with alpha 0xFF.
size_t changed(const emf::Pixels& p, uint32_t background) {
    size_t n = 0;
    for (uint32_t c : p.argb)
        n += (c | 0xFF000000u) != background;
    return n;
}

TEST(PlayerTest, EveryFixturePlays) {
    for (const char* folder : {"emf", "wmf"}) {
        for (const auto& entry : std::filesystem::directory_iterator(testing_support::fixture(folder))) {
            auto file = emf::EnhMetaFile::load(entry.path());
            if (!file)
                continue; // refused files are the reader's test
            auto px = canvas(320, 240, 0xFFFFFFFFu);
            auto st = emf::playInto(file.value(), px, emf::Rect{0, 0, 320, 240});
            EXPECT_TRUE(st.ok()) << entry.path().filename() << ": " << (st.ok() ? "" : st.error().text);
        }
    }
}

TEST(PlayerTest, DrawingStaysInsideTheTargetRectangle) {
    auto file = emf::EnhMetaFile::load(testing_support::fixture("wmf/libwmf_fjftest.wmf"));
    ASSERT_TRUE(file.ok());
    auto px = canvas(200, 200);
    ASSERT_TRUE(emf::playInto(file.value(), px, emf::Rect{50, 50, 150, 150}).ok());
    // Without this, a playback that drew nothing would pass the check of the border below.
    EXPECT_GT(changed(px, 0xFF000000u), 100u);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (x < 50 || x >= 150 || y < 50 || y >= 150) {
                // Compared without masking, so even a change of alpha alone outside the rectangle
                // fails.
                ASSERT_EQ(px.at(x, y), 0xFF000000u) << x << "," << y;
            }
}

} // namespace
