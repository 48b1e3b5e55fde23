/*
 * Pairs a memory context with a bitmap of its own to draw into, reads single pixels back and
 * writes a bitmap out as PNG. The constructor selects the bitmap into the context, and the
 * destructor undoes that before deleting either. Saving has cairo encode into a string, then
 * passes the finished bytes to the file layer.
 */
#include "draw/RasterDC.h"

#include "GdiObject.h"
#include "files/AtomicFile.h"

#include <cairo.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace draw {

RasterDC::RasterDC(int width, int height, COLORREF fill) : m_width(width), m_height(height) {
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateCompatibleBitmap(m_dc, width, height);
    if (!m_bitmap) {
        // A size that cannot be made leaves the 1 x 1 default surface.
        m_width = m_height = 1;
        return;
    }
    // Kept so that the destructor can put it back.
    m_previous = SelectObject(m_dc, m_bitmap);
    if (fill != RGB(0, 0, 0)) {
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all{0, 0, width, height};
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
}

RasterDC::~RasterDC() {
    if (m_bitmap) {
        // The bitmap is deselected first, so it is no longer in use by the context when it is
        // deleted.
        SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    } else {
        DeleteDC(m_dc);
    }
}

COLORREF RasterDC::pixel(int x, int y) const {
    PixelView v = pixels();
    // 0xFFFFFFFF cannot be mistaken for a colour, since RGB leaves the top byte zero.
    if (!v.data || x < 0 || y < 0 || x >= v.width || y >= v.height)
        return 0xFFFFFFFF;
    std::uint32_t p = v.at(x, y);
    // The pixel 0xFF112233 gives RGB(0x11, 0x22, 0x33).
    return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
}

base::Status RasterDC::savePng(const std::string& path) const {
    return draw::savePng(m_bitmap, path);
}

base::Status savePng(HBITMAP bitmap, const std::string& path) {
    detail::GdiObject* o = detail::lookup(bitmap, ObjectKind::Bitmap);
    if (!o)
        return base::Error{1, "not a bitmap: cannot write " + path};
    // Encoded in memory first: a picture that cannot be encoded touches no file.
    std::string png;
    cairo_status_t status = cairo_surface_write_to_png_stream(
        o->surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    if (status != CAIRO_STATUS_SUCCESS)
        return base::Error{int(status), "cannot write " + path + ": " + cairo_status_to_string(status)};
    return files::saveFile(path, png);
}

} // namespace draw
