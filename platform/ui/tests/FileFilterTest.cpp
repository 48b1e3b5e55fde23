/*
 * Tests how a file dialog's filter string is split into descriptions and patterns, how file names
 * are matched against one entry, and how a pattern is rewritten for a toolkit that compares case.
 * The string is a description and its patterns with a bar between them, closed by a double bar.
 */
#include "ui/FileFilter.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

const char* kPictures =
    "图形文件 (*.DWG;*.EMF;*.WMF;*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG)"
    "|*.DWG;*.EMF;*.WMF;*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG||";

struct MatchCase {
    const char* name;
    const char* file;
    bool matches;
    friend std::ostream& operator<<(std::ostream& os, const MatchCase& c) { return os << c.name; }
};

class PictureFilter : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PictureFilter, MatchesExtensionsInAnyCase) {
    const auto filter = ui::FileFilter::parse(kPictures);
    // The 0 picks the first and only entry of the filter.
    EXPECT_EQ(filter.matches(0, GetParam().file), GetParam().matches);
}

// The whole name has to fit a pattern: \"x.png.bak\" fails since it ends in .bak, and \"partdwg\"
// since it has no dot.
const MatchCase kMatchCases[] = {
    {"upper", "PART.DWG", true},
    {"lower", "part.dwg", true},
    {"mixed", "Part.Dwg", true},
    {"chinese_name", "主视图.png", true},
    {"jpeg_long", "photo.JPEG", true},
    {"tiff", "scan.tiff", true},
    {"other_extension", "notes.txt", false},
    {"extension_only_inside", "dwg.txt", false},
    {"no_dot", "partdwg", false},
    {"double_extension", "x.png.bak", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, PictureFilter, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileFilter, ParsesDescriptionAndPatternsUpToTheDoubleBar) {
    const auto filter = ui::FileFilter::parse("图纸文件 (*.DWG)|*.DWG||ignored|*.x");
    ASSERT_EQ(filter.entries().size(), 1u);
    EXPECT_EQ(filter.entries()[0].description, "图纸文件 (*.DWG)");
    EXPECT_EQ(filter.entries()[0].patterns, std::vector<std::string>{"*.DWG"});
    EXPECT_EQ(ui::FileFilter::parse(kPictures).entries()[0].patterns.size(), 14u);
    // Without a bar there is no pattern, so no entry is made from the description alone.
    EXPECT_TRUE(ui::FileFilter::parse("no bars").entries().empty());
}

TEST(FileFilter, GlobsForTheToolkitMatchEitherCase) {
    // Each letter becomes a pair of both cases; other characters stay, as the 7 in \"*.7z\" does.
    EXPECT_EQ(ui::FileFilter::caseFreeGlob("*.DWG"), "*.[dD][wW][gG]");
    EXPECT_EQ(ui::FileFilter::caseFreeGlob("*.7z"), "*.7[zZ]");
}

} // namespace
