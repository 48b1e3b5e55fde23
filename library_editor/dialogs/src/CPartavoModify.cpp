/*
 * Shows the main window's record in a second dialog and leads back to the first one. It keeps no
 * pointer to the record but fetches it through the main window at each use, since the record can
 * be dropped or replaced there.
 */
#include "dialogs/CPartavoModify.h"

#include "dialogs/CPartavoDlg.h"
#include "dialogs/GridCommands.h"
#include "dialogs/PartavoResources.h"
#include "ui/CWinApp.h"

#include <algorithm>

namespace {
CPartavoDlg* mainDialog() {
    return dynamic_cast<CPartavoDlg*>(AfxGetMainWnd());
}
} // namespace

LibData* GetCurrentLibrary() {
    CPartavoDlg* main = mainDialog();
    return main ? main->GetLibData() : nullptr;
}

CPartavoModify::CPartavoModify(CWnd* parent) : CDialogEx(IDD_PARTAVO_MODIFY, parent) {
    messageMap().command(IDC_PREVIOUS, [this] { OnPrevious(); });
    messageMap().command(IDC_DEFINE_NEW, [this] { OnDefineNewLibrary(); });
}

CPartavoModify::~CPartavoModify() = default;

void CPartavoModify::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GRID_ENTRIES, m_gridEntries);
    DDX_Control(pDX, 1014, m_comboView);
}

BOOL CPartavoModify::OnInitDialog() {
    CDialogEx::OnInitDialog();
    InstallGridCommands(m_gridEntries);
    RefreshFromLibrary();
    return TRUE;
}

void CPartavoModify::RefreshFromLibrary() {
    LibData* r = GetCurrentLibrary();
    if (!r)
        return;
    SetDlgItemText(IDC_MODIFY_PATH, r->Path.toUtf8());
    SetDlgItemText(IDC_MODIFY_NAME, r->Name.toUtf8());
    FillEntriesGrid();
}

int CPartavoModify::FillEntriesGrid() {
    LibData* r = GetCurrentLibrary();
    if (!r)
        return 0;
    CGridCtrl& g = m_gridEntries;
    g.SetDefCellHeight(25);
    g.EnableTitleTips(FALSE);
    // Row 0 is the header and entry rows count from 1, so an entry in row 250 needs 251 rows;
    // smaller libraries get 200.
    int rows = 200;
    for (const LibContItem* e : r->Entries)
        rows = std::max(rows, e->Rows + 1);
    try {
        g.SetRowCount(rows);
        g.SetColumnCount(r->Fields.GetSize());
        g.SetFixedRowCount(1);
    } catch (CMemoryException&) {
        return 0;
    }
    for (int i = 0; i < r->Fields.GetSize(); ++i) {
        const LibDefineItem* f = r->Fields[i];
        g.SetItemText(0, i, (f->DispName.IsEmpty() ? f->Name : f->DispName).toUtf8());
    }
    // Entries whose row or column lies outside the grid are skipped, such as those of a column
    // beyond the current fields.
    for (const LibContItem* e : r->Entries)
        if (e->Rows >= 1 && e->Rows < g.GetRowCount() && e->ListIndex >= 0 &&
            e->ListIndex < g.GetColumnCount())
            g.SetItemText(e->Rows, e->ListIndex, e->Value.toUtf8());
    return 1;
}

void CPartavoModify::OnPrevious() {
    if (CPartavoDlg* main = mainDialog())
        main->MoveWindow(main->GetSavedRect(), TRUE);
    // Hidden, not destroyed, so the next Next reuses this dialog.
    ShowWindow(SW_HIDE);
}

void CPartavoModify::OnDefineNewLibrary() {
    CPartavoDlg* main = mainDialog();
    if (!main)
        return;
    main->MoveWindow(main->GetSavedRect(), TRUE);
    // Comes last because it drops the record and schedules this dialog for deletion.
    main->ResetLibrary(FALSE);
}

void CPartavoModify::OnCancel() {
    if (GetCurrentLibrary() && m_saved == 0 &&
        MessageBox("所做的更改将不被保存，确认退出吗？", "", MB_OKCANCEL) != IDOK)
        return;
    // Closes this dialog before ResetLibrary gives it up and ends the main one.
    CDialogEx::OnCancel();
    if (CPartavoDlg* main = mainDialog())
        main->ResetLibrary(TRUE);
}
