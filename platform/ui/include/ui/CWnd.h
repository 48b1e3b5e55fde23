// CWnd: a window as the dialogs see it, a handle plus the calls they make on
// it (texts, enabling, showing, rectangles, focus, repainting), and the
// message map that routes commands, notifications and painting to handlers.
#pragma once
#include "draw/GdiTypes.h"
#include "ui/Win.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWnd;

// Painting state handed out by BeginPaint.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint{};
};

// The message map of one window: handlers by command id and notification
// code, in the order they were added; the first match runs.
class MessageMap {
public:
    using Command = std::function<void()>;
    using Notify = std::function<void(NMHDR*, LRESULT*)>;
    using Paint = std::function<void()>;

    void command(int id, Command handler, int code = BN_CLICKED);
    void notify(int id, int code, Notify handler);
    void paint(Paint handler);

    bool runCommand(int id, int code) const;
    bool runNotify(NMHDR& header, LRESULT* result) const;
    bool runPaint() const;
    bool hasPaint() const { return static_cast<bool>(m_paint); }

private:
    struct CommandEntry {
        int id;
        int code;
        Command handler;
    };
    struct NotifyEntry {
        int id;
        int code;
        Notify handler;
    };
    std::vector<CommandEntry> m_commands;
    std::vector<NotifyEntry> m_notifies;
    Paint m_paint;
};

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return this ? m_hWnd : nullptr; }

    // The permanent object attached to a handle (a dialog, or a control bound
    // by data exchange), or none.
    static CWnd* FromHandlePermanent(HWND hwnd);
    // As above, else a wrapper that lives as long as the window.
    static CWnd* FromHandle(HWND hwnd);

    // Binds this object to an existing window; FALSE when it is bound already.
    BOOL Attach(HWND hwnd);
    HWND Detach();
    BOOL SubclassDlgItem(int id, CWnd* parent);

    // A child by control id, or none.
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;

    void SetWindowText(const std::string& text);
    void GetWindowText(std::string& text) const;
    std::string GetWindowText() const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, const std::string& text);

    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;

    // Screen coordinates for every window.
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    // Child windows move in their parent's client coordinates, top-level
    // windows in screen coordinates.
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;

    CWnd* SetFocus();
    static CWnd* GetFocus();

    void Invalidate(BOOL erase = TRUE);
    // A rectangle in client coordinates; none means the whole client area.
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();
    // Paints now: pending repaints are carried out before the call returns.
    void RedrawNow();

    // Inside the paint handler that serves this window (its own, or its
    // dialog's for a picture control): a raster device of the client size,
    // shown when the handler returns. Elsewhere a device that shows nothing.
    HDC BeginPaint(PAINTSTRUCT* ps);
    void EndPaint(PAINTSTRUCT* ps) {}

    int MessageBox(const std::string& text, const std::string& caption = {}, UINT type = MB_OK);

    virtual BOOL DestroyWindow();

    // Message routing, used by the layer and by controls that notify their
    // parent (as WM_COMMAND and WM_NOTIFY do).
    bool dispatchCommand(int id, int code);
    bool dispatchNotify(NMHDR& header, LRESULT* result);
    bool dispatchPaint();
    MessageMap& messageMap() { return m_map; }
    const MessageMap& messageMap() const { return m_map; }

    // Called when the window behind this object goes away.
    virtual void onWindowDestroyed();

protected:
    // Unmapped commands of a dialog go here (IDOK, IDCANCEL).
    virtual bool onUnmappedCommand(int id, int code) { return false; }

private:
    MessageMap m_map;
};
