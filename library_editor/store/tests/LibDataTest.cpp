// The library record and its round trip through a library file.
#include "StoreTesting.h"

#include "folders/LibraryFolders.h"
#include "jet/CDaoDatabase.h"

#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ostream>

namespace {

using namespace store_testing;

// flag and hide are passed as 0 or 1, but a set one comes back from a library file as -1, so tests
// must not compare the two directly.
LibDefineItem* field(const char16_t* name, const char16_t* disp, FieldType type, int flag, int hide) {
    auto* f = new LibDefineItem;
    f->Name = name;
    f->DispName = disp;
    f->Type = type;
    f->Flag = flag;
    f->IsHide = hide;
    return f;
}
// In these tests row counts from 1, while index is the position of the field in Fields and counts
// from 0.
LibContItem* cell(int row, int index, const char16_t* value) {
    auto* c = new LibContItem;
    c->Rows = row;
    c->ListIndex = index;
    c->Value = value;
    return c;
}

class Store : public ::testing::Test {
protected:
    // drawing and preview are file contents, not paths. An empty one creates no file and leaves
    // the name and path of the view empty, so the save stores neither for it.
    ViewType* view(int row, const char16_t* type, const std::string& drawing, const std::string& preview) {
        auto* v = new ViewType;
        v->Rows = row;
        v->PictureType = type;
        // One counter for all views keeps the file names apart: a first view with both parts gets
        // d1.dwg and p2.emf. With a fixed name, the next view would overwrite the drawing before
        // the save reads it.
        static int n = 0;
        if (!drawing.empty()) {
            auto p = home.root() / ("d" + std::to_string(++n) + ".dwg");
            writeFile(p, drawing);
            v->PictureName = u"part.dwg";
            v->PictureFile = str(p);
        }
        if (!preview.empty()) {
            auto p = home.root() / ("p" + std::to_string(++n) + ".emf");
            writeFile(p, preview);
            v->PreviewName = u"part.emf";
            v->PreviewFile = str(p);
        }
        return v;
    }
    std::filesystem::path cache() { return path(GetCacheFolder()); }

    // Must stay above file, whose initializer uses home.root(); members are initialized in the
    // order of their declaration.
    testing_support::TempHome home;
    std::filesystem::path file = home.root() / "M8.mdb";
};

TEST(Record, startsAsAnEmptyPartLibrary) {
    LibData d;
    EXPECT_EQ(d.Type, LibType::Part);
    EXPECT_TRUE(d.Name.IsEmpty() && d.Path.IsEmpty() && d.Custom.IsEmpty());
    EXPECT_EQ(d.Fields.GetSize(), 0);
    EXPECT_FALSE(d.Database);
    LibDefineItem f;
    EXPECT_EQ(f.Type, FieldType::String);
    EXPECT_EQ(f.Flag, 0);
    // No database was opened for writing, the one case in which CreateTables returns false.
    EXPECT_FALSE(d.CreateTables());
}

struct TypeTextCase {
    const char* name;
    const char16_t* text;
    FieldType type;
    friend std::ostream& operator<<(std::ostream& os, const TypeTextCase& c) { return os << c.name; }
};
// The last two rows cover the fallback: a text that is not one of the known names reads as String,
// and so does 整数 with a blank behind it, because the comparison does not trim.
const TypeTextCase kTypeTexts[] = {
    {"string", u"字符串", FieldType::String},
    {"integer", u"整数", FieldType::Integer},
    {"float", u"浮点数", FieldType::Float},
    {"boolean", u"布尔值", FieldType::Boolean},
    {"date", u"日期", FieldType::Date},
    {"unknown_text", u"文本", FieldType::String},
    {"with_a_blank", u"整数 ", FieldType::String},
};
class TypeTexts : public ::testing::TestWithParam<TypeTextCase> {};
TEST_P(TypeTexts, matchExactly) {
    EXPECT_EQ(FieldTypeFromText(GetParam().text), GetParam().type);
}
INSTANTIATE_TEST_SUITE_P(Record, TypeTexts, ::testing::ValuesIn(kTypeTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// Fills the record, saves it, and reads it into a second one that shares only Name and Path, from
// which the cache paths are formed.
TEST_F(Store, aFullRecordComesBackWithItsDrawingsInTheCache) {
    LibData d;
    d.Name = u"M8";
    d.Path = u"Bolts/Metric";
    d.Type = LibType::Part;
    d.Declare = u"六角螺栓";
    d.Format = u"[-LibName-] [直径]x[L]";
    d.Version = u"2.1";
    d.Remark = u"备注";
    d.Custom = u"作者,张三;单位,mm;";
    auto preview = home.root() / "lib.emf";
    // The explicit length of 12 keeps the zero byte and the two bytes after it; without it the
    // string would end at "EMF-bytes".
    writeFile(preview, std::string("EMF-bytes\0\x01\x02", 12));
    d.PreviewName = u"lib.emf";
    d.PreviewFile = str(preview);
    d.Fields.Add(field(u"d", u"直径", FieldType::Float, 1, 0));
    // The empty display name is stored as Null and has to come back as an empty text.
    d.Fields.Add(field(u"L", u"", FieldType::Integer, 0, 1));
    d.Entries.Add(cell(1, 0, u"8"));
    d.Entries.Add(cell(1, 1, u"40"));
    d.Entries.Add(cell(2, 0, u"10"));
    // 70000 bytes is more than the 65536-byte buffer of ReadFileBytes, so this drawing takes more
    // than one read.
    d.Views.Add(view(1, u"主视图", std::string(70000, 'D'), "E1"));
    d.Views.Add(view(2, u"左视图", "small", ""));
    saveChecked(d, file);

    LibData r;
    r.Name = u"M8";
    r.Path = u"Bolts/Metric";
    // Starts with the other type, so the Part expected below can only come from the file.
    r.Type = LibType::Std;
    // The four switches choose what is read: the properties, the fields, the entries and the
    // views, in that order.
    ASSERT_TRUE(r.OpenDatabase(str(file), 1, 1, 1, 1));
    // Reading closes the library again; the record does not hold the file open.
    EXPECT_FALSE(r.Database);
    EXPECT_EQ(r.Type, LibType::Part);
    EXPECT_EQ(r.Declare, d.Declare);
    EXPECT_EQ(r.Format, d.Format);
    EXPECT_EQ(r.Version, d.Version);
    EXPECT_EQ(r.Remark, d.Remark);
    EXPECT_EQ(r.PreviewName, d.PreviewName);
    EXPECT_EQ(r.Custom, d.Custom);
    auto folder = cache() / "Bolts" / "Metric";
    // The cache file is named after the library, not after the stored PreviewName lib.emf, and its
    // folder follows Path.
    EXPECT_EQ(path(r.PreviewFile), folder / "M8.emf");
    EXPECT_EQ(readFile(folder / "M8.emf"), readFile(preview));
    ASSERT_EQ(r.Fields.GetSize(), 2);
    EXPECT_EQ(r.Fields[0]->Name, CString(u"d"));
    EXPECT_EQ(r.Fields[0]->DispName, CString(u"直径"));
    EXPECT_EQ(r.Fields[0]->Type, FieldType::Float);
    EXPECT_EQ(r.Fields[0]->Flag, -1); // a set flag reads back as VARIANT_TRUE
    EXPECT_EQ(r.Fields[0]->IsHide, 0);
    EXPECT_EQ(r.Fields[1]->DispName, CString(u""));
    EXPECT_EQ(r.Fields[1]->IsHide, -1);
    ASSERT_EQ(r.Entries.GetSize(), 3);
    EXPECT_EQ(r.Entries[2]->Rows, 2);
    EXPECT_EQ(r.Entries[2]->Value, CString(u"10"));
    ASSERT_EQ(r.Views.GetSize(), 2);
    EXPECT_EQ(r.Views[0]->PictureType, CString(u"主视图"));
    // The name is built from the library name, the row number and the view name, so views of
    // different rows or names do not collide.
    EXPECT_EQ(path(r.Views[0]->PictureFile), folder / "M8_1_主视图.dwg");
    EXPECT_EQ(readFile(folder / "M8_1_主视图.dwg"), std::string(70000, 'D'));
    EXPECT_EQ(path(r.Views[0]->PreviewFile), folder / "M8_1_主视图.emf");
    EXPECT_EQ(readFile(folder / "M8_1_主视图.emf"), "E1");
    // PictureName keeps the name stored in the library, although the cache file is called
    // something else.
    EXPECT_EQ(r.Views[1]->PictureName, CString(u"part.dwg"));
    EXPECT_TRUE(r.Views[1]->PreviewFile.IsEmpty());
    EXPECT_TRUE(r.Views[1]->PreviewName.IsEmpty());
}

// The first and third views share a name but not a row, so they need one PictureType row and two
// separate cache files.
TEST_F(Store, repeatedViewNamesShareOnePictureTypeRow) {
    LibData d;
    d.Name = u"M8";
    d.Views.Add(view(1, u"主视图", "a", ""));
    d.Views.Add(view(1, u"左视图", "b", ""));
    d.Views.Add(view(2, u"主视图", "c", ""));
    auto expected = expectedTables(d);
    // Index 3 is PictureType, the fourth table in the order of kTables.
    EXPECT_EQ(expected[3].rows.size(), 2u);
    saveChecked(d, file); // the readers see PictureType 1 主视图, 2 左视图 and ids 1, 2, 1
    EXPECT_TRUE(d.PictureTypes.empty());
    LibData r;
    r.Name = u"M8";
    ASSERT_TRUE(r.OpenDatabase(str(file), 0, 0, 0, 1));
    ASSERT_EQ(r.Views.GetSize(), 3);
    EXPECT_EQ(r.Views[0]->PictureType, CString(u"主视图"));
    EXPECT_EQ(r.Views[1]->PictureType, CString(u"左视图"));
    EXPECT_EQ(r.Views[2]->PictureType, CString(u"主视图"));
    // The content "c" shows that the third view got its own drawing and not the "a" of the first
    // view with the same name.
    EXPECT_EQ(readFile(cache() / "M8_2_主视图.dwg"), "c");
}

struct CustomCase {
    const char* name;
    const char16_t* custom;
    const char16_t* readBack;
    friend std::ostream& operator<<(std::ostream& os, const CustomCase& c) { return os << c.name; }
};
// Each row takes a different way through the loop in WriteDeclare. For ";a,1;b,2;" the first
// semicolon is at position 0, so nothing is stored at all. For "a,;b,2;" a row for a is written
// without a value, and the read leaves it out.
const CustomCase kCustom[] = {
    {"two_items", u"a,1;b,2;", u"a,1;b,2;"},
    {"no_final_semicolon", u"a,1;b,2", u"a,1;"},
    {"leading_semicolon", u";a,1;b,2;", u""},
    {"inner_blanks_stay", u"a , 1;", u"a , 1;"},
    {"outer_blanks_go", u"  a,1  ;", u"a,1;"},
    {"empty_value_not_read_back", u"a,;b,2;", u"b,2;"},
    {"double_semicolon_ends_the_items", u"a,1;;b,2;", u"a,1;"},
    {"item_without_comma_or_name", u"x;,y;b,2;", u"b,2;"},
    {"blank_item_goes_on", u"a,1; ;b,2;", u"a,1;b,2;"},
};
// Store supplies the temporary home and the library path, the second base the case; TEST_P needs
// both in one class.
class CustomTexts : public Store, public ::testing::WithParamInterface<CustomCase> {};
TEST_P(CustomTexts, writeOneRowPerItemAndReadBack) {
    LibData d;
    d.Name = u"M8";
    d.Custom = GetParam().custom;
    saveChecked(d, file);
    LibData r;
    r.Name = u"M8";
    ASSERT_TRUE(r.OpenDatabase(str(file), 1, 0, 0, 0));
    EXPECT_EQ(r.Custom, CString(GetParam().readBack));
}
INSTANTIATE_TEST_SUITE_P(Store, CustomTexts, ::testing::ValuesIn(kCustom),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Store, aLibraryWithoutPreviewKeepsAnEmptyPreviewRow) {
    LibData d;
    d.Name = u"M8";
    d.Type = LibType::Std;
    // The path names a file that does not exist, so ReadFileBytes fails and the save goes on with
    // no preview bytes.
    d.PreviewFile = str(home.root() / "missing.emf");
    saveChecked(d, file); // the readers see the "Preview" row with an empty byte string
    LibData r;
    r.Name = u"M8";
    ASSERT_TRUE(r.OpenDatabase(str(file), 1, 0, 0, 0));
    EXPECT_EQ(r.Type, LibType::Std);
    // The read sets the cache path even though the stored preview is empty.
    EXPECT_EQ(path(r.PreviewFile), cache() / "M8.emf");
}

// What a cache file holds before a read, and whether the read must write it.
struct CacheCase {
    const char* name;
    // "same" and "samesize" are keywords that the test replaces by contents fitting each file; any
    // other text is written as it stands.
    const char* before; // nullptr: no file
    bool rewritten;
    friend std::ostream& operator<<(std::ostream& os, const CacheCase& c) { return os << c.name; }
};

class CacheFiles : public Store, public ::testing::WithParamInterface<CacheCase> {};

// The library's own bytes are the truth: a cache file that holds them is
// left alone, any other is replaced by them, the library preview and the
// view drawings and previews alike.
TEST_P(CacheFiles, holdWhatTheLibraryHoldsAfterARead) {
    const CacheCase& c = GetParam();
    auto preview = home.root() / "lib.emf";
    writeFile(preview, "library");
    LibData d;
    d.Name = u"M8";
    d.PreviewFile = str(preview);
    d.Views.Add(view(3, u"主视图", "drawing", "view"));
    saveChecked(d, file);
    // Same order as truth below: library preview, view drawing, view preview.
    const std::filesystem::path cached[] = {cache() / "M8.emf", cache() / "M8_3_主视图.dwg",
                                            cache() / "M8_3_主视图.emf"};
    const char* truth[] = {"library", "drawing", "view"};
    std::filesystem::file_time_type stamps[3];
    for (int i = 0; i < 3; ++i) {
        std::filesystem::create_directories(cached[i].parent_path());
        std::filesystem::remove(cached[i]);
        if (c.before) {
            // As a std::string, so that the comparisons below look at the text and not at the
            // pointer.
            const std::string before = c.before;
            writeFile(cached[i], before == "same"       ? std::string(truth[i])
                                 : before == "samesize" ? std::string(std::strlen(truth[i]), 'x')
                                                        : before);
            // An hour back, so a rewrite shows as a changed time even where the clock of the file
            // system is coarse.
            std::filesystem::last_write_time(cached[i], std::filesystem::file_time_type::clock::now() -
                                                            std::chrono::hours(1));
            // Read back from the file and not taken from the value just set, since the file system
            // may round it.
            stamps[i] = std::filesystem::last_write_time(cached[i]);
        }
    }
    LibData r;
    r.Name = u"M8";
    ASSERT_TRUE(r.OpenDatabase(str(file), 1, 1, 1, 1));
    EXPECT_EQ(path(r.PreviewFile), cached[0]);
    ASSERT_EQ(r.Views.GetSize(), 1);
    EXPECT_EQ(path(r.Views[0]->PictureFile), cached[1]);
    EXPECT_EQ(path(r.Views[0]->PreviewFile), cached[2]);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cached[i].filename().string());
        EXPECT_EQ(readFile(cached[i]), truth[i]);
        // Without an earlier file there is no time to compare; the content check above covers that
        // case.
        if (c.before) {
            EXPECT_EQ(std::filesystem::last_write_time(cached[i]) != stamps[i], c.rewritten);
        }
    }
}

// The "samesize" case writes 7, 7 and 4 times the letter x, the lengths of the three true
// contents. A read that compared sizes alone would leave those files in place.
const CacheCase kCacheCases[] = {
    {"missing_file_is_written", nullptr, true},
    {"same_bytes_are_left_alone", "same", false},
    {"stale_bytes_of_another_size_are_replaced", "an older drawing", true},
    {"stale_bytes_of_the_same_size_are_replaced", "samesize", true},
    {"empty_file_is_replaced", "", true},
};
INSTANTIATE_TEST_SUITE_P(Store, CacheFiles, ::testing::ValuesIn(kCacheCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the first two switches off, the properties and fields already in the record must survive,
// although the file holds different ones.
TEST_F(Store, takingOverALibraryReadsOnlyItsEntriesAndViews) {
    LibData d;
    d.Name = u"M8";
    d.Declare = u"old";
    d.Fields.Add(field(u"d", u"", FieldType::String, 0, 0));
    d.Entries.Add(cell(1, 0, u"8"));
    saveChecked(d, file);
    LibData r;
    r.Name = u"M8";
    r.Declare = u"kept";
    // Differs from the stored field d in both name and type, so a field list read by mistake would
    // show.
    r.Fields.Add(field(u"x", u"", FieldType::Date, 0, 0));
    ASSERT_TRUE(r.OpenDatabase(str(file), 0, 0, 1, 1));
    EXPECT_EQ(r.Declare, CString(u"kept"));
    ASSERT_EQ(r.Fields.GetSize(), 1);
    EXPECT_EQ(r.Fields[0]->Name, CString(u"x"));
    ASSERT_EQ(r.Entries.GetSize(), 1);
}

} // namespace
