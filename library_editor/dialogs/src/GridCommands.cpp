/*
 * Carries out the row commands of a grid's context menu and connects them to the grid.
 * InstallGridCommands puts the handlers into the grid's own message map and opens the menu with
 * the grid as its owner, so a chosen command comes back to the same grid. Rows that are added or
 * cleared in the fields grid are then rebuilt with their special cells; other grids keep plain
 * rows.
 */
#include "dialogs/GridCommands.h"

#include "dialogs/CPartavoDlg.h"
#include "dialogs/PartavoResources.h"
#include "ui/CWinApp.h"
#include "ui/Prompts.h"

namespace {

// A fields-grid row as Next reads it: a type cell and two check cells.
void prepareFieldRow(CGridCtrl& grid, int row) {
    grid.SetCellType(row, 2, RUNTIME_CLASS(CGridCell));
    grid.SetItemText(row, 2, "字符串");
    // Only the read-only bit is taken away; the cell's other state bits stay as they were.
    grid.SetItemState(row, 2, grid.GetItemState(row, 2) & ~GVIS_READONLY);
    grid.SetCellType(row, 2, RUNTIME_CLASS(CGridCellCombo));
    for (int col : {3, 4}) {
        grid.SetCellType(row, col, RUNTIME_CLASS(CGridCell));
        grid.SetItemText(row, col, "");
        grid.SetItemState(row, col, grid.GetItemState(row, col) & ~GVIS_READONLY);
        grid.SetCellType(row, col, RUNTIME_CLASS(CGridCellCheck));
    }
}

} // namespace

void OnGridDeleteRow(CGridCtrl& grid) {
    grid.DeleteRow(grid.GetClickedRow());
    grid.Invalidate();
}

void OnGridAddRow(CGridCtrl& grid) {
    const int row = grid.GetClickedRow();
    grid.InsertRow("", row);
    if (grid.GetDlgCtrlID() == IDC_GRID_FIELDS)
        prepareFieldRow(grid, row);
    grid.Invalidate();
}

void OnGridClearRows(CGridCtrl& grid) {
    // Runs from the bottom up because a deletion shifts the rows below it. Row 0, the heading,
    // stays.
    for (int row = grid.GetRowCount() - 1; row >= 1; --row)
        grid.DeleteRow(row);
    // The count includes the heading, so 100 leaves rows 1 to 99 for input.
    if (grid.GetRowCount() < 100)
        grid.SetRowCount(100);
    if (grid.GetDlgCtrlID() == IDC_GRID_FIELDS)
        for (int row = 1; row < grid.GetRowCount(); ++row)
            prepareFieldRow(grid, row);
    grid.Invalidate();
}

void InstallGridCommands(CGridCtrl& grid) {
    MessageMap& map = grid.messageMap();
    map.command(IDC_EDIT_BUTTON, [] {
        if (auto* main = dynamic_cast<CPartavoDlg*>(AfxGetMainWnd()))
            main->OnPickPreview();
    });
    // The handlers hold the grid by reference, so it must stay at the same address for as long as
    // its map is used.
    map.command(ID_DELETE_ROW, [&grid] { OnGridDeleteRow(grid); });
    map.command(ID_ADD_ROW, [&grid] { OnGridAddRow(grid); });
    map.command(ID_CLEAR_ROWS, [&grid] { OnGridClearRows(grid); });
    grid.m_onContextMenu = [](CWnd* window, CPoint at) {
        if (window->GetDlgCtrlID() == IDC_GRID_GENERAL)
            return;
        CMenu menu;
        if (!menu.LoadMenu(IDR_MENU_GRID))
            return;
        if (CMenu* popup = menu.GetSubMenu(0))
            popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, window);
    };
}
