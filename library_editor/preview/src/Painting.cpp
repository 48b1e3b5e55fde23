// Painting a preview into a picture control.
#include "preview/PreviewPictures.h"
#include "preview/RasterControl.h"

#include "emf/Metafile.h"

#include <algorithm>
#include <cmath>

// Paints the control black first and then plays the EMF over it, into a rectangle worked out from
// the metafile's bounds. Once BeginPaint has given a context, both ways out call EndPaint.
// RasterControl lends the context of an image it owns, so the pixels stay readable after painting.
void PaintEmfPreview(PaintableControl* control, const CString& emfPath) {
    if (!control)
        return;
    int width = 0, height = 0;
    HDC dc = control->BeginPaint(&width, &height);
    if (!dc)
        return;
    RECT rect{0, 0, width, height};
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HENHMETAFILE emf = emfPath.IsEmpty() ? nullptr : GetEnhMetaFileW(emfPath.GetString());
    if (!emf) {
        control->EndPaint(dc);
        return;
    }
    ENHMETAHEADER header;
    GetEnhMetaFileHeader(emf, sizeof header, &header);
    double w = double(header.rclBounds.right) - header.rclBounds.left;
    double h = double(header.rclBounds.bottom) - header.rclBounds.top;
    // A picture without height has no width to scale to: black stays.
    if (h != 0) {
        LONG controlWidth = rect.right - rect.left, controlHeight = rect.bottom - rect.top;
        double scaled = std::trunc(w * controlHeight / h);
        // Very flat bounds can give a huge quotient; it is clamped first because casting a double
        // outside LONG's range is undefined.
        LONG n = LONG(std::clamp(scaled, -1e9, 1e9));
        // 200 x 100 in 300 x 120 gives n = 240 and x = 30, so 30 to 270. 400 x 100 gives n = 480
        // and x = -90, so the full width stays.
        LONG x = (controlWidth - n) / 2 + rect.left;
        if (x > 0)
            rect.left = x;
        if (rect.left + n < rect.right)
            rect.right = rect.left + n;
        rect.bottom -= 5;
        PlayEnhMetaFile(dc, emf, &rect);
    }
    DeleteEnhMetaFile(emf);
    control->EndPaint(dc);
}

RasterControl::RasterControl(int width, int height)
    : m_raster(std::make_unique<draw::RasterDC>(width, height, RGB(255, 255, 255))) {}

draw::Device* RasterControl::BeginPaint(int* clientWidth, int* clientHeight) {
    *clientWidth = m_raster->width();
    *clientHeight = m_raster->height();
    ++m_paints;
    return m_raster->hdc();
}

void RasterControl::EndPaint(draw::Device*) {}
