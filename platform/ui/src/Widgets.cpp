/*
 * Creates the toolkit windows of a dialog template and translates their events into commands and
 * notifications for the owning CDialog. The DialogWindow constructor sets the font, sizes the
 * client area, builds the controls and binds the handlers, in that order. Button, combo, text and
 * tab handlers pass on events of direct children only and skip the rest; once forgetOwner has
 * cleared m_owner, nothing is passed on. Picture controls and the dialog itself paint through the
 * functions of Painting.h.
 */
#include "Widgets.h"

#include "Handles.h"
#include "Painting.h"
#include "ui/CDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace ui::detail {

// A dialog unit is a quarter of the font's average character width across and an eighth of its
// height down, so the font must be set first. With characters of 8 by 16 pixels, a size of 4 by 8
// units gives 8 by 16 pixels.
wxRect dialogUnitsToPixels(wxWindow* window, int x, int y, int cx, int cy) {
    const wxPoint p = window->ConvertDialogToPixels(wxPoint(x, y));
    const wxSize s = window->ConvertDialogToPixels(wxSize(cx, cy));
    return wxRect(p, s);
}

PushButtonWindow::PushButtonWindow(wxWindow* parent, int id, const wxString& text, const wxRect& rect)
    : wxButton(parent, id, text, rect.GetPosition(), rect.GetSize(), wxBU_EXACTFIT) {
#ifdef __WXGTK3__
    GTKApplyCssStyle("* { padding: 0; min-width: 0; min-height: 0; }");
#endif
}

// The low two bits are a number: CBS_DROPDOWNLIST (3) shares a bit with CBS_DROPDOWN (2), so only
// an equal comparison tells the read-only list from the editable one.
ComboWindow::ComboWindow(wxWindow* parent, int id, const wxRect& rect, DWORD style)
    : wxComboBox(parent, id, wxString(), rect.GetPosition(), rect.GetSize(), 0, nullptr,
                 (style & 0x3) == CBS_DROPDOWNLIST ? wxCB_READONLY : 0),
      m_style(style) {}

TabWindow::TabWindow(wxWindow* parent, int id, const wxRect& rect)
    : wxNotebook(parent, id, rect.GetPosition(), rect.GetSize()), m_templateRect(rect) {}

void TabWindow::fitStrip() {
    // The template gives the strip's height only; the toolkit's tabs need
    // their own height, and the pages stay empty. The strip grows upwards,
    // so what the dialog placed below it stays uncovered.
    const int height = std::max(m_templateRect.height, GetBestSize().y);
    // GetBottom is the last row inside the rectangle, hence the + 1. A template strip at y 100
    // with height 20 ends at row 119; if the tabs need 32, the top moves to 88 and the last row
    // stays 119. Measuring from m_templateRect keeps repeated calls from creeping upwards.
    SetSize(m_templateRect.x, m_templateRect.GetBottom() + 1 - height, m_templateRect.width, height);
}

// An index out of range appends, and the index really used is returned, or -1 on failure. The
// strip is fitted after the insertion because its best size depends on the tabs it has.
int TabWindow::insertTab(int index, const wxString& text) {
    const int count = static_cast<int>(GetPageCount());
    if (index < 0 || index > count)
        index = count;
    auto* page = new wxPanel(this);
    if (!InsertPage(index, page, text, count == 0))
        return -1;
    fitStrip();
    return index;
}

PictureWindow::PictureWindow(wxWindow* parent, int id, const wxRect& rect, DWORD style)
    : wxPanel(parent, id, rect.GetPosition(), rect.GetSize(),
              (style & WS_BORDER) || (style & 0x1F) == SS_BLACKFRAME ? wxBORDER_SIMPLE : wxBORDER_NONE) {
    // The toolkit then leaves the background unerased before a paint event, so every pixel is up
    // to the paint code.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PictureWindow::onPaint, this);
}

void PictureWindow::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    paintChildThroughParent(this, dc);
}

// The font comes before the client size and the controls, since both are converted from dialog
// units. Handlers are bound after build, so events raised while the controls are being created do
// not reach the owner.
DialogWindow::DialogWindow(CDialog* owner, wxWindow* parent, const DialogTemplate& tmpl) : m_owner(owner) {
    // Created hidden; the caller shows it.
    Create(parent, wxID_ANY, wxString::FromUTF8(tmpl.caption), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER |
               ((tmpl.style & WS_MINIMIZEBOX) ? wxMINIMIZE_BOX : 0));
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (tmpl.pointSize > 0)
        font.SetPointSize(tmpl.pointSize);
    SetFont(font);
    SetClientSize(ConvertDialogToPixels(wxSize(tmpl.cx, tmpl.cy)));
    // Resizable for the toolkit, so that MoveWindow can make it as small as
    // a pixel; held at its size against the user's dragging.
    SetSizeHints(GetSize(), GetSize());
    build(tmpl);
    // The toolkit would look for its own wxID_CANCEL and wxID_OK; these calls point Escape and the
    // affirmative action at the ids the dialog uses.
    SetEscapeId(IDCANCEL);
    SetAffirmativeId(IDOK);
    Bind(wxEVT_BUTTON, &DialogWindow::onButton, this);
    Bind(wxEVT_CHECKBOX, &DialogWindow::onButton, this);
    Bind(wxEVT_COMBOBOX, &DialogWindow::onCombo, this);
    Bind(wxEVT_TEXT, &DialogWindow::onText, this);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &DialogWindow::onTab, this);
    Bind(wxEVT_CLOSE_WINDOW, &DialogWindow::onClose, this);
    Bind(wxEVT_PAINT, &DialogWindow::onPaint, this);
    if (parent)
        CentreOnParent();
    else
        CentreOnScreen();
}

DialogWindow::~DialogWindow() = default;

// Creates the controls in template order, which is also the order the Tab key follows. Each has
// the dialog as parent, and the toolkit deletes it along with the dialog.
void DialogWindow::build(const DialogTemplate& tmpl) {
    for (const ControlTemplate& c : tmpl.controls) {
        const wxRect r = dialogUnitsToPixels(this, c.x, c.y, c.cx, c.cy);
        const wxString text = wxString::FromUTF8(c.text);
        // Controls without an id of their own (labels, frames) must not clash
        // with real ids.
        const int id = c.id == -1 ? wxID_ANY : c.id;
        wxWindow* w = nullptr;
        switch (c.kind) {
        case ControlKind::PushButton: {
            auto* b = new PushButtonWindow(this, id, text, r);
            if ((c.style & 0xF) == BS_DEFPUSHBUTTON)
                b->SetDefault();
            w = b;
            break;
        }
        case ControlKind::CheckBox:
            w = new wxCheckBox(this, id, text, r.GetPosition(), r.GetSize());
            break;
        case ControlKind::GroupBox:
            w = new wxStaticBox(this, id, text, r.GetPosition(), r.GetSize());
            break;
        case ControlKind::Static: {
            const bool framed = (c.style & WS_BORDER) != 0;
            // Leaves room for the frame that onPaint draws 2 pixels outside the label: a 100 by 20
            // template rectangle gives a label of 96 by 16, and the frame lands on the template's
            // edge again.
            const wxRect inside = framed ? wxRect(r).Deflate(2) : r;
            auto* s = new wxStaticText(this, id, wxString(), inside.GetPosition(), inside.GetSize(),
                                       wxST_NO_AUTORESIZE);
            // Set separately because SetLabelText shows an "&" as it is, while a label given to
            // the constructor would take it as a mnemonic mark.
            s->SetLabelText(text);
            if (framed)
                m_framed.push_back(s);
            w = s;
            break;
        }
        case ControlKind::Picture:
            w = new PictureWindow(this, id, r, c.style);
            break;
        case ControlKind::Edit: {
            long style = (c.style & ES_READONLY) ? wxTE_READONLY : 0;
            if (c.style & ES_MULTILINE)
                style |= wxTE_MULTILINE;
            if (c.style & ES_RIGHT)
                style |= wxTE_RIGHT;
            else if (c.style & ES_CENTER)
                style |= wxTE_CENTRE;
            w = new wxTextCtrl(this, id, text, r.GetPosition(), r.GetSize(), style);
            break;
        }
        case ControlKind::ComboBox: {
            // The template height includes the drop-down list; the field is
            // as tall as the toolkit makes it.
            wxRect field = r;
            field.height = wxDefaultCoord;
            w = new ComboWindow(this, id, field, c.style);
            break;
        }
        case ControlKind::TabControl:
            w = new TabWindow(this, id, r);
            break;
        case ControlKind::Custom:
            if (const auto* factory = native::findWindowClass(c.className))
                w = (*factory)(this, id, r, c.style);
            break;
        }
        // A custom control whose class name has no registered factory is left out, and the rest of
        // the dialog is still built.
        if (!w)
            continue;
        if (!(c.style & WS_VISIBLE))
            w->Hide();
        if (c.style & WS_DISABLED)
            w->Disable();
    }
}

// Command events travel up from nested windows too, and their ids could equal those of template
// controls, so the source must be a direct child. Also false without an owner, which lets the
// handlers use m_owner unchecked after this test.
bool DialogWindow::fromOwnChild(const wxEvent& event) const {
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    return m_owner && source && source->GetParent() == this;
}

// Serves push buttons and check boxes alike. A forwarded event is not skipped, so the toolkit's
// own OK and Cancel handling never ends the dialog behind the owner's back.
void DialogWindow::onButton(wxCommandEvent& event) {
    if (!fromOwnChild(event)) {
        event.Skip();
        return;
    }
    m_owner->dispatchCommand(event.GetId(), BN_CLICKED);
}

void DialogWindow::onCombo(wxCommandEvent& event) {
    if (!fromOwnChild(event)) {
        event.Skip();
        return;
    }
    m_owner->dispatchCommand(event.GetId(), CBN_SELCHANGE);
}

// Text fields and combo boxes send the same toolkit event, so the source's type selects the
// notification code.
void DialogWindow::onText(wxCommandEvent& event) {
    if (!fromOwnChild(event)) {
        event.Skip();
        return;
    }
    const bool combo = dynamic_cast<wxComboBox*>(event.GetEventObject()) != nullptr;
    m_owner->dispatchCommand(event.GetId(), combo ? CBN_EDITCHANGE : EN_CHANGE);
}

void DialogWindow::onTab(wxBookCtrlEvent& event) {
    if (!fromOwnChild(event)) {
        event.Skip();
        return;
    }
    // The header lives on the stack, so the owner may use it only during the call; the result is
    // not looked at.
    NMHDR header;
    header.hwndFrom = native::toHwnd(static_cast<wxWindow*>(event.GetEventObject()));
    header.idFrom = static_cast<std::uintptr_t>(event.GetId());
    header.code = TCN_SELCHANGE;
    LRESULT result = 0;
    m_owner->dispatchNotify(header, &result);
}

void DialogWindow::onClose(wxCloseEvent& event) {
    // Disabled, a modal dialog of its own runs: that one has to end first.
    if (!IsEnabled() && event.CanVeto()) {
        event.Veto();
        return;
    }
    // The close box is Cancel; the dialog decides whether it really ends.
    if (m_owner && event.CanVeto()) {
        event.Veto();
        m_owner->dispatchCommand(IDCANCEL, BN_CLICKED);
        return;
    }
    // Reached when the close cannot be refused or no owner is left; the toolkit's default handling
    // then takes over.
    event.Skip();
}

void DialogWindow::onPaint(wxPaintEvent& event) {
    wxPaintDC dc(this);
    paintWindowItself(this, dc);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Drawn last, so the frames lie over whatever the dialog painted, and a hidden label loses its
    // frame as well. The list holds plain pointers: a framed label must not be destroyed before
    // the dialog.
    for (wxWindow* w : m_framed)
        if (w->IsShown())
            dc.DrawRectangle(w->GetRect().Inflate(2));
}

} // namespace ui::detail
