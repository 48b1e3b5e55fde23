/*
 * Runs Workbook over real xlsx and xls files and over broken ones built on the spot, and compares
 * the outcome with tables of expected values. The parameterised suites share one pattern: a row
 * names an input and its expected result, and the test body opens the file and checks either the
 * error or the sheets, used ranges and cells. A refused file is an ordinary result with a code and
 * a text. Sheets count from 0, rows and columns from 1. Fixtures are looked up while a test runs,
 * because a missing tree skips the calling test.
 */
#include "spreadsheet/Workbook.h"

#include "ZipTestTools.h"
#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <ostream>

using spreadsheet::CellValue;
using spreadsheet::Workbook;
namespace fs = std::filesystem;

// libfreexl 1.0.6 keeps 96 bytes after freexl_close of a compound file that
// holds no workbook stream (poi_45784.xls); the layer cannot free them.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its symbol, hence the C linkage. The pattern matches
    // any leak whose stack passes through libfreexl, so other leaks by way of that library are
    // hidden too.
    return "leak:libfreexl\n";
}

namespace {

// Marks a row whose file must open. The test branches on it, so no real error code may be 0.
constexpr int kOpens = 0;

// The rows are filled by position, so a new field in the middle shifts the values of each row
// below.
struct FixtureCase {
    const char* name;
    const char* file;
    int error; // kOpens, or the code open must give
    int sheets;
    const char16_t* firstSheet;
    spreadsheet::UsedRange used; // of the first sheet
    // GoogleTest prints the parameter of a failed test with this; without it the output would be
    // the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& os, const FixtureCase& c) { return os << c.name; }
};

class EveryFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(EveryFixture, OpensWithItsFirstSheetOrIsRefusedClearly) {
    const auto& c = GetParam();
    auto wb = Workbook::open(testing_support::fixture(c.file));
    if (c.error != kOpens) {
        ASSERT_FALSE(wb);
        EXPECT_EQ(wb.error().code, c.error) << wb.error().text;
        // Looks for the bare file name, so the message may give the path in whatever form it
        // likes.
        EXPECT_NE(wb.error().text.find(fs::path(c.file).filename().string()), std::string::npos)
            << "the message names the file: " << wb.error().text;
        // A refused file has no workbook to ask, so the sheet fields of such a row are not
        // compared.
        return;
    }
    ASSERT_TRUE(wb) << wb.error().text;
    EXPECT_EQ(wb.value().sheetCount(), c.sheets);
    EXPECT_EQ(wb.value().sheetName(0), c.firstSheet);
    auto used = wb.value().usedRange(0);
    ASSERT_TRUE(used) << used.error().text;
    EXPECT_EQ(used.value().firstRow, c.used.firstRow);
    EXPECT_EQ(used.value().firstColumn, c.used.firstColumn);
    EXPECT_EQ(used.value().rowCount, c.used.rowCount);
    EXPECT_EQ(used.value().columnCount, c.used.columnCount);
    // The first sheet was compared in full above; the others only have to give a range without an
    // error.
    for (int s = 1; s < wb.value().sheetCount(); ++s)
        EXPECT_TRUE(wb.value().usedRange(s)) << "sheet " << s;
}

using spreadsheet::kDamaged;
using spreadsheet::kNotAWorkbook;

// Used ranges start where the data starts: libxls_missing_first_column begins at column 2, and the
// row xls_missing_first_column in kCells reads its cell 1,1 as Empty.
const FixtureCase kFixtures[] = {
    {"poi_46536", "xlsx/poi_46536.xlsx", kOpens, 3, u"Test", {1, 1, 3, 5}},
    {"poi_49325", "xlsx/poi_49325.xlsx", kOpens, 1, u"Home State", {1, 1, 3, 2}},
    {"poi_51519", "xlsx/poi_51519.xlsx", kOpens, 3, u"Sheet1", {1, 1, 18, 4}},
    {"poi_54034", "xlsx/poi_54034.xlsx", kOpens, 1, u"Sheet1", {1, 1, 4, 3}},
    {"poi_56295", "xlsx/poi_56295.xlsx", kOpens, 1, u"pets", {1, 1, 3, 3}},
    {"poi_57914", "xlsx/poi_57914.xlsx", kOpens, 1, u"test_excel_2013", {1, 1, 2, 3}},
    {"poi_58731", "xlsx/poi_58731.xlsx", kOpens, 3, u"Sheet1", {1, 1, 5, 4}},
    {"poi_59775", "xlsx/poi_59775.xlsx", kOpens, 1, u"Sheet1", {1, 1, 7, 1}},
    {"poi_64450", "xlsx/poi_64450.xlsx", kOpens, 2, u"Hoja 1", {1, 1, 2, 8}},
    {"poi_InlineStrings", "xlsx/poi_InlineStrings.xlsx", kOpens, 3, u"Sheet1", {1, 1, 7, 4}},
    {"poi_MalformedSSTCount", "xlsx/poi_MalformedSSTCount.xlsx", kOpens, 1, u"Sheet1", {1, 1, 3, 4}},
    {"xlsxwriter_date_examples01",
     "xlsx/xlsxwriter_date_examples01.xlsx",
     kOpens,
     1,
     u"Sheet1",
     {1, 1, 7, 1}},
    {"xlsxwriter_formula_results01",
     "xlsx/xlsxwriter_formula_results01.xlsx",
     kOpens,
     1,
     u"Sheet1",
     {1, 1, 12, 1}},
    {"xlsxwriter_optimize03", "xlsx/xlsxwriter_optimize03.xlsx", kOpens, 1, u"Sheet1", {1, 1, 9, 2}},
    {"xlsxwriter_simple01", "xlsx/xlsxwriter_simple01.xlsx", kOpens, 1, u"Sheet1", {1, 1, 2, 1}},
    {"xlsxwriter_simple02", "xlsx/xlsxwriter_simple02.xlsx", kOpens, 3, u"Sheet1", {1, 1, 2, 1}},
    {"xlsxwriter_table09", "xlsx/xlsxwriter_table09.xlsx", kOpens, 1, u"Sheet1", {1, 1, 6, 11}},
    {"xlsxwriter_tutorial01", "xlsx/xlsxwriter_tutorial01.xlsx", kOpens, 1, u"Sheet1", {1, 1, 5, 2}},
    {"xlsxwriter_tutorial02", "xlsx/xlsxwriter_tutorial02.xlsx", kOpens, 1, u"Sheet1", {1, 1, 6, 2}},
    {"libxls_blanks", "xls/libxls_blanks.xls", kOpens, 3, u"different_rows", {1, 1, 3, 2}},
    {"libxls_dates_1900", "xls/libxls_dates-1900.xls", kOpens, 1, u"Sheet1", {1, 1, 1, 5}},
    {"libxls_missing_first_column",
     "xls/libxls_missing-first-column.xls",
     kOpens,
     3,
     u"Sheet1",
     {1, 2, 3, 1}},
    {"libxls_test2", "xls/libxls_test2.xls", kOpens, 3, u"Sheet1", {1, 1, 24, 11}},
    {"libxls_types", "xls/libxls_types.xls", kOpens, 7, u"guess_me", {1, 1, 6, 5}},
    {"libxls_broken_ole", "xls/libxls_xls2csv_ole_read_MSAT_772.xls", kDamaged, 0, u"", {}},
    {"poi_40285", "xls/poi_40285.xls", kOpens, 3, u"Sheet1", {1, 1, 4, 4}},
    {"poi_45784_unreadable", "xls/poi_45784.xls", kDamaged, 0, u"", {}},
    {"poi_46670", "xls/poi_46670_ref_airline.xls", kOpens, 3, u"Sheet1", {1, 1, 33, 6}},
    {"poi_47920", "xls/poi_47920.xls", kOpens, 1, u"Sheet1", {1, 1, 3, 3}},
    {"poi_59074_unreadable", "xls/poi_59074.xls", kDamaged, 0, u"", {}},
    {"poi_excel3_format", "xls/poi_testEXCEL_3.xls", kNotAWorkbook, 0, u"", {}},
    {"poi_testEXCEL_5", "xls/poi_testEXCEL_5.xls", kOpens, 3, u"Feuil1", {1, 1, 22, 5}},
};

// The row's name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Spreadsheet, EveryFixture, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

// One cell and the value it must read as. The type decides which of text and number is compared;
// the other is a filler in the row.
struct CellCase {
    const char* name;
    const char* file;
    int sheet, row, column;
    CellValue::Type type;
    std::u16string text; // for Text and Error
    double number;       // for Number, Boolean and Date from packages
    friend std::ostream& operator<<(std::ostream& os, const CellCase& c) { return os << c.name; }
};

class Cells : public ::testing::TestWithParam<CellCase> {};

// The read itself must succeed even for a blank cell or one far outside the data: both give a
// value of type Empty, not an error.
TEST_P(Cells, ReadWithTheirTypes) {
    const auto& c = GetParam();
    auto wb = Workbook::open(testing_support::fixture(c.file));
    ASSERT_TRUE(wb) << wb.error().text;
    auto v = wb.value().cell(c.sheet, c.row, c.column);
    ASSERT_TRUE(v) << v.error().text;
    // Compared as integers, so a mismatch prints two plain numbers.
    EXPECT_EQ(int(v.value().type), int(c.type));
    if (c.type == CellValue::Type::Text || c.type == CellValue::Type::Error) {
        EXPECT_EQ(v.value().text.str(), c.text);
    } else {
        // Empty cells come this way too, so a blank must carry the number 0. The comparison allows
        // a few units in the last place, which suits values parsed from decimal text.
        EXPECT_DOUBLE_EQ(v.value().number, c.number);
    }
}

using T = CellValue::Type;
// The rows plain_number and custom_date_format hold the same 41333.5 in one file, yet one is a
// Number and the other a Date, so the type cannot be told from the value alone.
const CellCase kCells[] = {
    {"shared_string", "xlsx/poi_46536.xlsx", 0, 1, 1, T::Text, u"row1", 0},
    {"formula_result", "xlsx/poi_46536.xlsx", 0, 2, 5, T::Number, u"", 15},
    {"japanese_shared_string", "xlsx/poi_51519.xlsx", 0, 2, 3, T::Text, u"豊田車会社", 0},
    {"date_style", "xlsx/poi_54034.xlsx", 0, 2, 3, T::Date, u"", 41129.957638888889},
    {"blank_cell", "xlsx/poi_58731.xlsx", 0, 2, 4, T::Empty, u"", 0},
    {"beyond_the_data", "xlsx/poi_58731.xlsx", 0, 100, 100, T::Empty, u"", 0},
    {"inline_string", "xlsx/poi_InlineStrings.xlsx", 0, 2, 3, T::Text, u"1st Inline String", 0},
    {"wrong_string_count", "xlsx/poi_MalformedSSTCount.xlsx", 0, 2, 3, T::Text, u"asdfXZc", 0},
    {"plain_number", "xlsx/xlsxwriter_date_examples01.xlsx", 0, 1, 1, T::Number, u"", 41333.5},
    {"custom_date_format", "xlsx/xlsxwriter_date_examples01.xlsx", 0, 2, 1, T::Date, u"", 41333.5},
    {"formula_string", "xlsx/xlsxwriter_formula_results01.xlsx", 0, 2, 1, T::Text, u"Foo", 0},
    {"boolean_true", "xlsx/xlsxwriter_formula_results01.xlsx", 0, 3, 1, T::Boolean, u"", 1},
    {"error_value", "xlsx/xlsxwriter_formula_results01.xlsx", 0, 5, 1, T::Error, u"#DIV/0!", 0},
    {"large_number", "xlsx/poi_57914.xlsx", 0, 2, 1, T::Number, u"", 999999999},
    {"xls_text", "xls/poi_47920.xls", 0, 3, 3, T::Text, u"i", 0},
    {"xls_number", "xls/poi_46670_ref_airline.xls", 0, 2, 2, T::Number, u"", 1.214},
    {"xls_missing_first_column", "xls/libxls_missing-first-column.xls", 0, 1, 1, T::Empty, u"", 0},
    {"xls_date", "xls/libxls_types.xls", 0, 2, 3, T::Date, u"", 0},
    {"xls_boolean", "xls/libxls_types.xls", 0, 2, 2, T::Boolean, u"", 1},
    {"xls_error", "xls/libxls_types.xls", 2, 17, 2, T::Error, u"#DIV/0!", 0},
    {"xls_formula_text", "xls/libxls_types.xls", 2, 2, 2, T::Text, u"HELLO WORLD", 0},
    {"xls_formula_number", "xls/libxls_types.xls", 2, 6, 2, T::Number, u"", 1.69},
    {"xls_formula_date", "xls/libxls_types.xls", 2, 12, 2, T::Date, u"", 40969},
    {"xls_formula_boolean", "xls/libxls_types.xls", 2, 9, 2, T::Boolean, u"", 1},
};

// The full name of a case reads Spreadsheet/Cells.ReadWithTheirTypes/shared_string, which is the
// form a test filter has to match.
INSTANTIATE_TEST_SUITE_P(Spreadsheet, Cells, ::testing::ValuesIn(kCells),
                         [](const auto& info) { return std::string(info.param.name); });

// Hostile or broken files, each built in the test's own folder.
struct BadFileCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It gets a
    // path that does not exist yet, in a folder that does.
    void (*make)(const fs::path& file);
    // Holds the layer's own codes and errno values alike: missing_file expects ENOENT.
    int error;
    bool failsAtOpen; // otherwise the first sheet's used range fails
    friend std::ostream& operator<<(std::ostream& os, const BadFileCase& c) { return os << c.name; }
};

// Lists no parts at all. Packages built with it must still open, as the rows with failsAtOpen
// false show.
const std::string kTypes = "<?xml version=\"1.0\"?><Types "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
// The r:id of the sheet has to equal the Id of the relationship in kWorkbookRels, or the sheet
// leads to no part.
const std::string kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
// The target is relative to the folder of the workbook part, so it means xl/worksheets/sheet1.xml,
// the key used in minimalPackage.
const std::string kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

// Builds the entries of a one-sheet package around the given sheet XML, which goes in unchecked.
// The map is the caller's own, so a case can overwrite an entry before it is written.
std::map<std::string, std::string> minimalPackage(const std::string& sheet) {
    return {{"[Content_Types].xml", kTypes},
            {"xl/workbook.xml", kWorkbook},
            {"xl/_rels/workbook.xml.rels", kWorkbookRels},
            {"xl/worksheets/sheet1.xml", sheet}};
}

// The reference to b grows to ten times a, 10 x 10 = 100 letters. That is far too little to hit a
// size limit, so the refusal must come from the DOCTYPE itself.
const std::string kLaughs =
    "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">"
    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&b;</t></is></c></row>"
    "</sheetData></worksheet>";

const BadFileCase kBadFiles[] = {
    {"plain_text", [](const fs::path& f) { std::ofstream(f) << "A1,B2\r\n"; }, kNotAWorkbook, true},
    {"empty_file", [](const fs::path& f) { std::ofstream{f}; }, kNotAWorkbook, true},
    {"folder", [](const fs::path& f) { fs::create_directory(f); }, kNotAWorkbook, true},
    {"missing_file", [](const fs::path&) {}, ENOENT, true},
    {"zip_without_workbook",
     [](const fs::path& f) {
         // A sound zip with a content type list is not enough: without a workbook part the answer
         // is kNotAWorkbook, not kDamaged.
         spreadsheet_test::writeZip(f, {{"[Content_Types].xml", kTypes}, {"a.txt", "x"}});
     },
     kNotAWorkbook, true},
    {"truncated_package",
     [](const fs::path& f) {
         const auto bytes = spreadsheet_test::readBytes(testing_support::fixture("xlsx/poi_49325.xlsx"));
         // A zip keeps its directory at the end, so the first half still begins like a package but
         // has lost its index. That must count as damaged, not as a foreign format.
         std::ofstream(f, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
     },
     kDamaged, true},
    {"doctype_in_content_types",
     [](const fs::path& f) {
         auto entries = minimalPackage("<worksheet/>");
         // Overwrites the good entry from minimalPackage. The refusal is due at open, before any
         // sheet is asked for.
         entries["[Content_Types].xml"] = "<!DOCTYPE Types SYSTEM \"http://example.invalid/x.dtd\">" + kTypes;
         spreadsheet_test::writeZip(f, entries);
     },
     spreadsheet::kDoctype, true},
    {"entity_expansion_in_sheet",
     [](const fs::path& f) { spreadsheet_test::writeZip(f, minimalPackage(kLaughs)); }, spreadsheet::kDoctype,
     false},
    // Compresses to a few hundred kilobytes and inflates past the part limit.
    {"inflates_past_the_limit",
     [](const fs::path& f) {
         std::string huge = "<worksheet><sheetData>";
         // The new size includes the 22 characters of the opening tags, so the text is one byte
         // over the limit even before the closing tags. Blanks between tags are valid XML, which
         // leaves the size as the only reason to refuse.
         huge.resize(size_t(Workbook::kMaxPartBytes) + 1, ' ');
         spreadsheet_test::writeZip(f, minimalPackage(huge + "</sheetData></worksheet>"));
     },
     spreadsheet::kTooLarge, false},
    {"cell_reference_garbage",
     [](const fs::path& f) {
         // The reference has its row before its column, while the XML around it is well formed, so
         // the fault shows only once the cells are read.
         spreadsheet_test::writeZip(f,
                                    minimalPackage("<worksheet><sheetData><row r=\"1\"><c r=\"1A\"><v>1</v>"
                                                   "</c></row></sheetData></worksheet>"));
     },
     kDamaged, false},
    // Crafted Excel 97-2003 files that take libfreexl outside its buffers.
    {"freexl_out_of_bounds",
     [](const fs::path& f) { fs::copy_file(testing_support::fixture("hostile/xls-freexl-segv.xls"), f); },
     kDamaged, true},
    {"freexl_stack_underflow",
     [](const fs::path& f) {
         // A crash inside libfreexl would take the whole test program down; the case passes only
         // when open returns with kDamaged.
         fs::copy_file(testing_support::fixture("hostile/xls-freexl-stack-underflow.xls"), f);
     },
     kDamaged, true},
};

class BadFiles : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadFiles, AreRefusedWithAReason) {
    const auto& c = GetParam();
    // Declared before the workbook, so the folder is removed only after the workbook is destroyed.
    testing_support::TempDir dir;
    // Every case gets this name, even the copied xls files, so the extension tells nothing about
    // the content.
    const auto file = dir.path() / "input.xlsx";
    c.make(file);
    auto wb = Workbook::open(file);
    if (c.failsAtOpen) {
        ASSERT_FALSE(wb);
        EXPECT_EQ(wb.error().code, c.error) << wb.error().text;
        EXPECT_NE(wb.error().text.find("input.xlsx"), std::string::npos) << wb.error().text;
        return;
    }
    // A fault inside a sheet must not stop the package from opening; it is reported when that
    // sheet's used range is asked for.
    ASSERT_TRUE(wb) << wb.error().text;
    auto used = wb.value().usedRange(0);
    ASSERT_FALSE(used);
    EXPECT_EQ(used.error().code, c.error) << used.error().text;
    EXPECT_NE(used.error().text.find("input.xlsx"), std::string::npos) << used.error().text;
}

INSTANTIATE_TEST_SUITE_P(Spreadsheet, BadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Workbook, FindsSheetsWithoutRegardToCase) {
    auto wb = Workbook::open(testing_support::fixture("xlsx/xlsxwriter_simple02.xlsx"));
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb.value().findSheet(u"data sheet"), 1);
    // An unknown name gives no index at all, since 0 would be a valid sheet.
    EXPECT_EQ(wb.value().findSheet(u"NewSheet"), std::nullopt);
    // The file has three sheets, so 3 is the first index past the end.
    EXPECT_FALSE(wb.value().usedRange(3));
    EXPECT_EQ(wb.value().usedRange(3).error().code, spreadsheet::kBadSheet);
    // Row 0 is an error because rows start at 1, unlike a position beyond the data, which reads as
    // Empty.
    EXPECT_EQ(wb.value().cell(0, 0, 1).error().code, spreadsheet::kBadCell);
}

} // namespace
