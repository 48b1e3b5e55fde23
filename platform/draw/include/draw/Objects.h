// What a device may learn about the GDI objects selected into it: a recording
// device writes them out, a raster device renders with them. Bitmaps are 32-bit
// pixels, top row first, each pixel 0xAARRGGBB in native order (B, G, R, A in
// memory, as a top-down 32-bit DIB), opaque unless drawn otherwise.
#pragma once
#include "draw/GdiTypes.h"

#include <cstdint>
#include <vector>

namespace draw {

enum class ObjectKind { None, Pen, Brush, Font, Bitmap, Region };

// None for a handle that is not (or no longer) a live object.
ObjectKind objectKind(HGDIOBJ object);
// The stock-object number (WHITE_BRUSH ...) of a stock object, else -1.
int stockIndex(HGDIOBJ object);
bool penInfo(HGDIOBJ object, LOGPEN& out);
bool brushInfo(HGDIOBJ object, LOGBRUSH& out);
bool fontInfo(HGDIOBJ object, LOGFONTW& out);
// The region as disjoint rectangles; empty for an empty or invalid region.
std::vector<RECT> regionRects(HRGN region);

struct PixelView {
    int width = 0;
    int height = 0;
    int stride = 0; // bytes from one row to the next
    std::uint32_t* data = nullptr;
    std::uint32_t at(int x, int y) const {
        return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(data) +
                                                      std::ptrdiff_t(y) * stride)[x];
    }
};
// The pixels of a bitmap, ready to read (all drawing so far is in them). A
// writer that changes them calls bitmapPixelsChanged afterwards. Empty view
// for an invalid handle.
PixelView bitmapPixels(HBITMAP bitmap);
void bitmapPixelsChanged(HBITMAP bitmap);

} // namespace draw
