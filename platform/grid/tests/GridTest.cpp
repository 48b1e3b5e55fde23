/*
 * Tests the grid's model and its notifications without opening an editor: sizes, row insertion and
 * deletion, cell types, check boxes, clicks, focus and command routing. Most tests start from
 * fieldsShape, which makes row 0 a fixed header, then act through the control's own calls or
 * through toolkit events processed on its window. Results are read back from the grid, from the
 * host's recorded notices or from local counters.
 */
#include "GridHost.h"
#include "ui/Controls.h"
#include "ui/Native.h"

#include <wx/grid.h>

#include <ostream>

namespace gridtest {
namespace {

using Rows = std::vector<std::string>;

TEST_F(GridFixture, FixedRowIsRowZeroAndOutsideCellsAreIgnored) {
    fieldsShape();
    EXPECT_EQ(host.grid.GetRowCount(), 6);
    EXPECT_EQ(host.grid.GetFixedRowCount(), 1);
    EXPECT_EQ(host.grid.GetItemText(0, 0), "r0");
    // With 6 rows and 5 columns the last valid indexes are 5 and 4, so row 6 and column 5 are each
    // one past the end.
    EXPECT_FALSE(host.grid.SetItemText(6, 0, "x"));
    EXPECT_FALSE(host.grid.SetItemText(0, 5, "x"));
    EXPECT_EQ(host.grid.GetItemText(6, 0), "");
    EXPECT_EQ(host.grid.GetRowHeight(3), 25);
    GV_ITEM item;
    item.mask = GVIF_TEXT;
    item.row = 0;
    item.col = 1;
    item.strText = "显示名";
    EXPECT_TRUE(host.grid.SetItem(&item));
    EXPECT_EQ(host.grid.GetItemText(0, 1), "显示名");
    EXPECT_TRUE(host.grid.SetColumnWidth(1, 80));
    EXPECT_EQ(host.grid.GetColumnWidth(1), 80);
}

struct InsertCase {
    const char* name;
    int at;
    int result;
    Rows after;
    friend std::ostream& operator<<(std::ostream& os, const InsertCase& c) { return os << c.name; }
};

class GridInsert : public GridFixture, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(GridInsert, InsertsOnlyBetweenTheFixedRowsAndTheEnd) {
    fieldsShape(4);
    EXPECT_EQ(host.grid.InsertRow("", GetParam().at), GetParam().result);
    EXPECT_EQ(column0(), GetParam().after);
}

// With four rows and one fixed, positions 1 to 3 insert before that row and return it, and -1
// appends and returns the new index 4. Position 0 lies in the header and 4 is past the end; both
// return -1 and leave the rows as they were.
const InsertCase kInserts[] = {
    {"append", -1, 4, {"r0", "r1", "r2", "r3", ""}},
    {"middle", 2, 2, {"r0", "r1", "", "r2", "r3"}},
    {"first_row_after_header", 1, 1, {"r0", "", "r1", "r2", "r3"}},
    {"inside_header", 0, -1, {"r0", "r1", "r2", "r3"}},
    {"past_end", 4, -1, {"r0", "r1", "r2", "r3"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, GridInsert, ::testing::ValuesIn(kInserts),
                         [](const auto& info) { return std::string(info.param.name); });

struct DeleteCase {
    const char* name;
    int at;
    bool deleted;
    Rows after;
    friend std::ostream& operator<<(std::ostream& os, const DeleteCase& c) { return os << c.name; }
};

class GridDelete : public GridFixture, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(GridDelete, DeletesAnyExistingRowHeaderIncluded) {
    fieldsShape(4);
    EXPECT_EQ(host.grid.DeleteRow(GetParam().at) != FALSE, GetParam().deleted);
    EXPECT_EQ(column0(), GetParam().after);
}

// Unlike insertion, deletion accepts the header row, and -1 is refused here where InsertRow takes
// it as append.
const DeleteCase kDeletes[] = {
    {"header", 0, true, {"r1", "r2", "r3"}},
    {"last", 3, true, {"r0", "r1", "r2"}},
    {"none_yet", -1, false, {"r0", "r1", "r2", "r3"}},
    {"past_end", 4, false, {"r0", "r1", "r2", "r3"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, GridDelete, ::testing::ValuesIn(kDeletes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridFixture, CellTypeChangesKeepTextAndState) {
    fieldsShape();
    host.grid.SetItemText(2, 3, "是");
    host.grid.SetItemState(2, 3, GVIS_READONLY);
    ASSERT_TRUE(host.grid.SetCellType(2, 3, RUNTIME_CLASS(CGridCellCheck)));
    // The cell is fetched only after the type change, because an object of another class has to
    // take the old one's place; a pointer taken earlier can't be relied on.
    CGridCellBase* cell = host.grid.GetCell(2, 3);
    ASSERT_TRUE(cell->IsKindOf(RUNTIME_CLASS(CGridCellCheck)));
    EXPECT_TRUE(cell->IsKindOf(RUNTIME_CLASS(CGridCell)));
    EXPECT_FALSE(cell->IsKindOf(RUNTIME_CLASS(CGridCellCombo)));
    EXPECT_EQ(cell->GetText(), "是");
    EXPECT_EQ(host.grid.GetItemState(2, 3), GVIS_READONLY);
    EXPECT_FALSE(host.grid.SetCellType(9, 3, RUNTIME_CLASS(CGridCellCheck)));
    // A cell made by a row insertion is a plain cell.
    host.grid.InsertRow("", 2);
    // The new row takes index 2 and pushes the old row 2 down, so the check cell is now found at
    // (3, 3).
    EXPECT_FALSE(host.grid.GetCell(2, 3)->IsKindOf(RUNTIME_CLASS(CGridCellCheck)));
    EXPECT_TRUE(host.grid.GetCell(3, 3)->IsKindOf(RUNTIME_CLASS(CGridCellCheck)));
}

TEST_F(GridFixture, CheckCellTogglesOnItsBoxOnlyWhenEditable) {
    fieldsShape();
    host.grid.SetCellType(1, 3, RUNTIME_CLASS(CGridCellCheck));
    auto* check = static_cast<CGridCellCheck*>(host.grid.GetCell(1, 3));
    // The rectangle starts at 0,0 because OnClick takes its point from the cell's own corner, not
    // from the grid's, as cell (1, 3) shows.
    const CRect box = CGridCellCheck::CheckPlacement(CRect(0, 0, 40, 25));
    check->OnClick(CPoint(box.left + 1, box.top + 1));
    EXPECT_TRUE(check->GetCheck());
    check->OnClick(CPoint(box.right + 5, box.top + 1)); // beside the box
    EXPECT_TRUE(check->GetCheck());
    check->SetState(GVIS_READONLY);
    check->OnClick(CPoint(box.left + 1, box.top + 1));
    // The box was checked before the cell became read-only, so a click that still toggled would
    // show up here as false.
    EXPECT_TRUE(check->GetCheck());
    // The box is as wide as a scroll-bar arrow, centred in a low cell.
    const CRect low = CGridCellCheck::CheckPlacement(CRect(0, 0, 40, 10));
    EXPECT_EQ(low.Width(), GetSystemMetrics(SM_CXHSCROLL));
    // Half the leftover height goes above the box. When the box is taller than the cell the offset
    // is negative: a height of 17 gives (10 - 17) / 2 = -3, so it sticks out evenly rather than
    // being pushed down.
    EXPECT_EQ(low.top, (10 - low.Height()) / 2);
}

// Presses the left or right button on a cell as the toolkit reports it.
void press(CGridCtrl& grid, wxEventType type, int row, int col) {
    // The static_cast relies on the control's toolkit window being a wxGrid.
    auto* w = static_cast<wxGrid*>(ui::native::toWx(&grid));
    const wxRect r = w->CellToRect(row, col);
    wxGridEvent event(w->GetId(), type, w, row, col, r.x + 3, r.y + 3);
    w->ProcessWindowEvent(event);
}

TEST_F(GridFixture, RecordsTheLastLeftPressedRowHeaderIncluded) {
    fieldsShape();
    EXPECT_EQ(host.grid.GetClickedRow(), -1);
    press(host.grid, wxEVT_GRID_CELL_LEFT_CLICK, 3, 1);
    EXPECT_EQ(host.grid.GetClickedRow(), 3);
    press(host.grid, wxEVT_GRID_CELL_LEFT_CLICK, 0, 2);
    EXPECT_EQ(host.grid.GetClickedRow(), 0);
    press(host.grid, wxEVT_GRID_CELL_RIGHT_CLICK, 4, 2);
    // Still 0 and not 4, since a right press leaves the recorded row alone.
    EXPECT_EQ(host.grid.GetClickedRow(), 0);
}

TEST_F(GridFixture, RightClickRunsTheContextMenuHandlerAtTheScreenPoint) {
    fieldsShape();
    int calls = 0;
    host.grid.m_onContextMenu = [&](CWnd* grid, CPoint) {
        ++calls;
        EXPECT_EQ(grid, &host.grid);
    };
    press(host.grid, wxEVT_GRID_CELL_RIGHT_CLICK, 2, 1);
    EXPECT_EQ(calls, 1);
}

TEST_F(GridFixture, TellsTheParentOfANewFocusCell) {
    fieldsShape();
    host.grid.SetFocusCell(3, 2);
    // Pending event work is given the chance to finish before the notices are read.
    ui_testing::settle();
    ASSERT_FALSE(host.notices.empty());
    EXPECT_EQ(host.notices.back().code, GVN_SELCHANGED);
    EXPECT_EQ(host.notices.back().row, 3);
    EXPECT_EQ(host.grid.GetFocusCell().row, 3);
}

TEST_F(GridFixture, UnreasonableSizesThrowTheKitsException) {
    fieldsShape();
    // The row count fits an int, but with 5 columns it asks for 10,000,000,000 cells, which does
    // not. The request must be refused before anything is resized, so the count below is still 6.
    EXPECT_THROW(host.grid.SetRowCount(2'000'000'000), CMemoryException);
    EXPECT_EQ(host.grid.GetRowCount(), 6);
}

TEST_F(GridFixture, CommandsFromTheGridsChildrenRunThroughItsOwnMap) {
    fieldsShape();
    int grid_commands = 0;
    host.grid.messageMap().command(1004, [&] { ++grid_commands; });
    CButton button;
    // The grid is the button's parent, which makes it the first window above the button that a
    // command event climbs to.
    ASSERT_TRUE(button.Create("…", WS_CHILD | WS_VISIBLE, CRect(0, 0, 30, 25), &host.grid, 1004));
    wxCommandEvent click(wxEVT_BUTTON, 1004);
    // An event built by hand has no source until one is set; a real click would carry the button.
    click.SetEventObject(ui::native::toWx(&button));
    ui::native::toWx(&button)->ProcessWindowEvent(click);
    EXPECT_EQ(grid_commands, 1);
}

} // namespace
} // namespace gridtest
