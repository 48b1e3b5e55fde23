/*
 * Checks how library paths, library names, rows and view names become file and folder names, and
 * which of them are refused. The roots, such as /data/Partavo, are plain texts that no test
 * creates. Two table-driven suites compare exact text for the good cases and an error code for the
 * bad ones. The remaining tests cover the cache folder's trailing separator, empty roots and the
 * wording of messages.
 */
#include "folders/LibraryPaths.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace folders;

namespace {

// Marks a case that must succeed, so an error code used in the tables has to be nonzero.
constexpr int kOk = 0;

struct FileCase {
    const char* name;
    std::u16string path;
    std::u16string library;
    std::u16string expected; // when error is kOk
    int error;
    friend std::ostream& operator<<(std::ostream& os, const FileCase& c) { return os << c.name; }
};

class LibraryFile : public ::testing::TestWithParam<FileCase> {};

// The root comes without a trailing separator and the extension with its dot; an empty path puts
// the file directly into the root.
TEST_P(LibraryFile, IsBuiltInsideTheRootOrRefused) {
    const auto& c = GetParam();
    auto r = libraryFile(u"/data/Partavo", CString(c.path), CString(c.library), u".mdb");
    if (c.error == kOk) {
        // An ASSERT leaves the test at once, so value() is not reached on an error.
        ASSERT_TRUE(r) << r.error().text;
        EXPECT_EQ(r.value().str(), c.expected);
        return;
    }
    ASSERT_FALSE(r) << r.value().toUtf8();
    EXPECT_EQ(r.error().code, c.error);
    EXPECT_FALSE(r.error().text.empty());
}

// Path and name faults have separate codes, and each bad case has a good counterpart value, so the
// code shows which part was refused. Dots are refused as a whole level, "..", but accepted inside
// one, "a..b". Texts with a NUL pass their length: without the 3, u"a\0b" would end at the NUL and
// become the valid path "a". The refused name of 251 characters makes 255 with ".mdb".
const FileCase kFiles[] = {
    {"root_itself", u"", u"M8", u"/data/Partavo/M8.mdb", kOk},
    {"nested_path", u"Bolts/Metric", u"M8", u"/data/Partavo/Bolts/Metric/M8.mdb", kOk},
    {"backslash_path", u"Bolts\\Metric", u"M8", u"/data/Partavo/Bolts/Metric/M8.mdb", kOk},
    {"chinese", u"标准件", u"螺栓", u"/data/Partavo/标准件/螺栓.mdb", kOk},
    {"dots_inside_names", u"a..b", u"M8..x", u"/data/Partavo/a..b/M8..x.mdb", kOk},
    {"absolute_path", u"/etc", u"M8", u"", kBadLibraryPath},
    {"backslash_absolute", u"\\etc", u"M8", u"", kBadLibraryPath},
    {"dotdot_path", u"..", u"M8", u"", kBadLibraryPath},
    {"dotdot_inside_path", u"a/../../x", u"M8", u"", kBadLibraryPath},
    {"dotdot_with_backslash", u"a\\..", u"M8", u"", kBadLibraryPath},
    {"dot_level", u"./a", u"M8", u"", kBadLibraryPath},
    {"trailing_separator", u"a/", u"M8", u"", kBadLibraryPath},
    {"double_separator", u"a//b", u"M8", u"", kBadLibraryPath},
    {"control_in_path", u"a\nb", u"M8", u"", kBadLibraryPath},
    {"nul_in_path", std::u16string(u"a\0b", 3), u"M8", u"", kBadLibraryPath},
    {"level_too_long", std::u16string(256, u'a'), u"M8", u"", kBadLibraryPath},
    {"empty_name", u"", u"", u"", kBadLibraryName},
    {"slash_in_name", u"", u"../M8", u"", kBadLibraryName},
    {"backslash_in_name", u"", u"a\\M8", u"", kBadLibraryName},
    {"dotdot_name", u"", u"..", u"", kBadLibraryName},
    {"nul_in_name", u"", std::u16string(u"M8\0x", 4), u"", kBadLibraryName},
    {"delete_in_name", u"", u"M8\x7f", u"", kBadLibraryName},
    {"name_too_long", u"", std::u16string(251, u'n'), u"", kBadLibraryName},
};

INSTANTIATE_TEST_SUITE_P(Folders, LibraryFile, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// drawing holds the name without its extension, because the drawing and its preview differ in
// nothing else.
struct CacheCase {
    const char* name;
    std::u16string library;
    int row;
    std::u16string view;
    std::u16string drawing; // when error is kOk
    int error;
    friend std::ostream& operator<<(std::ostream& os, const CacheCase& c) { return os << c.name; }
};

class ViewCacheNames : public ::testing::TestWithParam<CacheCase> {};

TEST_P(ViewCacheNames, NameTheDrawingAndItsPreview) {
    const auto& c = GetParam();
    auto dwg = viewDrawingFileName(CString(c.library), c.row, CString(c.view));
    auto emf = viewPreviewFileName(CString(c.library), c.row, CString(c.view));
    if (c.error == kOk) {
        // Shows the message of whichever call failed; error() is asked of a failed result alone.
        ASSERT_TRUE(dwg && emf) << (dwg ? emf.error().text : dwg.error().text);
        EXPECT_EQ(dwg.value().str(), c.drawing + u".dwg");
        EXPECT_EQ(emf.value().str(), c.drawing + u".emf");
        return;
    }
    ASSERT_FALSE(dwg);
    ASSERT_FALSE(emf);
    EXPECT_EQ(dwg.error().code, c.error);
}

// The parts are joined as library_row_view, so an empty view leaves "M8_2_" with its last
// underscore. A view ".." is accepted because "M8_1_.." is one ordinary name, while a slash or
// backslash would start a new level. The view that is too long gives 5 characters for "M8_3_", 250
// for the view and 4 for the extension, 259 in all. A bad library name is reported as such even
// when the view is good.
const CacheCase kCacheNames[] = {
    {"row3_main_view", u"M8", 3, u"主视图", u"M8_3_主视图", kOk},
    {"view_not_found_is_empty", u"M8", 2, u"", u"M8_2_", kOk},
    {"dots_in_view_stay_one_name", u"M8", 1, u"..", u"M8_1_..", kOk},
    {"view_escaping_with_slash", u"M8", 3, u"../../x", u"", kBadViewName},
    {"view_with_backslash", u"M8", 3, u"a\\b", u"", kBadViewName},
    {"view_with_nul", u"M8", 3, std::u16string(u"v\0", 2), u"", kBadViewName},
    {"view_too_long", u"M8", 3, std::u16string(250, u'v'), u"", kBadViewName},
    {"library_name_escaping", u"../M8", 3, u"主视图", u"", kBadLibraryName},
};

INSTANTIATE_TEST_SUITE_P(Folders, ViewCacheNames, ::testing::ValuesIn(kCacheNames),
                         [](const auto& info) { return std::string(info.param.name); });

// The cache root already ends with a separator, and the result does too, so a file name can be
// appended directly. An empty path therefore gives the root back unchanged, without a second
// separator.
TEST(LibraryCacheFolder, FollowsThePathWithATrailingSeparator) {
    EXPECT_EQ(libraryCacheFolder(u"/c/PartavoCache/", u"a\\b").value(), u"/c/PartavoCache/a/b/");
    EXPECT_EQ(libraryCacheFolder(u"/c/PartavoCache/", u"a/b").value(), u"/c/PartavoCache/a/b/");
    EXPECT_EQ(libraryCacheFolder(u"/c/PartavoCache/", u"").value(), u"/c/PartavoCache/");
    EXPECT_EQ(libraryCacheFolder(u"/c/PartavoCache/", u"../x").error().code, kBadLibraryPath);
    EXPECT_EQ(libraryPreviewFileName(u"M8").value(), u"M8.emf");
}

// Without a local application data folder both roots are empty texts; a path
// built on them would land at the top of the file system or in the current
// folder, so the builders refuse.
TEST(LibraryPaths, AnEmptyRootIsRefused) {
    // The other arguments are valid in these calls, an empty path meaning the root itself, so the
    // empty root is the one reason to refuse.
    EXPECT_EQ(libraryFile(u"", u"", u"M8", u".std").error().code, kNoFolderRoot);
    EXPECT_EQ(libraryFolder(u"", u"a").error().code, kNoFolderRoot);
    EXPECT_EQ(libraryCacheFolder(u"", u"").error().code, kNoFolderRoot);
}

TEST(LibraryPaths, MessagesNameTheOffendingText) {
    auto r = checkLibraryPath(u"a/../b");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().text.find("a/../b"), std::string::npos) << r.error().text;
    auto c = checkLibraryName(CString(std::u16string(u"x\ny", 3)));
    ASSERT_FALSE(c);
    // A control character is shown as "?", so the line feed in the name does not break the message
    // in two.
    EXPECT_NE(c.error().text.find("x?y"), std::string::npos) << c.error().text;
}

} // namespace
