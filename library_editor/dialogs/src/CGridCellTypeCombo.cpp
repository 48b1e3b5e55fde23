/*
 * Opens a template list in the grid for the cell being edited and has the main dialog fill it with
 * tokens.
 */
#include "dialogs/CGridCellTypeCombo.h"

#include "dialogs/CInPlaceTypeList.h"
#include "dialogs/CPartavoDlg.h"
#include "grid/CGridCtrl.h"
#include "ui/CWinApp.h"

IMPLEMENT_DYNCREATE(CGridCellTypeCombo, CGridCell)

BOOL CGridCellTypeCombo::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT firstKey) {
    CGridCtrl* grid = GetGrid();
    if (!grid)
        return TRUE;
    CInPlaceList* list = grid->OpenInPlaceList(std::make_unique<CInPlaceTypeList>(), rect, m_style, id, row,
                                               col, m_options, GetText(), firstKey);
    // The tokens are added after opening, when the list exists; with another main window it gets
    // none.
    if (list)
        if (auto* main = dynamic_cast<CPartavoDlg*>(AfxGetMainWnd()))
            main->FillFormatTokens(list);
    return TRUE;
}
