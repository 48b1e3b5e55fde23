/*
 * Implements the button, edit, combo box and tab wrappers on top of wxWidgets controls. Methods
 * cast the window behind m_hWnd to the control type they need; if that fails, they do nothing or
 * return the call's failure value. Strings enter and leave as UTF-8. The combo box searches share
 * searchFrom and differ in the match they pass to it, and SelectString combines FindString with
 * SetCurSel.
 */
#include "ui/Controls.h"

#include "Handles.h"
#include "Widgets.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

using ui::detail::ComboWindow;
using ui::detail::TabWindow;
using ui::native::toHwnd;
using ui::native::toWx;

namespace {

wxString wx(const std::string& s) {
    return wxString::FromUTF8(s);
}

// The system's list boxes order and find items without regard to case.
int compareNoCase(const wxString& a, const wxString& b) {
    return a.CmpNoCase(b);
}

// Tries the item after start first and wraps around, so start itself comes last: with five items
// and start 3 the order is 4, 0, 1, 2, 3. A start outside the list, such as -1, begins at item 0.
template <typename Match> int searchFrom(const wxComboBox* box, int start, Match match) {
    const int count = static_cast<int>(box->GetCount());
    if (count == 0)
        return CB_ERR;
    const int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int k = 0; k < count; ++k) {
        const int i = (first + k) % count;
        if (match(box->GetString(i)))
            return i;
    }
    return CB_ERR;
}

} // namespace

int CButton::GetCheck() const {
    auto* box = dynamic_cast<wxCheckBox*>(toWx(m_hWnd));
    return box && box->GetValue() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check) {
    // Any state other than BST_UNCHECKED ticks the box.
    if (auto* box = dynamic_cast<wxCheckBox*>(toWx(m_hWnd)))
        box->SetValue(check != BST_UNCHECKED);
}

BOOL CButton::Create(const std::string& caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    wxWindow* p = toWx(parent);
    // Checked before the button is made, since Attach would refuse a second window and leave the
    // new button without a wrapper.
    if (!p || m_hWnd)
        return FALSE;
    // The parent window owns the button and deletes it. wxBU_EXACTFIT lets it be smaller than the
    // toolkit's standard button size.
    auto* b = new wxButton(p, static_cast<int>(id), wx(caption), wxPoint(rect.left, rect.top),
                           wxSize(rect.right - rect.left, rect.bottom - rect.top), wxBU_EXACTFIT);
    // New child windows start out shown, so a button without WS_VISIBLE has to be hidden
    // explicitly.
    if (!(style & WS_VISIBLE))
        b->Hide();
    return Attach(toHwnd(b));
}

void CEdit::SetSel(int start, int end) {
    auto* t = dynamic_cast<wxTextEntry*>(toWx(m_hWnd));
    if (!t)
        return;
    // Both special cases are handled before SetSelection, which takes the pair -1, -1 as "select
    // everything" where this method clears the selection.
    if (start == 0 && end == -1)
        t->SelectAll();
    else if (start == -1)
        t->SelectNone();
    else
        t->SetSelection(start, end);
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    auto* t = dynamic_cast<wxTextCtrl*>(toWx(m_hWnd));
    if (!t)
        return FALSE;
    t->SetEditable(!readOnly);
    return TRUE;
}

// The toolkit reads a maximum of 0 as no limit, so zero and negative values both remove it.
void CEdit::LimitText(int chars) {
    if (auto* t = dynamic_cast<wxTextEntry*>(toWx(m_hWnd)))
        t->SetMaxLength(chars > 0 ? static_cast<unsigned long>(chars) : 0);
}

static ComboWindow* combo(HWND h) {
    return dynamic_cast<ComboWindow*>(toWx(h));
}

int CComboBox::AddString(const std::string& text) {
    ComboWindow* box = combo(m_hWnd);
    if (!box)
        return CB_ERR;
    const wxString s = wx(text);
    if (!(box->style() & CBS_SORT))
        return box->Append(s);
    // For a sorted box the text goes before the first larger item, or at the end if there is none.
    // Adding "banana" to "Apple", "Pear" gives index 1; an equal item goes after those already
    // there.
    int at = static_cast<int>(box->GetCount());
    for (int i = 0; i < static_cast<int>(box->GetCount()); ++i)
        if (compareNoCase(s, box->GetString(i)) < 0) {
            at = i;
            break;
        }
    return box->Insert(s, static_cast<unsigned>(at));
}

int CComboBox::InsertString(int index, const std::string& text) {
    ComboWindow* box = combo(m_hWnd);
    if (!box)
        return CB_ERR;
    const int count = static_cast<int>(box->GetCount());
    // An index of -1 or past the end appends. CBS_SORT is not consulted here, unlike in AddString.
    if (index < 0 || index > count)
        index = count;
    // Keep the edit text: inserting into the list does not change it.
    const wxString value = box->GetValue();
    const int result = box->Insert(wx(text), static_cast<unsigned>(index));
    // ChangeValue restores the text without sending a text event.
    if (box->GetValue() != value)
        box->ChangeValue(value);
    return result;
}

// Returns the number of items left, not the deleted index: deleting one of three gives 2.
int CComboBox::DeleteString(int index) {
    ComboWindow* box = combo(m_hWnd);
    if (!box || index < 0 || index >= static_cast<int>(box->GetCount()))
        return CB_ERR;
    box->Delete(static_cast<unsigned>(index));
    return static_cast<int>(box->GetCount());
}

void CComboBox::ResetContent() {
    if (ComboWindow* box = combo(m_hWnd))
        box->Clear();
}

int CComboBox::GetCount() const {
    ComboWindow* box = combo(m_hWnd);
    return box ? static_cast<int>(box->GetCount()) : CB_ERR;
}

int CComboBox::GetCurSel() const {
    ComboWindow* box = combo(m_hWnd);
    if (!box)
        return CB_ERR;
    const int sel = box->GetSelection();
    return sel == wxNOT_FOUND ? CB_ERR : sel;
}

// An index outside the list clears the selection and returns CB_ERR, so passing -1 to clear it
// reports CB_ERR even though it worked.
int CComboBox::SetCurSel(int index) {
    ComboWindow* box = combo(m_hWnd);
    if (!box)
        return CB_ERR;
    if (index < 0 || index >= static_cast<int>(box->GetCount())) {
        box->SetSelection(wxNOT_FOUND);
        return CB_ERR;
    }
    box->SetSelection(index);
    return index;
}

void CComboBox::GetLBText(int index, std::string& text) const {
    text = GetLBText(index);
}

std::string CComboBox::GetLBText(int index) const {
    ComboWindow* box = combo(m_hWnd);
    if (!box || index < 0 || index >= static_cast<int>(box->GetCount()))
        return {};
    return box->GetString(static_cast<unsigned>(index)).utf8_string();
}

// Compares whole items without regard to case, while FindString accepts an item that begins with
// the text.
int CComboBox::FindStringExact(int start, const std::string& text) const {
    ComboWindow* box = combo(m_hWnd);
    if (!box)
        return CB_ERR;
    const wxString s = wx(text);
    return searchFrom(box, start, [&](const wxString& item) { return item.CmpNoCase(s) == 0; });
}

int CComboBox::FindString(int start, const std::string& text) const {
    ComboWindow* box = combo(m_hWnd);
    if (!box)
        return CB_ERR;
    // Both sides are lowered, so "ap" finds "Apple". An empty text is a prefix of everything and
    // matches the first item tried.
    const wxString s = wx(text).Lower();
    return searchFrom(box, start, [&](const wxString& item) { return item.Lower().StartsWith(s); });
}

// When nothing matches, the current selection stays as it was.
int CComboBox::SelectString(int start, const std::string& text) {
    const int found = FindString(start, text);
    if (found != CB_ERR)
        SetCurSel(found);
    return found;
}

void CComboBox::ShowDropDown(BOOL show) {
    ComboWindow* box = combo(m_hWnd);
    // A box that is not visible on screen ignores the call, whether it asks to open or to close
    // the list.
    if (!box || !box->IsShownOnScreen())
        return;
    if (show)
        box->Popup();
    else
        box->Dismiss();
}

int CTabCtrl::InsertItem(int index, const std::string& text) {
    auto* tabs = dynamic_cast<TabWindow*>(toWx(m_hWnd));
    return tabs ? tabs->insertTab(index, wx(text)) : -1;
}

int CTabCtrl::GetCurSel() const {
    auto* tabs = dynamic_cast<TabWindow*>(toWx(m_hWnd));
    return tabs ? tabs->GetSelection() : -1;
}

// Returns the index selected before the change. A result of -1 means a bad index or no tab
// control, but also that no tab was selected until now.
int CTabCtrl::SetCurSel(int index) {
    auto* tabs = dynamic_cast<TabWindow*>(toWx(m_hWnd));
    if (!tabs || index < 0 || index >= static_cast<int>(tabs->GetPageCount()))
        return -1;
    const int previous = tabs->GetSelection();
    // Like the system's tab control, a programmatic change sends nothing.
    tabs->ChangeSelection(static_cast<size_t>(index));
    return previous;
}

int CTabCtrl::GetItemCount() const {
    auto* tabs = dynamic_cast<TabWindow*>(toWx(m_hWnd));
    return tabs ? static_cast<int>(tabs->GetPageCount()) : 0;
}
