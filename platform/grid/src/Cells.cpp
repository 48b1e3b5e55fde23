/*
 * Gives the cell classes their runtime class records and their behaviour, and makes CInPlaceList a
 * thin view of the open editor's combo box. When editing starts, a cell's Edit passes its text,
 * with its alignment or options, to its grid, which fills the editor. A combo cell then adds the
 * items shared by all combo cells and moves the selection. List calls reach the combo through
 * m_editor, which is set only while the list is open; without it they answer CB_ERR, 0 or an empty
 * value, or do nothing.
 */
#include "GridWindow.h"
#include "grid/CGridCellBase.h"
#include "grid/CGridCtrl.h"
#include "grid/CInPlaceList.h"

#include "ui/CWinApp.h"
#include "ui/Prompts.h"

#include <algorithm>

namespace {
std::vector<std::string>& defaultItems() {
    // Made on first use, so SetDefaultItems may run at any point of the program's start.
    static std::vector<std::string> items;
    return items;
}

wxString wx(const std::string& s) {
    return wxString::FromUTF8(s);
}
} // namespace

// The null base ends the walk in IsDerivedFrom, and the null create function makes CreateObject
// answer null, so this class cannot be used as a cell type.
const CRuntimeClass CGridCellBase::runtimeClass = {"CGridCellBase", nullptr, nullptr};

IMPLEMENT_DYNCREATE(CGridCell, CGridCellBase)
IMPLEMENT_DYNCREATE(CGridCellCheck, CGridCell)
IMPLEMENT_DYNCREATE(CGridCellCombo, CGridCell)

void CMemoryException::ReportError() const {
    AfxMessageBox("内存不足。", MB_OK | MB_ICONEXCLAMATION);
}

BOOL CGridCellBase::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT firstKey) {
    CGridCtrl* grid = GetGrid();
    if (!grid)
        return FALSE;
    DWORD style = ES_LEFT;
    // DT_LEFT is 0 and cannot be tested, so left is the default. Right is tested before centre, in
    // the same order as the renderer, so the text does not jump when editing starts.
    if (GetFormat() & DT_RIGHT)
        style = ES_RIGHT;
    else if (GetFormat() & DT_CENTER)
        style = ES_CENTER;
    return grid->OpenInPlaceEdit(rect, style, id, row, col, GetText(), firstKey);
}

BOOL CGridCellCheck::SetCheck(BOOL checked) {
    const BOOL previous = GetCheck();
    // Changes the mark only; redrawing is left to the caller, as GridWindow::onLeftClick does
    // after a click.
    m_checked = checked != FALSE;
    return previous;
}

CRect CGridCellCheck::CheckPlacement(CRect cell) {
    const int side = GetSystemMetrics(SM_CXHSCROLL);
    const int margin = 2;
    CRect box(cell.left + margin, cell.top + margin, cell.left + margin + side, cell.top + margin + side);
    // With a side of 17 the box needs 21 pixels. A cell 25 high keeps the 2 pixel margin; one 19
    // high gets (19 - 17) / 2 = 1 pixel above the box; one 13 high gets -2, so the box sticks out
    // evenly above and below.
    if (cell.Height() < side + 2 * margin) {
        const int top = cell.top + (cell.Height() - side) / 2;
        box = CRect(box.left, top, box.right, top + side);
    }
    return box;
}

void CGridCellCheck::OnClick(CPoint point) {
    if (GetState() & (GVIS_READONLY | GVIS_FIXED))
        return;
    // The point is relative to the cell, so only the size of the last drawing matters, not its
    // position. Until the renderer has stored a rectangle, 100 by 25 is assumed.
    const int width = m_lastRect.IsRectEmpty() ? 100 : m_lastRect.Width();
    const int height = m_lastRect.IsRectEmpty() ? 25 : m_lastRect.Height();
    const CRect box = CheckPlacement(CRect(0, 0, width, height));
    if (box.PtInRect(point))
        SetCheck(!GetCheck());
}

void CGridCellCombo::SetDefaultItems(std::vector<std::string> items) {
    // Edit copies these items into the list each time it opens, so a list already open keeps its
    // old ones.
    defaultItems() = std::move(items);
}

BOOL CGridCellCombo::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT firstKey) {
    CGridCtrl* grid = GetGrid();
    if (!grid)
        return FALSE;
    // The grid refuses with null unless the list editor is just starting on a cell. The list
    // belongs to the editor, so the pointer must not be kept after editing.
    CInPlaceList* list = grid->OpenInPlaceList(std::make_unique<CInPlaceList>(), rect, m_style, id, row, col,
                                               m_options, GetText(), firstKey);
    if (list) {
        for (const std::string& item : defaultItems())
            list->AddString(item);
        // A second search is needed because open() ran its own before the shared items were there.
        // The edit's text stays as it is.
        list->SelectString(0, GetText());
    }
    return TRUE;
}

// CInPlaceList: a view of the open editor's combo box.

using grid::detail::ListEditor;

namespace {
template <typename Match> int searchFrom(const wxComboBox* box, int start, Match match) {
    const int count = static_cast<int>(box->GetCount());
    if (count == 0)
        return CB_ERR;
    // The search starts after start and wraps, so the start item is looked at last. With 4 items,
    // start 0 visits 1, 2, 3, 0, start 3 visits 0, 1, 2, 3, and -1 or a start past the end also
    // begins at 0.
    const int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int k = 0; k < count; ++k) {
        const int i = (first + k) % count;
        if (match(box->GetString(static_cast<unsigned>(i))))
            return i;
    }
    return CB_ERR;
}
} // namespace

int CInPlaceList::AddString(const std::string& text) {
    return m_editor ? m_editor->combo()->Append(wx(text)) : CB_ERR;
}

int CInPlaceList::GetCount() const {
    return m_editor ? static_cast<int>(m_editor->combo()->GetCount()) : 0;
}

std::string CInPlaceList::GetLBText(int index) const {
    if (!m_editor || index < 0 || index >= GetCount())
        return {};
    return m_editor->combo()->GetString(static_cast<unsigned>(index)).utf8_string();
}

int CInPlaceList::GetCurSel() const {
    return m_editor ? m_editor->selected : CB_ERR;
}

int CInPlaceList::SetCurSel(int index) {
    if (!m_editor || index < 0 || index >= GetCount())
        return CB_ERR;
    // Selecting writes the edit, as the system's combo does.
    m_editor->combo()->SetSelection(index);
    // The editor keeps its own record of the selection, which GetCurSel reads, because the edit's
    // text and the chosen item may differ.
    m_editor->selected = index;
    return index;
}

int CInPlaceList::SelectString(int start, const std::string& text) {
    if (!m_editor)
        return CB_ERR;
    // Both sides are lowered, so "re" finds "Red". Empty text begins every item and so takes the
    // first one visited.
    const wxString prefix = wx(text).Lower();
    const int found = searchFrom(m_editor->combo(), start,
                                 [&](const wxString& item) { return item.Lower().StartsWith(prefix); });
    if (found != CB_ERR) {
        // The selection, without changing what the edit shows.
        const wxString value = m_editor->combo()->GetValue();
        // SetSelection overwrites the edit with the item, so the value saved above is put back.
        // ChangeValue does this without a text event, which would otherwise reach rememberTyped.
        m_editor->combo()->SetSelection(found);
        m_editor->combo()->ChangeValue(value);
        m_editor->selected = found;
    }
    return found;
}

int CInPlaceList::FindStringExact(int start, const std::string& text) const {
    if (!m_editor)
        return CB_ERR;
    const wxString s = wx(text);
    return searchFrom(m_editor->combo(), start, [&](const wxString& item) { return item.CmpNoCase(s) == 0; });
}

std::string CInPlaceList::GetEditText() const {
    return m_editor ? m_editor->combo()->GetValue().utf8_string() : std::string();
}

void CInPlaceList::SetEditText(const std::string& text) {
    if (m_editor)
        m_editor->combo()->ChangeValue(wx(text));
}
