// Recording metafiles and playing them back: our files carry the bounds of
// what was drawn, read back through our reader and an independent one, and
// play where they were drawn.
#include "emf/Metafile.h"

#include "base/Text.h"
#include "draw/RasterDC.h"
#include "files/SaveFault.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>

namespace {

std::u16string wide(const std::filesystem::path& p) {
    return base::utf8ToUtf16(p.string());
}

// A metafile with a red filled rectangle (10,20)-(110,70) in a black pen and
// a blue line from (0,100) to (200,100) in a 5-unit pen.
HENHMETAFILE sample(const std::filesystem::path* file) {
    std::u16string path = file ? wide(*file) : u"";
    // The description is two strings, each ended by a null, and the literal adds one more: 4 + 1 +
    // 7 + 1 + 1 = 14 units, the length the header test expects.
    HDC dc = CreateEnhMetaFileW(nullptr, file ? path.c_str() : nullptr, nullptr, u"test\0picture\0");
    EXPECT_NE(dc, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, red);
    Rectangle(dc, 10, 20, 110, 70);
    HPEN blue = CreatePen(PS_SOLID, 5, RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(dc, blue);
    MoveToEx(dc, 0, 100, nullptr);
    LineTo(dc, 200, 100);
    // GDI does not delete an object that is still selected into a context, so the old pen and
    // brush go back first; the two DeleteObject checks below rely on it.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    EXPECT_TRUE(DeleteObject(blue));
    EXPECT_TRUE(DeleteObject(red));
    return CloseEnhMetaFile(dc);
}

TEST(MetafileTest, HeaderHoldsTheBoundsOfTheDrawing) {
    HENHMETAFILE mf = sample(nullptr);
    ASSERT_NE(mf, nullptr);
    ENHMETAHEADER h;
    ASSERT_EQ(GetEnhMetaFileHeader(mf, sizeof h, &h), sizeof h);
    // The rectangle from (10,20), the line's 5-unit pen reaching 2.5 around it.
    EXPECT_EQ(h.rclBounds.left, -3);
    EXPECT_EQ(h.rclBounds.top, 20);
    // Bounds name the last pixel inside, not one past it. The line ends at x 200 and y 100; 2.5
    // more gives 202.5 and 102.5, rounded outward to 203 and 103, and on the left 0 - 2.5 becomes
    // -3. The frame width below therefore counts 203 + 3 + 1 = 207 pixels.
    EXPECT_EQ(h.rclBounds.right, 203);
    EXPECT_EQ(h.rclBounds.bottom, 103);
    EXPECT_EQ(h.dSignature, 0x464D4520u);
    EXPECT_EQ(h.nBytes, emf::metafileOf(mf)->bytes().size());
    EXPECT_EQ(h.nRecords, emf::metafileOf(mf)->recordOffsets().size());
    // Frame: the same pixels in 0.01 mm at 96 pixels per inch.
    EXPECT_NEAR(h.rclFrame.right - h.rclFrame.left, (203 + 3 + 1) * 2540.0 / 96, 2);
    EXPECT_EQ(emf::metafileOf(mf)->header().description, std::u16string(u"test\0picture\0\0", 14));
    EXPECT_TRUE(DeleteEnhMetaFile(mf));
    // The first delete ended the handle, so a second one has to be refused.
    EXPECT_FALSE(DeleteEnhMetaFile(mf));
}

TEST(MetafileTest, WhatTheClipHidesDoesNotCountInTheBounds) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    IntersectClipRect(dc, 0, 0, 50, 40);
    Rectangle(dc, 10, 10, 200, 200);
    MoveToEx(dc, 300, 300, nullptr);
    LineTo(dc, 400, 300); // wholly outside
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    ASSERT_NE(mf, nullptr);
    ENHMETAHEADER h;
    GetEnhMetaFileHeader(mf, sizeof h, &h);
    EXPECT_EQ(h.rclBounds.left, 10);
    EXPECT_EQ(h.rclBounds.top, 10);
    // The clip ends before x 50 and y 40, so the last visible pixels are 49 and 39. The
    // rectangle's far corner at 200 and the line from x 300 leave no trace in the bounds, while
    // left and top still come from the rectangle.
    EXPECT_EQ(h.rclBounds.right, 49);
    EXPECT_EQ(h.rclBounds.bottom, 39);
    DeleteEnhMetaFile(mf);
}

TEST(MetafileTest, NothingDrawnGivesEmptyBounds) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    ASSERT_NE(mf, nullptr);
    ENHMETAHEADER h;
    GetEnhMetaFileHeader(mf, sizeof h, &h);
    // As bounds include their last pixel, a right or bottom of 0 would already mean a pixel at 0;
    // -1 is what says that nothing was drawn.
    EXPECT_EQ(h.rclBounds.right, -1);
    EXPECT_EQ(h.rclBounds.bottom, -1);
    DeleteEnhMetaFile(mf);
}

TEST(MetafileTest, WrittenFileReadsBackAndPlaysWhereItWasDrawn) {
    testing_support::TempDir dir;
    auto file = dir.path() / "picture.emf";
    HENHMETAFILE mf = sample(&file);
    ASSERT_NE(mf, nullptr);
    DeleteEnhMetaFile(mf);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "picture.emf.part"));
    std::u16string path = wide(file);
    HENHMETAFILE back = GetEnhMetaFileW(path.c_str());
    ASSERT_NE(back, nullptr);
    ENHMETAHEADER h;
    GetEnhMetaFileHeader(back, sizeof h, &h);
    // Played 1:1 onto its own bounds on a black raster.
    draw::RasterDC raster(300, 200);
    // Left 7, top 20, right 214, bottom 104: the bounds moved 10 to the right, plus one on the
    // right and bottom because a RECT excludes those edges. The target is 207 by 84 like the
    // bounds, so nothing is scaled and a point recorded at x is found at x + 10.
    RECT at{h.rclBounds.left + 10, h.rclBounds.top, h.rclBounds.right + 11, h.rclBounds.bottom + 1};
    ASSERT_TRUE(PlayEnhMetaFile(raster.hdc(), back, &at));
    EXPECT_EQ(raster.pixel(60 + 10, 45), RGB(255, 0, 0));   // inside the rectangle
    EXPECT_EQ(raster.pixel(10 + 10, 45), RGB(0, 0, 0));     // its black outline
    EXPECT_EQ(raster.pixel(150 + 10, 100), RGB(0, 0, 255)); // on the thick line
    EXPECT_EQ(raster.pixel(150 + 10, 60), RGB(0, 0, 0));    // background
    DeleteEnhMetaFile(back);
}

TEST(MetafileTest, PlaybackStaysInsideTheContextClip) {
    HENHMETAFILE mf = sample(nullptr);
    draw::RasterDC raster(300, 200);
    IntersectClipRect(raster.hdc(), 0, 0, 60, 200);
    RECT at{0, 0, 300, 200};
    ASSERT_TRUE(PlayEnhMetaFile(raster.hdc(), mf, &at));
    // The picture is stretched over the whole raster, so only the clip keeps it out of x 60 and
    // beyond. The first wrong pixel ends the test, which gives one message instead of up to 48000.
    for (int x = 60; x < 300; ++x)
        for (int y = 0; y < 200; ++y)
            ASSERT_EQ(raster.pixel(x, y), RGB(0, 0, 0)) << x << "," << y;
    DeleteEnhMetaFile(mf);
}

TEST(MetafileTest, BitBltFromAMemoryContextIsStoredAsABitmap) {
    draw::RasterDC picture(4, 3, RGB(0, 255, 0));
    SetPixel(picture.hdc(), 0, 0, RGB(255, 255, 255));
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 4, 3, picture.hdc(), 0, 0, SRCCOPY));
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    ASSERT_NE(mf, nullptr);
    ENHMETAHEADER h;
    GetEnhMetaFileHeader(mf, sizeof h, &h);
    EXPECT_EQ(h.rclBounds.right, 3);
    EXPECT_EQ(h.rclBounds.bottom, 2);
    draw::RasterDC out(40, 30);
    RECT at{0, 0, 40, 30};
    // 4 by 3 pixels played onto 40 by 30 make blocks of ten, so (2,2) lies in the block of source
    // pixel (0,0) and (35,25) in that of (3,2).
    ASSERT_TRUE(PlayEnhMetaFile(out.hdc(), mf, &at));
    EXPECT_EQ(out.pixel(2, 2), RGB(255, 255, 255)); // the top-left pixel, stretched tenfold
    EXPECT_EQ(out.pixel(35, 25), RGB(0, 255, 0));
    DeleteEnhMetaFile(mf);
}

TEST(MetafileTest, FolderThatCannotTakeTheFileFailsAtCreation) {
    testing_support::TempDir dir;
    std::u16string path = wide(dir.path() / "missing" / "x.emf");
    EXPECT_EQ(CreateEnhMetaFileW(nullptr, path.c_str(), nullptr, nullptr), nullptr);
    EXPECT_EQ(GetEnhMetaFileW(path.c_str()), nullptr);
}

int entriesIn(const std::filesystem::path& folder) {
    int n = 0;
    // The iterator leaves out "." and ".." but lists hidden names, so a leftover temporary, whose
    // name starts with a dot, is counted.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// A file that cannot be opened gives an empty string, so in the failure test a vanished target
// counts as changed and then has to read back as a metafile.
std::string contentOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A small drawing recorded to `file` (in memory without one), or nullptr
// where recording failed.
HENHMETAFILE recorded(const std::filesystem::path* file) {
    const std::u16string path = file ? wide(*file) : u"";
    HDC dc = CreateEnhMetaFileW(nullptr, file ? path.c_str() : nullptr, nullptr, nullptr);
    if (!dc)
        return nullptr;
    Rectangle(dc, 10, 20, 110, 70);
    return CloseEnhMetaFile(dc);
}

struct WriterCase {
    const char* name;
    std::function<bool(const std::filesystem::path&)> save; // true: saved
};

const WriterCase kWriters[] = {
    {"save of a metafile",
     [](const std::filesystem::path& file) {
         HENHMETAFILE mf = recorded(nullptr);
         EXPECT_NE(mf, nullptr);
         const base::Status saved = emf::metafileOf(mf)->save(file);
         DeleteEnhMetaFile(mf);
         if (!saved) {
             // The message has to name the file the caller asked for, not the temporary beside it.
             EXPECT_NE(saved.error().text.find(file.string()), std::string::npos) << saved.error().text;
         }
         return saved.ok();
     }},
    {"recording into a file",
     [](const std::filesystem::path& file) {
         HENHMETAFILE mf = recorded(&file);
         DeleteEnhMetaFile(mf);
         return mf != nullptr;
     }},
};

TEST(MetafileTest, AWriterFailingAtAnyStepKeepsTheOldFileAndLeavesNothing) {
    for (const WriterCase& c : kWriters) {
        testing_support::TempDir dir;
        const auto file = dir.path() / "picture.emf";
        std::ofstream(file) << "the old picture";
        const int steps = files::failEachStep([&] { return c.save(file); },
                                              [&](int step, bool saved) {
                                                  EXPECT_FALSE(saved) << c.name << ", step " << step;
                                                  // Only the folder sync comes after the rename; the file is
                                                  // whole then.
                                                  const std::string now = contentOf(file);
                                                  // From the first failure after the rename on, the
                                                  // folder holds the new picture, and later runs
                                                  // replace that one instead of the old text.
                                                  if (now != "the old picture") {
                                                      HENHMETAFILE back = GetEnhMetaFileW(wide(file).c_str());
                                                      EXPECT_NE(back, nullptr) << c.name << ", step " << step;
                                                      DeleteEnhMetaFile(back);
                                                  }
                                                  EXPECT_EQ(entriesIn(dir.path()), 1)
                                                      << c.name << ", step " << step;
                                              });
        // A save through AtomicFile with one write makes nine calls: open, write, close, reopen,
        // fchmod, fsync, rename, then open and fsync of the folder. The fchmod is among them
        // because the old file exists and its bits are kept. Far fewer steps would mean that a
        // writer goes round AtomicFile.
        EXPECT_GE(steps, 8) << c.name;
        EXPECT_NE(contentOf(file), "the old picture") << c.name;
    }
}

TEST(MetafileTest, ARecordingNeverClosedLeavesNoFile) {
    testing_support::TempDir dir;
    const std::u16string path = wide(dir.path() / "x.emf");
    HDC dc = CreateEnhMetaFileW(nullptr, path.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    Rectangle(dc, 0, 0, 5, 5);
    // Deleting the context without CloseEnhMetaFile abandons the recording; neither x.emf nor a
    // temporary may remain.
    DeleteDC(dc);
    EXPECT_EQ(entriesIn(dir.path()), 0);
}

// libemf2svg (Debian's emf2svg-conv) sizes its SVG by the header bounds.
TEST(MetafileTest, IndependentReaderSeesTheSameBounds) {
    if (std::system("command -v emf2svg-conv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "emf2svg-conv is not installed";
    testing_support::TempDir dir;
    auto file = dir.path() / "picture.emf";
    HENHMETAFILE mf = sample(&file);
    ASSERT_NE(mf, nullptr);
    ENHMETAHEADER h;
    GetEnhMetaFileHeader(mf, sizeof h, &h);
    DeleteEnhMetaFile(mf);
    auto svg = dir.path() / "picture.svg";
    std::string cmd = "emf2svg-conv -i '" + file.string() + "' -o '" + svg.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(svg);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::smatch m;
    // The match results point into text, so text must stay unchanged while m is read. The raw
    // string needs its named delimiter because the pattern itself contains a closing parenthesis
    // followed by a quote.
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"re(width="([0-9.]+)" height="([0-9.]+)")re")));
    // The tool takes right minus left with no pixel added: 203 + 3 = 206 wide and 103 - 20 = 83
    // high. It moves the drawing by 3 and -20 so that the bounds start at 0.
    EXPECT_DOUBLE_EQ(std::stod(m[1]), h.rclBounds.right - h.rclBounds.left);
    EXPECT_DOUBLE_EQ(std::stod(m[2]), h.rclBounds.bottom - h.rclBounds.top);
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"re(translate\(([-0-9.]+), ([-0-9.]+)\))re")));
    EXPECT_DOUBLE_EQ(std::stod(m[1]), -h.rclBounds.left);
    EXPECT_DOUBLE_EQ(std::stod(m[2]), -h.rclBounds.top);
    // It drew our records too.
    EXPECT_NE(text.find("#FF0000"), std::string::npos);
    EXPECT_NE(text.find("#0000FF"), std::string::npos);
}

} // namespace
