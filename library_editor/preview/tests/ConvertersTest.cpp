// Converting picked files into preview EMFs: the branch chosen by the name,
// every fixture converted and played, failures answering an empty text.
#include "preview/PreviewPictures.h"

#include "draw/RasterDC.h"
#include "emf/Metafile.h"
#include "images/Picture.h"
#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

namespace {

// The braces as second argument make the end-of-stream iterator. A missing file gives an empty
// vector.
std::vector<char> slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

CString str(const std::filesystem::path& p) {
    return CString::fromUtf8(p.string());
}

// The answer is an EMF our reader accepts and our player draws.
::testing::AssertionResult playable(const CString& emfPath, ENHMETAHEADER* header = nullptr) {
    // Converters report failure as an empty text, so this comes before the attempt to open
    // anything.
    if (emfPath.IsEmpty())
        return ::testing::AssertionFailure() << "no preview";
    HENHMETAFILE mf = GetEnhMetaFileW(emfPath.GetString());
    if (!mf)
        return ::testing::AssertionFailure() << "unreadable " << emfPath.toUtf8();
    ENHMETAHEADER h;
    // The header is handed out before playing, so a caller has it even when a later check fails.
    GetEnhMetaFileHeader(mf, sizeof h, &h);
    if (header)
        *header = h;
    // Half of the 520 x 480 view that drawings are rendered with; playing scales the picture to
    // this rectangle.
    draw::RasterDC dc(260, 240);
    RECT all{0, 0, 260, 240};
    BOOL ok = PlayEnhMetaFile(dc.hdc(), mf, &all);
    // Has to be asked while the handle is alive, so it stands before the deletion. Deleting right
    // after it releases the metafile for each of the returns below.
    bool fromWmf = emf::metafileOf(mf)->convertedFromWmf();
    DeleteEnhMetaFile(mf);
    if (!ok)
        return ::testing::AssertionFailure() << "play failed";
    // The reader opens a WMF as well, converting it on the way, so a WMF copied unchanged would
    // play without complaint. Only this flag tells it from a stored EMF.
    if (fromWmf)
        return ::testing::AssertionFailure() << "the stored preview is still a WMF";
    return ::testing::AssertionSuccess();
}

// Leaves a picture to look at in a folder below the working directory, which is outside the
// temporary home. It checks nothing: an unreadable metafile is skipped and the result of saving is
// dropped.
void savePreviewPng(const CString& emfPath, const std::string& name) {
    HENHMETAFILE mf = GetEnhMetaFileW(emfPath.GetString());
    if (!mf)
        return;
    draw::RasterDC dc(520, 480);
    RECT all{0, 0, 520, 480};
    PlayEnhMetaFile(dc.hdc(), mf, &all);
    DeleteEnhMetaFile(mf);
    std::filesystem::create_directories("preview-pngs");
    (void)dc.savePng("preview-pngs/" + name + ".png");
}

TEST(ConvertersTest, EveryMetafileAndPictureFixtureBecomesAPreview) {
    testing_support::TempHome home;
    int n = 0;
    for (const char* folder : {"emf", "wmf", "images"}) {
        for (const auto& entry : std::filesystem::directory_iterator(testing_support::fixture(folder))) {
            std::string name = entry.path().filename().string();
            // The suffix is the same for each file, so a conversion overwrites the one before it
            // and the result must be checked within its own round.
            CString out = MakePreviewEmf(str(entry.path()), u"_v_1");
            // These two fail the checks made on loading. They leave the round early and do not
            // count toward the sampling below.
            if (name == "poi_61294.emf" || name == "poi_61338.wmf") {
                EXPECT_TRUE(out.IsEmpty()) << name << " is broken and must be refused";
                continue;
            }
            EXPECT_TRUE(playable(out)) << name;
            // Saves the 7th, 14th, 21st result and so on.
            if (++n % 7 == 0)
                savePreviewPng(out, entry.path().stem().string());
        }
    }
}

TEST(ConvertersTest, EveryDrawingGivesAPreviewOrNothing) {
    testing_support::TempHome home;
    int previews = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testing_support::fixture("dwg"))) {
        if (entry.path().extension() != ".dwg")
            continue;
        CString out = DwgToEmf(str(entry.path()), u"");
        // A drawing may be refused, for example when its scene is incomplete; the count at the end
        // keeps this from hiding a converter that refuses nearly everything.
        if (out.IsEmpty())
            continue;
        ENHMETAHEADER h;
        EXPECT_TRUE(playable(out, &h)) << entry.path().filename();
        // Bounds are inclusive: a view 520 wide covers pixels 0 to 519, and 480 rows end at 479.
        EXPECT_EQ(h.rclBounds.right, 519);
        EXPECT_EQ(h.rclBounds.bottom, 479);
        // The length is given because a string built from the pointer alone would stop at the
        // first zero. The ten characters are the eight of "Metafile" and two zeros.
        EXPECT_EQ(emf::EnhMetaFile::load(out.toUtf8()).value().header().description,
                  std::u16string(u"Metafile\0\0", 10));
        ++previews;
        savePreviewPng(out, entry.path().stem().string());
    }
    // A lower bound, since a loop in which each drawing gave nothing would otherwise pass.
    EXPECT_GT(previews, 20);
}

// One picked file. The fixture is copied under the picked name, so name and content can disagree
// on purpose.
struct BranchCase {
    const char* name;
    const char* fixture;
    const char* pickedAs; // the file name the user picked
    // The branch expected to run, which also decides how the stored file is checked.
    enum { Drawing, Copy, Converted, Raster } branch;
    friend std::ostream& operator<<(std::ostream& os, const BranchCase& c) { return os << c.name; }
};

class BranchTest : public testing::TestWithParam<BranchCase> {};

TEST_P(BranchTest, PicksTheConverterByTheLastThreeLetters) {
    testing_support::TempHome home;
    const auto& c = GetParam();
    auto picked = home.root() / c.pickedAs;
    std::filesystem::copy_file(testing_support::fixture(c.fixture), picked);
    // The suffix holds a view name outside ASCII, which must reach the file name unchanged.
    CString out = MakePreviewEmf(str(picked), u"_主视图_3");
    ASSERT_TRUE(playable(out)) << c.pickedAs;
    EXPECT_EQ(std::filesystem::path(out.toUtf8()).filename().string(), "modify_主视图_3.emf");
    auto loaded = emf::EnhMetaFile::load(out.toUtf8());
    ASSERT_TRUE(loaded.ok());
    const auto& h = loaded.value().header();
    switch (c.branch) {
    case BranchCase::Drawing:
        // The bounds of the fixed drawing view, whatever the size of the drawing itself.
        EXPECT_EQ(h.bounds, (emf::Rect{0, 0, 519, 479}));
        break;
    case BranchCase::Copy:
        // A real EMF is copied, so the stored file equals the picked one byte for byte.
        EXPECT_EQ(slurp(out.toUtf8()), slurp(picked));
        break;
    case BranchCase::Converted:
        // For a WMF, equal bytes would mean that the conversion was left out; playable has already
        // rejected that from the other side.
        EXPECT_NE(slurp(out.toUtf8()), slurp(picked));
        break;
    case BranchCase::Raster:
        EXPECT_EQ(h.bounds, (emf::Rect{0, 0, 127, 127})); // the 128 x 128 picture, pixel for pixel
        break;
    }
}

// The choice uses the last three characters, not an extension. "pictureemf" therefore counts as
// EMF, and "photo.jpeg" ends in "peg", matches no special kind and goes to the raster loader. The
// WMF named arrow.emf takes the metafile branch by name but is converted because of its content.
const BranchCase kBranches[] = {
    {"upper_case_dwg", "dwg/R2000_Line.dwg", "part.DWG", BranchCase::Drawing},
    {"lower_case_dwg", "dwg/R2000_Line.dwg", "part.dwg", BranchCase::Drawing},
    {"mixed_case_dwg", "dwg/R2000_Line.dwg", "part.Dwg", BranchCase::Drawing},
    {"emf_copied_unchanged", "emf/pillow_drawing.emf", "picture.emf", BranchCase::Copy},
    {"emf_without_a_dot", "emf/pillow_drawing.emf", "pictureemf", BranchCase::Copy},
    {"wmf_converted", "wmf/pillow_drawing.wmf", "picture.WMF", BranchCase::Converted},
    {"wmf_without_a_dot", "wmf/pillow_drawing.wmf", "picturewmf", BranchCase::Converted},
    {"wmf_named_emf_converted", "wmf/libwmf_arrow01.wmf", "arrow.emf", BranchCase::Converted},
    {"jpeg_four_letters", "images/pillow_hopper.jpg", "photo.jpeg", BranchCase::Raster},
    {"png_named_bmp", "images/pillow_hopper.png", "photo.bmp", BranchCase::Raster},
    {"tiff", "images/pillow_hopper.tif", "photo.tif", BranchCase::Raster},
};

INSTANTIATE_TEST_SUITE_P(Branches, BranchTest, testing::ValuesIn(kBranches),
                         [](const auto& info) { return std::string(info.param.name); });

// libemf2svg (Debian's emf2svg-conv) reads the previews we write and sizes
// its picture by the same bounds.
TEST(ConvertersTest, IndependentReaderSeesTheBoundsOfOurPreviews) {
    // A shell lookup: where the tool is not installed the test is skipped, not failed.
    if (std::system("command -v emf2svg-conv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "emf2svg-conv is not installed";
    testing_support::TempHome home;
    const char* picked[] = {"dwg/R2000_circle.dwg", "images/pillow_hopper.png", "wmf/libwmf_fjftest.wmf",
                            "images/pillow_bmpsuite_pal8rle.bmp"};
    // Numbers the suffix and the SVG name, so each picked file gets its own preview and its own
    // output.
    int i = 0;
    for (const char* f : picked) {
        CString out =
            MakePreviewEmf(str(testing_support::fixture(f)), CString::fromUtf8("_v_" + std::to_string(++i)));
        ASSERT_FALSE(out.IsEmpty()) << f;
        auto h = emf::readHeader(out.toUtf8());
        ASSERT_TRUE(h.ok());
        auto svg = home.root() / ("out" + std::to_string(i) + ".svg");
        std::string cmd = "emf2svg-conv -i '" + out.toUtf8() + "' -o '" + svg.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << f;
        std::ifstream in(svg);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::smatch m;
        // The raw string needs its own delimiter, because the pattern contains a parenthesis
        // followed by a quote, which would end a plain one. The matches point into text, so text
        // has to stay alive while they are read.
        ASSERT_TRUE(std::regex_search(text, m, std::regex(R"re(width="([0-9.]+)" height="([0-9.]+)")re")))
            << f;
        // The expected width is the plain difference of the inclusive bounds: for a drawing with
        // bounds 0 to 519 that is 519, one less than its pixel count.
        EXPECT_DOUBLE_EQ(std::stod(m[1]), h.value().bounds.right - h.value().bounds.left) << f;
        EXPECT_DOUBLE_EQ(std::stod(m[2]), h.value().bounds.bottom - h.value().bounds.top) << f;
    }
}

TEST(ConvertersTest, RasterPreviewKeepsThePixels) {
    testing_support::TempHome home;
    CString out = RasterToEmf(str(testing_support::fixture("images/pillow_bmpsuite_pal1.bmp")), u"");
    ASSERT_FALSE(out.IsEmpty());
    HENHMETAFILE mf = GetEnhMetaFileW(out.GetString());
    ASSERT_NE(mf, nullptr);
    ENHMETAHEADER h;
    GetEnhMetaFileHeader(mf, sizeof h, &h);
    // The picture is 127 x 64, so its last column and row are 126 and 63.
    EXPECT_EQ(h.rclBounds.right, 126);
    EXPECT_EQ(h.rclBounds.bottom, 63);
    // Red marks what the player leaves unpainted. The target has the size of the picture, so
    // nothing is scaled and each pixel can be checked.
    draw::RasterDC dc(127, 64, RGB(255, 0, 0));
    RECT all{0, 0, 127, 64};
    ASSERT_TRUE(PlayEnhMetaFile(dc.hdc(), mf, &all));
    DeleteEnhMetaFile(mf);
    // A two-colour picture: nothing of the red background is left.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 127; ++x)
            ASSERT_NE(dc.pixel(x, y), RGB(255, 0, 0)) << x << "," << y;
}

// A 2 x 1 GIF: a green pixel that is the transparent colour, then a white one.
std::filesystem::path writeTransparentGif(const std::filesystem::path& folder) {
    const unsigned char gif[] = {
        'G',  'I',  'F',  '8',  '9', 'a', 2, 0, 1, 0, 0x81, 0, 0, // screen, 4-colour table
        0,    255,  0,    255,  255, 255, 0, 0, 0, 0, 0,    0,    // green, white, black, black
        0x21, 0xF9, 4,    0x01, 0,   0,   0, 0,                   // colour 0 is transparent
        0x2C, 0,    0,    0,    0,   2,   0, 1, 0, 0,             // the image
        2,    2,    0x44, 0x0A, 0,                                // codes clear, 0, 1, end
        0x3B};
    auto path = folder / "transparent.gif";
    // Written with an explicit size, because the data contains zero bytes that would end a text.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof gif);
    return path;
}

// The preview shows a picture as it looks on the black preview background:
// transparent parts black, opaque parts in their own colour, never the
// colour a decoder keeps behind a transparent pixel.
TEST(ConvertersTest, TransparentPartsOfAPictureShowTheBlackBackground) {
    testing_support::TempHome home;
    const std::filesystem::path pictures[] = {
        writeTransparentGif(home.root()),
        testing_support::fixture("images/pillow_transparent.png"),
        testing_support::fixture("images/pillow_p_trns_single.png"),
        testing_support::fixture("images/pillow_l_trns.png"),
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.filename().string());
        // The same loader the converter uses, so the alpha values tested below are the ones it
        // worked from.
        auto source = images::loadPicture(picture);
        ASSERT_TRUE(source);
        const emf::Pixels& px = source.value();
        CString out = RasterToEmf(str(picture), u"");
        ASSERT_FALSE(out.IsEmpty());
        HENHMETAFILE mf = GetEnhMetaFileW(out.GetString());
        ASSERT_NE(mf, nullptr);
        // A blue ground tells an unpainted pixel from one painted black.
        draw::RasterDC dc(px.width, px.height, RGB(0, 0, 255));
        RECT all{0, 0, px.width, px.height};
        ASSERT_TRUE(PlayEnhMetaFile(dc.hdc(), mf, &all));
        DeleteEnhMetaFile(mf);
        int transparent = 0;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x) {
                // Rows lie one after another without padding: in the 2 x 1 GIF, x = 1 and y = 0
                // give index 1, the white pixel.
                const uint32_t argb = px.argb[size_t(y) * size_t(px.width) + size_t(x)];
                const uint32_t a = argb >> 24;
                const COLORREF shown = dc.pixel(x, y);
                // With alpha 0 each channel becomes (c * 0 + 127) / 255, which is 0 in whole
                // numbers, so the hidden colour cannot show. Pixels with an alpha between 1 and
                // 254 are blended and are not compared here.
                if (a == 0) {
                    ++transparent;
                    ASSERT_EQ(shown, RGB(0, 0, 0)) << x << "," << y;
                } else if (a == 255) {
                    // The channels are taken apart and put together again because a COLORREF keeps
                    // red in the lowest byte, while the source has blue there.
                    ASSERT_EQ(shown, RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF))
                        << x << "," << y;
                }
            }
        // A picture without a fully transparent pixel would pass the loop without testing the
        // background.
        EXPECT_GT(transparent, 0);
    }
}

TEST(ConvertersTest, LaterConversionWithTheSameSuffixReplacesTheFile) {
    testing_support::TempHome home;
    CString first = MakePreviewEmf(str(testing_support::fixture("images/pillow_hopper.png")), u"_v_2");
    CString second =
        MakePreviewEmf(str(testing_support::fixture("images/pillow_bmpsuite_pal8.bmp")), u"_v_2");
    // The path depends on the suffix alone, not on the picked file.
    ASSERT_EQ(first, second);
    auto h = emf::readHeader(second.toUtf8());
    ASSERT_TRUE(h.ok());
    // The size of the second picture. The first is 128 x 128 and would end at 127, so the file was
    // really replaced.
    EXPECT_EQ(h.value().bounds, (emf::Rect{0, 0, 126, 63}));
}

TEST(ConvertersTest, FailuresAnswerEmptyAndLeaveTheEarlierFileAlone) {
    testing_support::TempHome home;
    // The attempts below use the same suffix, so they aim at this very file and would damage it if
    // they opened it too early.
    CString earlier = DwgToEmf(str(testing_support::fixture("dwg/R2000_Line.dwg")), u"_v_3");
    ASSERT_FALSE(earlier.IsEmpty());
    auto before = slurp(earlier.toUtf8());
    auto notADrawing = home.root() / "broken.dwg";
    std::ofstream(notADrawing) << "not a drawing";
    // The reason for a failed drawing goes to standard output. Capturing it keeps it out of the
    // test log and allows the check below; it ends when the captured text is fetched.
    testing::internal::CaptureStdout();
    CString out = DwgToEmf(str(notADrawing), u"_v_3");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_NE(printed.find("\nException Caught: "), std::string::npos);
    // The drawing is read before the metafile is created, so a failed read never touches the
    // target.
    EXPECT_EQ(slurp(earlier.toUtf8()), before);

    auto text = home.root() / "notes.png";
    std::ofstream(text) << "not a picture";
    // The name sends this to the raster loader, which fails before a target is opened. The missing
    // EMF likewise fails on loading, ahead of the copy.
    EXPECT_TRUE(MakePreviewEmf(str(text), u"_v_3").IsEmpty());
    EXPECT_TRUE(MakePreviewEmf(str(home.root() / "missing.emf"), u"_v_3").IsEmpty());
    EXPECT_TRUE(MakePreviewEmf(str(home.root() / "missing.dwg"), u"_v_3").IsEmpty());
    EXPECT_EQ(slurp(earlier.toUtf8()), before);
}

} // namespace
