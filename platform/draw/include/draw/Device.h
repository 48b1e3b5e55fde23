// A drawing context is a Device: the GDI-shaped free functions (draw/Gdi.h)
// call these members. The base keeps the context's state (selected objects,
// colours, modes, transforms, clipping, the saved-state stack); concrete devices
// carry out the drawing. A recording device (a metafile) overrides the state
// calls too, records them and then calls the base, so nothing escapes it.
#pragma once
#include "draw/GdiTypes.h"

#include <memory>
#include <optional>
#include <vector>

namespace draw {

// Affine map x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy (XFORM's order).
struct Affine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    static Affine fromXform(const XFORM& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
    XFORM toXform() const;
    // this, then other.
    Affine then(const Affine& other) const;
    void apply(double x, double y, double& ox, double& oy) const;
    bool invert(Affine& out) const;
    bool isIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
};

// Everything SaveDC saves. Handles stay valid while selected: DeleteObject
// refuses an object selected into a context's current state.
struct DcState {
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr; // memory contexts only
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = 2; // OPAQUE
    UINT textAlign = 0;
    int polyFillMode = 1; // ALTERNATE
    int stretchBltMode = 1;
    int mapMode = 1; // MM_TEXT
    int graphicsMode = 1;
    POINT windowOrg;
    SIZE windowExt{1, 1};
    POINT viewportOrg;
    SIZE viewportExt{1, 1};
    Affine world;
    POINT position;
    // Clip region in device pixels as a union of disjoint rectangles; none: no clipping.
    std::optional<std::vector<RECT>> clip;
};

class Device {
public:
    Device();
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const DcState& state() const { return m_state; }
    // OBJ_MEMDC for raster contexts, OBJ_ENHMETADC for recording ones.
    virtual UINT objectType() const = 0;
    // Logical to device pixels under the current world and page transforms.
    Affine logicalToDevice() const;
    // Device pixels per logical unit along y (for font heights and pen widths).
    double verticalScale() const;
    double horizontalScale() const;

    // State. Each returns what the Win32 call returns.
    virtual HGDIOBJ selectObject(HGDIOBJ object);
    virtual COLORREF setTextColor(COLORREF color);
    virtual COLORREF setBkColor(COLORREF color);
    virtual int setBkMode(int mode);
    virtual UINT setTextAlign(UINT align);
    virtual int setPolyFillMode(int mode);
    virtual int setStretchBltMode(int mode);
    virtual int setMapMode(int mode);
    virtual BOOL setWindowOrgEx(int x, int y, POINT* previous);
    virtual BOOL setWindowExtEx(int x, int y, SIZE* previous);
    virtual BOOL setViewportOrgEx(int x, int y, POINT* previous);
    virtual BOOL setViewportExtEx(int x, int y, SIZE* previous);
    virtual int setGraphicsMode(int mode);
    virtual BOOL setWorldTransform(const XFORM& xform);
    virtual BOOL modifyWorldTransform(const XFORM* xform, DWORD mode);
    virtual int saveDC();
    virtual BOOL restoreDC(int saved);
    virtual BOOL moveToEx(int x, int y, POINT* previous);
    // Clipping takes logical rectangles (IntersectClipRect) or device regions (SelectClipRgn).
    virtual int intersectClipRect(int left, int top, int right, int bottom);
    virtual int excludeClipRect(int left, int top, int right, int bottom);
    virtual int extSelectClipRgn(HRGN region, int mode);

    // Drawing, in logical coordinates. The position-moving calls update it
    // through setPosition.
    virtual BOOL lineTo(int x, int y) = 0;
    virtual BOOL polyline(const POINT* points, int count) = 0;
    virtual BOOL polygon(const POINT* points, int count) = 0;
    virtual BOOL rectangle(int left, int top, int right, int bottom) = 0;
    virtual BOOL ellipse(int left, int top, int right, int bottom) = 0;
    virtual BOOL fillRect(const RECT& rect, HBRUSH brush) = 0;
    virtual BOOL extTextOutW(int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                             const INT* dx) = 0;
    virtual BOOL textExtentW(const WCHAR* text, int count, SIZE* size) = 0;
    virtual BOOL textMetrics(TEXTMETRICA* metrics) = 0;
    virtual BOOL stretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                               int hSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) = 0;
    // Copies from a memory context's selected bitmap; other sources fail.
    virtual BOOL bitBlt(int x, int y, int w, int h, HDC source, int xSrc, int ySrc, DWORD rop) = 0;
    virtual COLORREF setPixel(int x, int y, COLORREF color) = 0;
    virtual COLORREF getPixel(int x, int y) const = 0;

    // Several closed figures filled as one under the fill mode, so inner rings
    // cut holes. The default draws each figure as a polygon of its own.
    virtual BOOL polyPolygon(const POINT* points, const INT* counts, int figures);
    // GetDeviceCaps; the default answers for a 96-per-inch display of 1024 x 768.
    virtual int deviceCaps(int index) const;

    // Told when any GDI object is deleted, so a recording device can record
    // the deletion of objects it has used.
    virtual void objectDeleted(HGDIOBJ object) {}

protected:
    DcState& mutableState() { return m_state; }
    void setPosition(POINT p) { m_state.position = p; }
    // Memory contexts take bitmaps; the base refuses them.
    virtual bool acceptsBitmap() const { return false; }

private:
    void replaceSelection(DcState& target, const DcState& source);
    DcState m_state;
    std::vector<DcState> m_saved;
};

} // namespace draw
