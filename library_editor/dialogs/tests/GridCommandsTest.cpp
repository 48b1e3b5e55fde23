/*
 * Tests the grids' context menu: which grids open it, and what deleting, adding and clearing rows
 * do to row count, cell text and cell types. Most tests queue a scripted menu answer and then
 * right-press a cell; the last one drives the toolkit's real popup with simulated keys. The
 * fixture opens the definition dialog with five named field rows, and the expected values build on
 * those.
 */
#include "dialogs/GridCommands.h"
#include "DialogFixture.h"
#include "dialogs/PartavoResources.h"
#include "grid_testing/GridDrive.h"
#include "ui/Native.h"

#include <wx/timer.h>
#include <wx/uiaction.h>

#include <ostream>

namespace dialogs_test {
namespace {

using grid_testing::leftPress;
using grid_testing::rightPress;

class GridCommands : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        open();
        // Row 0 is the header, so f1 to f5 land in rows 1 to 5 and a shifted row shows by its
        // name.
        for (int r = 0; r < 5; ++r)
            m_dlg->m_gridFields.SetItemText(r + 1, 0, "f" + std::to_string(r + 1));
    }
    // Runs a menu command on the grid as the context menu does.
    void command(CGridCtrl& grid, UINT id) {
        // The answer is queued first because the menu is opened and answered within the right
        // press.
        script().answerMenu(id);
        rightPress(grid, 1, 0);
    }
};

TEST_F(GridCommands, TheMenuOpensOnEveryGridButTheGeneralOne) {
    // Answer 0 chooses no command, so the grids stay as they are while the menu is still recorded.
    script().answerMenu(0);
    rightPress(m_dlg->m_gridFields, 2, 1);
    script().answerMenu(0);
    rightPress(m_dlg->m_gridCustom, 2, 1);
    // No answer is queued here, as this grid must open no menu; the count of two below proves it.
    rightPress(m_dlg->m_gridGeneral, 2, 1);
    ASSERT_EQ(script().menus().size(), 2u);
    const std::vector<std::string> items{"删除当前行", "添加行", "清除所有行"};
    EXPECT_EQ(script().menus()[0], items);
    EXPECT_EQ(script().menus()[1], items);
}

struct RowCase {
    const char* name;
    int clicked; // -1: no left press yet
    UINT command;
    int rows;         // row count after
    const char* row1; // column 0 of row 1 after
    int prepared;     // a row that must be a prepared field row, or -1
    int plain;        // a row whose type cell must be plain, or -1
    friend std::ostream& operator<<(std::ostream& os, const RowCase& c) { return os << c.name; }
};

class RowCommands : public GridCommands, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowCommands, ActOnTheLastPressedRow) {
    const RowCase& c = GetParam();
    CGridCtrl& g = m_dlg->m_gridFields;
    // Only a left press sets the row the commands act on. The right press in command() lands on
    // row 1, yet the case without a left press deletes nothing.
    if (c.clicked >= 0)
        leftPress(g, c.clicked, 1);
    command(g, c.command);
    EXPECT_EQ(g.GetRowCount(), c.rows);
    EXPECT_EQ(g.GetItemText(1, 0), c.row1);
    if (c.prepared >= 0) {
        // A prepared row has an editable type combo in column 2 preset to "字符串", and unchecked
        // boxes in columns 3 and 4.
        EXPECT_TRUE(g.GetCell(c.prepared, 2)->IsKindOf(RUNTIME_CLASS(CGridCellCombo)));
        EXPECT_EQ(g.GetItemText(c.prepared, 2), "字符串");
        EXPECT_EQ(g.GetItemState(c.prepared, 2) & GVIS_READONLY, 0u);
        for (int col : {3, 4}) {
            auto* check = dynamic_cast<CGridCellCheck*>(g.GetCell(c.prepared, col));
            ASSERT_NE(check, nullptr);
            EXPECT_FALSE(check->GetCheck());
        }
    }
    if (c.plain >= 0) {
        EXPECT_FALSE(g.GetCell(c.plain, 2)->IsKindOf(RUNTIME_CLASS(CGridCellCombo)));
    }
}

// The grid starts with 100 rows, header included. Deleting row 1 leaves 99 and moves f2 up to row
// 1; deleting row 0 gives the same result, because f1 then takes the header's place. An appended
// row gets index 100, and after clearing, 99 is the last row.
const RowCase kRows[] = {
    {"delete_without_press_deletes_nothing", -1, ID_DELETE_ROW, 100, "f1", -1, -1},
    {"add_without_press_appends_plain_row", -1, ID_ADD_ROW, 101, "f1", -1, 100},
    {"delete_pressed_row", 1, ID_DELETE_ROW, 99, "f2", -1, -1},
    {"delete_header_row", 0, ID_DELETE_ROW, 99, "f2", -1, -1},
    {"add_at_pressed_row_prepares_it", 3, ID_ADD_ROW, 101, "f1", 3, -1},
    {"add_on_header_inserts_nothing_but_prepares_it", 0, ID_ADD_ROW, 100, "f1", 0, -1},
    {"clear_keeps_header_and_100_rows", 2, ID_CLEAR_ROWS, 100, "", 99, -1},
};
INSTANTIATE_TEST_SUITE_P(Cases, RowCommands, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// This grid has no header row: row 0 holds a property, and clearing leaves it in place while row 1
// is emptied.
TEST_F(GridCommands, ClearOnTheCustomGridKeepsTheFirstProperty) {
    CGridCtrl& g = m_dlg->m_gridCustom;
    g.SetItemText(0, 0, "材料");
    g.SetItemText(1, 0, "等级");
    command(g, ID_CLEAR_ROWS);
    EXPECT_EQ(g.GetRowCount(), 100);
    EXPECT_EQ(g.GetItemText(0, 0), "材料");
    EXPECT_EQ(g.GetItemText(1, 0), "");
}

TEST_F(GridCommands, AddedFieldRowsReachNextWithTheirType) {
    CGridCtrl& g = m_dlg->m_gridFields;
    leftPress(g, 2, 1);
    command(g, ID_ADD_ROW);
    g.SetItemText(2, 0, "新");
    m_dlg->GetDlgItem(IDC_EDIT_NAME)->SetWindowText("M8");
    ui_testing::click(*m_dlg, IDOK);
    ASSERT_NE(m_dlg->GetLibData(), nullptr);
    // The five named rows plus the inserted one make six fields; blank rows are not counted. Grid
    // row 2 becomes Fields[1] because the header takes row 0.
    ASSERT_EQ(m_dlg->GetLibData()->Fields.GetSize(), 6);
    EXPECT_EQ(m_dlg->GetLibData()->Fields[1]->Name, u"新");
    EXPECT_EQ(m_dlg->GetLibData()->Fields[1]->Type, FieldType::String);
}

// The toolkit's own popup menu, as a person at the screen gets it, answered
// with the keyboard once it is up. A toolkit assert on the way fails the test.
TEST_F(GridCommands, TheToolkitsOwnMenuRunsTheChosenCommand) {
    // Takes the scripted prompts out so that the real menu appears, and puts them back on scope
    // exit, even when an ASSERT leaves the test early.
    struct ToolkitPrompts {
        ToolkitPrompts() : scripted(ui::setPrompts(nullptr)) {}
        ~ToolkitPrompts() { ui::setPrompts(std::move(scripted)); }
        std::unique_ptr<ui::Prompts> scripted;
    } toolkit;
    CGridCtrl& g = m_dlg->m_gridFields;
    wxWindow* grid = ui::native::toWx(&g);
    ASSERT_NE(grid, nullptr);
    grid->SetFocus();
    ui_testing::settle();
    leftPress(g, 2, 1);
    // Second item, 添加行: a row goes in at the pressed row.
    wxTimer keys;
    int tries = 0;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator sim;
        // The first tick moves down twice, to the second item, and confirms. A later tick means
        // the menu is still open, and Escape closes it so the test cannot hang.
        if (++tries == 1) {
            sim.Char(WXK_DOWN);
            sim.Char(WXK_DOWN);
            sim.Char(WXK_RETURN);
        } else {
            sim.Char(WXK_ESCAPE); // the menu did not take the keys: close it
        }
    });
    // Started before the right press, which does not return until the menu has closed.
    keys.Start(400);
    rightPress(g, 2, 1);
    keys.Stop();
    ui_testing::settle();
    // One tick means the first keys were enough. The new blank row sits at row 2 and has pushed f2
    // to row 3.
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(g.GetRowCount(), 101);
    EXPECT_EQ(g.GetItemText(2, 0), "");
    EXPECT_EQ(g.GetItemText(3, 0), "f2");
}

} // namespace
} // namespace dialogs_test
