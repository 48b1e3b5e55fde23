/*
 * Plays the user for a dialog under test: the target is looked up by id among the window's direct
 * children, its state is changed where needed, and the matching event is sent through the control,
 * so handlers have run when the helper returns. A missing window or id is reported as a test
 * failure and nothing is sent.
 */
#include "ui/Native.h"
#include "ui_testing/UiTest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/toplevel.h>

namespace ui_testing {
namespace {

wxWindow* child(const CWnd& dialog, int id) {
    wxWindow* parent = ui::native::toWx(&dialog);
    if (!parent) {
        ADD_FAILURE() << "the dialog has no window";
        return nullptr;
    }
    for (wxWindow* c : parent->GetChildren())
        if (c->GetId() == id)
            return c;
    ADD_FAILURE() << "no control " << id;
    return nullptr;
}

} // namespace

void click(const CWnd& dialog, int id) {
    wxWindow* c = child(dialog, id);
    if (!c)
        return;
    // SetValue sends no event of its own. The box is toggled first so that handlers read the new
    // state: an unchecked box arrives as checked, with 1 in the event.
    if (auto* box = dynamic_cast<wxCheckBox*>(c)) {
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetEventObject(box);
        event.SetInt(box->GetValue() ? 1 : 0);
        box->ProcessWindowEvent(event);
        return;
    }
    // A hand-made event would reach the handler even of a disabled button, which a real click
    // cannot do.
    if (!c->IsEnabled()) {
        ADD_FAILURE() << "control " << id << " is disabled";
        return;
    }
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(c);
    c->ProcessWindowEvent(event);
}

void selectTab(const CWnd& dialog, int id, int index) {
    if (auto* book = dynamic_cast<wxNotebook*>(child(dialog, id)))
        book->SetSelection(static_cast<size_t>(index)); // sends the change events
}

void selectComboItem(const CWnd& dialog, int id, int index) {
    auto* box = dynamic_cast<wxComboBox*>(child(dialog, id));
    if (!box)
        return;
    box->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, id);
    event.SetEventObject(box);
    event.SetInt(index);
    box->ProcessWindowEvent(event);
}

void closeBox(const CWnd& window) {
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(ui::native::toWx(&window)))
        top->Close();
}

} // namespace ui_testing
