/*
 * Draws a Scene onto a GDI device context, scaled to fit the view and centred on the scene's
 * extents. drawScene paints the background, sets clipping and modes, then hands each primitive to
 * a Painter, which maps points to pixels and caches GDI objects by colour or font size. zoomOf
 * supplies the one scale and centre that both Painter and toDevice use, so a point from toDevice
 * matches what was drawn.
 */
#include "dwg/Render.h"

#include "emf/Metafile.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace dwg {

namespace {

struct Zoom {
    double scale = 1, cx = 0, cy = 0;
};

// The tighter direction decides the scale. Extents of 100 by 50 in a 520 by 480 view with
// zoomFactor 1 give 5.2 and 9.6, so 5.2 is used. A larger zoomFactor shows the scene smaller.
Zoom zoomOf(const Scene& scene, const View& view) {
    Zoom z;
    if (scene.extents.empty())
        return z;
    const Box& e = scene.extents;
    double w = (e.maxX - e.minX) * view.zoomFactor, h = (e.maxY - e.minY) * view.zoomFactor;
    z.cx = (e.minX + e.maxX) / 2;
    z.cy = (e.minY + e.maxY) / 2;
    // A flat direction puts no limit on the scale: for a horizontal line only the width counts.
    double sx = w > 1e-12 ? view.width / w : HUGE_VAL, sy = h > 1e-12 ? view.height / h : HUGE_VAL;
    z.scale = std::min(sx, sy);
    if (!std::isfinite(z.scale)) // a single point: any scale shows it in the middle
        z.scale = 1;
    return z;
}

// The limit fits a 32-bit LONG, so far-off points cannot overflow it.
LONG clampCoord(double v) { return LONG(std::lround(std::clamp(v, -1e8, 1e8))); }

// COLORREF keeps red in its low byte, the reverse of the scene's order: 0xFF8000 becomes 0x0080FF.
COLORREF colourRef(uint32_t rgb) { return RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb)); }

class Painter {
public:
    Painter(HDC dc, const View& view, Zoom zoom) : m_dc(dc), m_view(view), m_zoom(zoom) {}
    // Stock objects are selected first because GDI objects must not be deleted while selected into
    // a device context.
    ~Painter() {
        SelectObject(m_dc, GetStockObject(BLACK_PEN));
        SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
        SelectObject(m_dc, GetStockObject(SYSTEM_FONT));
        for (auto& [k, v] : m_pens)
            DeleteObject(v);
        for (auto& [k, v] : m_brushes)
            DeleteObject(v);
        for (auto& [k, v] : m_fonts)
            DeleteObject(v);
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Drawing y grows upwards and device y downwards, hence the minus in the second coordinate.
    POINT map(Point2 p) const {
        return POINT{clampCoord(m_view.width / 2.0 + (p.x - m_zoom.cx) * m_zoom.scale),
                     clampCoord(m_view.height / 2.0 - (p.y - m_zoom.cy) * m_zoom.scale)};
    }
    void pen(uint32_t rgb) {
        if (rgb == m_pen)
            return;
        auto& h = m_pens[rgb];
        // Width 0 gives a pen one pixel wide at any scale.
        if (!h)
            h = CreatePen(PS_SOLID, 0, colourRef(rgb));
        SelectObject(m_dc, h);
        m_pen = rgb;
    }
    void brush(uint32_t rgb) {
        if (rgb == m_brush)
            return;
        auto& h = m_brushes[rgb];
        if (!h)
            h = CreateSolidBrush(colourRef(rgb));
        SelectObject(m_dc, h);
        m_brush = rgb;
    }
    bool font(int height, int escapement) {
        auto key = std::make_pair(height, escapement);
        auto& h = m_fonts[key];
        if (!h) {
            LOGFONTW lf;
            // A negative height asks for the em size instead of the cell height, which is what the
            // 0.7 ratio in item() is based on.
            lf.lfHeight = -height;
            lf.lfEscapement = escapement;
            lf.lfOrientation = escapement;
            lf.lfWeight = 400;
            const char16_t face[] = u"Arial";
            std::copy(std::begin(face), std::end(face), lf.lfFaceName);
            h = CreateFontIndirectW(&lf);
        }
        return h && SelectObject(m_dc, h);
    }

    BOOL item(const Primitive& p);

private:
    HDC m_dc;
    View m_view;
    Zoom m_zoom;
    // The scene's colours use 24 bits, so this start value matches none of them and the first use
    // always selects.
    uint32_t m_pen = 0xFF000000u, m_brush = 0xFF000000u, m_textColour = 0xFF000000u;
    std::map<uint32_t, HPEN> m_pens;
    std::map<uint32_t, HBRUSH> m_brushes;
    std::map<std::pair<int, int>, HFONT> m_fonts;
};

BOOL Painter::item(const Primitive& p) {
    switch (p.kind) {
    case Primitive::Kind::Dot: {
        if (p.loops.empty() || p.loops[0].empty())
            return TRUE;
        POINT d = map(p.loops[0][0]);
        SetPixel(m_dc, d.x, d.y, colourRef(p.rgb));
        return TRUE;
    }
    case Primitive::Kind::Polyline: {
        if (p.loops.empty())
            return TRUE;
        std::vector<POINT> pts;
        for (const Point2& q : p.loops[0]) {
            POINT d = map(q);
            // Neighbours that round to the same pixel are merged, which shortens finely divided
            // curves.
            if (pts.empty() || d.x != pts.back().x || d.y != pts.back().y)
                pts.push_back(d);
        }
        if (pts.size() == 1) { // shorter than a pixel
            SetPixel(m_dc, pts[0].x, pts[0].y, colourRef(p.rgb));
            return TRUE;
        }
        pen(p.rgb);
        // Polyline leaves out the last pixel, as GDI does; the preview wants it.
        BOOL ok = Polyline(m_dc, pts.data(), int(pts.size()));
        SetPixel(m_dc, pts.back().x, pts.back().y, colourRef(p.rgb));
        return ok;
    }
    case Primitive::Kind::Polygon: {
        std::vector<POINT> pts;
        std::vector<INT> counts;
        for (const auto& loop : p.loops) {
            size_t before = pts.size();
            for (const Point2& q : loop)
                pts.push_back(map(q));
            if (pts.size() - before < 2) {
                // Takes the short loop's points back out, so that pts and counts stay in step.
                pts.resize(before);
                continue;
            }
            counts.push_back(INT(pts.size() - before));
        }
        if (counts.empty())
            return TRUE;
        pen(p.rgb);
        brush(p.rgb);
        if (counts.size() == 1)
            return Polygon(m_dc, pts.data(), counts[0]);
        // All loops go in one call so the alternate fill mode can leave inner loops open; separate
        // polygons would paint over the holes.
        return emf::PolyPolygon(m_dc, pts.data(), counts.data(), int(counts.size()));
    }
    case Primitive::Kind::Text: {
        // Capitals are about 0.7 of the em the font is asked for.
        double px = p.height * m_zoom.scale / 0.7;
        // Written as a negated comparison so that NaN is rejected too.
        if (!(px >= 1) || px > 4000 || p.text.empty())
            return TRUE;
        // Radians to tenths of a degree: half of pi gives 900.
        int esc = int(std::lround(p.angle * 1800.0 / M_PI)) % 3600;
        if (!font(int(std::lround(px)), esc))
            return TRUE;
        // A face wider than the drawing's own font would run past the
        // extents: such text is made smaller until it fits its width.
        SIZE extent{};
        double allowed = p.width * m_zoom.scale;
        if (allowed > 0 && GetTextExtentPoint32W(m_dc, reinterpret_cast<LPCWSTR>(p.text.data()), int(p.text.size()),
                                                 &extent) &&
            extent.cx > allowed * 1.05) {
            // With 100 pixels allowed and 125 measured, the size is multiplied by 0.8. An excess
            // of up to 5 percent is left alone.
            px *= allowed / extent.cx;
            if (!(px >= 1) || !font(int(std::lround(px)), esc))
                return TRUE;
        }
        if (p.rgb != m_textColour) {
            SetTextColor(m_dc, colourRef(p.rgb));
            m_textColour = p.rgb;
        }
        SetTextAlign(m_dc, TA_BASELINE | (p.hAlign == 1 ? TA_CENTER : p.hAlign == 2 ? TA_RIGHT : TA_LEFT));
        POINT at = map(p.at);
        return ExtTextOutW(m_dc, at.x, at.y, 0, nullptr, reinterpret_cast<LPCWSTR>(p.text.data()),
                           UINT(p.text.size()), nullptr);
    }
    }
    return TRUE;
}

} // namespace

Point2 toDevice(const Scene& scene, const View& view, Point2 p) {
    Zoom z = zoomOf(scene, view);
    return {view.width / 2.0 + (p.x - z.cx) * z.scale, view.height / 2.0 - (p.y - z.cy) * z.scale};
}

BOOL drawScene(HDC dc, const Scene& scene, const View& view) {
    if (!dc)
        return FALSE;
    RECT all{0, 0, view.width, view.height};
    if (!FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))))
        return FALSE;
    // The view is the whole picture: what lies outside it (text running past
    // the extents' estimate) is cut off, as a window would cut it.
    IntersectClipRect(dc, 0, 0, view.width, view.height);
    SetBkMode(dc, TRANSPARENT);
    SetPolyFillMode(dc, ALTERNATE); // hatch islands stay open
    // Its destructor deselects and deletes the cached objects when drawScene returns. Results of
    // item() are ignored, so one failed primitive does not stop the rest.
    Painter painter(dc, view, zoomOf(scene, view));
    for (const Primitive& p : scene.items)
        painter.item(p);
    return TRUE;
}

} // namespace dwg
