/*
 * Wraps wxWidgets windows in CWnd objects and routes commands, notifications and painting to
 * registered handlers. Methods turn m_hWnd into a wxWindow and fall back to a neutral result when
 * there is none. Attach and Detach change the handle together with the permanent registration,
 * which the lookups use to get from a window back to its wrapper. The dispatch methods hand events
 * to MessageMap, whose return value tells whether a handler ran.
 */
#include "ui/CWnd.h"

#include "Handles.h"
#include "Painting.h"
#include "ui/Prompts.h"

#include <wx/control.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/window.h>

using ui::native::toHwnd;
using ui::native::toWx;

// Entries stay in the order they were added and runCommand stops at the first match, so an earlier
// entry hides a later one with the same id and code.
void MessageMap::command(int id, Command handler, int code) {
    m_commands.push_back({id, code, std::move(handler)});
}

void MessageMap::notify(int id, int code, Notify handler) {
    m_notifies.push_back({id, code, std::move(handler)});
}

// There is one paint slot, so a second call replaces the first handler.
void MessageMap::paint(Paint handler) {
    m_paint = std::move(handler);
}

bool MessageMap::runCommand(int id, int code) const {
    for (const auto& e : m_commands)
        if (e.id == id && e.code == code) {
            // A copy: the handler may replace the map's owner.
            Command handler = e.handler;
            handler();
            return true;
        }
    return false;
}

bool MessageMap::runNotify(NMHDR& header, LRESULT* result) const {
    for (const auto& e : m_notifies)
        if (e.id == static_cast<int>(header.idFrom) && e.code == header.code) {
            // Copied for the same reason as in runCommand: the entry may be gone before the
            // handler returns.
            Notify handler = e.handler;
            handler(&header, result);
            return true;
        }
    return false;
}

bool MessageMap::runPaint() const {
    if (!m_paint)
        return false;
    Paint handler = m_paint;
    handler();
    return true;
}

CWnd::CWnd() = default;

// This drops the link between wrapper and window but does not destroy the window; DestroyWindow
// does that.
CWnd::~CWnd() {
    if (m_hWnd)
        ui::detail::detachPermanent(toWx(m_hWnd), this);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    return ui::detail::permanentOf(toWx(hwnd));
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    return ui::detail::wrapperOf(toWx(hwnd));
}

// A wrapper holds one window at a time. A second Attach fails and changes nothing until Detach has
// released the first handle.
BOOL CWnd::Attach(HWND hwnd) {
    if (m_hWnd || !hwnd)
        return FALSE;
    m_hWnd = hwnd;
    ui::detail::attachPermanent(toWx(hwnd), this);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h)
        ui::detail::detachPermanent(toWx(h), this);
    m_hWnd = nullptr;
    return h;
}

// Fails when the parent is null, when it has no child with this id, or when this wrapper already
// holds a window.
BOOL CWnd::SubclassDlgItem(int id, CWnd* parent) {
    if (!parent)
        return FALSE;
    wxWindow* child = ui::detail::childById(toWx(parent->m_hWnd), id);
    return child ? Attach(toHwnd(child)) : FALSE;
}

// Unlike Detach, this leaves the registration alone and just forgets the handle. The destructor
// then finds no handle and skips detachPermanent.
void CWnd::onWindowDestroyed() {
    m_hWnd = nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const {
    return ui::detail::wrapperOf(ui::detail::childById(toWx(m_hWnd), id));
}

int CWnd::GetDlgCtrlID() const {
    wxWindow* w = toWx(m_hWnd);
    return w ? w->GetId() : 0;
}

CWnd* CWnd::GetParent() const {
    wxWindow* w = toWx(m_hWnd);
    return w ? ui::detail::wrapperOf(w->GetParent()) : nullptr;
}

// The order of the casts matters: a wxTextCtrl is both a text entry and a wxControl, and must be
// caught as a text entry so that its content changes and not its label. ChangeValue sends no text
// event, so setting text from code does not run change handlers.
void CWnd::SetWindowText(const std::string& text) {
    wxWindow* w = toWx(m_hWnd);
    if (!w)
        return;
    const wxString s = wxString::FromUTF8(text);
    if (auto* t = dynamic_cast<wxTextEntry*>(w))
        t->ChangeValue(s);
    else if (dynamic_cast<wxTopLevelWindow*>(w))
        w->SetLabel(s);
    else if (auto* c = dynamic_cast<wxControl*>(w))
        c->SetLabelText(s); // no mnemonics in labels and buttons
    else
        w->SetLabel(s);
}

void CWnd::GetWindowText(std::string& text) const {
    text = GetWindowText();
}

// Tests the types in the same order as SetWindowText, so that text is read from where it was
// written. For plain controls GetLabelText leaves out the mnemonic markers.
std::string CWnd::GetWindowText() const {
    wxWindow* w = toWx(m_hWnd);
    if (!w)
        return {};
    if (auto* t = dynamic_cast<wxTextEntry*>(w))
        return t->GetValue().utf8_string();
    if (dynamic_cast<wxTopLevelWindow*>(w))
        return w->GetLabel().utf8_string();
    if (auto* c = dynamic_cast<wxControl*>(w))
        return c->GetLabelText().utf8_string();
    return w->GetLabel().utf8_string();
}

// Counts characters and not UTF-8 bytes: "é" takes two bytes in the string but gives 1 here.
int CWnd::GetWindowTextLength() const {
    return static_cast<int>(wxString::FromUTF8(GetWindowText()).length());
}

void CWnd::SetDlgItemText(int id, const std::string& text) {
    if (CWnd* child = GetDlgItem(id))
        child->SetWindowText(text);
}

// The result is the earlier state, not success: TRUE means the window was disabled before the
// call. IsThisEnabled looks at the window's own flag, so a disabled parent does not affect the
// answer.
BOOL CWnd::EnableWindow(BOOL enable) {
    wxWindow* w = toWx(m_hWnd);
    if (!w)
        return FALSE;
    const bool wasDisabled = !w->IsThisEnabled();
    w->Enable(enable != FALSE);
    return wasDisabled ? TRUE : FALSE;
}

BOOL CWnd::IsWindowEnabled() const {
    wxWindow* w = toWx(m_hWnd);
    return w && w->IsThisEnabled() ? TRUE : FALSE;
}

// Returns whether the window was shown before the call. Every command other than SW_HIDE simply
// shows it, and a top-level window is also raised.
BOOL CWnd::ShowWindow(int cmd) {
    wxWindow* w = toWx(m_hWnd);
    if (!w)
        return FALSE;
    const bool wasVisible = w->IsShown();
    w->Show(cmd != SW_HIDE);
    if (cmd != SW_HIDE)
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(w))
            top->Raise();
    return wasVisible ? TRUE : FALSE;
}

// Stricter than the flag ShowWindow returns: IsShownOnScreen also requires the parents to be
// shown.
BOOL CWnd::IsWindowVisible() const {
    wxWindow* w = toWx(m_hWnd);
    return w && w->IsShownOnScreen() ? TRUE : FALSE;
}

BOOL CWnd::IsIconic() const {
    auto* top = dynamic_cast<wxTopLevelWindow*>(toWx(m_hWnd));
    return top && top->IsIconized() ? TRUE : FALSE;
}

void CWnd::GetWindowRect(RECT* rect) const {
    wxWindow* w = toWx(m_hWnd);
    if (!rect)
        return;
    *rect = w ? ui::native::fromWx(w->GetScreenRect()) : CRect();
}

void CWnd::GetClientRect(RECT* rect) const {
    wxWindow* w = toWx(m_hWnd);
    if (!rect)
        return;
    const wxSize s = w ? w->GetClientSize() : wxSize(0, 0);
    *rect = CRect(0, 0, s.x, s.y);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    wxWindow* w = toWx(m_hWnd);
    if (!w)
        return;
    if (dynamic_cast<wxTopLevelWindow*>(w)) {
        // A dialog may be shrunk to a single pixel to take it out of sight.
        // The toolkit keeps a window as large as its visible children, so
        // they are hidden while it is that small and shown again after.
        w->SetSizeHints(wxSize(1, 1), wxDefaultSize);
        // One small side is enough: 300 by 1 hides the children, and a later 300 by 200 shows them
        // again.
        ui::detail::setChildrenParked(w, width <= 1 || height <= 1);
    }
    // The first flag makes -1 a real coordinate, where the toolkit would otherwise read it as
    // "keep the current value". The second applies the size even if the toolkit believes it is
    // unchanged.
    w->SetSize(x, y, width, height, wxSIZE_ALLOW_MINUS_ONE | wxSIZE_FORCE);
    if (repaint)
        w->Refresh();
}

void CWnd::MoveWindow(const RECT& r, BOOL repaint) {
    MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
}

void CWnd::ScreenToClient(POINT* point) const {
    wxWindow* w = toWx(m_hWnd);
    if (!w || !point)
        return;
    const wxPoint p = w->ScreenToClient(wxPoint(point->x, point->y));
    point->x = p.x;
    point->y = p.y;
}

// Converts the two corners through the point overload. With no window the points stay as they are,
// and so do the edges.
void CWnd::ScreenToClient(RECT* rect) const {
    if (!rect)
        return;
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *rect = CRect(a.x, a.y, b.x, b.y);
}

void CWnd::ClientToScreen(POINT* point) const {
    wxWindow* w = toWx(m_hWnd);
    if (!w || !point)
        return;
    const wxPoint p = w->ClientToScreen(wxPoint(point->x, point->y));
    point->x = p.x;
    point->y = p.y;
}

void CWnd::ClientToScreen(RECT* rect) const {
    if (!rect)
        return;
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *rect = CRect(a.x, a.y, b.x, b.y);
}

CWnd* CWnd::SetFocus() {
    // Read before the focus moves, because the caller gets the window that had it until now.
    CWnd* previous = GetFocus();
    if (wxWindow* w = toWx(m_hWnd))
        w->SetFocus();
    return previous;
}

CWnd* CWnd::GetFocus() {
    return ui::detail::wrapperOf(wxWindow::FindFocus());
}

void CWnd::Invalidate(BOOL erase) {
    InvalidateRect(nullptr, erase);
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase) {
    wxWindow* w = toWx(m_hWnd);
    if (!w)
        return;
    if (!rect) {
        w->Refresh(erase != FALSE);
        return;
    }
    const wxRect r = ui::native::toWx(*rect);
    w->Refresh(erase != FALSE, &r);
    // Children lying under the rectangle repaint too, as the system's
    // invalidation of a dialog area reaches its child windows.
    for (wxWindow* child : w->GetChildren()) {
        // Top-level children are positioned in screen coordinates, so their rectangles cannot be
        // compared with this client rectangle.
        if (child->IsTopLevel())
            continue;
        // GetRect is relative to this window, as r is. A child that merely overlaps is repainted
        // whole: one spanning 40 to 90 is fully refreshed by an area ending at 50.
        const wxRect inChild = child->GetRect().Intersect(r);
        if (!inChild.IsEmpty())
            child->Refresh(erase != FALSE);
    }
}

void CWnd::UpdateWindow() {
    if (wxWindow* w = toWx(m_hWnd))
        w->Update();
}

// Refresh just marks the window as needing paint; Update then paints it before this returns.
void CWnd::RedrawNow() {
    if (wxWindow* w = toWx(m_hWnd)) {
        w->Refresh();
        w->Update();
    }
}

int CWnd::MessageBox(const std::string& text, const std::string& caption, UINT type) {
    return ui::prompts().messageBox({m_hWnd, text, caption, type});
}

BOOL CWnd::DestroyWindow() {
    wxWindow* w = toWx(m_hWnd);
    if (!w)
        return FALSE;
    // Detach comes first so that the wrapper has let go of the window before its destruction
    // begins.
    Detach();
    w->Destroy();
    return TRUE;
}

// onUnmappedCommand gets its turn only when no map entry matches the id and code.
bool CWnd::dispatchCommand(int id, int code) {
    if (m_map.runCommand(id, code))
        return true;
    return onUnmappedCommand(id, code);
}

bool CWnd::dispatchNotify(NMHDR& header, LRESULT* result) {
    return m_map.runNotify(header, result);
}

bool CWnd::dispatchPaint() {
    return m_map.runPaint();
}

// If paintDeviceFor yields nothing, nowhereDevice supplies the handle. rcPaint is the whole client
// area and not just the damaged part; ps may be null.
HDC CWnd::BeginPaint(PAINTSTRUCT* ps) {
    HDC dc = ui::detail::paintDeviceFor(toWx(m_hWnd));
    if (!dc)
        dc = ui::detail::nowhereDevice();
    if (ps) {
        ps->hdc = dc;
        ps->fErase = TRUE;
        GetClientRect(&ps->rcPaint);
    }
    return dc;
}
