// Temporary preview names: the Part's names, inside the private folder, and a
// suffix that cannot lead anywhere else.
#include "preview/PreviewPictures.h"

#include "files/TempFiles.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

namespace {

// Checks the names GetTempPreviewPath builds, without converting anything. A table of suffixes
// goes through the parameterized test, which compares the parent folder with the one
// privateTempFolder gives and the file name with the expected text. Two further tests check that
// different suffixes give different paths and that the folder grants nothing to group or others.
struct NameCase {
    const char* name;
    std::u16string suffix;
    std::u16string file; // expected file name
    friend std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.name; }
};

class TempPreviewNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(TempPreviewNameTest, NamesAFileInThePrivateFolder) {
    testing_support::TempHome home;
    CString path = GetTempPreviewPath(CString(GetParam().suffix));
    ASSERT_FALSE(path.IsEmpty());
    std::filesystem::path p(path.toUtf8());
    auto folder = files::privateTempFolder();
    ASSERT_TRUE(folder.ok());
    EXPECT_EQ(p.parent_path(), folder.value());
    EXPECT_EQ(CString::fromUtf8(p.filename().string()), CString(GetParam().file));
}

// Dots stay, since ".." without a separator is only part of a name. In the last case the newline
// and the character 1 each become "_", and the second lands beside an existing one, hence the
// double underscore.
const NameCase kNames[] = {
    {"library_preview", u"", u"modify.emf"},
    {"view_preview", u"_主视图_3", u"modify_主视图_3.emf"},
    {"slashes_stay_in_the_folder", u"_../../etc/x_1", u"modify_.._.._etc_x_1.emf"},
    {"backslashes_too", u"_..\\..\\x_1", u"modify_.._.._x_1.emf"},
    {"control_characters", u"_a\nb\x01_2", u"modify_a_b__2.emf"},
};

INSTANTIATE_TEST_SUITE_P(Names, TempPreviewNameTest, testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TempPreviewTest, LibraryAndViewPreviewsNeverShareAFile) {
    testing_support::TempHome home;
    EXPECT_NE(GetTempPreviewPath(u""), GetTempPreviewPath(u"_v_1"));
    EXPECT_NE(GetTempPreviewPath(u"_v_1"), GetTempPreviewPath(u"_v_2"));
}

TEST(TempPreviewTest, PrivateFolderIsNotOpenToOthers) {
    testing_support::TempHome home;
    std::filesystem::path p(GetTempPreviewPath(u"").toUtf8());
    auto perms = std::filesystem::status(p.parent_path()).permissions();
    // The mask drops the owner's bits, which may be set freely.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

} // namespace
