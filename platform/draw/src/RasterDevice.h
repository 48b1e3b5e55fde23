// The raster device: draws into the bitmap selected into a memory context
// (a 1 x 1 black one until the caller selects its own). Lines of width one are
// GDI's cosmetic lines, set pixel by pixel without the end pixel; fills and
// wide lines go through cairo without anti-aliasing.
#pragma once
#include "draw/Device.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;

namespace draw::detail {

class RasterDevice final : public Device {
public:
    RasterDevice();
    ~RasterDevice() override;

    UINT objectType() const override { return OBJ_MEMDC; }
    cairo_surface_t* surface() const;

    BOOL lineTo(int x, int y) override;
    BOOL polyline(const POINT* points, int count) override;
    BOOL polygon(const POINT* points, int count) override;
    BOOL rectangle(int left, int top, int right, int bottom) override;
    BOOL ellipse(int left, int top, int right, int bottom) override;
    BOOL fillRect(const RECT& rect, HBRUSH brush) override;
    BOOL extTextOutW(int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                     const INT* dx) override;
    BOOL textExtentW(const WCHAR* text, int count, SIZE* size) override;
    BOOL textMetrics(TEXTMETRICA* metrics) override;
    BOOL stretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                       const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) override;
    BOOL bitBlt(int x, int y, int w, int h, HDC source, int xSrc, int ySrc, DWORD rop) override;
    COLORREF setPixel(int x, int y, COLORREF color) override;
    COLORREF getPixel(int x, int y) const override;
    BOOL polyPolygon(const POINT* points, const INT* counts, int figures) override;
    int deviceCaps(int index) const override;

protected:
    bool acceptsBitmap() const override { return true; }

private:
    struct Pen {
        bool visible = false;
        UINT style = 0;
        double width = 1; // device pixels; <= 1 is a cosmetic line
        COLORREF color = 0;
    };
    Pen currentPen() const;
    void toDevice(double x, double y, double& dx, double& dy) const;
    POINT toDevicePoint(int x, int y) const;
    bool inClip(int x, int y) const;
    void plot(int x, int y, std::uint32_t pixel);
    void cosmeticLine(POINT from, POINT to, const Pen& pen);
    void segment(POINT from, POINT to, const Pen& pen);
    // A cairo context on the surface, clipped to the clip region; caller destroys.
    cairo_t* begin() const;
    void fillDeviceRect(const RECT& r, COLORREF color);
    bool fillPath(cairo_t* cr, HBRUSH brush) const;
    // Font at the device size: unrotated (for metrics and layout) or rotated.
    cairo_scaled_font_t* scaledFont(bool rotated, double* angle = nullptr) const;

    cairo_surface_t* m_fallback = nullptr;
    int m_dashPhase = 0;
};

} // namespace draw::detail
