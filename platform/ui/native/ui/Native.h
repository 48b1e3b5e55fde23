// The toolkit side of the class-library layer, for the other toolkit layers
// (the grid): handles as toolkit windows, custom window classes for
// templates, and the dialog-unit font. Component code never includes this.
#pragma once
#include "ui/CWnd.h"

#include <functional>
#include <string>

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

namespace ui::native {

inline wxWindow* toWx(HWND hwnd) {
    return reinterpret_cast<wxWindow*>(hwnd);
}
inline HWND toHwnd(const wxWindow* window) {
    return reinterpret_cast<HWND>(const_cast<wxWindow*>(window));
}
inline wxWindow* toWx(const CWnd* wnd) {
    return wnd ? toWx(wnd->m_hWnd) : nullptr;
}

inline wxRect toWx(const RECT& r) {
    return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
inline CRect fromWx(const wxRect& r) {
    return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

// Makes the window of a template's custom control; rect in pixels of the
// parent's client area.
using WindowFactory = std::function<wxWindow*(wxWindow* parent, int id, const wxRect& rect, DWORD style)>;
void registerWindowClass(const std::string& className, WindowFactory factory);
const WindowFactory* findWindowClass(const std::string& className);

// Keeps track of a toolkit window: FromHandle and the permanent map forget
// it when it is destroyed. Safe to call more than once.
void track(wxWindow* window);

} // namespace ui::native
