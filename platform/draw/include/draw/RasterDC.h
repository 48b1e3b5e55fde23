// A raster memory context that owns its bitmap: what a window toolkit paints
// into and blits, and what tests draw into and read back.
#pragma once
#include "base/Result.h"
#include "draw/Gdi.h"
#include "draw/Objects.h"

#include <string>

namespace draw {

class RasterDC {
public:
    // A width x height surface filled with one colour (GDI's memory bitmaps
    // start black). Sizes outside 1..32767 give a 1 x 1 surface and valid() false.
    RasterDC(int width, int height, COLORREF fill = RGB(0, 0, 0));
    ~RasterDC();
    RasterDC(const RasterDC&) = delete;
    RasterDC& operator=(const RasterDC&) = delete;

    bool valid() const { return m_bitmap != nullptr; }
    HDC hdc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The colour at device pixel (x, y); CLR_INVALID outside.
    COLORREF pixel(int x, int y) const;
    PixelView pixels() const { return bitmapPixels(m_bitmap); }
    base::Status savePng(const std::string& path) const;

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    int m_width = 0;
    int m_height = 0;
};

// Writes a bitmap as a PNG file; an error names the path.
base::Status savePng(HBITMAP bitmap, const std::string& path);

} // namespace draw
