/*
 * Turns the control's calls into work on a GridWindow, the toolkit grid behind the window handle,
 * and on the cell table that window holds. No cell data is kept here: calls look the window up by
 * handle, and without one they answer 0, null, FALSE or an empty value. Calls that change the
 * shape alter the table first and tell the toolkit afterwards. Editing comes back in a loop:
 * EditCell starts the toolkit's editor, its BeginEdit calls the cell's Edit, and that calls
 * OpenInPlaceEdit or OpenInPlaceList here, which work only during that call.
 */
#include "grid/CGridCtrl.h"

#include "GridWindow.h"
#include "ui/Native.h"

#include <new>

using grid::detail::GridWindow;

namespace {
// One flag for all grids. The cell renderer reads it at each drawing, so a change shows when cells
// are next drawn.
bool g_themedChecks = true;

wxString wx(const std::string& s) {
    return wxString::FromUTF8(s);
}

// Sizing failures become the kit's exception.
template <typename F> void sizing(F f) {
    // Only the table change runs in here. When it throws, the caller leaves before the toolkit is
    // told of a new shape, so the toolkit never counts rows or columns the table failed to make.
    // length_error is what a vector throws when asked for more than it can ever hold.
    try {
        f();
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    } catch (const std::length_error&) {
        throw CMemoryException();
    }
}
} // namespace

CGridCtrl::CGridCtrl() = default;
CGridCtrl::~CGridCtrl() = default;

void CGridCtrl::RegisterWindowClass() {
    // A window made from a template exists before a CGridCtrl is attached to it, which is why
    // GridWindow::ctrl() can answer null.
    ui::native::registerWindowClass("MFCGridCtrl", [](wxWindow* parent, int id, const wxRect& rect, DWORD) {
        return static_cast<wxWindow*>(new GridWindow(parent, id, rect));
    });
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* parent, UINT id) {
    wxWindow* p = ui::native::toWx(parent);
    if (!p || m_hWnd)
        return FALSE;
    // The parent window owns the new grid window and deletes it with its other children; the
    // control only holds the handle.
    auto* w = new GridWindow(p, static_cast<int>(id), ui::native::toWx(rect));
    return Attach(ui::native::toHwnd(w));
}

GridWindow* CGridCtrl::window() const {
    // The cast gives null both for a control without a window and for a handle that belongs to
    // another kind of window, so one null test covers both.
    return dynamic_cast<GridWindow*>(ui::native::toWx(m_hWnd));
}

void CGridCtrl::onWindowDestroyed() {
    CWnd::onWindowDestroyed();
}

void CGridCtrl::SetDefCellHeight(int height) {
    // The true also resizes the rows that already exist, not just later ones.
    if (GridWindow* w = window())
        w->SetDefaultRowSize(height, true);
}

int CGridCtrl::GetDefCellHeight() const {
    GridWindow* w = window();
    return w ? w->GetDefaultRowSize() : 0;
}

BOOL CGridCtrl::SetRowCount(int rows) {
    GridWindow* w = window();
    if (!w || rows < 0)
        return FALSE;
    // The old count must be read before the table changes, since tableChanged works out from old
    // and new counts how many rows to report as added or removed.
    const int oldRows = w->table().rowCount();
    sizing([&] { w->table().setRowCount(rows); });
    w->tableChanged(oldRows, w->table().colCount());
    return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int cols) {
    GridWindow* w = window();
    if (!w || cols < 0)
        return FALSE;
    const int oldCols = w->table().colCount();
    sizing([&] { w->table().setColCount(cols); });
    w->tableChanged(w->table().rowCount(), oldCols);
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int rows) {
    GridWindow* w = window();
    if (!w || rows < 0)
        return FALSE;
    // The grid grows to hold its fixed rows: asking for 2 fixed rows in an empty grid makes 2
    // rows. This comes before fixedRows is set, so a sizing failure leaves the old fixed count in
    // place.
    if (rows > w->table().rowCount())
        SetRowCount(rows);
    w->table().fixedRows = rows;
    w->applyFreeze();
    w->ForceRefresh();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int cols) {
    GridWindow* w = window();
    if (!w || cols < 0)
        return FALSE;
    if (cols > w->table().colCount())
        SetColumnCount(cols);
    w->table().fixedCols = cols;
    w->applyFreeze();
    w->ForceRefresh();
    return TRUE;
}

int CGridCtrl::GetRowCount() const {
    GridWindow* w = window();
    return w ? w->table().rowCount() : 0;
}
int CGridCtrl::GetColumnCount() const {
    GridWindow* w = window();
    return w ? w->table().colCount() : 0;
}
int CGridCtrl::GetFixedRowCount() const {
    GridWindow* w = window();
    return w ? w->table().fixedRows : 0;
}
int CGridCtrl::GetFixedColumnCount() const {
    GridWindow* w = window();
    return w ? w->table().fixedCols : 0;
}

BOOL CGridCtrl::SetItem(const GV_ITEM* item) {
    if (!item)
        return FALSE;
    CGridCellBase* cell = GetCell(item->row, item->col);
    if (!cell)
        return FALSE;
    // Each mask bit guards its own field, so a caller can set the text and leave state and format
    // alone. The state is replaced as a whole, not merged with the old flags.
    if (item->mask & GVIF_TEXT)
        cell->SetText(item->strText);
    if (item->mask & GVIF_STATE)
        cell->SetState(item->nState);
    if (item->mask & GVIF_FORMAT)
        cell->SetFormat(item->nFormat);
    // GetCell found a cell, so the window is known to exist here.
    window()->RefreshBlock(item->row, item->col, item->row, item->col);
    return TRUE;
}

BOOL CGridCtrl::SetItemText(int row, int col, const std::string& text) {
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    cell->SetText(text);
    window()->RefreshBlock(row, col, row, col);
    return TRUE;
}

std::string CGridCtrl::GetItemText(int row, int col) const {
    CGridCellBase* cell = GetCell(row, col);
    // An empty answer can mean an empty cell or one outside the grid; GetCell tells them apart.
    return cell ? cell->GetText() : std::string();
}

BOOL CGridCtrl::SetItemState(int row, int col, UINT state) {
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    // Replaces all flags at once; to add one, combine it with GetItemState first. This call does
    // not redraw the cell.
    cell->SetState(state);
    return TRUE;
}

UINT CGridCtrl::GetItemState(int row, int col) const {
    CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->GetState() : 0;
}

BOOL CGridCtrl::SetItemFormat(int row, int col, UINT format) {
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    // The new alignment shows when the cell is next drawn or edited; nothing is redrawn here.
    cell->SetFormat(format);
    return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int col, int width) {
    GridWindow* w = window();
    if (!w || col < 0 || col >= w->table().colCount())
        return FALSE;
    w->SetColSize(col, width);
    return TRUE;
}

int CGridCtrl::GetColumnWidth(int col) const {
    GridWindow* w = window();
    return w && col >= 0 && col < w->table().colCount() ? w->GetColSize(col) : 0;
}

int CGridCtrl::GetRowHeight(int row) const {
    GridWindow* w = window();
    return w && row >= 0 && row < w->table().rowCount() ? w->GetRowSize(row) : 0;
}

BOOL CGridCtrl::SetCellType(int row, int col, const CRuntimeClass* cls) {
    GridWindow* w = window();
    if (!w || !cls || !w->table().valid(row, col))
        return FALSE;
    // A class without a create function, such as CGridCellBase itself, gives null and leaves the
    // old cell in place.
    std::unique_ptr<CGridCellBase> fresh(cls->CreateObject());
    if (!fresh)
        return FALSE;
    // Read the old cell before replace, which destroys it. Only text, state and format move over;
    // a check mark or a combo cell's options do not. Pointers to the old cell from GetCell are
    // dead afterwards.
    const CGridCellBase* old = w->table().cell(row, col);
    fresh->SetText(old->GetText());
    fresh->SetState(old->GetState());
    fresh->SetFormat(old->GetFormat());
    w->table().replace(row, col, std::move(fresh));
    w->RefreshBlock(row, col, row, col);
    return TRUE;
}

CGridCellBase* CGridCtrl::GetCell(int row, int col) const {
    GridWindow* w = window();
    if (!w || !w->table().valid(row, col))
        return nullptr;
    return w->table().cell(row, col);
}

int CGridCtrl::InsertRow(const std::string& heading, int row) {
    GridWindow* w = window();
    if (!w)
        return -1;
    auto& t = w->table();
    // Only -1 appends. With 5 rows, 1 of them fixed, -1 becomes index 5, 1 to 4 insert before that
    // row, and 0 and 5 are both refused with -1.
    if (row == -1)
        row = t.rowCount();
    else if (row < t.fixedRows || row > t.rowCount() - 1)
        return -1; // inside the fixed rows, or past the last row
    // The open editor remembers its cell by row and column. It has to finish before rows shift, or
    // its text would go to whatever row then has that index.
    EndEditing();
    const int oldRows = t.rowCount();
    sizing([&] { t.insertRow(row); });
    // The batch holds back repainting until the frozen area is set again, so the unfrozen state in
    // between is not shown.
    w->BeginBatch();
    w->FreezeTo(0, 0);
    // The toolkit has separate messages for rows at the end and rows in the middle; row equals the
    // old count only when appending.
    if (row == oldRows) {
        wxGridTableMessage msg(&t, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, 1);
        w->ProcessTableMessage(msg);
    } else {
        wxGridTableMessage msg(&t, wxGRIDTABLE_NOTIFY_ROWS_INSERTED, row, 1);
        w->ProcessTableMessage(msg);
    }
    w->applyFreeze();
    w->EndBatch();
    // The heading goes into column 0, and only when that column is fixed; otherwise it is dropped
    // and the row stays empty.
    if (!heading.empty() && t.fixedCols > 0)
        SetItemText(row, 0, heading);
    return row;
}

BOOL CGridCtrl::DeleteRow(int row) {
    GridWindow* w = window();
    if (!w)
        return FALSE;
    auto& t = w->table();
    if (row < 0 || row >= t.rowCount())
        return FALSE;
    // As in InsertRow, editing ends while the editor's row index still names the right cell.
    EndEditing();
    // The fixed row count is not lowered. After a fixed row is deleted, the row that moves up into
    // its place becomes fixed.
    t.deleteRow(row);
    w->BeginBatch();
    w->FreezeTo(0, 0);
    wxGridTableMessage msg(&t, wxGRIDTABLE_NOTIFY_ROWS_DELETED, row, 1);
    w->ProcessTableMessage(msg);
    w->applyFreeze();
    w->EndBatch();
    return TRUE;
}

CCellID CGridCtrl::GetFocusCell() const {
    GridWindow* w = window();
    if (!w)
        return CCellID();
    // Both are -1 while the grid has no cursor, which makes the id invalid.
    return CCellID(w->GetGridCursorRow(), w->GetGridCursorCol());
}

void CGridCtrl::SetFocusCell(int row, int col) {
    // Moving the cursor raises the toolkit's select event, so the parent hears GVN_SELCHANGED for
    // this move as for one made by the user.
    if (GridWindow* w = window(); w && w->table().valid(row, col))
        w->SetGridCursor(row, col);
}

BOOL CGridCtrl::GetCellRect(int row, int col, RECT* rect) const {
    GridWindow* w = window();
    if (!w || !rect || !w->table().valid(row, col))
        return FALSE;
    *rect = ui::native::fromWx(w->clientCellRect(row, col));
    return TRUE;
}

BOOL CGridCtrl::OpenInPlaceEdit(const RECT& rect, DWORD style, UINT, int row, int col,
                                const std::string& text, UINT) {
    GridWindow* w = window();
    // m_beginning names the editor whose BeginEdit is running. Outside that call there is no
    // editor control prepared for this cell, so the request is refused.
    if (!w || w->m_beginning != w->textEditor())
        return FALSE;
    const wxRect cell = w->clientCellRect(row, col);
    // The cell may ask for less than its full width, for example to leave room for a button. The
    // difference is kept as insets that BeginEdit applies later: a cell from 100 to 180 with a
    // rect from 100 to 160 gives 0 on the left and 20 on the right.
    w->textEditor()->setInsets(rect.left - cell.x, (cell.x + cell.width) - rect.right);
    if (auto* text_ctrl = dynamic_cast<wxTextCtrl*>(w->textEditor()->GetControl())) {
        text_ctrl->ChangeValue(wx(text));
        long align = wxTE_LEFT;
        if (style & ES_RIGHT)
            align = wxTE_RIGHT;
        else if (style & ES_CENTER)
            align = wxTE_CENTRE;
        // Both alignment bits are cleared first because the control is reused and may still carry
        // those of the last cell edited.
        text_ctrl->SetWindowStyleFlag((text_ctrl->GetWindowStyleFlag() & ~(wxTE_RIGHT | wxTE_CENTRE)) |
                                      align);
        text_ctrl->SetInsertionPointEnd();
    }
    return TRUE;
}

CInPlaceList* CGridCtrl::OpenInPlaceList(std::unique_ptr<CInPlaceList> list, const RECT&, DWORD, UINT,
                                         int row, int col, const std::vector<std::string>& options,
                                         const std::string& text, UINT) {
    GridWindow* w = window();
    // As for the text edit, this works only while the list editor's BeginEdit runs. On refusal the
    // list passed in is destroyed.
    if (!w || !list || w->m_beginning != w->listEditor())
        return nullptr;
    list->m_grid = this;
    // The list editor takes ownership; the returned pointer is valid until editing ends.
    return w->listEditor()->open(std::move(list), row, col, options, text);
}

BOOL CGridCtrl::EditCell(int row, int col) {
    GridWindow* w = window();
    if (!w || !w->table().valid(row, col))
        return FALSE;
    w->SetGridCursor(row, col);
    // Fixed, read-only and check cells stop here, because CellTable::GetAttr marks them read-only.
    // The cursor has moved by then all the same.
    if (!w->CanEnableCellControl())
        return FALSE;
    w->EnableCellEditControl();
    // Asks for the outcome, since the start of editing can still be vetoed by an event handler.
    return w->IsCellEditControlEnabled() ? TRUE : FALSE;
}

void CGridCtrl::EndEditing() {
    // Ends as the kit does: the editor's text goes into the cell.
    if (GridWindow* w = window(); w && w->IsCellEditControlEnabled()) {
        w->SaveEditControlValue();
        w->DisableCellEditControl();
    }
}

CInPlaceList* CGridCtrl::GetOpenList() const {
    GridWindow* w = window();
    // Null while a text cell is edited too, as only the list editor holds a list.
    return w && w->IsCellEditControlEnabled() ? w->listEditor()->list() : nullptr;
}

void CGridCtrl::OnContextMenu(CPoint screen) {
    // Calling an empty std::function would throw, so a grid without a menu ignores the click.
    if (m_onContextMenu)
        m_onContextMenu(this, screen);
}

void CGridCtrl::SetThemedCheckBoxes(bool drawn) {
    g_themedChecks = drawn;
}
bool CGridCtrl::ThemedCheckBoxes() {
    return g_themedChecks;
}
