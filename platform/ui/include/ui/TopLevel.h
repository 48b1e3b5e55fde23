// Top-level windows as the single-instance hand-over and the system menu
// need them: finding this program's window by its title, bringing a window
// and its topmost dialog to the front, a context menu standing in for the
// system menu (the window manager's menu can't be extended here), and the
// Enter key routed to the dialog's OK handler.
#pragma once
#include "ui/CWnd.h"

#include <functional>

namespace ui {

// A shown top-level window of this program titled so (any class); null
// when there is none. Call on the UI thread.
HWND FindWindowA(const char* className, const char* title);
// The window's topmost shown dialog (a modal child, a message box's
// owner chain), or the window itself.
HWND GetLastActivePopup(HWND window);
// Restores a minimized window.
BOOL RestoreWindow(HWND window);
BOOL SetForegroundWindow(HWND window);

// Runs handler with the point (screen coordinates) when the user asks for a
// context menu in the window or any of its children (right button, menu key).
void onContextMenu(CWnd& window, std::function<void(CPoint)> handler);
// Enter anywhere in the dialog, except in a multi-line edit, becomes the
// IDOK command, as the dialog manager sends it.
void routeEnterToOK(CWnd& dialog);

} // namespace ui
