/*
 * Draws lines, shapes, text and images into the pixels of the bitmap selected in the device state.
 * Logical coordinates are first mapped to the device. Thin straight lines and setPixel then write
 * pixel memory directly, between a cairo flush and a dirty mark, while fills, wide lines, text and
 * image copies go through a short-lived cairo context from begin, which carries the clip. Pens,
 * brushes, fonts and the bitmap are looked up from their handles when a call needs them, so a new
 * selection takes effect on the next call. The dash phase is shared state that the outline methods
 * reset before they draw segments.
 */
#include "RasterDevice.h"

#include "DibCall.h"
#include "GdiObject.h"
#include "base/Text.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>

namespace draw::detail {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds a pixel in cairo's ARGB32 layout with full alpha. COLORREF keeps red in its low byte and
// the pixel keeps blue there, so 0x00332211 becomes 0xFF112233.
std::uint32_t opaque(COLORREF c) {
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
           GetBValue(c);
}

// Cairo takes channels from 0 to 1, so 255 becomes 1.0.
void setColor(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Cosmetic dash patterns in pixels, on/off alternating.
const std::vector<int>& dashPattern(UINT style) {
    static const std::vector<int> solid;
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    // The mask drops the other pen bits. A style without a case here gets the empty pattern, whose
    // period of 0 makes cosmeticLine draw without gaps.
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashDot;
    case PS_DASHDOTDOT:
        return dashDotDot;
    default:
        return solid;
    }
}

// Holds one reference to a scaled font and drops it on scope exit, which covers the early returns
// of the text methods. It is used as a local and not copied, since each copy would drop the same
// reference.
struct Scaled {
    cairo_scaled_font_t* font = nullptr;
    ~Scaled() {
        if (font)
            cairo_scaled_font_destroy(font);
    }
};

} // namespace

// The fallback is a single opaque black pixel. It gives surface() something to return while no
// bitmap is selected, so the drawing code needs no separate case for that.
RasterDevice::RasterDevice() {
    m_fallback = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    // Cairo requires a flush before its pixel memory is touched directly and a dirty mark
    // afterwards, so that it does not go on using stale contents.
    cairo_surface_flush(m_fallback);
    *reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(m_fallback)) = 0xFF000000u;
    cairo_surface_mark_dirty(m_fallback);
}

RasterDevice::~RasterDevice() {
    cairo_surface_destroy(m_fallback);
}

// The result is borrowed: it belongs to the bitmap object or to this device, and callers must not
// destroy it.
cairo_surface_t* RasterDevice::surface() const {
    if (GdiObject* b = lookup(state().bitmap, ObjectKind::Bitmap))
        return b->surface;
    return m_fallback;
}

void RasterDevice::toDevice(double x, double y, double& dx, double& dy) const {
    logicalToDevice().apply(x, y, dx, dy);
}

POINT RasterDevice::toDevicePoint(int x, int y) const {
    double dx, dy;
    toDevice(x, y, dx, dy);
    return {LONG(std::lround(dx)), LONG(std::lround(dy))};
}

// Tests device coordinates. The surface bounds come first, so a true result also means that the
// pixel exists in memory.
bool RasterDevice::inClip(int x, int y) const {
    cairo_surface_t* s = surface();
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
        return false;
    // No clip at all admits the whole surface, whereas a clip holding no rectangles falls through
    // the loop and admits nothing.
    if (!state().clip)
        return true;
    // Right and bottom are exclusive: a rectangle from 10 to 20 holds columns 10 to 19.
    for (const RECT& r : *state().clip)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

// Writes one ready-made ARGB32 value and silently skips pixels outside the surface or the clip. It
// neither flushes nor marks the surface.
void RasterDevice::plot(int x, int y, std::uint32_t pixel) {
    if (!inClip(x, y))
        return;
    cairo_surface_t* s = surface();
    // The stride counts bytes, so the row is found on a byte pointer before the cast to pixels.
    // Widening y first keeps the product out of int range limits.
    auto* row = cairo_image_surface_get_data(s) + std::ptrdiff_t(y) * cairo_image_surface_get_stride(s);
    reinterpret_cast<std::uint32_t*>(row)[x] = pixel;
}

// Reads the selected pen and converts its width to device pixels. A handle that is not a pen and a
// PS_NULL pen both return the default Pen, which callers test through visible.
RasterDevice::Pen RasterDevice::currentPen() const {
    Pen pen;
    LOGPEN info;
    if (!penInfo(state().pen, info) || (info.lopnStyle & PS_STYLE_MASK) == PS_NULL)
        return pen;
    pen.visible = true;
    pen.style = info.lopnStyle & PS_STYLE_MASK;
    pen.color = info.lopnColor;
    // A pen has one width but the axes may scale differently, so the mean is used: scales of 2 and
    // 4 turn width 3 into 9. Widths of 0 and 1 stay one pixel at any scale.
    double scale = (horizontalScale() + verticalScale()) / 2;
    pen.width = info.lopnWidth.x <= 1 ? 1 : info.lopnWidth.x * scale;
    return pen;
}

// Bresenham from one device pixel to another, leaving out the last one.
void RasterDevice::cosmeticLine(POINT from, POINT to, const Pen& pen) {
    // Drawing that cairo still holds back must reach memory before pixels are written beside it.
    cairo_surface_t* s = surface();
    cairo_surface_flush(s);
    const std::vector<int>& pattern = dashPattern(pen.style);
    int period = 0;
    for (int p : pattern)
        period += p;
    const std::uint32_t on = opaque(pen.color);
    const std::uint32_t off = opaque(state().bkColor);
    // In OPAQUE mode the gaps of a dashed line are painted in the background colour; otherwise
    // they leave the pixels as they were.
    const bool fillGaps = state().bkMode == OPAQUE;

    int x = from.x, y = from.y;
    const int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
    const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
    // The error term combines both axes, with dy kept negative. From (0,0) to (3,1) it starts at 3
    // - 1 = 2, and the loop draws (0,0), (1,0) and (2,1) and stops on reaching (3,1). Equal end
    // points draw nothing.
    int err = dx + dy;
    while (x != to.x || y != to.y) {
        bool draw = true;
        if (period) {
            // Finds the pattern entry that the running phase falls in; even entries are dashes and
            // odd ones gaps. With {9, 6, 3, 6} and phase 40, 40 % 24 is 16, less 9 and 6 leaves 1
            // in entry 2, so the pixel is drawn.
            int phase = m_dashPhase % period, i = 0;
            while (phase >= pattern[size_t(i)]) {
                phase -= pattern[size_t(i)];
                ++i;
            }
            draw = (i % 2) == 0;
            // The phase advances even for pixels that plot then clips away, so clipping does not
            // shift the dashes. As a member it also carries over into the next segment of an
            // outline.
            ++m_dashPhase;
        }
        if (draw)
            plot(x, y, on);
        else if (fillGaps)
            plot(x, y, off);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    cairo_surface_mark_dirty(s);
}

// The caller must destroy the returned context. It works in device pixels with no transform set.
cairo_t* RasterDevice::begin() const {
    cairo_t* cr = cairo_create(surface());
    // Without antialiasing a pixel is either covered or untouched, which keeps fills free of
    // blended edges and in step with the lines drawn by plot.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (state().clip) {
        // The rectangles are gathered into one path and clipped once, which gives their union; a
        // cairo_clip per rectangle would intersect them instead. Widening to double before
        // subtracting avoids integer overflow on extreme coordinates.
        for (const RECT& r : *state().clip)
            cairo_rectangle(cr, r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top);
        cairo_clip(cr);
    }
    return cr;
}

// Draws one edge between device points. The caller resets the dash phase, because only it knows
// where an outline begins.
void RasterDevice::segment(POINT from, POINT to, const Pen& pen) {
    if (!pen.visible)
        return;
    // The choice rests on the scaled width: a pen of width 2 at scale 0.5 is 1 pixel wide and
    // takes the pixel path, the only one that honours dash styles.
    if (pen.width <= 1.5) {
        cosmeticLine(from, to, pen);
        return;
    }
    cairo_t* cr = begin();
    setColor(cr, pen.color);
    cairo_set_line_width(cr, pen.width);
    // Segments are stroked one by one, so the round caps are what closes the corners between wide
    // ones.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Device points name pixels, and a pixel's centre lies half a unit in from its corner in
    // cairo's coordinates.
    cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
    cairo_line_to(cr, to.x + 0.5, to.y + 0.5);
    cairo_stroke(cr);
    cairo_destroy(cr);
}

// The current position is kept in logical units and mapped at each use, so it follows a change of
// mapping. It moves to the new point even when the pen is invisible.
BOOL RasterDevice::lineTo(int x, int y) {
    POINT from = toDevicePoint(state().position.x, state().position.y);
    POINT to = toDevicePoint(x, y);
    m_dashPhase = 0;
    segment(from, to, currentPen());
    setPosition({x, y});
    return TRUE;
}

BOOL RasterDevice::polyline(const POINT* points, int count) {
    if (!points || count < 2)
        return FALSE;
    Pen pen = currentPen();
    // Reset once for the whole line, so that dashes run on through the joints. The current
    // position is neither read nor moved here.
    m_dashPhase = 0;
    for (int i = 1; i < count; ++i)
        segment(toDevicePoint(points[i - 1].x, points[i - 1].y), toDevicePoint(points[i].x, points[i].y),
                pen);
    return TRUE;
}

// Fills the context's path with a solid brush and reports whether it painted. The path is used up
// either way, since cairo_fill clears it and the other branch drops it, so a caller that wants an
// outline afterwards must build it again.
bool RasterDevice::fillPath(cairo_t* cr, HBRUSH brush) const {
    LOGBRUSH info;
    if (!brushInfo(brush, info) || info.lbStyle != BS_SOLID) {
        cairo_new_path(cr);
        return false;
    }
    setColor(cr, info.lbColor);
    cairo_set_fill_rule(cr,
                        state().polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    return true;
}

// Fills first and outlines second, so that the pen lies on top. The fill uses unrounded device
// coordinates, the outline whole pixels.
BOOL RasterDevice::polygon(const POINT* points, int count) {
    if (!points || count < 2)
        return FALSE;
    cairo_t* cr = begin();
    for (int i = 0; i < count; ++i) {
        double dx, dy;
        toDevice(points[i].x, points[i].y, dx, dy);
        if (i == 0)
            cairo_move_to(cr, dx, dy);
        else
            cairo_line_to(cr, dx, dy);
    }
    cairo_close_path(cr);
    fillPath(cr, state().brush);
    // The fill context is finished before the outline starts, because thin edges bypass cairo and
    // write to the same memory.
    cairo_destroy(cr);
    Pen pen = currentPen();
    m_dashPhase = 0;
    for (int i = 0; i < count; ++i) {
        const POINT& a = points[i];
        // The modulo closes the figure: with 4 points the last edge runs from point 3 back to
        // point 0.
        const POINT& b = points[(i + 1) % count];
        segment(toDevicePoint(a.x, a.y), toDevicePoint(b.x, b.y), pen);
    }
    return TRUE;
}

BOOL RasterDevice::polyPolygon(const POINT* points, const INT* counts, int figures) {
    if (!points || !counts || figures < 1)
        return FALSE;
    // The counts are checked before anything is drawn, so a bad one leaves the surface untouched.
    for (int i = 0; i < figures; ++i)
        if (counts[i] < 2)
            return FALSE;
    cairo_t* cr = begin();
    const POINT* p = points;
    // The figures go into one path and are filled together, so the fill mode decides on overlaps:
    // under the even-odd rule a square inside another leaves a hole. Filling them one at a time
    // would paint over it.
    for (int f = 0; f < figures; ++f) {
        for (int i = 0; i < counts[f]; ++i) {
            double dx, dy;
            toDevice(p[i].x, p[i].y, dx, dy);
            if (i == 0)
                cairo_move_to(cr, dx, dy);
            else
                cairo_line_to(cr, dx, dy);
        }
        cairo_close_path(cr);
        // The points of the figures lie end to end: with counts {4, 3} the second figure starts at
        // points[4].
        p += counts[f];
    }
    fillPath(cr, state().brush);
    cairo_destroy(cr);
    Pen pen = currentPen();
    p = points;
    for (int f = 0; f < figures; ++f) {
        // Each figure starts its dash pattern afresh.
        m_dashPhase = 0;
        for (int i = 0; i < counts[f]; ++i) {
            const POINT& a = p[i];
            const POINT& b = p[(i + 1) % counts[f]];
            segment(toDevicePoint(a.x, a.y), toDevicePoint(b.x, b.y), pen);
        }
        p += counts[f];
    }
    return TRUE;
}

// Reports the size of the selected bitmap, not of a screen, so the answer changes with the
// selection. The sizes in millimetres assume 96 pixels to the inch: 960 pixels give 254 mm. Other
// indexes go to the base class.
int RasterDevice::deviceCaps(int index) const {
    cairo_surface_t* s = surface();
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    switch (index) {
    case HORZRES:
        return w;
    case VERTRES:
        return h;
    case HORZSIZE:
        return int(std::lround(w * 25.4 / 96));
    case VERTSIZE:
        return int(std::lround(h * 25.4 / 96));
    default:
        return Device::deviceCaps(index);
    }
}

// Takes device coordinates with right and bottom exclusive. An empty or inverted rectangle paints
// nothing, so callers must sort the corners first.
void RasterDevice::fillDeviceRect(const RECT& r, COLORREF color) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    cairo_t* cr = begin();
    setColor(cr, color);
    cairo_rectangle(cr, r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top);
    cairo_fill(cr);
    cairo_destroy(cr);
}

BOOL RasterDevice::rectangle(int left, int top, int right, int bottom) {
    Affine a = logicalToDevice();
    // Off-diagonal terms mean rotation or shear. The result is then no longer an upright
    // rectangle, and the four corners are drawn as a polygon.
    if (a.m12 != 0 || a.m21 != 0) {
        POINT corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        return polygon(corners, 4);
    }
    POINT p = toDevicePoint(left, top), q = toDevicePoint(right, bottom);
    // A mapping may flip an axis, in which case the logical top ends up below the bottom; sorting
    // restores the order that the code below relies on.
    RECT d{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    Pen pen = currentPen();
    LOGBRUSH brush;
    bool solid = brushInfo(state().brush, brush) && brush.lbStyle == BS_SOLID;
    if (!pen.visible) {
        // Without a pen GDI fills one pixel less to the right and bottom.
        if (solid)
            fillDeviceRect({d.left, d.top, d.right - 1, d.bottom - 1}, brush.lbColor);
        return TRUE;
    }
    if (solid)
        fillDeviceRect(d, brush.lbColor);
    // An empty rectangle has no pixel to outline, and the corners computed below would lie outside
    // it.
    if (d.right - d.left < 1 || d.bottom - d.top < 1)
        return TRUE;
    if (pen.width <= 1.5) {
        m_dashPhase = 0;
        // Right and bottom are exclusive, so the outline runs on the last pixels inside: a
        // rectangle (10, 10, 15, 13) has its lower right corner pixel at (14, 12).
        POINT tl{d.left, d.top}, tr{d.right - 1, d.top}, br{d.right - 1, d.bottom - 1},
            bl{d.left, d.bottom - 1};
        // Each edge leaves out its end pixel, which the next edge starts on.
        segment(tl, tr, pen);
        segment(tr, br, pen);
        segment(br, bl, pen);
        segment(bl, tl, pen);
        // In a 1 x 1 rectangle the four corners coincide and the segments draw nothing, so this
        // supplies the pixel. In a longer strip it sets the corner pixel even where a dash pattern
        // has a gap.
        if (d.right - d.left == 1 || d.bottom - d.top == 1)
            plot(br.x, br.y, opaque(pen.color));
        return TRUE;
    }
    cairo_t* cr = begin();
    setColor(cr, pen.color);
    cairo_set_line_width(cr, pen.width);
    // A stroke spreads half its width to each side of the path, so the path moves in by that much
    // to keep the outline inside. From 0 to 20 with a pen of 4, the path runs from 2 to 18 and the
    // stroke covers 0 to 20.
    double inset = pen.width / 2;
    cairo_rectangle(cr, d.left + inset, d.top + inset, d.right - d.left - pen.width,
                    d.bottom - d.top - pen.width);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return TRUE;
}

// The ellipse is upright on the device and spans the two mapped corners: device corners (0,0) and
// (10,6) give centre (5,3) and radii 5 and 3. A box without width or height succeeds without
// drawing.
BOOL RasterDevice::ellipse(int left, int top, int right, int bottom) {
    double x0, y0, x1, y1;
    toDevice(left, top, x0, y0);
    toDevice(right, bottom, x1, y1);
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = std::fabs(x1 - x0) / 2, ry = std::fabs(y1 - y0) / 2;
    if (rx <= 0 || ry <= 0)
        return TRUE;
    cairo_t* cr = begin();
    // Scales a unit circle to the radii. The restore comes before any stroke, since the pen would
    // otherwise be stretched along with the circle; the path itself survives it.
    auto path = [&] {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
    };
    path();
    fillPath(cr, state().brush);
    Pen pen = currentPen();
    if (pen.visible) {
        // Built a second time because fillPath has used up the first path.
        path();
        setColor(cr, pen.color);
        cairo_set_line_width(cr, std::max(1.0, pen.width));
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return TRUE;
}

// Fails only when the handle yields no brush; a brush that is not solid counts as success and
// paints nothing. The selected pen and brush play no part.
BOOL RasterDevice::fillRect(const RECT& rect, HBRUSH brush) {
    LOGBRUSH info;
    if (!brushInfo(brush, info))
        return FALSE;
    if (info.lbStyle != BS_SOLID)
        return TRUE;
    Affine a = logicalToDevice();
    // A rotated or sheared rectangle is filled through its four mapped corners, taken in order
    // around the edge so that the path does not cross itself.
    if (a.m12 != 0 || a.m21 != 0) {
        cairo_t* cr = begin();
        double xs[4], ys[4];
        a.apply(rect.left, rect.top, xs[0], ys[0]);
        a.apply(rect.right, rect.top, xs[1], ys[1]);
        a.apply(rect.right, rect.bottom, xs[2], ys[2]);
        a.apply(rect.left, rect.bottom, xs[3], ys[3]);
        cairo_move_to(cr, xs[0], ys[0]);
        for (int i = 1; i < 4; ++i)
            cairo_line_to(cr, xs[i], ys[i]);
        cairo_close_path(cr);
        setColor(cr, info.lbColor);
        cairo_fill(cr);
        cairo_destroy(cr);
        return TRUE;
    }
    // Rounding to whole pixels lets rectangles that share a logical edge meet without gap or
    // overlap.
    POINT p = toDevicePoint(rect.left, rect.top), q = toDevicePoint(rect.right, rect.bottom);
    fillDeviceRect({std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)},
                   info.lbColor);
    return TRUE;
}

// Builds a cairo font for the selected font at device size. The caller owns the result, which is
// null when the font, its face or the scaled font cannot be had. The angle is reported even if
// rotated is false, so that text can be measured upright and turned later.
cairo_scaled_font_t* RasterDevice::scaledFont(bool rotated, double* angle) const {
    GdiObject* font = lookup(state().font, ObjectKind::Font);
    if (!font)
        return nullptr;
    cairo_font_face_t* face = fontFace(*font);
    if (!face)
        return nullptr;
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    // Hinted metrics round advances and extents to whole pixels, which fits glyphs drawn without
    // antialiasing.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);

    const double scale = verticalScale();
    // The em size used when lfHeight is 0.
    double em = 16 * scale;
    const LONG height = font->font.lfHeight;
    // A negative height gives the em size directly: -12 at a scale of 2 is 24 pixels.
    if (height < 0) {
        em = -double(height) * scale;
    } else if (height > 0) {
        // A positive height is the cell (ascent + descent): find the em size that gives it.
        cairo_matrix_t unit;
        // The probe is made at size 100 with metric hinting off, so that rounding does not distort
        // the proportion. If ascent and descent come to 90 and 25, the cell is 1.15 em, and a
        // height of 23 needs an em of 20.
        cairo_matrix_init_scale(&unit, 100, 100);
        cairo_font_options_t* plain = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(plain, CAIRO_HINT_METRICS_OFF);
        cairo_scaled_font_t* probe = cairo_scaled_font_create(face, &unit, &identity, plain);
        cairo_font_extents_t e;
        cairo_scaled_font_extents(probe, &e);
        cairo_scaled_font_destroy(probe);
        cairo_font_options_destroy(plain);
        double cell = (e.ascent + e.descent) / 100;
        em = cell > 0 ? height * scale / cell : height * scale;
    }
    // lfEscapement counts tenths of a degree, so 900 is a quarter turn.
    double radians = font->font.lfEscapement / 10.0 * kPi / 180.0;
    if (angle)
        *angle = radians;
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, em, em);
    if (rotated && radians != 0) {
        cairo_matrix_t rotation;
        // Escapement turns counterclockwise, while a positive cairo angle turns clockwise on a
        // surface whose y axis points down; hence the minus sign.
        cairo_matrix_init_rotate(&rotation, -radians);
        cairo_matrix_multiply(&matrix, &matrix, &rotation);
    }
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &matrix, &identity, options);
    cairo_font_options_destroy(options);
    // Cairo reports failure through an error object rather than a null pointer, so the status has
    // to be asked for.
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(scaled);
        return nullptr;
    }
    return scaled;
}

namespace {

// The glyphs of a UTF-16 run laid out on a baseline from x = 0, one entry
// per glyph, with each glyph's UTF-16 index for caller-given advances.
struct Run {
    std::vector<cairo_glyph_t> glyphs;
    // Parallel to glyphs; each entry indexes the caller's text and advance array.
    std::vector<int> unitOf;
    // Width of the whole run along the baseline, in device pixels.
    double advance = 0;
};

// Cairo lays out UTF-8 only, so the text is converted first and the cluster table is then used to
// find the way back to UTF-16 positions.
bool layout(cairo_scaled_font_t* font, const WCHAR* text, UINT count, Run& run) {
    std::u16string units(text, count);
    std::string utf8 = base::utf16ToUtf8(units);
    cairo_glyph_t* glyphs = nullptr;
    int glyphCount = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int clusterCount = 0;
    cairo_text_cluster_flags_t flags{};
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), int(utf8.size()), &glyphs, &glyphCount,
                                         &clusters, &clusterCount, &flags) != CAIRO_STATUS_SUCCESS)
        return false;
    run.glyphs.assign(glyphs, glyphs + glyphCount);
    run.unitOf.assign(size_t(glyphCount), 0);
    // Walk the clusters to find each glyph's first UTF-16 unit.
    int glyphIndex = 0, byteIndex = 0, unitIndex = 0;
    // A cluster ties some bytes to some glyphs. Its bytes are converted back to count their UTF-16
    // units: for "a", a character outside the basic plane and "b", with one glyph each, the
    // clusters hold 1, 4 and 1 bytes, and unitOf becomes 0, 1, 3.
    for (int c = 0; c < clusterCount; ++c) {
        for (int g = 0; g < clusters[c].num_glyphs && glyphIndex < glyphCount; ++g)
            run.unitOf[size_t(glyphIndex++)] = unitIndex;
        std::string_view bytes(utf8.data() + byteIndex, size_t(clusters[c].num_bytes));
        unitIndex += int(base::utf8ToUtf16(bytes).size());
        byteIndex += clusters[c].num_bytes;
    }
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, glyphs, glyphCount, &extents);
    // The advance includes spaces at the end, which the width of the inked area would leave out.
    run.advance = extents.x_advance;
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
    return true;
}

// Caller-given advances, in logical units, replace the font's.
void applyAdvances(Run& run, const INT* dx, UINT count, double hscale) {
    // Entry i is where unit i begins, and the extra last entry is the total. Advances of {10, 8,
    // 12} at a scale of 2 give 0, 20, 36, 60. Glyphs that share a unit land on the same x.
    std::vector<double> start(count + 1, 0);
    for (UINT i = 0; i < count; ++i)
        start[i + 1] = start[i] + dx[i] * hscale;
    for (size_t g = 0; g < run.glyphs.size(); ++g)
        run.glyphs[g].x = start[size_t(run.unitOf[g])];
    run.advance = start[count];
}

// A run's frame on the device: its aligned origin, a unit along the
// baseline and one downwards across it.
struct TextFrame {
    double ox = 0, oy = 0;
    double ux = 1, uy = 0;
    double vx = 0, vy = 1;
    // Maps a distance along the baseline and one across it, positive downwards, to a device point.
    // With the default axes and origin (5, 20), corner(3, -2) gives (8, 18).
    void corner(double a, double b, double& px, double& py) const {
        px = ox + ux * a + vx * b;
        py = oy + uy * a + vy * b;
    }
};

// Turns the reference point of a text call into the start of its baseline, which is where the
// frame's origin lies. The shifts are made along the frame's own axes, so alignment also holds for
// turned text.
TextFrame alignText(double rx, double ry, double angle, UINT align, double width, double ascent,
                    double descent) {
    TextFrame f;
    f.ux = std::cos(angle), f.uy = -std::sin(angle); // along the baseline
    f.vx = std::sin(angle), f.vy = std::cos(angle);  // downwards across it
    double along = 0;
    // Horizontal alignment is a field of two bits, and TA_CENTER includes the bit of TA_RIGHT.
    // Masking and comparing the whole field tells them apart; testing single bits would not.
    switch (align & TA_CENTER) {
    case TA_CENTER:
        along = -std::round(width / 2);
        break;
    case TA_RIGHT:
        along = -width;
        break;
    default:
        break;
    }
    double across = 0;
    switch (align & TA_BASELINE) {
    case TA_BASELINE:
        break;
    case TA_BOTTOM:
        across = -descent;
        break;
    default:
        // With top alignment the baseline lies one ascent below the reference point: y = 10 and an
        // ascent of 12 put it at 22. Bottom alignment moves it up by the descent instead.
        across = ascent;
        break;
    }
    f.ox = rx + f.ux * along + f.vx * across, f.oy = ry + f.uy * along + f.vy * across;
    // Upright text starts on a whole pixel, so its glyphs and background band line up. Turned text
    // keeps its exact origin.
    if (angle == 0) {
        f.ox = std::round(f.ox);
        f.oy = std::round(f.oy);
    }
    return f;
}

// The band of the run from top to bottom across the baseline, as a path.
void bandPath(cairo_t* cr, const TextFrame& f, double width, double top, double bottom) {
    double px, py;
    // Top and bottom are offsets from the baseline, negative above it.
    f.corner(0, top, px, py);
    cairo_move_to(cr, px, py);
    f.corner(width, top, px, py);
    cairo_line_to(cr, px, py);
    f.corner(width, bottom, px, py);
    cairo_line_to(cr, px, py);
    f.corner(0, bottom, px, py);
    cairo_line_to(cr, px, py);
    cairo_close_path(cr);
}

// Replaces positions relative to the run with device positions in place. It must therefore run
// once per run, and after applyAdvances, which sets x along the untransformed baseline.
void placeGlyphs(Run& run, const TextFrame& f) {
    for (cairo_glyph_t& g : run.glyphs) {
        double gx = g.x, gy = g.y;
        f.corner(gx, gy, g.x, g.y);
    }
}

} // namespace

BOOL RasterDevice::extTextOutW(int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                               const INT* dx) {
    if (!text && count)
        return FALSE;
    const double hscale = horizontalScale();
    // The opaque rectangle is painted before the check for empty text, so a call without
    // characters can serve as a plain fill.
    if ((options & ETO_OPAQUE) && rect) {
        POINT p = toDevicePoint(rect->left, rect->top), q = toDevicePoint(rect->right, rect->bottom);
        fillDeviceRect({std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)},
                       state().bkColor);
    }
    if (count == 0)
        return TRUE;
    double angle = 0;
    // Layout and measuring use the upright font even for turned text; the frame then carries the
    // positions over to the slanted baseline.
    Scaled plain{scaledFont(false, &angle)};
    if (!plain.font)
        return FALSE;
    Run run;
    if (!layout(plain.font, text, count, run))
        return FALSE;
    if (dx)
        applyAdvances(run, dx, count, hscale);
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(plain.font, &fe);
    const double ascent = std::round(fe.ascent), descent = std::round(fe.descent);
    const double width = run.advance;

    const UINT align = state().textAlign;
    const bool updateCp = align & TA_UPDATECP;
    double rx, ry;
    // With TA_UPDATECP the text starts at the current position and the x and y arguments are
    // ignored.
    if (updateCp)
        toDevice(state().position.x, state().position.y, rx, ry);
    else
        toDevice(x, y, rx, ry);
    const TextFrame frame = alignText(rx, ry, angle, align, width, ascent, descent);

    cairo_t* cr = begin();
    // This clip narrows the one begin has set, since cairo intersects successive clips. It holds
    // for the band, glyphs and rules below, but not for the opaque rectangle above.
    if ((options & ETO_CLIPPED) && rect) {
        POINT p = toDevicePoint(rect->left, rect->top), q = toDevicePoint(rect->right, rect->bottom);
        cairo_rectangle(cr, std::min(p.x, q.x), std::min(p.y, q.y), std::abs(q.x - p.x), std::abs(q.y - p.y));
        cairo_clip(cr);
    }
    // The background band covers the run's advance from ascent to descent, and must come before
    // the glyphs it would otherwise hide.
    if (state().bkMode == OPAQUE) {
        bandPath(cr, frame, width, -ascent, descent);
        setColor(cr, state().bkColor);
        cairo_fill(cr);
    }
    // A second font is needed only to turn the glyph shapes. If it cannot be made, upright glyphs
    // are drawn along the slanted baseline.
    Scaled rotated{angle != 0 ? scaledFont(true) : nullptr};
    placeGlyphs(run, frame);
    cairo_set_scaled_font(cr, rotated.font ? rotated.font : plain.font);
    setColor(cr, state().textColor);
    cairo_show_glyphs(cr, run.glyphs.data(), int(run.glyphs.size()));

    GdiObject* font = lookup(state().font, ObjectKind::Font);
    // Draws a bar along the baseline in the text colour still set on the context. It is a
    // twentieth of the line height thick but at least one pixel: a height of 40 gives 2.
    auto rule = [&](double offset) {
        double thickness = std::max(1.0, std::round(fe.height / 20));
        cairo_new_path(cr);
        bandPath(cr, frame, width, offset, offset + thickness);
        cairo_fill(cr);
    };
    if (font && font->font.lfUnderline)
        rule(std::max(1.0, std::round(descent / 2)));
    // The offset is negative because the bar lies above the baseline: an ascent of 12 starts it 4
    // pixels up.
    if (font && font->font.lfStrikeOut)
        rule(-std::round(ascent / 3));
    cairo_destroy(cr);

    if (updateCp) {
        double ex = rx, ey = ry;
        // Left-aligned text leaves the position at its end and right-aligned text at its start,
        // while centred text does not move it. The step follows the baseline, so turned text
        // advances at its angle.
        if ((align & TA_CENTER) == TA_LEFT) {
            ex += frame.ux * width;
            ey += frame.uy * width;
        } else if ((align & TA_CENTER) == TA_RIGHT) {
            ex -= frame.ux * width;
            ey -= frame.uy * width;
        }
        Affine inverse;
        // The position is stored in logical units, so the device point is mapped back; a mapping
        // without an inverse leaves it unchanged.
        if (logicalToDevice().invert(inverse)) {
            double lx, ly;
            inverse.apply(ex, ey, lx, ly);
            setPosition({LONG(std::lround(lx)), LONG(std::lround(ly))});
        }
    }
    return TRUE;
}

// Measures along the baseline without regard to rotation and converts back to logical units. An
// empty text has width 0 but still the full line height.
BOOL RasterDevice::textExtentW(const WCHAR* text, int count, SIZE* size) {
    if (!size || count < 0 || (!text && count))
        return FALSE;
    Scaled plain{scaledFont(false)};
    if (!plain.font)
        return FALSE;
    Run run;
    if (count && !layout(plain.font, text, UINT(count), run))
        return FALSE;
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(plain.font, &fe);
    const double hs = horizontalScale(), vs = verticalScale();
    // Dividing by 1 in place of a scale that is not positive avoids a division by zero.
    size->cx = LONG(std::lround(run.advance / (hs > 0 ? hs : 1)));
    size->cy = LONG(std::lround((std::round(fe.ascent) + std::round(fe.descent)) / (vs > 0 ? vs : 1)));
    return TRUE;
}

BOOL RasterDevice::textMetrics(TEXTMETRICA* metrics) {
    if (!metrics)
        return FALSE;
    Scaled plain{scaledFont(false)};
    GdiObject* font = lookup(state().font, ObjectKind::Font);
    if (!plain.font || !font)
        return FALSE;
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(plain.font, &fe);
    const double vs = verticalScale() > 0 ? verticalScale() : 1,
                 hs = horizontalScale() > 0 ? horizontalScale() : 1;
    cairo_text_extents_t x;
    cairo_scaled_font_text_extents(plain.font, "x", &x);
    *metrics = TEXTMETRICA{};
    // Ascent and descent are rounded separately and then added, so the height is exactly their
    // sum. Members not assigned below stay zero from the reset.
    metrics->tmAscent = LONG(std::lround(std::round(fe.ascent) / vs));
    metrics->tmDescent = LONG(std::lround(std::round(fe.descent) / vs));
    metrics->tmHeight = metrics->tmAscent + metrics->tmDescent;
    // Rounded metrics can make the difference negative, so it is held at zero.
    metrics->tmExternalLeading = std::max(0L, long(std::lround((fe.height - fe.ascent - fe.descent) / vs)));
    // The advance of "x" stands in for the average width.
    metrics->tmAveCharWidth = LONG(std::lround(x.x_advance / hs));
    metrics->tmMaxCharWidth = LONG(std::lround(fe.max_x_advance / hs));
    // A weight of 0 means that the font request left it open, and it is reported as normal.
    metrics->tmWeight = font->font.lfWeight ? font->font.lfWeight : FW_NORMAL;
    metrics->tmItalic = font->font.lfItalic;
    metrics->tmUnderlined = font->font.lfUnderline;
    metrics->tmStruckOut = font->font.lfStrikeOut;
    metrics->tmCharSet = font->font.lfCharSet;
    return TRUE;
}

namespace {

// Paints an image so that its rectangle (sx, sy, sw, sh) lands on the device
// rectangle from (dx, dy) with signed extents (dw, dh); nearest-pixel scaling.
void paintScaled(cairo_t* cr, cairo_surface_t* image, double sx, double sy, double sw, double sh, double dx,
                 double dy, double dw, double dh) {
    // A zero extent has nothing to show, and would divide by zero or give a scale that cannot be
    // inverted.
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    // The clip confines the painting, because the SOURCE operator would otherwise also overwrite
    // the area beyond the image. The clip and the transform stay on the context, so callers
    // destroy it right after.
    cairo_rectangle(cr, std::min(dx, dx + dw), std::min(dy, dy + dh), std::fabs(dw), std::fabs(dh));
    cairo_clip(cr);
    cairo_translate(cr, dx, dy);
    // A negative extent mirrors the image: with dx = 100, dw = -20 and sw = 10 the factor is -2,
    // and the source column sx + 3 starts at 100 - 6 = 94, running left.
    cairo_scale(cr, dw / sw, dh / sh);
    cairo_set_source_surface(cr, image, -sx, -sy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
}

} // namespace

BOOL RasterDevice::stretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                                 int hSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    double x0, y0, x1, y1;
    toDevice(xDest, yDest, x0, y0);
    // The far corner is added up in double, so a large position plus extent cannot overflow int.
    toDevice(double(xDest) + wDest, double(yDest) + hDest, x1, y1);
    x0 = std::round(x0);
    y0 = std::round(y0);
    x1 = std::round(x1);
    y1 = std::round(y1);
    // These operations need no source, so they are dealt with before info and bits are looked at.
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY) {
        COLORREF color = rop == WHITENESS ? RGB(255, 255, 255) : RGB(0, 0, 0);
        LOGBRUSH brush;
        if (rop == PATCOPY) {
            if (!brushInfo(state().brush, brush) || brush.lbStyle != BS_SOLID)
                return TRUE;
            color = brush.lbColor;
        }
        fillDeviceRect(
            {LONG(std::min(x0, x1)), LONG(std::min(y0, y1)), LONG(std::max(x0, x1)), LONG(std::max(y0, y1))},
            color);
        return TRUE;
    }
    DecodedDib dib;
    if (!decodeDib(info, bits, usage, dib))
        return FALSE;
    // The surface borrows the decoded pixels instead of copying them, so dib must outlive it. A
    // row is width * 4 bytes, with no padding.
    cairo_surface_t* image =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(dib.pixels.data()),
                                            CAIRO_FORMAT_ARGB32, dib.width, dib.height, dib.width * 4);
    // A bottom-up DIB's source origin is its lower-left corner.
    double top = info->bmiHeader.biHeight > 0 ? double(dib.height) - ySrc - hSrc : ySrc;
    // As an example of the flip, in a bottom-up image of 100 rows ySrc = 10 and hSrc = 20 give a
    // top of 70.
    cairo_t* cr = begin();
    paintScaled(cr, image, xSrc, top, wSrc, hSrc, x0, y0, x1 - x0, y1 - y0);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return TRUE;
}

BOOL RasterDevice::bitBlt(int x, int y, int w, int h, HDC source, int xSrc, int ySrc, DWORD rop) {
    double x0, y0, x1, y1;
    toDevice(x, y, x0, y0);
    toDevice(double(x) + w, double(y) + h, x1, y1);
    x0 = std::round(x0);
    y0 = std::round(y0);
    x1 = std::round(x1);
    y1 = std::round(y1);
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY || !source) {
        if (!source && rop == SRCCOPY)
            return FALSE;
        COLORREF color = rop == WHITENESS ? RGB(255, 255, 255) : RGB(0, 0, 0);
        LOGBRUSH brush;
        if (rop == PATCOPY) {
            if (!brushInfo(state().brush, brush) || brush.lbStyle != BS_SOLID)
                return TRUE;
            color = brush.lbColor;
        }
        fillDeviceRect(
            {LONG(std::min(x0, x1)), LONG(std::min(y0, y1)), LONG(std::max(x0, x1)), LONG(std::max(y0, y1))},
            color);
        return TRUE;
    }
    // The source has to be a raster device too, since its surface is read directly; any other kind
    // fails the call.
    auto* src = dynamic_cast<RasterDevice*>(source);
    if (!src)
        return FALSE;
    double s0x, s0y, s1x, s1y;
    // The source corners go through the source's own mapping. A width of 10 at a source scale of 2
    // reads 20 pixels, which are squeezed into 10 when the target's scale is 1.
    src->toDevice(xSrc, ySrc, s0x, s0y);
    src->toDevice(double(xSrc) + w, double(ySrc) + h, s1x, s1y);
    // Copy the source first: source and target may be the same surface.
    cairo_surface_t* from = src->surface();
    int sw = int(std::lround(std::fabs(s1x - s0x))), sh = int(std::lround(std::fabs(s1y - s0y)));
    if (sw <= 0 || sh <= 0)
        return TRUE;
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    cairo_t* c = cairo_create(copy);
    cairo_set_source_surface(c, from, -std::min(s0x, s1x), -std::min(s0y, s1y));
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_t* cr = begin();
    // Sorted corners and positive extents are used on both sides, so an axis flipped by either
    // mapping does not mirror the picture.
    paintScaled(cr, copy, 0, 0, sw, sh, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0),
                std::fabs(y1 - y0));
    cairo_destroy(cr);
    cairo_surface_destroy(copy);
    return TRUE;
}

// Returns the colour without its top byte, or 0xFFFFFFFF when the point lies off the surface or
// outside the clip and nothing is written.
COLORREF RasterDevice::setPixel(int x, int y, COLORREF color) {
    POINT p = toDevicePoint(x, y);
    if (!inClip(p.x, p.y))
        return 0xFFFFFFFF;
    cairo_surface_flush(surface());
    plot(p.x, p.y, opaque(color));
    cairo_surface_mark_dirty(surface());
    return color & 0xFFFFFF;
}

COLORREF RasterDevice::getPixel(int x, int y) const {
    POINT p = toDevicePoint(x, y);
    cairo_surface_t* s = surface();
    // Only the surface bounds matter for reading, so pixels outside the clip can still be read.
    if (p.x < 0 || p.y < 0 || p.x >= cairo_image_surface_get_width(s) ||
        p.y >= cairo_image_surface_get_height(s))
        return 0xFFFFFFFF;
    // Pending cairo drawing must reach memory, or an older pixel would be read.
    cairo_surface_flush(s);
    const auto* row =
        cairo_image_surface_get_data(s) + std::ptrdiff_t(p.y) * cairo_image_surface_get_stride(s);
    std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[p.x];
    // Reverses the channel order set by opaque and drops alpha.
    return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
}

} // namespace draw::detail
