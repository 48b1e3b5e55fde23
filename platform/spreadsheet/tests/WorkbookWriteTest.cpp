/*
 * Exercises the workbook writer through Workbook's public calls and judges the result from
 * outside: by reopening the file, by comparing its zip entries before and after, and by letting
 * openpyxl read it. Tests that touch the disk work in their own TempHome, on a new workbook or on
 * a copied fixture. Sheet indexes count from 0, rows and columns from 1, so (0, 2, 1) is A2 of the
 * first sheet. Expected failures are checked by error code, and several also check that the file's
 * bytes did not change.
 */
#include "spreadsheet/Workbook.h"

#include "ZipTestTools.h"
#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

using spreadsheet::CellValue;
using spreadsheet::Workbook;
using spreadsheet_test::readBytes;
using spreadsheet_test::zipEntries;
namespace fs = std::filesystem;

namespace {

// An independent reader: openpyxl prints every sheet's name and its cells
// (formulas as their text) as "sheet!A1=value" lines. It goes by the
// extension, so it reads a copy named .xlsx.
std::string readWithOpenpyxl(const fs::path& original) {
    // Appends to the whole file name, so M8.xls is read as M8.xls.oracle.xlsx beside it and the
    // original is never renamed.
    const fs::path file = original.parent_path() / (original.filename().string() + ".oracle.xlsx");
    fs::copy_file(original, file, fs::copy_options::overwrite_existing);
    // The script stands in double quotes for the shell, so it uses only single quotes itself; the
    // path stands in single quotes and must not contain one. Because of 2>&1 a Python traceback
    // ends up in the returned text and shows in the failed expectation.
    const std::string cmd =
        "/usr/bin/python3 -c \"import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "for ws in wb.worksheets:\n"
        "    print('[' + ws.title + ']')\n"
        "    for row in ws.iter_rows():\n"
        "        for c in row:\n"
        "            if c.value is not None: print(ws.title + '!' + c.coordinate + '=' + str(c.value))\n"
        "\" '" +
        file.string() + "' 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return "cannot run python3";
    char buf[4096];
    // Appends by count, since fread does not terminate the buffer; a count of 0 means end of
    // output or a read error.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    // Waits for the interpreter to end, so the copy is no longer in use when it is removed.
    pclose(p);
    fs::remove(file);
    return out;
}

// Drops the fixture's subfolder: "xlsx/poi_46536.xlsx" becomes poi_46536.xlsx directly in dir. A
// second copy of the same name throws, as copy_file does not overwrite by default.
fs::path copyFixture(const char* name, const fs::path& dir) {
    const auto to = dir / fs::path(name).filename();
    fs::copy_file(testing_support::fixture(name), to);
    // copy_file carries the source's permissions over, so a copy of a read-only fixture would be
    // read-only too.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    return to;
}

// Turns a failed read into a visible marker, so a comparison fails with "<error>" instead of
// asking a failed result for its value.
CString text(Workbook& wb, int sheet, int row, int column) {
    auto v = wb.cell(sheet, row, column);
    return v ? v.value().text : CString(u"<error>");
}

// The export of the editor: open or create, take or add "NewSheet", write
// string cells, save in place or under the path.
TEST(NewWorkbook, PutsNewSheetFirstAndIsReadByAnotherReader) {
    // Declared first and so destroyed last: the folder outlives the workbooks that use it.
    testing_support::TempHome home;
    const fs::path file = home.root() / "M8.xls";
    Workbook wb = Workbook::create();
    auto sheet = wb.addSheet(u"NewSheet");
    ASSERT_TRUE(sheet) << sheet.error().text;
    // create() starts with Sheet1; the new sheet goes in front of it, which moves Sheet1 from
    // index 0 to 1.
    EXPECT_EQ(sheet.value(), 0);
    ASSERT_TRUE(wb.setCell(0, 1, 1, u"规格"));
    ASSERT_TRUE(wb.setCell(0, 1, 2, u"长度"));
    ASSERT_TRUE(wb.setCell(0, 2, 1, u"M8"));
    // The outer spaces are part of the value and must come back in both readers below.
    ASSERT_TRUE(wb.setCell(0, 2, 2, u" 12 "));
    // A created workbook has no file until saveAs gives it one.
    EXPECT_EQ(wb.save().error().code, spreadsheet::kNoFile);
    auto saved = wb.saveAs(file);
    ASSERT_TRUE(saved) << saved.error().text;

    auto back = Workbook::open(file);
    ASSERT_TRUE(back) << back.error().text;
    // The format follows the content, not the name: the file is called M8.xls but holds an Office
    // Open XML package.
    EXPECT_EQ(back.value().format(), spreadsheet::WorkbookFormat::OfficeOpenXml);
    EXPECT_EQ(back.value().sheetName(0), u"NewSheet");
    EXPECT_EQ(back.value().sheetName(1), u"Sheet1");
    EXPECT_EQ(text(back.value(), 0, 1, 1), u"规格");
    EXPECT_EQ(text(back.value(), 0, 2, 2), u" 12 ");
    // Cells are printed row by row, so B1 comes before A2. Sheet1 is empty and adds only its title
    // line.
    EXPECT_EQ(readWithOpenpyxl(file), "[NewSheet]\nNewSheet!A1=规格\nNewSheet!B1=长度\nNewSheet!A2=M8\n"
                                      "NewSheet!B2= 12 \n[Sheet1]\n");
}

TEST(SaveAs, RefusesToReplaceAFileUnlessAsked) {
    testing_support::TempHome home;
    const fs::path file = home.root() / "notes.xls";
    // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
    // saveAs looks at the file.
    std::ofstream(file) << "not a workbook, but someone's file";
    Workbook wb = Workbook::create();
    auto refused = wb.saveAs(file);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, spreadsheet::kExists);
    EXPECT_EQ(readBytes(file), "not a workbook, but someone's file");
    // The refusal leaves the workbook usable: the same object saves once replacing is allowed.
    ASSERT_TRUE(wb.saveAs(file, spreadsheet::Overwrite::Replace));
    EXPECT_TRUE(Workbook::open(file));
}

TEST(ExistingPackage, GetsNewSheetAndKeepsEveryOtherPart) {
    testing_support::TempHome home;
    const auto file = copyFixture("xlsx/poi_46536.xlsx", home.root());
    const auto before = zipEntries(file);
    {
        // This workbook lives only in the inner block, so the checks after it see what was saved
        // and not what was in memory.
        auto wb = Workbook::open(file);
        ASSERT_TRUE(wb) << wb.error().text;
        // Guards the premise: if the fixture already had a NewSheet, the test would not exercise
        // adding one.
        ASSERT_FALSE(wb.value().findSheet(u"NewSheet"));
        auto at = wb.value().addSheet(u"NewSheet");
        ASSERT_TRUE(at);
        EXPECT_EQ(at.value(), 0) << "added before the active sheet";
        ASSERT_TRUE(wb.value().setCell(at.value(), 1, 1, u"字段名"));
        // Holds characters that XML markup reserves, so it returns unchanged only if they are
        // escaped on writing and unescaped on reading.
        ASSERT_TRUE(wb.value().setCell(at.value(), 3, 2, u"a<b>&\"c\""));
        ASSERT_TRUE(wb.value().save());
    }
    const auto after = zipEntries(file);
    // A new sheet must be given a content type, listed in the workbook and linked by a
    // relationship. These three parts may differ; the others must stay byte for byte the same.
    const std::set<std::string> changed = {"[Content_Types].xml", "xl/workbook.xml",
                                           "xl/_rels/workbook.xml.rels"};
    for (const auto& [name, bytes] : before) {
        // Asserts before after.at(name), which would throw for a missing entry.
        ASSERT_TRUE(after.count(name)) << name << " went missing";
        if (!changed.count(name)) {
            EXPECT_EQ(after.at(name), bytes) << name << " changed";
        }
    }
    // Exactly one part is added, and the next check names it.
    EXPECT_EQ(after.size(), before.size() + 1);
    ASSERT_TRUE(after.count("xl/worksheets/sheet4.xml"));

    auto wb = Workbook::open(file);
    ASSERT_TRUE(wb) << wb.error().text;
    EXPECT_EQ(wb.value().sheetName(0), u"NewSheet");
    EXPECT_EQ(wb.value().sheetName(1), u"Test");
    // The active sheet was at index 0; inserting in front of it must raise the stored index to 1,
    // or NewSheet would become active.
    EXPECT_EQ(wb.value().activeSheet(), 1) << "the sheet that was active stays active";
    EXPECT_EQ(text(wb.value(), 0, 1, 1), u"字段名");
    EXPECT_EQ(text(wb.value(), 0, 3, 2), u"a<b>&\"c\"");
    EXPECT_EQ(text(wb.value(), 1, 1, 1), u"row1");

    const std::string oracle = readWithOpenpyxl(file);
    // Takes the text before the second sheet's title. Were "[Test]" absent, find would give npos,
    // substr would return everything and the comparison would fail.
    EXPECT_EQ(oracle.substr(0, oracle.find("[Test]")),
              "[NewSheet]\nNewSheet!A1=字段名\nNewSheet!B3=a<b>&\"c\"\n");
    EXPECT_NE(oracle.find("Test!A1=row1\nTest!B1=1\n"), std::string::npos) << oracle;
}

// Exporting again reuses NewSheet: written cells change, the others stay,
// and only that sheet's part is rewritten.
TEST(ExistingPackage, SecondExportRewritesOnlyItsSheet) {
    testing_support::TempHome home;
    const fs::path file = home.root() / "entries.xlsx";
    {
        Workbook wb = Workbook::create();
        const int s = wb.addSheet(u"NewSheet").value();
        ASSERT_TRUE(wb.setCell(s, 1, 1, u"名称"));
        ASSERT_TRUE(wb.setCell(s, 2, 1, u"old"));
        ASSERT_TRUE(wb.setCell(s, 3, 1, u"stays"));
        ASSERT_TRUE(wb.saveAs(file));
    }
    const auto before = zipEntries(file);
    {
        auto wb = Workbook::open(file);
        ASSERT_TRUE(wb);
        const auto s = wb.value().findSheet(u"NewSheet");
        ASSERT_TRUE(s);
        ASSERT_TRUE(wb.value().setCell(*s, 2, 1, u"new"));
        ASSERT_TRUE(wb.value().setCell(*s, 2, 3, u"C2"));
        ASSERT_TRUE(wb.value().save());
    }
    const auto after = zipEntries(file);
    // Equal counts, together with at() throwing for an absent name, prove that both packages hold
    // the same set of entries.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
        // NewSheet is the first sheet, and its part is the one allowed to differ.
        if (name != "xl/worksheets/sheet1.xml") {
            EXPECT_EQ(after.at(name), bytes) << name;
        }
    }
    auto wb = Workbook::open(file);
    ASSERT_TRUE(wb);
    EXPECT_EQ(text(wb.value(), 0, 1, 1), u"名称");
    EXPECT_EQ(text(wb.value(), 0, 2, 1), u"new");
    EXPECT_EQ(text(wb.value(), 0, 2, 3), u"C2");
    EXPECT_EQ(text(wb.value(), 0, 3, 1), u"stays");
    const auto used = wb.value().usedRange(0).value();
    // A3 keeps the range three rows high, and the new C2 widens it from one column to three.
    EXPECT_EQ(used.rowCount, 3);
    EXPECT_EQ(used.columnCount, 3);
    EXPECT_NE(readWithOpenpyxl(file).find("NewSheet!C2=C2"), std::string::npos);
}

TEST(ExistingPackage, OverwritingAFormulaDropsTheCalculationChain) {
    testing_support::TempHome home;
    const auto file = copyFixture("xlsx/xlsxwriter_tutorial01.xlsx", home.root());
    auto wb = Workbook::open(file);
    ASSERT_TRUE(wb);
    // Row 5, column 2 is B5.
    ASSERT_TRUE(wb.value().setCell(0, 5, 2, u"1450"));
    ASSERT_TRUE(wb.value().save());
    const auto after = zipEntries(file);
    // The calculation chain lists cells that hold formulas, so it must not go on naming an
    // overwritten one. Its relationship and content type have to go with it, or the package would
    // refer to an absent part.
    EXPECT_FALSE(after.count("xl/calcChain.xml"));
    EXPECT_EQ(after.at("xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
    EXPECT_EQ(after.at("[Content_Types].xml").find("calcChain"), std::string::npos);
    EXPECT_NE(readWithOpenpyxl(file).find("Sheet1!B5=1450"), std::string::npos);
}

// In a shared formula the first cell holds the text and the others refer to it, so replacing E2
// alone would leave E3 without its formula. setCell therefore refuses before anything changes.
TEST(ExistingPackage, RefusesToOverwriteTheStartOfASharedFormula) {
    testing_support::TempHome home;
    const auto file = copyFixture("xlsx/poi_46536.xlsx", home.root());
    const auto bytes = readBytes(file);
    auto wb = Workbook::open(file);
    ASSERT_TRUE(wb);
    auto r = wb.value().setCell(0, 2, 5, u"x"); // E2 starts the shared formula of E2:E3
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, spreadsheet::kBadCell);
    EXPECT_EQ(readBytes(file), bytes);
}

TEST(ExistingPackage, TextOutsideXmlSurvivesTheRoundTrip) {
    testing_support::TempHome home;
    const auto file = copyFixture("xlsx/poi_49325.xlsx", home.root());
    // The literal is split because a hex escape takes every hex digit that follows: "\x01b" would
    // be the single character 0x1B. The value combines a control character XML 1.0 cannot hold, a
    // literal _x0041_ that a reader would decode to "A" unless it is escaped, a tab and trailing
    // spaces.
    const CString odd(std::u16string(u"a\x01"
                                     u"b_x0041_\tc  "));
    {
        auto wb = Workbook::open(file);
        ASSERT_TRUE(wb);
        ASSERT_TRUE(wb.value().setCell(0, 2, 2, odd));
        ASSERT_TRUE(wb.value().setCell(0, 10, 1, u"row ten"));
        ASSERT_TRUE(wb.value().save());
    }
    auto wb = Workbook::open(file);
    ASSERT_TRUE(wb);
    EXPECT_EQ(text(wb.value(), 0, 2, 2), odd);
    EXPECT_EQ(text(wb.value(), 0, 2, 1), u"Ted");
    EXPECT_EQ(text(wb.value(), 0, 10, 1), u"row ten");
    EXPECT_NE(readWithOpenpyxl(file).find("Home State!A10=row ten"), std::string::npos);
}

TEST(OldFormat, IsNeverWrittenAndStaysUntouched) {
    testing_support::TempHome home;
    const auto file = copyFixture("xls/poi_47920.xls", home.root());
    const auto bytes = readBytes(file);
    auto wb = Workbook::open(file);
    ASSERT_TRUE(wb);
    // The refusal concerns saving only: the sheet and the cell below are still accepted in memory.
    EXPECT_FALSE(wb.value().canSave());
    ASSERT_TRUE(wb.value().addSheet(u"NewSheet"));
    ASSERT_TRUE(wb.value().setCell(0, 1, 1, u"x"));
    auto saved = wb.value().save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, spreadsheet::kReadOnly);
    EXPECT_NE(saved.error().text.find("poi_47920.xls"), std::string::npos) << saved.error().text;
    // A new path ending in .xlsx does not help, as an old-format workbook is not converted, and no
    // file may be created there.
    EXPECT_EQ(wb.value().saveAs(home.root() / "other.xlsx").error().code, spreadsheet::kReadOnly);
    EXPECT_EQ(readBytes(file), bytes);
    EXPECT_FALSE(fs::exists(home.root() / "other.xlsx"));
}

// One refused name. The field name becomes part of the test's name, so it must be unique and use
// only letters, digits and underscores; the stream operator makes failure messages print it
// instead of the raw bytes.
struct SheetNameCase {
    const char* name;
    std::u16string sheet;
    friend std::ostream& operator<<(std::ostream& os, const SheetNameCase& c) { return os << c.name; }
};

class BadSheetNames : public ::testing::TestWithParam<SheetNameCase> {};

TEST_P(BadSheetNames, AreRefused) {
    Workbook wb = Workbook::create();
    auto r = wb.addSheet(CString(GetParam().sheet));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, spreadsheet::kBadSheet);
    // A refused name must leave only the sheet that create() made.
    EXPECT_EQ(wb.sheetCount(), 1);
}

// The too_long case has 32 characters, one above the format's limit of 31. The last case collides
// with the initial Sheet1, since names are compared without regard to case.
const SheetNameCase kBadSheetNames[] = {
    {"empty", u""},
    {"slash", u"a/b"},
    {"bracket", u"[x]"},
    {"too_long", std::u16string(32, u'n')},
    {"leading_apostrophe", u"'x"},
    {"taken_in_other_case", u"sheet1"},
};

INSTANTIATE_TEST_SUITE_P(Spreadsheet, BadSheetNames, ::testing::ValuesIn(kBadSheetNames),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests both sides of each upper limit: kMax + 1 is refused, while the last call succeeds with
// row, column and text length all at their maximum. A new workbook has one sheet, so index 1 gives
// the sheet error, not the cell error.
TEST(SetCell, RefusesPositionsOutsideTheSheetAndOverlongText) {
    Workbook wb = Workbook::create();
    EXPECT_EQ(wb.setCell(0, 0, 1, u"x").error().code, spreadsheet::kBadCell);
    EXPECT_EQ(wb.setCell(0, 1, Workbook::kMaxColumns + 1, u"x").error().code, spreadsheet::kBadCell);
    EXPECT_EQ(wb.setCell(0, Workbook::kMaxRows + 1, 1, u"x").error().code, spreadsheet::kBadCell);
    EXPECT_EQ(wb.setCell(0, 1, 1, CString(u'x', Workbook::kMaxCellText + 1)).error().code,
              spreadsheet::kBadCell);
    EXPECT_EQ(wb.setCell(1, 1, 1, u"x").error().code, spreadsheet::kBadSheet);
    EXPECT_TRUE(
        wb.setCell(0, Workbook::kMaxRows, Workbook::kMaxColumns, CString(u'x', Workbook::kMaxCellText)));
}

TEST(Save, AFailedWriteLeavesTheFileAsItWas) {
    testing_support::TempHome home;
    const auto file = copyFixture("xlsx/poi_49325.xlsx", home.root());
    const auto bytes = readBytes(file);
    auto wb = Workbook::open(file);
    ASSERT_TRUE(wb);
    ASSERT_TRUE(wb.value().setCell(0, 1, 1, u"changed"));
    // saveAs does not create missing folders.
    EXPECT_FALSE(wb.value().saveAs(home.root() / "missing" / "x.xlsx"));
    // Without write permission on the folder no entry can be created or renamed in it, though the
    // file itself stays readable and writable.
    fs::permissions(home.root(), fs::perms::owner_read | fs::perms::owner_exec);
    const bool writable = access(home.root().c_str(), W_OK) == 0; // root may write anyway
    auto saved = wb.value().save();
    // Restored before the checks, so that even after a failure TempHome can empty the folder.
    fs::permissions(home.root(), fs::perms::owner_all);
    if (!writable) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(readBytes(file), bytes);
    }
    // rfind with position 0 matches only at the start of the name, so this looks for leftovers
    // called .poi_49325 plus anything.
    for (const auto& e : fs::directory_iterator(home.root()))
        EXPECT_EQ(e.path().filename().string().rfind(".poi_49325", 0), std::string::npos)
            << "temporary file left: " << e.path();
}

} // namespace
