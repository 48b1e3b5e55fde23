/*
 * Connects the dialogs to the preview converters, or replaces them when the build has none. With
 * PARTAVO_HAVE_PREVIEW the calls are passed on, and WindowControl lends the painter a window's
 * paint device; otherwise no EMF is made and the control is filled black.
 */
#include "PreviewBridge.h"

#include "draw/Gdi.h"
#include "ui/CWnd.h"

#if PARTAVO_HAVE_PREVIEW
#include "preview/PreviewPictures.h"
#endif

namespace partavo {

#if PARTAVO_HAVE_PREVIEW
namespace {
// A picture control as the painter sees it: the device of its paint.
class WindowControl : public PaintableControl {
public:
    explicit WindowControl(CWnd* window) : m_window(window) {}
    // The size reported is that of the rectangle being repainted, and a null width or height is
    // skipped. m_ps must survive until EndPaint, which needs the same structure.
    draw::Device* BeginPaint(int* width, int* height) override {
        HDC dc = m_window->BeginPaint(&m_ps);
        if (width)
            *width = m_ps.rcPaint.right - m_ps.rcPaint.left;
        if (height)
            *height = m_ps.rcPaint.bottom - m_ps.rcPaint.top;
        return dc;
    }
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
#else
// Without the preview converters no picture is made; the frame stays black.
CString makePreviewEmf(const CString&, const CString&) {
    // An empty path is a valid result: OnOK skips it when it fills the cache.
    return CString();
}

void paintEmfPreview(const CString&, CWnd* control) {
    if (!control)
        return;
    // Even a plain black frame needs BeginPaint and EndPaint, since these mark the area as
    // painted; without them paint messages would keep coming.
    PAINTSTRUCT ps;
    HDC dc = control->BeginPaint(&ps);
    FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    control->EndPaint(&ps);
}

void invalidateChild(CWnd* parent, CWnd* child) {
    if (!parent || !child)
        return;
    CRect r;
    // The child's rectangle comes in screen coordinates, but InvalidateRect expects the parent's
    // client coordinates.
    child->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    parent->InvalidateRect(&r, TRUE);
}
#endif

} // namespace partavo
