/*
 * Backs the dialogs' list view calls with a wxListCtrl in report mode. Constructing a CListCtrl
 * registers the window class SysListView32, whose factory makes a ListWindow for a template's
 * control. Calls go down through list(), which looks up the toolkit control afresh each time;
 * selection changes and activations come back up through notify to the parent's message map.
 */
#include "ui/CListCtrl.h"

#include "ui/Native.h"

#include <wx/dcclient.h>
#include <wx/listctrl.h>

using ui::native::toHwnd;
using ui::native::toWx;

namespace {

// Sends the list's notifications to the parent's message map, as the list
// view sends WM_NOTIFY.
class ListWindow : public wxListCtrl {
public:
    ListWindow(wxWindow* parent, int id, const wxRect& rect, DWORD style)
        : wxListCtrl(parent, id, rect.GetPosition(), rect.GetSize(),
                     wxLC_REPORT | ((style & LVS_SINGLESEL) ? wxLC_SINGLE_SEL : 0) |
                         ((style & LVS_NOCOLUMNHEADER) ? wxLC_NO_HEADER : 0) |
                         ((style & WS_BORDER) ? wxBORDER_SIMPLE : wxBORDER_DEFAULT)) {
        Bind(wxEVT_LIST_ITEM_SELECTED, &ListWindow::onChanged, this);
        Bind(wxEVT_LIST_ITEM_DESELECTED, &ListWindow::onChanged, this);
        Bind(wxEVT_LIST_ITEM_ACTIVATED, &ListWindow::onActivated, this);
    }

private:
    void notify(int code) {
        // Only a parent with a permanent object is notified; for another one the notification is
        // dropped.
        CWnd* parent = CWnd::FromHandlePermanent(toHwnd(GetParent()));
        if (!parent)
            return;
        NMHDR header;
        header.hwndFrom = toHwnd(this);
        header.idFrom = static_cast<std::uintptr_t>(GetId());
        header.code = code;
        LRESULT result = 0;
        parent->dispatchNotify(header, &result);
    }
    // Selecting and deselecting both arrive here, so moving the selection from one row to another
    // can send LVN_ITEMCHANGED twice.
    void onChanged(wxListEvent& event) {
        notify(LVN_ITEMCHANGED);
        event.Skip();
    }
    // wxWidgets activates a row on Enter as well as on a double click, so NM_DBLCLK stands for
    // both.
    void onActivated(wxListEvent&) { notify(NM_DBLCLK); }
};

// Null for an object without a window or bound to another kind of control; the callers then answer
// -1, 0, FALSE or an empty text.
wxListCtrl* list(const CWnd* w) {
    return dynamic_cast<wxListCtrl*>(toWx(w));
}

} // namespace

namespace ui {
void registerListViewClass() {
    static const bool done = [] {
        native::registerWindowClass("SysListView32",
                                    [](wxWindow* parent, int id, const wxRect& rect, DWORD style) {
                                        return new ListWindow(parent, id, rect, style);
                                    });
        return true;
    }();
    (void)done;
}
} // namespace ui

CListCtrl::CListCtrl() {
    ui::registerListViewClass();
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    const DWORD old = m_extendedStyle;
    // Rows are always selected whole here; the style is kept for the asking.
    m_extendedStyle = style;
    return old;
}

int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width) {
    wxListCtrl* l = list(this);
    if (!l)
        return -1;
    return static_cast<int>(l->InsertColumn(column, wxString::FromUTF8(heading), wxLIST_FORMAT_LEFT, width));
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
    wxListCtrl* l = list(this);
    return l && l->SetColumnWidth(column, width) ? TRUE : FALSE;
}

int CListCtrl::GetColumnWidth(int column) const {
    wxListCtrl* l = list(this);
    return l ? l->GetColumnWidth(column) : 0;
}

int CListCtrl::InsertItem(int index, const std::string& text) {
    wxListCtrl* l = list(this);
    if (!l)
        return -1;
    return static_cast<int>(l->InsertItem(index, wxString::FromUTF8(text)));
}

BOOL CListCtrl::DeleteAllItems() {
    wxListCtrl* l = list(this);
    return l && l->DeleteAllItems() ? TRUE : FALSE;
}

BOOL CListCtrl::DeleteItem(int index) {
    wxListCtrl* l = list(this);
    return l && l->DeleteItem(index) ? TRUE : FALSE;
}

int CListCtrl::GetItemCount() const {
    wxListCtrl* l = list(this);
    return l ? l->GetItemCount() : 0;
}

std::string CListCtrl::GetItemText(int index, int column) const {
    wxListCtrl* l = list(this);
    if (!l || index < 0 || index >= l->GetItemCount())
        return {};
    return l->GetItemText(index, column).utf8_string();
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    wxListCtrl* l = list(this);
    if (!l || index < 0 || index >= l->GetItemCount())
        return FALSE;
    // The mask names the states to change and state their new values: mask LVIS_SELECTED with
    // state 0 deselects the row and leaves its focus alone. Other bits are ignored.
    long wxState = 0, wxMask = 0;
    if (mask & LVIS_SELECTED) {
        wxMask |= wxLIST_STATE_SELECTED;
        if (state & LVIS_SELECTED)
            wxState |= wxLIST_STATE_SELECTED;
    }
    if (mask & LVIS_FOCUSED) {
        wxMask |= wxLIST_STATE_FOCUSED;
        if (state & LVIS_FOCUSED)
            wxState |= wxLIST_STATE_FOCUSED;
    }
    return l->SetItemState(index, wxState, wxMask) ? TRUE : FALSE;
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
    wxListCtrl* l = list(this);
    if (!l || index < 0 || index >= l->GetItemCount())
        return 0;
    const long s = l->GetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    UINT out = 0;
    if (s & wxLIST_STATE_SELECTED)
        out |= LVIS_SELECTED;
    if (s & wxLIST_STATE_FOCUSED)
        out |= LVIS_FOCUSED;
    // Both states are read, then cut to those asked for: a selected and focused row with mask
    // LVIS_SELECTED gives LVIS_SELECTED alone.
    return out & mask;
}

int CListCtrl::GetNextItem(int start, int flags) const {
    wxListCtrl* l = list(this);
    if (!l)
        return -1;
    // The search begins after the start row, and -1 begins at the first. With rows 1 and 4
    // selected, LVNI_SELECTED answers 1 for -1, 4 for 1 and -1 for 4, which ends a caller's loop.
    // Without the flag the next row is answered whatever its state.
    return static_cast<int>(l->GetNextItem(
        start, wxLIST_NEXT_ALL, (flags & LVNI_SELECTED) ? wxLIST_STATE_SELECTED : wxLIST_STATE_DONTCARE));
}

int CListCtrl::GetStringWidth(const std::string& text) const {
    wxListCtrl* l = list(this);
    if (!l)
        return 0;
    // Measured in pixels in the list's own font, with no room added for cell margins.
    wxClientDC dc(l);
    dc.SetFont(l->GetFont());
    return dc.GetTextExtent(wxString::FromUTF8(text)).x;
}
