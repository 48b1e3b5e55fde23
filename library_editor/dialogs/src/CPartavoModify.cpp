/*
 * Drives the dialog that edits a library's entries in a grid, one column per field. The record
 * belongs to the main dialog and is looked up through it on each use, so every method copes with
 * there being none. Showing the dialog fills the grid and takes a snapshot of grid and definition;
 * the leave handlers compare against that snapshot to decide whether to ask first. The grid is
 * read back only through CollectEntries, which saving and the change check share.
 */
#include "dialogs/CPartavoModify.h"

#include "ModifyShared.h"
#include "PreviewBridge.h"
#include "dialogs/CPartavoDlg.h"
#include "dialogs/GridCommands.h"
#include "dialogs/PartavoResources.h"
#include "importexport/EntriesCommands.h"
#include "ui/CWinApp.h"

#include <algorithm>

namespace partavo_modify {
// Null both when there is no main window and when it is some other window type, so callers test
// the result.
CPartavoDlg* mainDialog() {
    return dynamic_cast<CPartavoDlg*>(AfxGetMainWnd());
}
} // namespace partavo_modify

using partavo_modify::mainDialog;

LibData* GetCurrentLibrary() {
    CPartavoDlg* main = mainDialog();
    return main ? main->GetLibData() : nullptr;
}

CPartavoModify::CPartavoModify(CWnd* parent) : CDialogEx(IDD_PARTAVO_MODIFY, parent) {
    MessageMap& map = messageMap();
    map.command(IDC_PICK_DRAWING, [this] { OnPickDrawing(); });
    map.command(IDC_PICK_VIEW_PREVIEW, [this] { OnPickViewPreview(); });
    map.command(IDC_PREVIOUS, [this] { OnPrevious(); });
    map.paint([this] { OnPaint(); });
    map.notify(IDC_GRID_ENTRIES, GVN_SELCHANGED, [this](NMHDR* h, LRESULT* r) { OnEntrySelChanged(h, r); });
    // One combo, two notifications: picking from the list and typing into the edit part are
    // handled apart.
    map.command(
        IDC_VIEW_COMBO, [this] { OnViewSelChange(); }, CBN_SELCHANGE);
    map.command(
        IDC_VIEW_COMBO, [this] { OnViewEdited(); }, CBN_EDITCHANGE);
    importexport::connectEntriesCommands(*this, m_gridEntries);
    map.command(IDC_DEFINE_NEW, [this] { OnDefineNewLibrary(); });
}

CPartavoModify::~CPartavoModify() = default;

void CPartavoModify::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GRID_ENTRIES, m_gridEntries);
    DDX_Control(pDX, IDC_VIEW_COMBO, m_comboView);
}

BOOL CPartavoModify::OnInitDialog() {
    // The base call comes first because it runs DoDataExchange, which attaches the grid and combo
    // members to their controls; the two calls after it work on that grid.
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
    ApplyLayoutForType(r->Type);
    FillEntriesGrid();
    FillViewCombo();
    // After a save the saved state stays the measure: what was typed or
    // defined since then is still unsaved, however often the dialog is shown.
    if (m_saved == 0)
        MarkClean();
}

// Answers 1 when the grid was filled, 0 when there is no record or no memory for the rows. Column
// i shows field i, so an entry's ListIndex is directly its column.
int CPartavoModify::FillEntriesGrid() {
    LibData* r = GetCurrentLibrary();
    if (!r)
        return 0;
    CGridCtrl& g = m_gridEntries;
    g.SetDefCellHeight(25);
    g.EnableTitleTips(FALSE);
    int rows = 200;
    int refused = 0;
    // At least 200 rows are offered for typing. An entry in row 250 raises that to 251, since row
    // 0 is the header. Entries above the limit are only counted, so one huge row number cannot
    // size the grid.
    for (const LibContItem* e : r->Entries) {
        if (e->Rows > kMaxEntryRow)
            ++refused;
        else
            rows = std::max(rows, e->Rows + 1);
    }
    try {
        g.SetRowCount(rows);
        g.SetColumnCount(r->Fields.GetSize());
        g.SetFixedRowCount(1);
    } catch (CMemoryException&) {
        return 0;
    }
    for (int i = 0; i < r->Fields.GetSize(); ++i) {
        const LibDefineItem* f = r->Fields[i];
        GV_ITEM item;
        item.mask = GVIF_TEXT;
        item.row = 0;
        item.col = i;
        item.strText = (f->DispName.IsEmpty() ? f->Name : f->DispName).toUtf8();
        g.SetItem(&item);
    }
    // Rows below 1 would overwrite the header, and negative columns do not exist.
    for (const LibContItem* e : r->Entries)
        if (e->Rows >= 1 && e->Rows < g.GetRowCount() && e->ListIndex >= 0 &&
            e->ListIndex < g.GetColumnCount())
            g.SetItemText(e->Rows, e->ListIndex, e->Value.toUtf8());
    // The flag keeps later refills of the grid from repeating the message.
    if (refused > 0 && !m_refusedRowsReported) {
        m_refusedRowsReported = true;
        AfxMessageBox("库中有 " + std::to_string(refused) + " 个条目的行号超过 " +
                      std::to_string(kMaxEntryRow) + "，这些条目不予显示，保存时也不会写入。");
    }
    return 1;
}

void CPartavoModify::OnPrevious() {
    if (CPartavoDlg* main = mainDialog())
        main->MoveWindow(main->GetSavedRect(), TRUE);
    // The dialog is only hidden, and nothing typed in the grid is copied into the record here.
    ShowWindow(SW_HIDE);
}

void CPartavoModify::OnDefineNewLibrary() {
    CPartavoDlg* main = mainDialog();
    if (!main)
        return;
    // Edits since the last save would be dropped with the record.
    if (GetCurrentLibrary() && IsDirty() &&
        MessageBox("所做的更改将不被保存，确认定义新库吗？", "", MB_OKCANCEL) != IDOK)
        return;
    main->MoveWindow(main->GetSavedRect(), TRUE);
    main->ResetLibrary(FALSE);
}

void CPartavoModify::OnCancel() {
    // Before the first save the question comes even if nothing was edited; after it, only when
    // something differs from the saved state.
    if (GetCurrentLibrary() && (m_saved == 0 || IsDirty()) &&
        MessageBox("所做的更改将不被保存，确认退出吗？", "", MB_OKCANCEL) != IDOK)
        return;
    CDialogEx::OnCancel();
    if (CPartavoDlg* main = mainDialog())
        main->ResetLibrary(TRUE);
}

// Goes row by row from below the header, so equal grids give equal lists and IsDirty can compare
// them directly. Cells are trimmed and blank ones skipped: "M8 " in row 1, column 0 becomes (1, 0,
// "M8"), and adding a trailing space is no change.
CPartavoModify::EntryCells CPartavoModify::CollectEntries() const {
    EntryCells cells;
    const CGridCtrl& g = m_gridEntries;
    for (int row = 1; row < g.GetRowCount(); ++row)
        for (int col = 0; col < g.GetColumnCount(); ++col) {
            CString text = CString::fromUtf8(g.GetItemText(row, col));
            text.Trim();
            if (!text.IsEmpty())
                cells.emplace_back(row, col, text);
        }
    return cells;
}

namespace {

// Everything of the record that Next collects from the definition dialog.
std::vector<CString> definitionOf(const LibData& r) {
    std::vector<CString> d{r.Path,    r.Name,        CString(r.Type == LibType::Std ? u"0" : u"1"),
                           r.Declare, r.PreviewName, r.PreviewFile,
                           r.Format,  r.Version,     r.Remark,
                           r.Custom};
    for (const LibDefineItem* f : r.Fields) {
        // Each field adds three strings, the last joining its numbers: Flag 1 and IsHide 0 end in
        // ",1,0". Adding, removing or reordering differing fields therefore changes the list.
        CString flags;
        flags.Format(u"%d,%d,%d", int(f->Type), f->Flag, f->IsHide);
        d.insert(d.end(), {f->Name, f->DispName, flags});
    }
    return d;
}

} // namespace

// Reads the grid itself, so it must run after the grid has been filled.
void CPartavoModify::MarkClean() {
    m_cleanEntries = CollectEntries();
    const LibData* r = GetCurrentLibrary();
    m_cleanDefinition = r ? definitionOf(*r) : std::vector<CString>{};
    m_viewsChanged = false;
}

bool CPartavoModify::IsDirty() {
    const LibData* r = GetCurrentLibrary();
    // View changes are in neither snapshot, which is why they need a flag of their own.
    return m_viewsChanged || CollectEntries() != m_cleanEntries ||
           (r && definitionOf(*r) != m_cleanDefinition);
}
