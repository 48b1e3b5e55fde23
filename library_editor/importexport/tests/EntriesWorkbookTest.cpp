/*
 * Checks how entries travel between a grid and a workbook: cellField turns one cell value into a
 * field, writeEntriesWorkbook exports a grid, and readEntriesWorkbook with putLines brings lines
 * back. Exports are also read by openpyxl in a separate Python process, so a mistake that writer
 * and reader share would still show. Two parameter tables hold the field cases and the far-cell
 * cases. Tests that touch files create a TempHome first and keep their workbooks below its root.
 */
#include "importexport/EntriesWorkbook.h"
#include "MemoryTable.h"
#include "spreadsheet/Workbook.h"
#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>

namespace importexport {
namespace {

using spreadsheet::CellValue;
using testing::MemoryTable;

// Used to show that a refused export left its target byte for byte the same.
std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FieldCase {
    const char* name;
    CellValue value;
    std::string field;
    // Lets GoogleTest print the short case name in a failure instead of the raw bytes of the
    // struct.
    friend std::ostream& operator<<(std::ostream& os, const FieldCase& c) { return os << c.name; }
};

// Numbers are cut toward zero, so -2.7 gives "-2" and not "-3", and -0.5 gives "0" without a sign.
// 3000000000 is above the 32-bit limit of 2147483647, and 1e20 is above the 64-bit limit of about
// 9.2e18, so a cast to an integer type would not do for the whole table. Values that are not
// finite, booleans, dates and errors become an empty field, not a text form.
const FieldCase kFieldCases[] = {
    {"FractionTruncated", CellValue::ofNumber(12.5), "12"},
    {"NegativeTowardZero", CellValue::ofNumber(-2.7), "-2"},
    {"SmallNegativeIsZero", CellValue::ofNumber(-0.5), "0"},
    {"Whole", CellValue::ofNumber(42), "42"},
    {"Beyond32Bits", CellValue::ofNumber(3000000000.0), "3000000000"},
    {"NegativeBeyond32Bits", CellValue::ofNumber(-5e12 - 0.25), "-5000000000000"},
    {"Beyond64Bits", CellValue::ofNumber(1e20), "100000000000000000000"},
    {"NotANumber", CellValue::ofNumber(std::numeric_limits<double>::quiet_NaN()), ""},
    {"Infinity", CellValue::ofNumber(std::numeric_limits<double>::infinity()), ""},
    {"MinusInfinity", CellValue::ofNumber(-std::numeric_limits<double>::infinity()), ""},
    {"Text", CellValue::ofText(u"螺栓 M12"), "螺栓 M12"},
    {"Boolean", CellValue::ofBoolean(true), ""},
    {"Date", CellValue::ofDate(45000, u"2023-03-15"), ""},
    {"Error", CellValue::ofError(u"#DIV/0!"), ""},
    {"Empty", CellValue::empty(), ""},
};

class FieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTest, GivesTheField) {
    EXPECT_EQ(cellField(GetParam().value), GetParam().field);
}

// GoogleTest builds the test name from this text, so case names may hold only letters, digits and
// underscores and must differ from each other.
INSTANTIATE_TEST_SUITE_P(Cells, FieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

MemoryTable sampleGrid() {
    // Holds both kinds of gap: 螺母 has an empty cell between two filled ones, and 垫圈 ends one cell
    // early.
    return MemoryTable::of(
        200, 3, {{"名称", "规格", "长度"}, {"螺栓", "M12", "50"}, {"螺母", "", "8"}, {"垫圈", "12"}});
}

// What an independent reader sees: sheet names, then "sheet!A1=value" per cell.
std::string readWithOpenpyxl(const std::filesystem::path& book) {
    // The book is passed as an open file, because openpyxl judges a path by its extension and
    // rejects .xls, the name several exports here carry. Cells without a value are skipped, so a
    // gap in the grid shows up as a missing line.
    const std::string script = "import sys, openpyxl\n"
                               "wb = openpyxl.load_workbook(open(sys.argv[1], 'rb'))\n"
                               "print('|'.join(wb.sheetnames))\n"
                               "for ws in wb.worksheets:\n"
                               "    for row in ws.iter_rows():\n"
                               "        for c in row:\n"
                               "            if c.value is not None:\n"
                               "                print('%s!%s=%s' % (ws.title, c.coordinate, c.value))\n";
    const auto scriptPath = book.parent_path() / "read.py";
    std::ofstream(scriptPath) << script;
    const std::string command =
        std::string(PARTAVO_PYTHON3) + " '" + scriptPath.string() + "' '" + book.string() + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        // Output longer than the buffer arrives in pieces. The count n is needed because fread
        // adds no terminating zero.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        // pclose waits for Python and gives its exit status, so a workbook openpyxl cannot load
        // fails the calling test here.
        EXPECT_EQ(pclose(pipe), 0) << out;
    }
    return out;
}

TEST(EntriesWorkbook, ExportToANewFileMakesNewSheetFirst) {
    testing_support::TempHome home;
    const auto path = home.root() / "库.xls";
    // There is no file to replace yet, so no confirmation callback is given.
    ASSERT_TRUE(writeEntriesWorkbook(path, sampleGrid(), nullptr));
    // B3 and C4 are absent: empty grid cells leave no value in the sheet. NewSheet comes before
    // the default Sheet1.
    EXPECT_EQ(readWithOpenpyxl(path), "NewSheet|Sheet1\n"
                                      "NewSheet!A1=名称\nNewSheet!B1=规格\nNewSheet!C1=长度\n"
                                      "NewSheet!A2=螺栓\nNewSheet!B2=M12\nNewSheet!C2=50\n"
                                      "NewSheet!A3=螺母\nNewSheet!C3=8\n"
                                      "NewSheet!A4=垫圈\nNewSheet!B4=12\n");
}

TEST(EntriesWorkbook, ExportThenImportGivesTheSameEntries) {
    testing_support::TempHome home;
    const auto path = home.root() / "entries.xlsx";
    const MemoryTable grid = sampleGrid();
    ASSERT_TRUE(writeEntriesWorkbook(path, grid, nullptr));
    base::Result<EntryLines> lines = readEntriesWorkbook(path);
    ASSERT_TRUE(lines) << lines.error().text;
    // Starts with a different entry, so equality at the end proves that the import overwrote it,
    // including cells that must become empty.
    MemoryTable back = MemoryTable::of(200, 3, {{"名称", "规格", "长度"}, {"x", "y", "z"}});
    putLines(back, lines.value());
    EXPECT_EQ(back, grid);
}

TEST(EntriesWorkbook, ExportAgainReusesNewSheetAndKeepsCellsNowEmpty) {
    testing_support::TempHome home;
    const auto path = home.root() / "entries.xls";
    ASSERT_TRUE(writeEntriesWorkbook(path, sampleGrid(), nullptr));
    // Only A2 has a new text. B2 keeps M12 and rows 3 and 4 stay, because an empty grid cell does
    // not clear the cell already in the sheet.
    MemoryTable second = MemoryTable::of(200, 3, {{"名称", "规格", "长度"}, {"六角螺栓"}});
    ASSERT_TRUE(writeEntriesWorkbook(path, second, nullptr));
    EXPECT_EQ(readWithOpenpyxl(path), "NewSheet|Sheet1\n"
                                      "NewSheet!A1=名称\nNewSheet!B1=规格\nNewSheet!C1=长度\n"
                                      "NewSheet!A2=六角螺栓\nNewSheet!B2=M12\nNewSheet!C2=50\n"
                                      "NewSheet!A3=螺母\nNewSheet!C3=8\n"
                                      "NewSheet!A4=垫圈\nNewSheet!B4=12\n");
}

TEST(EntriesWorkbook, ExportIntoAnotherWorkbookAddsNewSheetAndKeepsTheRest) {
    testing_support::TempHome home;
    const auto path = home.root() / "other.xlsx";
    std::filesystem::copy_file(testing_support::fixture("xlsx/xlsxwriter_simple01.xlsx"), path);
    // Taken before the export, as the list of cells that must survive it.
    const std::string before = readWithOpenpyxl(path);
    ASSERT_TRUE(writeEntriesWorkbook(path, MemoryTable::of(2, 1, {{"名称"}, {"螺栓"}}), nullptr));
    const std::string after = readWithOpenpyxl(path);
    EXPECT_NE(after.find("NewSheet!A1=名称\nNewSheet!A2=螺栓\n"), std::string::npos) << after;
    // Every line the workbook had before (other than the sheet list) is still there.
    for (std::size_t at = before.find('\n') + 1; at < before.size();) {
        // The walk starts after the first line, since the sheet list gains NewSheet. Each line is
        // searched with its line break, so "A1=1" cannot be satisfied by "A1=12".
        const std::size_t end = before.find('\n', at);
        EXPECT_NE(after.find(before.substr(at, end - at + 1)), std::string::npos)
            << before.substr(at, end - at);
        at = end + 1;
    }
}

TEST(EntriesWorkbook, AnOldFormatWorkbookIsRefusedAndLeftUntouched) {
    testing_support::TempHome home;
    const auto path = home.root() / "old.xls";
    std::filesystem::copy_file(testing_support::fixture("xls/libxls_types.xls"), path);
    const std::string before = readBytes(path);
    // The callback would agree to a replacement, yet the export must still fail: consent does not
    // make the old format writable.
    base::Status written = writeEntriesWorkbook(path, sampleGrid(), [] { return true; });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, spreadsheet::kReadOnly);
    EXPECT_EQ(readBytes(path), before);
}

TEST(EntriesWorkbook, AFileThatIsNoWorkbookIsReplacedOnlyWhenConfirmed) {
    testing_support::TempHome home;
    const auto path = home.root() / "notes.xls";
    std::ofstream(path, std::ios::binary) << "just text";
    int asked = 0;
    // The comma expression counts the question first and then answers no.
    base::Status kept = writeEntriesWorkbook(path, sampleGrid(), [&] { return ++asked, false; });
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error().code, kCancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(readBytes(path), "just text");

    // Going from 1 to 2 shows that each export asks exactly once.
    ASSERT_TRUE(writeEntriesWorkbook(path, sampleGrid(), [&] { return ++asked, true; }));
    EXPECT_EQ(asked, 2);
    base::Result<EntryLines> lines = readEntriesWorkbook(path);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines.value().front(), (EntryLine{"名称", "规格", "长度"}));
}

TEST(EntriesWorkbook, ImportReadsFromA1ForTheUsedRangeCounts) {
    testing_support::TempHome home;
    const auto path = home.root() / "b2.xlsx";
    spreadsheet::Workbook book = spreadsheet::Workbook::create();
    for (int r = 2; r <= 5; ++r)
        for (int c = 2; c <= 4; ++c) {
            CString text;
            // The text names its own cell, row then column, so a shifted read is visible: "32" can
            // only come from row 3, column 2.
            text.Format(u"%d%d", r, c);
            ASSERT_TRUE(book.setCell(0, r, c, text));
        }
    ASSERT_TRUE(book.saveAs(path));
    // The used range B2:D5 is four rows by three columns. That size is applied from A1, which
    // gives A1:C4.
    base::Result<EntryLines> lines = readEntriesWorkbook(path);
    ASSERT_TRUE(lines);
    // A1:C4: the first row and column are blank, column D and row 5 are beyond.
    EXPECT_EQ(lines.value(),
              (EntryLines{{"", "", ""}, {"", "22", "23"}, {"", "32", "33"}, {"", "42", "43"}}));
}

// Cells far out make a huge used range; only what can reach the grid's
// columns is read, down to the last row holding such a cell.
struct FarCase {
    // The case name doubles as the suffix of the test name.
    const char* name;
    std::vector<std::pair<int, int>> cells;
    // How many columns the receiving grid has; cells to the right of them must neither be returned
    // nor lengthen the result.
    int gridColumns;
    EntryLines lines;
};

class FarCells : public ::testing::TestWithParam<FarCase> {};

TEST_P(FarCells, AreBoundByTheGrid) {
    testing_support::TempHome home;
    const auto path = home.root() / "far.xlsx";
    spreadsheet::Workbook book = spreadsheet::Workbook::create();
    // The cell positions count from 1, as in the sheet itself, while the sheet index before them
    // counts from 0.
    for (const auto& [r, c] : GetParam().cells)
        ASSERT_TRUE(book.setCell(0, r, c, CString(u"v")));
    ASSERT_TRUE(book.saveAs(path));
    base::Result<EntryLines> lines = readEntriesWorkbook(path, GetParam().gridColumns);
    ASSERT_TRUE(lines) << lines.error().text;
    EXPECT_EQ(lines.value(), GetParam().lines);
}

// In the third case the cell in column 9000 is out of reach, but row 2 has one in column 2, so two
// lines come back and the first is blank. In the fourth, row 900000 holds a cell only in column
// 50; with one grid column the result ends at row 3.
const FarCase kFarCases[] = {
    {"last_cell_of_the_sheet_only", {{1048576, 16384}}, 3, {}},
    {"first_and_last_cell", {{1, 1}, {1048576, 16384}}, 3, {{"v", "", ""}}},
    {"far_column_then_near_row", {{1, 9000}, {2, 2}}, 2, {{"", ""}, {"", "v"}}},
    {"far_row_beyond_the_grid_columns", {{3, 1}, {900000, 50}}, 1, {{""}, {""}, {"v"}}},
};
INSTANTIATE_TEST_SUITE_P(Cases, FarCells, ::testing::ValuesIn(kFarCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EntriesWorkbook, AnEmptySheetGivesNoLines) {
    testing_support::TempHome home;
    const auto path = home.root() / "empty.xlsx";
    // The new workbook is saved without setting a cell. Reading it must succeed with no lines,
    // which is different from an error.
    ASSERT_TRUE(spreadsheet::Workbook::create().saveAs(path));
    base::Result<EntryLines> lines = readEntriesWorkbook(path);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines.value().empty());
}

TEST(EntriesWorkbook, TheServerStartCanBeReplaced) {
    EXPECT_TRUE(startWorkbookServer());
    // The setter returns the start function it replaces. Keeping that value is what makes it
    // possible to put the working one back.
    WorkbookServerStart previous = setWorkbookServerStart([] { return base::Status(base::Error{1, "no"}); });
    EXPECT_FALSE(startWorkbookServer());
    setWorkbookServerStart(previous);
    EXPECT_TRUE(startWorkbookServer());
}

} // namespace
} // namespace importexport
