// Every fixture picture loads with its true size and sensible pixels; the
// format comes from the content, so a renamed file still loads.
#include "images/Picture.h"

#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// One fixture and the size its picture must have. The width and height are written by hand, so
// they check the decoder against something it did not compute.
struct Case {
    const char* name;
    const char* file;
    int width, height;
    // GoogleTest prints a parameter through this operator; without it a failure would show the
    // struct as raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }
};

class PictureTest : public testing::TestWithParam<Case> {};

TEST_P(PictureTest, LoadsWithItsSize) {
    auto p = images::loadPicture(testing_support::fixture(GetParam().file));
    // Stops here on a refusal, since value() below needs a loaded picture.
    ASSERT_TRUE(p.ok()) << p.error().text;
    EXPECT_EQ(p.value().width, GetParam().width);
    EXPECT_EQ(p.value().height, GetParam().height);
    // Not one flat colour: the decoder produced the picture, not a fill.
    const auto& px = p.value().argb;
    // The middle pixel is the reference colour: the test passes as soon as one pixel differs from
    // it.
    EXPECT_NE(std::count(px.begin(), px.end(), px[px.size() / 2]), std::ptrdiff_t(px.size()));
}

const Case kCases[] = {
    {"bmp_1bit", "images/pillow_bmpsuite_pal1.bmp", 127, 64},
    {"bmp_4bit", "images/pillow_bmpsuite_pal4.bmp", 127, 64},
    {"bmp_8bit", "images/pillow_bmpsuite_pal8.bmp", 127, 64},
    {"bmp_os2_core_header", "images/pillow_bmpsuite_pal8os2.bmp", 127, 64},
    {"bmp_rle8", "images/pillow_bmpsuite_pal8rle.bmp", 127, 64},
    {"bmp_top_down", "images/pillow_bmpsuite_pal8topdown.bmp", 127, 64},
    {"bmp_v5_header", "images/pillow_bmpsuite_pal8v5.bmp", 127, 64},
    {"bmp_565", "images/pillow_bmpsuite_rgb16-565.bmp", 127, 64},
    {"bmp_32bit", "images/pillow_bmpsuite_rgb32.bmp", 127, 64},
    {"bmp_24bit", "images/pillow_hopper.bmp", 128, 128},
    {"bmp_rle8_hopper", "images/pillow_hopper_rle8.bmp", 128, 128},
    {"packed_dib_bitfields", "images/pillow_clipboard.dib", 296, 176},
    {"gif", "images/pillow_hopper.gif", 128, 128},
    {"gif_animated_first_frame", "images/pillow_dispose_bgnd.gif", 100, 100},
    {"jpeg", "images/pillow_hopper.jpg", 128, 128},
    {"jpeg_gray", "images/pillow_hopper_gray.jpg", 128, 128},
    {"jpeg_cmyk", "images/pillow_pil_sample_cmyk.jpg", 100, 100},
    {"png", "images/pillow_hopper.png", 128, 128},
    {"png_transparent", "images/pillow_transparent.png", 200, 150},
    {"png_gray_trns", "images/pillow_l_trns.png", 64, 64},
    {"png_palette_trns", "images/pillow_p_trns_single.png", 64, 64},
    {"tiff", "images/pillow_hopper.tif", 128, 128},
    {"tiff_g4", "images/pillow_hopper_g4.tif", 128, 128},
    {"tiff_jpeg", "images/pillow_hopper_jpg.tif", 128, 128},
};

// The case name becomes the end of the test's name, so names in the table must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, PictureTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares every pixel in order, so a run that ends a column early or lands on the wrong row shows
// up even though the size is right.
TEST(PictureLoadTest, RleAndPlainBmpAgree) {
    auto rle = images::loadPicture(testing_support::fixture("images/pillow_bmpsuite_pal8rle.bmp"));
    auto plain = images::loadPicture(testing_support::fixture("images/pillow_bmpsuite_pal8.bmp"));
    ASSERT_TRUE(rle.ok() && plain.ok());
    EXPECT_EQ(rle.value().argb, plain.value().argb);
}

// Both row orders in the file must come out top row first.
TEST(PictureLoadTest, TopDownAndBottomUpAgree) {
    auto td = images::loadPicture(testing_support::fixture("images/pillow_bmpsuite_pal8topdown.bmp"));
    auto bu = images::loadPicture(testing_support::fixture("images/pillow_bmpsuite_pal8.bmp"));
    ASSERT_TRUE(td.ok() && bu.ok());
    EXPECT_EQ(td.value().argb, bu.value().argb);
}

// The PNG signature matches neither isBmp nor a DIB header size, so the file reaches
// checkDeclaredSize, which picks the decoder from the same bytes.
TEST(PictureLoadTest, ContentNotNameDecides) {
    testing_support::TempDir dir;
    auto renamed = dir.path() / "picture.bmp";
    std::filesystem::copy_file(testing_support::fixture("images/pillow_hopper.png"), renamed);
    auto p = images::loadPicture(renamed);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.value().width, 128);
}

TEST(PictureLoadTest, NonPicturesAreRefused) {
    testing_support::TempDir dir;
    auto text = dir.path() / "notes.png";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // loadPicture opens it.
    std::ofstream(text) << "not a picture at all";
    auto p = images::loadPicture(text);
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.error().code, images::NotAPicture);
    auto cut = dir.path() / "cut.png";
    {
        std::ifstream in(testing_support::fixture("images/pillow_hopper.png"), std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), {});
        // 100 bytes keep the signature and the whole IHDR, so the declared size passes and the
        // refusal has to come from the decoder.
        std::ofstream(cut, std::ios::binary) << all.substr(0, 100);
    }
    EXPECT_FALSE(images::loadPicture(cut).ok());
    EXPECT_EQ(images::loadPicture(dir.path() / "missing.jpg").error().code, images::IoError);
}

// Low byte first, as GIF stores sizes: 8000 is 0x1F40 and gives 40 1F. Values must fit 16 bits.
std::string le16(unsigned v) {
    return {char(v & 0xFF), char(v >> 8)};
}
// High byte first, as PNG stores lengths and sizes: 100000 gives 00 01 86 A0.
std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// A GIF of square frames with no colour tables and no pixel data: a 13-byte header, 12 bytes per
// frame, then the trailer. Strings holding zero bytes need their explicit length, or they would be
// cut at the first zero.
std::string gif(unsigned screen, unsigned frame, int frames) {
    std::string g = "GIF89a" + le16(screen) + le16(screen) + std::string("\0\0\0", 3);
    for (int i = 0; i < frames; ++i)
        g += "\x2C" + le16(0) + le16(0) + le16(frame) + le16(frame) + std::string("\0\2\0", 3);
    return g + "\x3B";
}

// The name doubles as the file name, without an extension.
struct Declared {
    const char* name;
    std::string bytes;
    const char* says; // in the refusal's text
};

// The toolkit's decoders allocate what a header declares before they read a
// pixel; such files are refused from their headers.
TEST(PictureLoadTest, HugeDeclaredSizesAreRefusedUndecoded) {
    const std::string png = "\x89PNG\r\n\x1a\n" + be32(13) + "IHDR" + be32(100000) + be32(100000) +
                            std::string("\x08\x06\0\0\0", 5) + be32(0);
    // The APP0 segment of length 4 makes the walk step from offset 2 to 8, where the frame header
    // declares height and width as FF FF each.
    const std::string jpeg =
        std::string("\xFF\xD8\xFF\xE0\0\x04\0\0\xFF\xC0\0\x11\x08\xFF\xFF\xFF\xFF\x03", 18) +
        std::string(9, '\0') + "\xFF\xD9";
    // Little-endian, with a directory of two entries at offset 8: tags 256 and 257, both 32-bit
    // values, A0 86 01 00 being 100000.
    const std::string tiff = std::string("II*\0\x08\0\0\0\x02\0", 10) +
                             std::string("\0\x01\x04\0\x01\0\0\0", 8) + std::string("\xA0\x86\x01\0", 4) +
                             std::string("\x01\x01\x04\0\x01\0\0\0", 8) + std::string("\xA0\x86\x01\0", 4) +
                             std::string(4, '\0');
    // In the last case no frame is too large alone: 8000 × 8000 is 64,000,000 pixels. The screen
    // is counted too, so the total passes four times the single-picture limit at the fourth frame.
    const Declared cases[] = {
        {"png", png, "100000 × 100000"},
        {"jpeg", jpeg, "65535 × 65535"},
        {"tiff", tiff, "100000 × 100000"},
        {"gif_frame", gif(16, 65535, 1), "65535 × 65535"},
        {"gif_screen", gif(65535, 16, 1), "65535 × 65535"},
        {"gif_frames_in_all", gif(8000, 8000, 5), "in all"},
    };
    testing_support::TempDir dir;
    for (const auto& c : cases) {
        const auto path = dir.path() / c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        auto p = images::loadPicture(path);
        ASSERT_FALSE(p.ok()) << c.name;
        EXPECT_EQ(p.error().code, images::NotAPicture) << c.name;
        // The code alone would not do, because a decoder that fails also answers NotAPicture; the
        // text shows that the header check refused the file.
        EXPECT_NE(p.error().text.find(c.says), std::string::npos) << c.name << ": " << p.error().text;
    }
}

// Inputs the fuzz target found, each once a crash inside a decoder: they
// load or are refused, and the program goes on.
TEST(PictureFuzzFindings, AreRefused) {
    // Each file in the directory becomes a case without a change here, but it must be one that is
    // refused: a file that loads fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(IMAGES_FUZZ_REGRESSIONS)) {
        auto p = images::loadPicture(entry.path());
        ASSERT_FALSE(p.ok()) << entry.path();
        EXPECT_EQ(p.error().code, images::NotAPicture);
    }
}

} // namespace
