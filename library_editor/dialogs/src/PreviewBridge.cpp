#include "PreviewBridge.h"

#include "draw/Gdi.h"
#include "ui/CWnd.h"

#if PARTAVO_HAVE_PREVIEW
#include "preview/Preview.h"
#endif

namespace partavo {

#if PARTAVO_HAVE_PREVIEW
CString makePreviewEmf(const CString& path, const CString& suffix) { return MakePreviewEmf(path, suffix); }
void paintEmfPreview(const CString& emfPath, CWnd* control) { PaintEmfPreview(control, emfPath); }
void invalidateChild(CWnd* parent, CWnd* child) { InvalidateChild(parent, child); }
#else
// Without the preview converters no picture is made; the frame stays black.
CString makePreviewEmf(const CString&, const CString&) { return CString(); }

void paintEmfPreview(const CString&, CWnd* control) {
    if (!control)
        return;
    PAINTSTRUCT ps;
    HDC dc = control->BeginPaint(&ps);
    FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    control->EndPaint(&ps);
}

void invalidateChild(CWnd* parent, CWnd* child) {
    if (!parent || !child)
        return;
    CRect r;
    child->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    parent->InvalidateRect(&r, TRUE);
}
#endif

} // namespace partavo
