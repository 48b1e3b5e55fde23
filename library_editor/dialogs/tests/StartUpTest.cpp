/*
 * Opens the dialog on library files written for the purpose and compares its grids, controls and
 * library record with what start-up should have put there. The order within a test matters: files
 * first, then a queued answer where a message is expected, and open() last, because it is start-up
 * that reads the files. Tests that differ only in their data are parameterized suites, and their
 * case tables hold both the input and the expected result. The same checks also pin down what
 * start-up must leave alone, such as blank rows, hidden grids and an empty message list.
 */
#include "DialogFixture.h"
#include "dialogs/CGridCellEditBtn.h"
#include "dialogs/CGridCellTypeCombo.h"
#include "dialogs/PartavoResources.h"
#include "testing/Fixtures.h"

#include <fstream>
#include <ostream>

namespace dialogs_test {
namespace {

using StartUp = DialogFixture;

// A library is on disk, yet the record must stay null: without a name in open() nothing may be
// loaded by itself.
TEST_F(StartUp, WithoutArgumentsTheGridsHaveTheirDefaults) {
    writeLibrary({"Standard/Bolts", "M8"});
    open();
    EXPECT_EQ(m_dlg->GetLibData(), nullptr);
    EXPECT_EQ(partChecked(), BST_CHECKED);
    EXPECT_EQ(comboText(), "");

    CGridCtrl& fields = m_dlg->m_gridFields;
    EXPECT_EQ(fields.GetRowCount(), 100);
    EXPECT_EQ(fields.GetColumnCount(), 5);
    EXPECT_EQ(fields.GetFixedRowCount(), 1);
    EXPECT_EQ(fields.GetRowHeight(1), 25);
    const char* headers[] = {"字段名", "显示名", "类型", "主键", "隐藏"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(fields.GetItemText(0, c), headers[c]);
    // Row 0 is the header, so 1 and 99 are the first and last data rows of the 100; checking both
    // ends stands in for the rows between.
    for (int r : {1, 99}) {
        EXPECT_TRUE(fields.GetCell(r, 2)->IsKindOf(RUNTIME_CLASS(CGridCellCombo)));
        EXPECT_EQ(fields.GetItemText(r, 2), "字符串");
        EXPECT_TRUE(fields.GetCell(r, 3)->IsKindOf(RUNTIME_CLASS(CGridCellCheck)));
        EXPECT_TRUE(fields.GetCell(r, 4)->IsKindOf(RUNTIME_CLASS(CGridCellCheck)));
    }
    // Eighths of the client width as it was at set-up.
    const int c = fields.GetColumnWidth(3);
    // Column 3 is the unit for the checks below, which keeps them independent of the real window
    // size. With c = 60, columns 0 and 2 must be 120 and column 4 must be 64, the cast dropping
    // the fraction of 64.8. The lower bound is needed because with c = 0 columns that were never
    // sized would pass as well.
    EXPECT_GT(c, 20);
    EXPECT_EQ(fields.GetColumnWidth(0), 2 * c);
    EXPECT_EQ(fields.GetColumnWidth(2), 2 * c);
    EXPECT_EQ(fields.GetColumnWidth(4), static_cast<int>(c * 1.08));

    CGridCtrl& general = m_dlg->m_gridGeneral;
    EXPECT_EQ(general.GetRowCount(), 5);
    EXPECT_EQ(general.GetFixedColumnCount(), 1);
    const char* labels[] = {"说明", "预览图", "输出格式", "版本", "备注"};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(general.GetItemText(r, 0), labels[r]);
    // The labels fill column 0, so the cells that take input are in column 1, and rows count from
    // 0 because this grid has no header row above them.
    EXPECT_TRUE(general.GetCell(1, 1)->IsKindOf(RUNTIME_CLASS(CGridCellEditBtn)));
    EXPECT_TRUE(general.GetCell(2, 1)->IsKindOf(RUNTIME_CLASS(CGridCellTypeCombo)));
    EXPECT_TRUE(general.IsWindowVisible());

    CGridCtrl& custom = m_dlg->m_gridCustom;
    EXPECT_EQ(custom.GetRowCount(), 100);
    EXPECT_EQ(custom.GetFixedRowCount(), 0);
    // Hidden because the first tab is selected at start; both property grids exist from the
    // beginning and only their visibility changes.
    EXPECT_FALSE(custom.IsWindowVisible());
    EXPECT_EQ(m_dlg->m_tabProperties.GetItemCount(), 2);
    EXPECT_TRUE(script().messages().empty());
}

// Art is written last but expected first, so the order cannot come from creation. Standard holds
// no library itself and is still offered, as the parent of Standard/Bolts.
TEST_F(StartUp, OffersEveryFolderBelowTheRootSorted) {
    writeLibrary({"Standard/Bolts", "M8"});
    writeLibrary({"Art", "A1"});
    open();
    CComboBox combo;
    combo.SubclassDlgItem(IDC_COMBO_PATH, m_dlg.get());
    std::vector<std::string> items;
    for (int i = 0; i < combo.GetCount(); ++i)
        items.push_back(combo.GetLBText(i));
    // Comparing the whole list also shows that the root gets no entry of its own.
    EXPECT_EQ(items, (std::vector<std::string>{"Art", "Standard", "Standard/Bolts"}));
    // The control belongs to the dialog, so the local wrapper gives up the handle before it goes
    // out of scope.
    combo.Detach();
}

// Goes to the second tab and back, so that each grid is seen being both hidden and shown.
TEST_F(StartUp, TabsSwitchTheTwoPropertyGrids) {
    open();
    ui_testing::selectTab(*m_dlg, IDC_TAB_PROPERTIES, 1);
    EXPECT_FALSE(m_dlg->m_gridGeneral.IsWindowVisible());
    EXPECT_TRUE(m_dlg->m_gridCustom.IsWindowVisible());
    ui_testing::selectTab(*m_dlg, IDC_TAB_PROPERTIES, 0);
    EXPECT_TRUE(m_dlg->m_gridGeneral.IsWindowVisible());
    EXPECT_FALSE(m_dlg->m_gridCustom.IsWindowVisible());
}

struct LoadCase {
    const char* name;
    // The kind of library put on disk; it has no effect when write is false.
    LibType written;
    bool write;
    int checked;
    // Lets GoogleTest print the case by its name in a failure instead of dumping the bytes of the
    // struct.
    friend std::ostream& operator<<(std::ostream& os, const LoadCase& c) { return os << c.name; }
};

class CommandLineLoad : public DialogFixture, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(CommandLineLoad, ReadsThePartOrStandardLibraryOfThatName) {
    const LoadCase& c = GetParam();
    if (c.write)
        writeLibrary({"Bolts",
                      "M8",
                      c.written,
                      {{"D", "直径", FieldType::Float, 1, 0}, {"L", "", FieldType::Integer, 0, 1}}});
    open("Bolts", "M8", true);
    EXPECT_EQ(comboText(), "Bolts");
    EXPECT_EQ(nameText(), "M8");
    EXPECT_EQ(partChecked(), c.checked);
    // A record is expected even when no file was found; it then carries the requested name but no
    // fields.
    ASSERT_NE(m_dlg->GetLibData(), nullptr);
    EXPECT_EQ(m_dlg->GetLibData()->SavedName, u"M8");
    CGridCtrl& g = m_dlg->m_gridFields;
    // With no file there are no field rows to compare, so the case ends here. A missing library is
    // not an error and must raise no message.
    if (!c.write) {
        EXPECT_EQ(g.GetItemText(1, 0), "");
        EXPECT_TRUE(script().messages().empty());
        return;
    }
    EXPECT_EQ(g.GetItemText(1, 0), "D");
    EXPECT_EQ(g.GetItemText(1, 1), "直径");
    EXPECT_EQ(g.GetItemText(1, 2), "浮点数");
    // The last two numbers of a written field end up in the check columns: D has 1, 0, so column 3
    // is ticked and column 4 is not, while L has 0, 1. The casts are unchecked and rely on these
    // columns holding CGridCellCheck cells.
    EXPECT_TRUE(static_cast<CGridCellCheck*>(g.GetCell(1, 3))->GetCheck());
    EXPECT_FALSE(static_cast<CGridCellCheck*>(g.GetCell(1, 4))->GetCheck());
    EXPECT_EQ(g.GetItemText(2, 2), "整数");
    EXPECT_TRUE(static_cast<CGridCellCheck*>(g.GetCell(2, 4))->GetCheck());
}

const LoadCase kLoads[] = {
    {"part_library", LibType::Part, true, BST_CHECKED},
    {"standard_library", LibType::Std, true, BST_UNCHECKED},
    {"missing_library", LibType::Part, false, BST_UNCHECKED},
};
// The case name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineLoad, ::testing::ValuesIn(kLoads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUp, ANameAloneIsLookedForInTheRoot) {
    writeLibrary({"", "M8"});
    open("", "M8", true);
    EXPECT_EQ(comboText(), "");
    ASSERT_NE(m_dlg->GetLibData(), nullptr);
    // The spec names no fields, so this one comes from the defaults of LibrarySpec; finding it
    // shows that the file was really read.
    EXPECT_EQ(m_dlg->GetLibData()->Fields.GetSize(), 1);
}

TEST_F(StartUp, AnUnreadableLibraryIsReportedAndNothingOfItIsKept) {
    std::ofstream(libraryRoot() / "M8.mdb") << "this is not a database";
    // Queued beforehand because the message appears while open() is still running.
    script().answerMessage(IDOK);
    open("", "M8", true);
    ASSERT_EQ(messageTexts().size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the reason that
    // follows the prefix is left open.
    EXPECT_EQ(messageTexts()[0].rfind("无法读取库文件：", 0), 0u) << messageTexts()[0];
    EXPECT_EQ(script().messages()[0].caption, "Partavo");
    ASSERT_NE(m_dlg->GetLibData(), nullptr);
    EXPECT_EQ(m_dlg->GetLibData()->Fields.GetSize(), 0);
    // Not the record's own file: a Next with this name asks first.
    EXPECT_TRUE(m_dlg->GetLibData()->SavedName.IsEmpty());
    EXPECT_EQ(nameText(), "M8");
}

// Crafted files that once crashed or hung the reader at start-up.
class HostileLibrary : public DialogFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileLibrary, IsReportedUnreadable) {
    // The fixture is copied under the name M8.mdb so that start-up finds it by the same route as
    // an ordinary library.
    std::filesystem::copy_file(testing_support::fixture(GetParam()), libraryRoot() / "M8.mdb");
    script().answerMessage(IDOK);
    open("", "M8", true);
    ASSERT_EQ(messageTexts().size(), 1u);
    EXPECT_EQ(messageTexts()[0].rfind("无法读取库文件：", 0), 0u) << messageTexts()[0];
    ASSERT_NE(m_dlg->GetLibData(), nullptr);
    EXPECT_EQ(m_dlg->GetLibData()->Fields.GetSize(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileLibrary,
                         ::testing::Values("hostile/jet-segv-mdb_map_find_next.mdb",
                                           "hostile/jet-catalog-hang-1.mdb", "hostile/jet-hang-2.mdb"));

TEST_F(StartUp, ALibraryWithMoreFieldsThanRowsGetsARowForEach) {
    LibrarySpec spec{"", "Big"};
    spec.fields.clear();
    for (int i = 0; i < 120; ++i)
        spec.fields.push_back({"F" + std::to_string(i), ""});
    writeLibrary(spec);
    open("", "Big", true);
    CGridCtrl& g = m_dlg->m_gridFields;
    // 120 fields plus the header row make 121, more than the 100 rows of the default grid. F0 is
    // in row 1, so F119 is in row 120. The assertion ends the test before cells of a missing row
    // are read.
    ASSERT_EQ(g.GetRowCount(), 121);
    EXPECT_EQ(g.GetItemText(120, 0), "F119");
    // Rows added beyond the default count need the same cell types as those made at set-up.
    EXPECT_TRUE(g.GetCell(120, 3)->IsKindOf(RUNTIME_CLASS(CGridCellCheck)));
}

struct CustomCase {
    const char* name;
    const char* custom;
    // The expected pairs in grid order, starting at row 0 because the custom grid has no header
    // row.
    std::vector<std::pair<std::string, std::string>> rows;
    friend std::ostream& operator<<(std::ostream& os, const CustomCase& c) { return os << c.name; }
};

class CustomRows : public DialogFixture, public ::testing::WithParamInterface<CustomCase> {};

TEST_P(CustomRows, SplitAsTheStoreDoes) {
    LibrarySpec spec{"", "M8"};
    spec.custom = GetParam().custom;
    writeLibrary(spec);
    open("", "M8", true);
    ASSERT_NE(m_dlg->GetLibData(), nullptr);
    CGridCtrl& g = m_dlg->m_gridCustom;
    for (std::size_t i = 0; i < GetParam().rows.size(); ++i) {
        EXPECT_EQ(g.GetItemText(int(i), 0), GetParam().rows[i].first) << i;
        EXPECT_EQ(g.GetItemText(int(i), 1), GetParam().rows[i].second) << i;
    }
    // The row after the last expected pair must be blank, which catches a surplus pair.
    EXPECT_EQ(g.GetItemText(int(GetParam().rows.size()), 0), "");
}

// In the last case "junk;b,2;" splits at ";" into "junk" and "b,2". The first has no comma and is
// dropped without leaving a gap, so b is expected in row 0.
const CustomCase kCustom[] = {
    {"two_pairs", "材料,钢;等级,8.8;", {{"材料", "钢"}, {"等级", "8.8"}}},
    {"blanks_trimmed_around_items", " a,1 ; b,2;", {{"a", "1"}, {"b", "2"}}},
    {"no_comma_skipped", "junk;b,2;", {{"b", "2"}}},
};
INSTANTIATE_TEST_SUITE_P(Cases, CustomRows, ::testing::ValuesIn(kCustom),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dialogs_test
