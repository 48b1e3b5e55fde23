/*
 * Lets a paint handler draw into an off-screen raster and copies the result to the screen. The two
 * paint functions set the shared g_target through TargetScope, then call the owner's
 * dispatchPaint. If the handler asks paintDeviceFor for that same window, it gets the raster and
 * marks it used; only a used raster is blitted.
 */
#include "Painting.h"

#include "Handles.h"
#include "draw/RasterDC.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <memory>

namespace ui::detail {
namespace {

struct Target {
    wxWindow* window = nullptr;
    draw::RasterDC* raster = nullptr;
    bool used = false;
};
Target g_target;

// Restores the earlier target on leaving, so a paint that starts inside another does not lose the
// outer window's raster or its used flag.
struct TargetScope {
    TargetScope(wxWindow* w, draw::RasterDC* r) : m_previous(g_target) { g_target = {w, r, false}; }
    ~TargetScope() { g_target = m_previous; }
    Target m_previous;
};

COLORREF toColorref(const wxColour& c) {
    return RGB(c.Red(), c.Green(), c.Blue());
}

void blit(const draw::RasterDC& raster, wxDC& dc) {
    const draw::PixelView view = raster.pixels();
    if (view.width <= 0 || view.height <= 0 || !view.data)
        return;
    // The image is not cleared first because the loop writes each of its pixels.
    wxImage image(view.width, view.height, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x) {
            // Alpha is dropped: 0xFF336699 is stored as the bytes 0x33, 0x66, 0x99.
            const std::uint32_t p = view.at(x, y); // 0xAARRGGBB
            *rgb++ = static_cast<unsigned char>(p >> 16);
            *rgb++ = static_cast<unsigned char>(p >> 8);
            *rgb++ = static_cast<unsigned char>(p);
        }
    dc.DrawBitmap(wxBitmap(image), 0, 0);
}

} // namespace

HDC paintDeviceFor(wxWindow* window) {
    if (window && window == g_target.window && g_target.raster) {
        g_target.used = true;
        return g_target.raster->hdc();
    }
    return nullptr;
}

HDC nowhereDevice() {
    // Never destroyed: painting may be asked for until the very end.
    static draw::RasterDC* nowhere = new draw::RasterDC(1, 1);
    return nowhere->hdc();
}

void paintWindowItself(wxWindow* window, wxDC& dc) {
    CWnd* owner = permanentOf(window);
    if (!owner || !owner->messageMap().hasPaint())
        return;
    const wxSize size = window->GetClientSize();
    // A client area can shrink to nothing, so each side is held to at least one pixel.
    draw::RasterDC raster(std::max(1, size.x), std::max(1, size.y),
                          toColorref(window->GetBackgroundColour()));
    TargetScope scope(window, &raster);
    owner->dispatchPaint();
    // Must be read while the scope still stands, for its end puts the previous target back.
    if (g_target.used)
        blit(raster, dc);
}

void paintChildThroughParent(wxWindow* child, wxDC& dc) {
    const wxSize size = child->GetClientSize();
    dc.SetBackground(wxBrush(child->GetParent()->GetBackgroundColour()));
    // Cleared before the early return, so the child shows its parent's background even when no
    // owner paints it.
    dc.Clear();
    CWnd* owner = permanentOf(child->GetParent());
    if (!owner || size.x <= 0 || size.y <= 0)
        return;
    draw::RasterDC raster(size.x, size.y, toColorref(child->GetParent()->GetBackgroundColour()));
    TargetScope scope(child, &raster);
    owner->dispatchPaint();
    if (g_target.used)
        blit(raster, dc);
}

} // namespace ui::detail
