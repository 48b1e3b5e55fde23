/*
 * Passes the dialogs' preview calls on to the preview code, wrapping a window as a paintable
 * control so that the painter needs to know nothing of CWnd.
 */
#include "PreviewBridge.h"

#include "draw/Gdi.h"
#include "ui/CWnd.h"

#include "preview/PreviewPictures.h"

namespace partavo {

namespace {
// A picture control as the painter sees it: the device of its paint.
class WindowControl : public PaintableControl {
public:
    explicit WindowControl(CWnd* window) : m_window(window) {}
    draw::Device* BeginPaint(int* width, int* height) override {
        HDC dc = m_window->BeginPaint(&m_ps);
        if (width)
            *width = m_ps.rcPaint.right - m_ps.rcPaint.left;
        if (height)
            *height = m_ps.rcPaint.bottom - m_ps.rcPaint.top;
        return dc;
    }
    // The device argument is not needed: m_ps, filled by BeginPaint, carries what ends the paint,
    // so one object must serve both calls.
    void EndPaint(draw::Device*) override { m_window->EndPaint(&m_ps); }

private:
    CWnd* m_window;
    PAINTSTRUCT m_ps;
};
} // namespace

CString makePreviewEmf(const CString& path, const CString& suffix) {
    return MakePreviewEmf(path, suffix);
}

void paintEmfPreview(const CString& emfPath, CWnd* control) {
    if (!control)
        return;
    WindowControl window(control);
    PaintEmfPreview(&window, emfPath);
}

void invalidateChild(CWnd* parent, CWnd* child) {
    InvalidateChild(parent, child);
}

} // namespace partavo
