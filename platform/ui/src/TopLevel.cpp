/*
 * Offers Win32-style calls to find, restore and focus windows, plus two hooks for context menus
 * and the Enter key. The finders walk the toolkit's list of top-level windows and skip those
 * hidden or being deleted. The hooks bind to an existing window, so they do nothing if called
 * before it is created.
 */
#include "ui/TopLevel.h"

#include "ui/Native.h"

#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

using ui::native::toHwnd;
using ui::native::toWx;

namespace ui {
namespace {

bool ownedBy(wxWindow* window, wxWindow* owner) {
    // Starts at the parent, so a window does not own itself; owners further up count too.
    for (wxWindow* w = window->GetParent(); w; w = w->GetParent())
        if (w == owner)
            return true;
    return false;
}

} // namespace

// The class name is ignored and the title must match exactly; the first match wins.
HWND FindWindowA(const char*, const char* title) {
    if (!title)
        return nullptr;
    const wxString wanted = wxString::FromUTF8(title);
    for (wxWindow* w : wxTopLevelWindows)
        if (w->IsShown() && !w->IsBeingDeleted() && w->GetLabel() == wanted)
            return toHwnd(w);
    return nullptr;
}

HWND GetLastActivePopup(HWND window) {
    wxWindow* owner = toWx(window);
    if (!owner)
        return nullptr;
    // The list holds top-level windows in the order they were made: the last
    // shown one owned by the window is the one on top.
    wxWindow* top = owner;
    for (wxWindow* w : wxTopLevelWindows)
        if (w != owner && w->IsShown() && !w->IsBeingDeleted() && ownedBy(w, owner))
            top = w;
    // With no shown popup this is the window itself.
    return toHwnd(top);
}

BOOL RestoreWindow(HWND window) {
    // A cast of null gives null, so one test covers both a missing window and one that is not
    // top-level.
    auto* top = dynamic_cast<wxTopLevelWindow*>(toWx(window));
    if (!top)
        return FALSE;
    if (top->IsIconized())
        top->Iconize(false);
    top->Show();
    return TRUE;
}

BOOL SetForegroundWindow(HWND window) {
    wxWindow* w = toWx(window);
    if (!w)
        return FALSE;
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(w)) {
        // A window manager may refuse to raise a window, so the user's attention is requested as
        // well.
        top->Raise();
        top->RequestUserAttention(wxUSER_ATTENTION_INFO);
    }
    w->SetFocus();
    return TRUE;
}

void onContextMenu(CWnd& window, std::function<void(CPoint)> handler) {
    wxWindow* w = toWx(&window);
    if (!w)
        return;
    w->Bind(wxEVT_CONTEXT_MENU, [w, handler = std::move(handler)](wxContextMenuEvent& event) {
        wxPoint p = event.GetPosition();
        if (p == wxDefaultPosition) // from the keyboard: at the window's centre
            p = w->ClientToScreen(wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2));
        // The handler gets screen coordinates in both cases. The event is not skipped, so it goes
        // no further.
        handler(CPoint(p.x, p.y));
    });
}

void routeEnterToOK(CWnd& dialog) {
    wxWindow* w = toWx(&dialog);
    if (!w)
        return;
    // Kept as a bare pointer: the dialog object must live as long as its window can receive keys.
    CWnd* target = &dialog;
    // This event arrives before the focused control sees the key. Skipping passes the key on, as
    // for a multi-line field that needs Enter for new lines; not skipping uses it up.
    w->Bind(wxEVT_CHAR_HOOK, [target](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers()) {
            event.Skip();
            return;
        }
        if (auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()); text && text->IsMultiLine()) {
            event.Skip();
            return;
        }
        target->dispatchCommand(IDOK, BN_CLICKED);
    });
}

} // namespace ui
