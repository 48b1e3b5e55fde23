/*
 * Draws nothing itself but hangs a real button child window on the grid at the cell's right end,
 * and keeps the cell's text and in-place edit clear of it. The button's command goes to the grid,
 * its parent, not to the cell.
 */
#include "dialogs/CGridCellEditBtn.h"

#include "dialogs/PartavoResources.h"
#include "grid/CGridCtrl.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CGridCellEditBtn, CGridCell)

CGridCellEditBtn::CGridCellEditBtn() = default;

CGridCellEditBtn::~CGridCellEditBtn() {
    m_button.DestroyWindow();
}

void CGridCellEditBtn::OnDrawn(int row, int col, CRect rect) {
    if (m_button.m_hWnd || !GetGrid())
        return;
    // Made once, where the cell is now; never moved afterwards.
    m_button.Create("…", WS_CHILD | WS_VISIBLE, CRect(rect.right - 30, rect.top, rect.right, rect.bottom),
                    GetGrid(), IDC_EDIT_BUTTON);
}

CRect CGridCellEditBtn::GetTextRect(CRect cellRect) const {
    CRect r = cellRect;
    // In a cell from x = 0 to 100 the text ends at 69 and the button starts at 70. A cell narrower
    // than the strip gets an empty rectangle, not a reversed one.
    r.right = std::max(r.left, r.right - kStrip);
    return r;
}

BOOL CGridCellEditBtn::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT firstKey) {
    CGridCtrl* grid = GetGrid();
    if (!grid)
        return TRUE;
    DWORD align = ES_LEFT;
    if (GetFormat() & DT_RIGHT)
        align = ES_RIGHT;
    else if (GetFormat() & DT_CENTER)
        align = ES_CENTER;
    grid->OpenInPlaceEdit(CRect(rect.left, rect.top, rect.right - kStrip, rect.bottom), align, id, row, col,
                          GetText(), firstKey);
    return TRUE;
}
