/*
 * Builds the grid window on wxGrid from a table of cell objects, one renderer and two editors that
 * the cells share. The toolkit asks CellTable for text and attributes, and GetAttr picks the
 * editor by the cell's look. An edit runs through BeginEdit and the cell's Edit, then ends in
 * EndEdit, followed by ApplyEdit if the text changed, or in Reset; both ends pass through finish,
 * which tells the cell. Mouse events go to the cell or its CGridCtrl, and selection and text
 * changes to the control's parent. cell() does not check its indexes, so callers test valid()
 * first.
 */
#include "GridWindow.h"

#include "ui/Native.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include <algorithm>
#include <new>

namespace grid::detail {
namespace {

wxString wx(const std::string& s) {
    return wxString::FromUTF8(s);
}

CRect toCRect(const wxRect& r) {
    return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

// Draws every cell: background and text through the toolkit, the check box
// of a check cell, then lets the cell add its own parts.
class CellRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        auto& window = static_cast<GridWindow&>(grid);
        CGridCellBase* cell = window.table().valid(row, col) ? window.table().cell(row, col) : nullptr;
        // Calls the base renderer, not the string renderer, so that only the background is
        // painted; the text follows below in the cell's own rectangle and alignment.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        if (!cell)
            return;
        // While a list cell is edited its text is left out under the editor.
        if (!(cell->look() == CellLook::List && cell->IsEditing())) {
            const CRect textRect = cell->GetTextRect(toCRect(rect));
            // A cell may reserve more room than it has, so the width is kept from going negative.
            wxRect r(textRect.left, textRect.top, std::max(0, int(textRect.Width())), textRect.Height());
            r.Deflate(2, 0);
            SetTextColoursAndFont(grid, attr, dc, isSelected);
            int hAlign = int(wxALIGN_LEFT);
            if (cell->GetFormat() & DT_RIGHT)
                hAlign = int(wxALIGN_RIGHT);
            else if (cell->GetFormat() & DT_CENTER)
                hAlign = int(wxALIGN_CENTRE);
            grid.DrawTextRectangle(dc, wx(cell->GetText()), r, hAlign, wxALIGN_CENTRE);
        }
        if (cell->look() == CellLook::Check && CGridCtrl::ThemedCheckBoxes()) {
            const CRect box = CGridCellCheck::CheckPlacement(toCRect(rect));
            // The cast relies on a rule for cell classes: one whose look() answers Check must
            // derive from CGridCellCheck.
            auto* check = static_cast<CGridCellCheck*>(cell);
            // Stored for OnClick, which works out the box again from this size and so tests the
            // place where it was drawn.
            check->RememberRect(toCRect(rect));
            wxRendererNative::Get().DrawCheckBox(&grid, dc,
                                                 wxRect(box.left, box.top, box.Width(), box.Height()),
                                                 check->GetCheck() ? int(wxCONTROL_CHECKED) : 0);
        }
        window.afterDraw(row, col, cell);
    }
    wxGridCellRenderer* Clone() const override { return new CellRenderer; }
};

} // namespace

wxString CellTable::GetValue(int row, int col) {
    return valid(row, col) ? wx(cell(row, col)->GetText()) : wxString();
}

void CellTable::SetValue(int row, int col, const wxString& value) {
    // Edited text enters a cell here, through the editors' ApplyEdit.
    if (valid(row, col))
        cell(row, col)->SetText(value.utf8_string());
}

bool CellTable::IsEmptyCell(int row, int col) {
    return GetValue(row, col).empty();
}

wxGridCellAttr* CellTable::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind) {
    auto* attr = new wxGridCellAttr;
    // Without a window there is no renderer or editor to hand out, so the toolkit's defaults
    // apply.
    if (!valid(row, col) || !window)
        return attr;
    CGridCellBase* c = cell(row, col);
    const bool fixed = row < fixedRows || col < fixedCols;
    // SetRenderer and SetEditor take over one reference each. Counting up first keeps the window's
    // own reference, which its destructor gives back; without this the shared objects would be
    // deleted along with the first attribute.
    window->renderer()->IncRef();
    attr->SetRenderer(window->renderer());
    // Only look() decides, so a new cell class gets the list editor by answering List.
    if (c->look() == CellLook::List) {
        window->listEditor()->IncRef();
        attr->SetEditor(window->listEditor());
    } else {
        window->textEditor()->IncRef();
        attr->SetEditor(window->textEditor());
    }
    if (fixed) {
        attr->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    }
    // Check cells toggle on a click and never open an editor.
    if (fixed || (c->GetState() & GVIS_READONLY) || c->look() == CellLook::Check)
        attr->SetReadOnly(true);
    return attr;
}

CGridCellBase* CellTable::cell(int row, int col) {
    // Cells are made on first access, so a large empty grid costs only its empty slots. Even a
    // read such as GetCell can therefore create a plain text cell.
    auto& slot = m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    if (!slot)
        slot.reset(CGridCell::CreateObject());
    // Set again on each access because the control may be attached to the window after the cell
    // was made.
    slot->SetGrid(window ? window->ctrl() : nullptr);
    return slot.get();
}

void CellTable::replace(int row, int col, std::unique_ptr<CGridCellBase> c) {
    c->SetGrid(window ? window->ctrl() : nullptr);
    // The assignment destroys the old cell.
    m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = std::move(c);
}

void CellTable::setRowCount(int rows) {
    // Checked before anything changes, so a refused size leaves the table as it was.
    checkSize(rows, m_cols);
    m_rows.resize(static_cast<std::size_t>(std::max(0, rows)));
    // New rows start with no columns and must get the current count; rows that were there already
    // have it.
    for (Row& r : m_rows)
        r.resize(static_cast<std::size_t>(m_cols));
}

void CellTable::setColCount(int cols) {
    checkSize(rowCount(), cols);
    m_cols = std::max(0, cols);
    for (Row& r : m_rows)
        r.resize(static_cast<std::size_t>(m_cols));
}

void CellTable::checkSize(long long rows, long long cols) {
    // Far beyond any library a person edits: refused as the kit refuses an
    // allocation it cannot make, before the toolkit tries.
    constexpr long long kMaxCells = 20'000'000;
    // The count is long long, so the product cannot wrap as an int would. 5,000,000 rows by 4
    // columns is exactly the limit and passes; one more row is refused. Taking at least 1 column
    // keeps the row limit working while the grid has no columns.
    if (rows * std::max(1LL, cols) > kMaxCells || rows > kMaxCells || cols > 100'000)
        throw std::bad_alloc();
}

void CellTable::insertRow(int at) {
    // 1LL makes the sum long long before it is passed on.
    checkSize(rowCount() + 1LL, m_cols);
    Row row(static_cast<std::size_t>(m_cols));
    m_rows.insert(m_rows.begin() + at, std::move(row));
}

void CellTable::deleteRow(int at) {
    m_rows.erase(m_rows.begin() + at);
}

GridWindow::GridWindow(wxWindow* parent, int id, const wxRect& rect)
    : wxGrid(parent, id, rect.GetPosition(), rect.GetSize(), wxWANTS_CHARS | wxBORDER_SIMPLE),
      m_table(new CellTable), m_renderer(new CellRenderer), m_textEditor(new TextEditor),
      m_listEditor(new ListEditor) {
    // Must come before SetTable, as the table needs the window to hand out the renderer and
    // editors.
    m_table->window = this;
    // The true gives the table to wxGrid, which deletes it; that is why the destructor leaves it
    // alone.
    SetTable(m_table, true, wxGridSelectCells);
    // The kit has no labels: fixed rows and columns are cells of their own.
    SetRowLabelSize(0);
    SetColLabelSize(0);
    DisableDragRowSize();
    SetDefaultRowSize(25, true);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &GridWindow::onLeftClick, this);
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &GridWindow::onRightClick, this);
    Bind(wxEVT_GRID_SELECT_CELL, &GridWindow::onSelectCell, this);
    Bind(wxEVT_GRID_CELL_CHANGED, &GridWindow::onCellChanged, this);
    Bind(wxEVT_BUTTON, &GridWindow::onButton, this);
    ui::native::track(this);
}

GridWindow::~GridWindow() {
    // Gives back only the window's own references. Attributes still in use hold theirs from
    // GetAttr.
    m_renderer->DecRef();
    m_textEditor->DecRef();
    m_listEditor->DecRef();
}

CGridCtrl* GridWindow::ctrl() const {
    // Looked up each time instead of stored, so the answer follows attaching and detaching. Null
    // while no CGridCtrl is attached.
    return dynamic_cast<CGridCtrl*>(CWnd::FromHandlePermanent(ui::native::toHwnd(this)));
}

void GridWindow::applyFreeze() {
    // The fixed counts may exceed the grid after it shrinks; they are cut only for this call and
    // stay as set. With 1 row and 1 fixed row, 1 < 1 fails and nothing is frozen.
    const int rows = std::min(m_table->fixedRows, m_table->rowCount());
    const int cols = std::min(m_table->fixedCols, m_table->colCount());
    // The toolkit refuses a frozen area it cannot show; the fixed cells then
    // scroll with the others but stay fixed cells.
    if (rows < m_table->rowCount() && cols < m_table->colCount())
        FreezeTo(rows, cols);
    else
        FreezeTo(0, 0);
}

void GridWindow::tableChanged(int oldRows, int oldCols) {
    // The table already has its new shape here, and the messages below bring the toolkit's counts
    // into line with it. One batch covers all steps, so no half-changed grid is painted.
    BeginBatch();
    const int rows = m_table->rowCount();
    const int cols = m_table->colCount();
    // Unfreeze before the shape changes: a frozen area larger than the grid
    // is refused by the toolkit.
    FreezeTo(0, 0);
    if (cols > oldCols) {
        wxGridTableMessage msg(m_table, wxGRIDTABLE_NOTIFY_COLS_APPENDED, cols - oldCols);
        ProcessTableMessage(msg);
    } else if (cols < oldCols) {
        // Deletion is reported by first index and count: going from 8 columns to 5 sends 5 and 3,
        // for the columns 5, 6 and 7.
        wxGridTableMessage msg(m_table, wxGRIDTABLE_NOTIFY_COLS_DELETED, cols, oldCols - cols);
        ProcessTableMessage(msg);
    }
    if (rows > oldRows) {
        wxGridTableMessage msg(m_table, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows - oldRows);
        ProcessTableMessage(msg);
    } else if (rows < oldRows) {
        wxGridTableMessage msg(m_table, wxGRIDTABLE_NOTIFY_ROWS_DELETED, rows, oldRows - rows);
        ProcessTableMessage(msg);
    }
    applyFreeze();
    EndBatch();
}

void GridWindow::notifyParent(int code, int row, int col) {
    CGridCtrl* self = ctrl();
    CWnd* parent = self ? self->GetParent() : nullptr;
    if (!parent)
        return;
    NM_GRIDVIEW nm;
    nm.hdr.hwndFrom = self->m_hWnd;
    nm.hdr.idFrom = static_cast<std::uintptr_t>(GetId());
    nm.hdr.code = code;
    nm.iRow = row;
    nm.iColumn = col;
    LRESULT result = 0;
    // The notification goes to the object registered for the parent's handle; if there is none, it
    // is dropped.
    CWnd* permanent = CWnd::FromHandlePermanent(parent->m_hWnd);
    // Runs at once, inside the caller's event, and the parent's result is not used.
    if (permanent)
        permanent->dispatchNotify(nm.hdr, &result);
}

wxRect GridWindow::clientCellRect(int row, int col) const {
    // CellToRect answers unscrolled coordinates, so the scroll offset has to be taken off. At view
    // start 3 with 15 pixels per unit, a cell at x 200 is at 155. Fixed columns ignore sideways
    // scrolling and fixed rows ignore vertical scrolling, so each axis is tested on its own.
    wxRect r = CellToRect(row, col);
    int sx = 0, sy = 0;
    GetViewStart(&sx, &sy);
    int ux = 0, uy = 0;
    GetScrollPixelsPerUnit(&ux, &uy);
    if (col >= m_table->fixedCols)
        r.x -= sx * ux;
    if (row >= m_table->fixedRows)
        r.y -= sy * uy;
    r.x += GetRowLabelSize();
    r.y += GetColLabelSize();
    return r;
}

void GridWindow::afterDraw(int row, int col, CGridCellBase* cell) {
    // The cell's own parts (windows among them) are added after the paint.
    wxWeakRef<GridWindow> self(this);
    CallAfter([self, row, col, cell] {
        // By the time this runs the window may be gone, the row deleted or the cell replaced by
        // another type. The weak reference and the comparison with the current cell catch these
        // cases before the pointer is used.
        if (!self || !self->m_table->valid(row, col) || self->m_table->cell(row, col) != cell)
            return;
        // The rectangle is worked out now, not at drawing time, so scrolling in between is taken
        // into account.
        cell->OnDrawn(row, col, toCRect(self->clientCellRect(row, col)));
    });
}

void GridWindow::onLeftClick(wxGridEvent& event) {
    const int row = event.GetRow(), col = event.GetCol();
    // Stored before the cell and the toolkit react, so handlers that run because of this click
    // already read the new row.
    if (CGridCtrl* self = ctrl())
        self->m_clickedRow = row;
    if (m_table->valid(row, col)) {
        CGridCellBase* cell = m_table->cell(row, col);
        const wxRect r = CellToRect(row, col);
        // Both conversions are needed: the first takes the position as the window shows it, the
        // second as a place in the unscrolled grid. The second is used when the first falls
        // outside the cell.
        const wxPoint logical = CalcUnscrolledPosition(event.GetPosition());
        // The grid reports the position in the cells' window; frozen parts do
        // not scroll, so fall back to the cell-relative point either way.
        wxPoint inCell = event.GetPosition() - clientCellRect(row, col).GetPosition();
        if (!wxRect(wxPoint(0, 0), r.GetSize()).Contains(inCell))
            inCell = logical - r.GetPosition();
        cell->OnClick(CPoint(inCell.x, inCell.y));
        // The cell may have changed its check mark, and it does not redraw itself.
        RefreshBlock(row, col, row, col);
    }
    // Lets the toolkit go on with its own handling, which moves the cursor to the cell.
    event.Skip();
}

void GridWindow::onRightClick(wxGridEvent& event) {
    CGridCtrl* self = ctrl();
    if (!self) {
        event.Skip();
        return;
    }
    // The event is not skipped on this path, so the menu replaces the toolkit's own handling of
    // the click.
    const wxPoint screen = ClientToScreen(event.GetPosition());
    self->OnContextMenu(CPoint(screen.x, screen.y));
}

void GridWindow::onSelectCell(wxGridEvent& event) {
    event.Skip();
    // The same event also reports cells being deselected; those are not passed to the parent.
    if (!event.Selecting())
        return;
    // After the toolkit moved the cursor, so the parent sees the new focus.
    wxWeakRef<GridWindow> self(this);
    const int row = event.GetRow(), col = event.GetCol();
    CallAfter([self, row, col] {
        if (self)
            self->notifyParent(GVN_SELCHANGED, row, col);
    });
}

void GridWindow::onCellChanged(wxGridEvent& event) {
    // Raised after the new text has been written, so the parent reads it with GetItemText. An edit
    // that leaves the text unchanged raises no such event.
    notifyParent(GVN_ENDLABELEDIT, event.GetRow(), event.GetCol());
    event.Skip();
}

void GridWindow::onButton(wxCommandEvent& event) {
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    CGridCtrl* self = ctrl();
    // Commands from the grid's own children run through the grid's map.
    if (self && source && source->GetParent() == this && self->dispatchCommand(event.GetId(), BN_CLICKED))
        return;
    // Buttons that are not direct children, and commands the grid's map does not handle, travel on
    // to the parent windows.
    event.Skip();
}

void TextEditor::setInsets(int left, int right) {
    // Only stored here. The call comes from inside BeginEdit, which moves the control once the
    // cell's Edit has returned.
    m_left = left;
    m_right = right;
}

bool TextEditor::EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval) {
    // Finishing first means the cell is out of its editing state before the new text is written,
    // and that it is told even when the text did not change.
    finish();
    return wxGridCellTextEditor::EndEdit(row, col, grid, oldval, newval);
}

void TextEditor::Reset() {
    // Cancelling ends the edit for the cell too, so its EndEdit also runs when no text is taken
    // over.
    finish();
    wxGridCellTextEditor::Reset();
}

void TextEditor::finish() {
    auto* window = const_cast<GridWindow*>(static_cast<const GridWindow*>(m_grid));
    // The cell is looked up again by index because it may have been replaced or removed since
    // editing began.
    if (window && window->table().valid(m_row, m_col)) {
        CGridCellBase* cell = window->table().cell(m_row, m_col);
        cell->SetEditing(false);
        cell->EndEdit();
    }
    // Marks the edit as finished. A Reset followed by EndEdit then tells the cell only once.
    m_grid = nullptr;
}

void TextEditor::BeginEdit(int row, int col, wxGrid* grid) {
    auto* window = static_cast<GridWindow*>(grid);
    m_grid = grid;
    m_row = row;
    m_col = col;
    // The editor is shared, so insets left from another cell must not carry over.
    m_left = m_right = 0;
    // The base class runs first and loads the table's text; the cell's Edit can then replace text
    // and alignment.
    wxGridCellTextEditor::BeginEdit(row, col, grid);
    CGridCellBase* cell = window->table().valid(row, col) ? window->table().cell(row, col) : nullptr;
    if (!cell)
        return;
    cell->SetEditing(true);
    const CRect rect = toCRect(window->clientCellRect(row, col));
    // Opens the gate for OpenInPlaceEdit during this one call. It is closed again right after, so
    // an Edit called at any other time is refused.
    window->m_beginning = this;
    cell->Edit(row, col, rect, CPoint(), static_cast<UINT>(grid->GetId()), 0);
    window->m_beginning = nullptr;
    if (m_left || m_right) {
        wxWindow* control = GetControl();
        wxRect r = control->GetRect();
        r.x += m_left;
        // The insets may add up to more than the cell's width; at least one pixel is kept so the
        // size stays valid.
        r.width = std::max(1, r.width - m_left - m_right);
        control->SetSize(r);
    }
}

void ListEditor::Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler) {
    auto* box = new wxComboBox(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    // Set before the base Create below, which attaches the event handler to this control.
    m_control = box;
    box->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { pick(combo()->GetSelection()); });
    box->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        rememberTyped();
        e.Skip();
    });
    wxGridCellEditor::Create(parent, id, evtHandler);
}

void ListEditor::SetSize(const wxRect& rect) {
    // At least the combo's own height, as the kit's list grows its rectangle.
    wxRect r = rect;
    // In a row 20 high with a combo that needs 28, the editor is 28 high and covers part of the
    // row below.
    r.height = std::max(r.height, combo()->GetBestSize().y);
    wxGridCellEditor::SetSize(r);
}

void ListEditor::rememberTyped() {
    const int sel = combo()->GetSelection();
    const wxString value = combo()->GetValue();
    // Picking an item also writes it into the edit and can raise a text event. Such text equals
    // the selected item and is skipped, so m_typed keeps what stood there before: with "ab" typed
    // and "red" picked, OnItemPicked gets "ab" as previous.
    if (sel == wxNOT_FOUND || combo()->GetString(static_cast<unsigned>(sel)) != value)
        m_typed = value;
}

void ListEditor::pick(int index) {
    if (!m_list || index < 0 || index >= static_cast<int>(combo()->GetCount()))
        return;
    combo()->SetSelection(index);
    selected = index;
    const std::string item = combo()->GetString(static_cast<unsigned>(index)).utf8_string();
    // The list decides what the edit shows, so a derived list can, for instance, join the item to
    // the text before it.
    const std::string shown = m_list->OnItemPicked(m_typed.utf8_string(), item);
    combo()->ChangeValue(wx(shown));
    combo()->SetInsertionPointEnd();
    // ChangeValue raises no text event, so the record is updated by hand; the next pick then gets
    // this text as previous.
    m_typed = wx(shown);
}

void ListEditor::BeginEdit(int row, int col, wxGrid* grid) {
    auto* window = static_cast<GridWindow*>(grid);
    m_grid = grid;
    m_row = row;
    m_col = col;
    // The starting text, which Reset puts back on cancel.
    m_value = grid->GetTable()->GetValue(row, col);
    combo()->Clear();
    combo()->ChangeValue(m_value);
    m_typed = m_value;
    CGridCellBase* cell = window->table().valid(row, col) ? window->table().cell(row, col) : nullptr;
    if (cell) {
        cell->SetEditing(true);
        window->m_beginning = this;
        // A combo cell's Edit leads through OpenInPlaceList to open(), which fills the combo
        // before this call returns. If the cell opens no list, the user edits the plain text set
        // above.
        cell->Edit(row, col, toCRect(window->clientCellRect(row, col)), CPoint(),
                   static_cast<UINT>(grid->GetId()), 0);
        window->m_beginning = nullptr;
    }
    combo()->SetFocus();
    combo()->SetInsertionPointEnd();
}

CInPlaceList* ListEditor::open(std::unique_ptr<CInPlaceList> list, int row, int col,
                               const std::vector<std::string>& options, const std::string& text) {
    m_list = std::move(list);
    // Linked before the search below, because without an editor the list's methods do nothing.
    m_list->m_editor = this;
    // Forgets the last cell's choice; SelectString sets it again if an item matches.
    selected = -1;
    m_list->m_row = row;
    m_list->m_col = col;
    combo()->Clear();
    for (const std::string& o : options)
        combo()->Append(wx(o));
    // The item matching the text from the top; else the text as it is.
    if (m_list->SelectString(-1, text) == CB_ERR)
        combo()->ChangeValue(wx(text));
    else
        combo()->ChangeValue(wx(text)); // the edit keeps the cell's own text
    // Without this, the first pick would get the text of an earlier state as previous.
    m_typed = wx(text);
    return m_list.get();
}

bool ListEditor::EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval) {
    wxString text = combo()->GetValue();
    // Has to run before finish(), which destroys the list. A derived list can turn the shown text
    // into what the cell stores.
    if (m_list)
        text = wx(m_list->OnReadText(text.utf8_string()));
    finish();
    // Compared after OnReadText, so what counts is the text to be stored. Answering false tells
    // the toolkit there is nothing to apply.
    if (text == oldval)
        return false;
    m_value = text;
    if (newval)
        *newval = text;
    return true;
}

void ListEditor::ApplyEdit(int row, int col, wxGrid* grid) {
    // Runs only after EndEdit answered true, which left the new text in m_value.
    grid->GetTable()->SetValue(row, col, m_value);
}

void ListEditor::Reset() {
    combo()->ChangeValue(m_value);
    finish();
}

void ListEditor::finish() {
    auto* window = static_cast<GridWindow*>(m_grid);
    if (window && window->table().valid(m_row, m_col)) {
        // The cell hears of the end while the list still exists, as the list is destroyed last.
        CGridCellBase* cell = window->table().cell(m_row, m_col);
        cell->SetEditing(false);
        cell->EndEdit();
    }
    if (m_list)
        m_list->m_editor = nullptr;
    m_list.reset();
}

wxString ListEditor::GetValue() const {
    return combo()->GetValue();
}

} // namespace grid::detail
