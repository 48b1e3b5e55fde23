// The toolkit windows behind the template controls and dialogs.
#pragma once
#include "ui/DialogTemplate.h"

#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/panel.h>

class CDialog;

namespace ui::detail {

// A combo box that remembers its template style (CBS_SORT sorts here, so
// the order is the system's, not the toolkit's).
// A template's push button. Template buttons are as small as 14 dialog units
// (a "..." button), too narrow for the theme's padding around a label, so
// the label gets all of the button.
class PushButtonWindow : public wxButton {
public:
    PushButtonWindow(wxWindow* parent, int id, const wxString& text, const wxRect& rect);
};

class ComboWindow : public wxComboBox {
public:
    ComboWindow(wxWindow* parent, int id, const wxRect& rect, DWORD style);
    DWORD style() const { return m_style; }

private:
    DWORD m_style;
};

// A tab strip: a notebook whose pages are empty; the dialog places its own
// windows over the area.
class TabWindow : public wxNotebook {
public:
    TabWindow(wxWindow* parent, int id, const wxRect& rect);
    int insertTab(int index, const wxString& text);

private:
    void fitStrip();
    wxRect m_templateRect;
};

// A static picture frame: its dialog paints it.
class PictureWindow : public wxPanel {
public:
    PictureWindow(wxWindow* parent, int id, const wxRect& rect, DWORD style);

private:
    void onPaint(wxPaintEvent& event);
};

class DialogWindow : public wxDialog {
public:
    DialogWindow(CDialog* owner, wxWindow* parent, const DialogTemplate& tmpl);
    ~DialogWindow() override;
    CDialog* owner() const { return m_owner; }
    void forgetOwner() { m_owner = nullptr; }

private:
    void build(const DialogTemplate& tmpl);
    bool fromOwnChild(const wxEvent& event) const;
    void onButton(wxCommandEvent& event);
    void onCombo(wxCommandEvent& event);
    void onText(wxCommandEvent& event);
    void onTab(wxBookCtrlEvent& event);
    void onClose(wxCloseEvent& event);
    void onPaint(wxPaintEvent& event);

    CDialog* m_owner;
    // Static texts whose template asks for a border: the toolkit draws none
    // around a label, so the dialog frames them itself.
    std::vector<wxWindow*> m_framed;
};

// Pixels of a dialog-unit rectangle for the window's font.
wxRect dialogUnitsToPixels(wxWindow* window, int x, int y, int cx, int cy);

} // namespace ui::detail
