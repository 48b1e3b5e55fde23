/*
 * Replays the records of an enhanced metafile onto a cairo context. A Player walks the record
 * offsets in order and sends types through a table of handlers, which either change a GDI-like
 * drawing state or build a cairo path and paint it from that state. Handlers that draw in logical
 * coordinates first rebuild the cairo matrix, so a change of mapping takes effect at the next such
 * record. Between BEGINPATH and ENDPATH figures gather in cairo's path instead of being painted.
 * playOnCairo draws on the caller's context, while playInto wraps a pixel buffer in a temporary
 * surface around the same playback.
 */
#include "CairoPlayer.h"

#include "EmfFormat.h"
#include "base/Text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>

namespace emf {
using namespace fmt;

namespace detail {
namespace {

// Channels run from 0 to 1, as cairo takes its source colours.
struct Colour {
    double r = 0, g = 0, b = 0;
    // A COLORREF keeps red in the lowest byte and blue in the third, so 0x00FF8000 gives r 0, g
    // 128/255 and b 1. The top byte is ignored.
    static Colour ref(uint32_t c) {
        return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0};
    }
};

// The style word packs the dash kind into its low four bits and cap and join flags above them;
// setPen takes it apart.
struct Pen {
    uint32_t style = PS_SOLID;
    double width = 0; // logical; 0 draws one device pixel
    Colour colour;
    bool null() const { return (style & 0xF) == PS_NULL; }
};

// A hatch or pattern becomes a cairo source only in setSource, since the result depends on the
// background mode and the matrix of that moment.
struct Brush {
    uint32_t style = BS_SOLID;
    Colour colour{1, 1, 1};
    uint32_t hatch = 0;
    // Shared, because selecting or saving copies the brush: the surface lives until the last copy
    // in the object table, the state or the stack is gone.
    std::shared_ptr<cairo_surface_t> pattern; // DIB pattern brushes
    bool null() const { return style == BS_NULL; }
};

// A positive height is the cell height, a negative one the em height; placeText tells them apart.
// Escapement counts tenths of a degree. An empty face falls back to the default family in
// textLayout.
struct Font {
    int32_t height = 0, width = 0, escapement = 0, weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    uint8_t charset = 0;
    std::string face;
};

// An entry of the handle table. The kind says which of the three members holds the object; the
// others stay at their defaults.
struct Object {
    enum Kind { PenKind, BrushKind, FontKind, OtherKind } kind = OtherKind;
    Pen pen;
    Brush brush;
    Font font;
};

struct Point {
    double x = 0, y = 0;
};

// What SAVEDC keeps and RESTOREDC brings back, apart from the clip, which cairo's own save stack
// carries alongside. A copy is a full snapshot that later changes to the handle table do not
// reach.
struct State {
    uint32_t mapMode = MM_TEXT;
    Point windowOrg, viewportOrg;
    Point windowExt{1, 1}, viewportExt{1, 1};
    // Has no default value, so the constructor must set it to identity before a record uses it.
    cairo_matrix_t world;
    Pen pen;
    Brush brush;
    Font font;
    Colour textColour, bkColour{1, 1, 1};
    // Raw values from the records. Of arcDirection only 2 is told apart, and of rop2 only 11,
    // which keeps strokeAndFill from painting.
    uint32_t bkMode = OPAQUE, textAlign = 0, fillMode = ALTERNATE, arcDirection = 1, rop2 = 13;
    // In logical units, so it is not converted when the mapping changes; the next line from it
    // starts at the same numbers under the new mapping.
    Point current;
    double miter = 10;
};

void surfaceDeleter(cairo_surface_t* s) {
    cairo_surface_destroy(s);
}

// One instance serves one playback. It holds references to the file and the raw context pointer,
// so both must outlive it.
class Player {
public:
    Player(const EnhMetaFile& file, cairo_t* cr, const Rect& dst, const PlayOptions& opts,
           const std::vector<Rect>& clip)
        : m_file(file), m_cr(cr), m_dst(dst), m_opts(opts), m_baseClip(clip) {
        cairo_matrix_init_identity(&m_state.world);
        m_state.brush.colour = {1, 1, 1};
    }
    // Releases the two raw resources the player owns. Because of them a Player must not be copied:
    // both copies would free the same path and font map.
    ~Player() {
        if (m_fontMap)
            g_object_unref(m_fontMap);
        if (m_path)
            cairo_path_destroy(m_path);
    }
    base::Status run();

private:
    using Rec = std::span<const uint8_t>;
    void setupPlayback();
    void applyTransform();
    cairo_matrix_t pageMatrix() const;
    using Handler = void (Player::*)(uint32_t type, Rec r);
    static const std::array<Handler, LAST_KNOWN + 1>& handlers();
    Point pt(int32_t x, int32_t y) const { return {double(x), double(y)}; }
    void strokeAndFill(bool fill, bool stroke);
    void setSource(const Brush& b);
    void setPen();
    void rectPath(double l, double t, double r, double b);
    void arcPath(const ArcRecord& a, uint32_t type);
    void polyPoints(const PolyRecord& p, bool closeFigure, bool fill, uint32_t type);
    void fillDeviceRect(double l, double t, double r, double b, const Colour& c);
    void clipRegion(const RegionData& region, uint32_t cb, uint32_t mode);
    void storeObject(uint32_t handle, const Object& o) { m_objects[handle] = o; }

    // One handler per record shape; the table maps record types to them.
    void setMapMode(uint32_t, Rec r);
    void setOrigin(uint32_t type, Rec r);
    void setExtent(uint32_t type, Rec r);
    void scaleExtent(uint32_t type, Rec r);
    void setWorldTransform(uint32_t, Rec r);
    void modifyWorldTransform(uint32_t, Rec r);
    void setMode(uint32_t type, Rec r);
    void setColour(uint32_t type, Rec r);
    void setMiterLimit(uint32_t, Rec r);
    void saveDC(uint32_t, Rec);
    void restoreDC(uint32_t, Rec r);
    void selectObject(uint32_t, Rec r);
    void deleteObject(uint32_t, Rec r);
    void createPen(uint32_t, Rec r);
    void extCreatePen(uint32_t, Rec r);
    void createBrush(uint32_t, Rec r);
    void createDibBrush(uint32_t, Rec r);
    void createFont(uint32_t, Rec r);
    void moveTo(uint32_t, Rec r);
    void lineTo(uint32_t, Rec r);
    void box(uint32_t type, Rec r);
    void arc(uint32_t type, Rec r);
    void angleArc(uint32_t, Rec r);
    void polygon(uint32_t type, Rec r);
    void polyline(uint32_t type, Rec r);
    void polyPoly(uint32_t type, Rec r);
    void polyBezier(uint32_t type, Rec r);
    void polyDraw(uint32_t type, Rec r);
    void setPixel(uint32_t, Rec r);
    void beginPath(uint32_t, Rec);
    void endPath(uint32_t, Rec);
    void abortPath(uint32_t, Rec);
    void closeFigure(uint32_t, Rec);
    void usePath(uint32_t type, Rec r);
    void clipRect(uint32_t type, Rec r);
    void selectClipRegion(uint32_t, Rec r);
    void fillRegion(uint32_t, Rec r);
    void text(uint32_t type, Rec r);
    // Where a text stands on the device, its angle and its em in pixels.
    struct TextPlacement {
        Point origin;
        double angle = 0;
        // Device pixels per logical unit along the baseline. It turns the record's advances into
        // pixels and the drawn width back into logical units.
        double scaleX = 1;
        double emDev = 0;
    };
    std::u16string textOf(const ExtTextOutRecord& rec, bool wide) const;
    std::optional<TextPlacement> placeText(double x, double y);
    PangoLayout* textLayout(double emDev);
    void drawText(PangoLayout* layout, const std::u16string& str, const std::vector<double>& dx,
                  double scaleX);
    void blit(uint32_t type, Rec r);
    void resetClip();
    void selectStock(uint32_t index);
    Point deviceOf(Point p);
    cairo_surface_t* surfaceFromDib(Rec info, Rec bits, bool alpha);

    const EnhMetaFile& m_file;
    cairo_t* m_cr;
    Rect m_dst;
    PlayOptions m_opts;
    // In the target's own pixels, not logical units; resetClip applies them anew each time.
    std::vector<Rect> m_baseClip;
    // Both matrices are undefined until setupPlayback has run, which is why run calls it first.
    cairo_matrix_t m_playback; // reference device to target
    cairo_matrix_t m_regions;  // the same for regions, which cover whole pixels
    State m_state;
    // Grows and shrinks in step with the cairo_save calls of saveDC, so state and clip return as a
    // pair.
    std::vector<State> m_stack;
    // Keyed by the handle number given in the record; creating an object under a number in use
    // replaces the old one.
    std::unordered_map<uint32_t, Object> m_objects;
    // While true, strokeAndFill leaves the path alone, and the figure handlers do not start a new
    // one.
    bool m_inPath = false;
    // Owned. Set by ENDPATH and used up by the first usePath call, or dropped by ABORTPATH.
    cairo_path_t* m_path = nullptr;
    int m_cairoDepth = 0;
    PangoFontMap* m_fontMap = nullptr;
};

// Maps page units to pixels of the reference device; applyTransform adds the world transform
// before it and the scaling to the target after it. The header's size in pixels and millimetres
// gives the density, with 96 pixels per inch if the millimetres are not positive.
cairo_matrix_t Player::pageMatrix() const {
    const auto& s = m_state;
    const Header& h = m_file.header();
    double pxPerMmX = h.millimeters.cx > 0 ? double(h.device.cx) / h.millimeters.cx : 96 / 25.4;
    double pxPerMmY = h.millimeters.cy > 0 ? double(h.device.cy) / h.millimeters.cy : 96 / 25.4;
    double sx = 1, sy = 1;
    switch (s.mapMode) {
    // One unit is 0.1 mm. With 1920 pixels over 508 mm the density is about 3.78 pixels per mm, so
    // 254 units make 96 pixels. The y scale is negative in the metric, English and twips modes
    // because their y axis points up.
    case MM_LOMETRIC:
        sx = pxPerMmX / 10;
        sy = -pxPerMmY / 10;
        break;
    case MM_HIMETRIC:
        sx = pxPerMmX / 100;
        sy = -pxPerMmY / 100;
        break;
    // A hundredth of an inch is 0.254 mm, so 100 units make 96 pixels on a 96 dpi device. The
    // thousandth of an inch and the twip, 1/1440 inch, follow the same way.
    case MM_LOENGLISH:
        sx = pxPerMmX * 0.254;
        sy = -pxPerMmY * 0.254;
        break;
    case MM_HIENGLISH:
        sx = pxPerMmX * 0.0254;
        sy = -pxPerMmY * 0.0254;
        break;
    case MM_TWIPS:
        sx = pxPerMmX * 25.4 / 1440;
        sy = -pxPerMmY * 25.4 / 1440;
        break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // A zero window extent would divide by zero, so that axis falls back to scale 1.
        sx = s.windowExt.x != 0 ? s.viewportExt.x / s.windowExt.x : 1;
        sy = s.windowExt.y != 0 ? s.viewportExt.y / s.windowExt.y : 1;
        // The smaller scale serves both axes while each keeps its sign: a window of 100 by 100 on
        // a viewport of 200 by -50 gives 2 and -0.5, which become 0.5 and -0.5.
        if (s.mapMode == MM_ISOTROPIC) {
            double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default:
        break;
    }
    // A zero viewport extent yields scale 0, which would make the matrix singular.
    if (!std::isfinite(sx) || sx == 0)
        sx = 1;
    if (!std::isfinite(sy) || sy == 0)
        sy = 1;
    bool text = s.mapMode == MM_TEXT;
    double wx = text ? 0 : s.windowOrg.x, wy = text ? 0 : s.windowOrg.y;
    // In MM_TEXT only the origins apply.
    if (text) {
        wx = s.windowOrg.x;
        wy = s.windowOrg.y;
    }
    cairo_matrix_t m;
    // The translation puts the window origin on the viewport origin: with window origin 10, scale
    // 2 and viewport origin 5 it is 5 - 20 = -15, and logical 10 lands on 20 - 15 = 5.
    cairo_matrix_init(&m, sx, 0, 0, sy, s.viewportOrg.x - wx * sx, s.viewportOrg.y - wy * sy);
    return m;
}

// Sets the context's matrix from the current state. It replaces the matrix as a whole, so a
// handler may leave a shifted one behind as long as the next user of logical coordinates starts
// here.
void Player::applyTransform() {
    cairo_matrix_t page = pageMatrix(), full, tmp;
    // cairo_matrix_multiply applies its first operand first, so a point goes through world, then
    // page, then playback. Swapping operands would scale the translations wrongly.
    cairo_matrix_multiply(&tmp, &m_state.world, &page);
    cairo_matrix_multiply(&full, &tmp, &m_playback);
    // A degenerate transform would make cairo refuse every later call.
    double det = full.xx * full.yy - full.xy * full.yx;
    // The tiny scale stands in for a matrix that cannot be inverted. The figure shrinks to almost
    // nothing, but the context keeps out of its error state and later records still draw.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12 || !std::isfinite(full.x0) || !std::isfinite(full.y0))
        cairo_matrix_init_scale(&full, 1e-6, 1e-6);
    cairo_set_matrix(m_cr, &full);
}

// Builds the map from reference device pixels to the destination. The frame is in hundredths of a
// millimetre: at 1920 pixels over 508 mm a frame 2540 wide covers 96 pixels, and on a destination
// 192 wide the scale is 2.
void Player::setupPlayback() {
    const Header& h = m_file.header();
    double pxX = h.millimeters.cx > 0 ? double(h.device.cx) / (h.millimeters.cx * 100.0) : 96 / 2540.0;
    double pxY = h.millimeters.cy > 0 ? double(h.device.cy) / (h.millimeters.cy * 100.0) : 96 / 2540.0;
    double l = h.frame.left * pxX, t = h.frame.top * pxY;
    double w = (double(h.frame.right) - h.frame.left) * pxX,
           hh = (double(h.frame.bottom) - h.frame.top) * pxY;
    if (!(std::fabs(w) >= 1e-9 && std::fabs(hh) >= 1e-9)) { // a frame without area: use the bounds
        // The bounds are in device pixels already, so the density is not applied to them.
        l = h.bounds.left;
        t = h.bounds.top;
        w = double(h.bounds.right) - h.bounds.left;
        hh = double(h.bounds.bottom) - h.bounds.top;
    }
    // A picture with no extent on an axis still needs a divisor for the scale below.
    if (std::fabs(w) < 1e-9)
        w = 1;
    if (std::fabs(hh) < 1e-9)
        hh = 1;
    // A destination with its edges swapped gives a negative scale and so a mirrored picture.
    double dw = double(m_dst.right) - m_dst.left, dh = double(m_dst.bottom) - m_dst.top;
    double sx = dw / w, sy = dh / hh;
    // GDI's integer coordinates name pixel centres, cairo's name pixel
    // corners: half a pixel over puts one-pixel lines on whole pixels.
    cairo_matrix_init(&m_playback, sx, 0, 0, sy, m_dst.left - l * sx + 0.5, m_dst.top - t * sy + 0.5);
    // Copied with the shift and then freed of it, so the two matrices differ by just that half
    // pixel.
    m_regions = m_playback;
    m_regions.x0 -= 0.5;
    m_regions.y0 -= 0.5;
}

// Uses the matrix now on the context, so applyTransform must have run for the current state. The
// point comes by value; the caller's own is left as it was.
Point Player::deviceOf(Point p) {
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    cairo_matrix_transform_point(&m, &p.x, &p.y);
    return p;
}

// Returns the clip to the destination and the base rectangles. cairo_clip can only shrink a clip,
// so replacing one has to start here. cairo_reset_clip also drops a clip the caller had set on the
// context, which is why such a clip has to come in as m_baseClip.
void Player::resetClip() {
    cairo_reset_clip(m_cr);
    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_rectangle(m_cr, std::min(m_dst.left, m_dst.right), std::min(m_dst.top, m_dst.bottom),
                    std::abs(double(m_dst.right) - m_dst.left), std::abs(double(m_dst.bottom) - m_dst.top));
    // The path is not part of what cairo saves, so the rectangle laid out in device pixels stays
    // while the former matrix returns.
    cairo_restore(m_cr);
    cairo_clip(m_cr);
    // All rectangles go into one path, whose union becomes the clip; a cairo_clip call for each
    // would intersect them instead.
    if (!m_baseClip.empty()) {
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        for (const Rect& r : m_baseClip)
            cairo_rectangle(m_cr, r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top);
        cairo_restore(m_cr);
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(m_cr);
    }
}

// Makes the brush the cairo source. Hatches and patterns read the matrix now on the context, so it
// must be set before this call and not after.
void Player::setSource(const Brush& b) {
    if (b.style == BS_HATCHED) {
        // An 8-pixel hatch in device space, background as the mode says.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_t* c = cairo_create(s);
        // In transparent mode the tile keeps its cleared pixels, so what lies beneath shows
        // between the hatch lines.
        if (m_state.bkMode == OPAQUE) {
            cairo_set_source_rgb(c, m_state.bkColour.r, m_state.bkColour.g, m_state.bkColour.b);
            cairo_paint(c);
        }
        cairo_set_source_rgb(c, b.colour.r, b.colour.g, b.colour.b);
        cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(c, 1);
        // Values 0 to 3 are horizontal, vertical, falling and rising lines; 4 joins the first two
        // and 5 the diagonals. The offset of 3.5 centres a line on one pixel row or column of the
        // tile.
        uint32_t h = b.hatch;
        if (h == 0 || h == 4) {
            cairo_move_to(c, 0, 3.5);
            cairo_line_to(c, 8, 3.5);
        }
        if (h == 1 || h == 4) {
            cairo_move_to(c, 3.5, 0);
            cairo_line_to(c, 3.5, 8);
        }
        if (h == 2 || h == 5) {
            cairo_move_to(c, 0, 0);
            cairo_line_to(c, 8, 8);
        }
        if (h == 3 || h == 5) {
            cairo_move_to(c, 8, 0);
            cairo_line_to(c, 0, 8);
        }
        cairo_stroke(c);
        cairo_destroy(c);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        // A pattern matrix leads from user space to pattern space. Giving it the current matrix
        // makes pattern space equal device space, so the tile keeps its 8 pixels under any zoom.
        cairo_matrix_t inv;
        cairo_get_matrix(m_cr, &inv);
        cairo_pattern_set_matrix(p, &inv); // keep the hatch in device pixels
        cairo_set_source(m_cr, p);
        // The context holds its own reference to the pattern and the pattern one to the surface,
        // so both local references can go.
        cairo_pattern_destroy(p);
        cairo_surface_destroy(s);
        return;
    }
    // Without a decoded surface the brush falls through to its plain colour. The matrix does the
    // same as for hatches: one bitmap pixel covers one device pixel.
    if ((b.style == BS_DIBPATTERNPT || b.style == BS_DIBPATTERN || b.style == BS_PATTERN) && b.pattern) {
        cairo_pattern_t* p = cairo_pattern_create_for_surface(b.pattern.get());
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        cairo_get_matrix(m_cr, &m);
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(m_cr, p);
        cairo_pattern_destroy(p);
        return;
    }
    cairo_set_source_rgb(m_cr, b.colour.r, b.colour.g, b.colour.b);
}

// Sets colour, width, cap, join and dash from the selected pen. Widths and dashes are in user
// units, so applyTransform must come first.
void Player::setPen() {
    const Pen& p = m_state.pen;
    cairo_set_source_rgb(m_cr, p.colour.r, p.colour.g, p.colour.b);
    double w = p.width;
    if (w <= 1) { // cosmetic: one device pixel whatever the transform
        // A width up to 1 is kept only if it covers more than one device pixel. At scale 4 a width
        // of 1 stays 1 and draws 4 pixels; at scale 0.5 it would cover half a pixel, so 2 units
        // are used, which is one pixel.
        double dx = 1, dy = 1;
        cairo_device_to_user_distance(m_cr, &dx, &dy);
        double userOne = std::max(std::fabs(dx), std::fabs(dy));
        double devW = 0;
        if (w > 0) {
            double ux = w, uy = 0;
            cairo_user_to_device_distance(m_cr, &ux, &uy);
            devW = std::hypot(ux, uy);
        }
        w = devW > 1 ? w : userOne;
    }
    cairo_set_line_width(m_cr, w);
    // Cap and join sit in separate digits of the style. Zero in either means round, which is also
    // the fallback for other values.
    uint32_t cap = p.style & 0xF00, join = p.style & 0xF000;
    cairo_set_line_cap(m_cr, cap == 0x100   ? CAIRO_LINE_CAP_SQUARE
                             : cap == 0x200 ? CAIRO_LINE_CAP_BUTT
                                            : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(m_cr, join == 0x1000   ? CAIRO_LINE_JOIN_BEVEL
                              : join == 0x2000 ? CAIRO_LINE_JOIN_MITER
                                               : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(m_cr, m_state.miter);
    // The length in user units of one device pixel along x, used to measure the pen in pixels and
    // to turn dash lengths back.
    double unit = 1;
    {
        double dx = 1, dy = 0;
        cairo_device_to_user_distance(m_cr, &dx, &dy);
        unit = std::hypot(dx, dy);
    }
    // At least one pixel, so the dashes of a hairline do not shrink to nothing.
    double devWidth = std::max(1.0, w / unit);
    // The lengths count pen widths. A pen of 4 units at scale 2 is 8 pixels wide, and a dash of 18
    // becomes 18 * 8 * 0.5 = 72 units, or 144 pixels.
    auto dashes = [&](std::initializer_list<double> d) {
        std::vector<double> v;
        for (double x : d)
            v.push_back(x * devWidth * unit);
        cairo_set_dash(m_cr, v.data(), int(v.size()), 0);
    };
    switch (p.style & 0xF) {
    case PS_DASH:
        dashes({18, 6});
        break;
    case PS_DOT:
    case PS_ALTERNATE:
        dashes({3, 3});
        break;
    case PS_DASHDOT:
        dashes({9, 6, 3, 6});
        break;
    case PS_DASHDOTDOT:
        dashes({9, 3, 3, 3, 3, 3});
        break;
    default:
        // The dash stays on the context from one stroke to the next, so a solid pen has to clear
        // it.
        cairo_set_dash(m_cr, nullptr, 0, 0);
        break;
    }
}

// The common end of the figure handlers: paints the current path with brush and pen, then clears
// it. Inside a path bracket it returns at once and the figure stays in the path for ENDPATH.
void Player::strokeAndFill(bool fill, bool stroke) {
    if (m_inPath)
        return;
    if (m_state.rop2 == 11) { // R2_NOP
        cairo_new_path(m_cr);
        return;
    }
    if (fill && !m_state.brush.null()) {
        cairo_set_fill_rule(m_cr,
                            m_state.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        setSource(m_state.brush);
        // A plain cairo_fill would consume the path and leave nothing for the outline. The pen
        // goes last so that it lies over the fill.
        if (stroke && !m_state.pen.null())
            cairo_fill_preserve(m_cr);
        else
            cairo_fill(m_cr);
    }
    if (stroke && !m_state.pen.null()) {
        setPen();
        cairo_stroke(m_cr);
    }
    cairo_new_path(m_cr);
}

void Player::rectPath(double l, double t, double r, double b) {
    cairo_move_to(m_cr, l, t);
    cairo_line_to(m_cr, r, t);
    cairo_line_to(m_cr, r, b);
    cairo_line_to(m_cr, l, b);
    cairo_close_path(m_cr);
}

// ARC, CHORD, PIE and ARCTO: a box and two radial points.
void Player::arcPath(const ArcRecord& a, uint32_t type) {
    double l = a.box.left, t = a.box.top, rr = a.box.right, b = a.box.bottom;
    double sx = a.start.x, sy = a.start.y, ex = a.end.x, ey = a.end.y;
    double cx = (l + rr) / 2, cy = (t + b) / 2, rx = std::fabs(rr - l) / 2, ry = std::fabs(b - t) / 2;
    // A box without width or height has no angles to compute and would give cairo a singular
    // scale.
    if (rx < 1e-9 || ry < 1e-9)
        return;
    // Dividing by the radii turns the ellipse into a unit circle, so the radial points only need
    // to lie on the right ray. For a box of 200 by 100 at the origin, start (200, 50) gives angle
    // 0 and end (100, 0) gives -90 degrees: counter-clockwise that is the upper right quarter.
    // Equal angles draw the whole ellipse.
    double a1 = std::atan2((sy - cy) / ry, (sx - cx) / rx), a2 = std::atan2((ey - cy) / ry, (ex - cx) / rx);
    if (!m_inPath && type != ARCTO)
        cairo_new_path(m_cr);
    cairo_save(m_cr);
    cairo_translate(m_cr, cx, cy);
    cairo_scale(m_cr, rx, ry);
    double x0 = std::cos(a1), y0 = std::sin(a1);
    if (type == PIE) {
        cairo_move_to(m_cr, 0, 0);
        cairo_line_to(m_cr, x0, y0);
    } else if (type == ARCTO) {
        // Joins the path's current point to the start of the arc by a line; arc has placed that
        // point when no path bracket is open.
        cairo_line_to(m_cr, x0, y0);
    } else {
        cairo_move_to(m_cr, x0, y0);
    }
    // Counter-clockwise on the page is towards smaller angles with y down.
    if (m_state.arcDirection == 2)
        cairo_arc(m_cr, 0, 0, 1, a1, a2 <= a1 ? a2 + 2 * M_PI : a2);
    else
        cairo_arc_negative(m_cr, 0, 0, 1, a1, a2 >= a1 ? a2 - 2 * M_PI : a2);
    if (type == PIE || type == CHORD)
        cairo_close_path(m_cr);
    // Undone before stroking, else the pen would be stretched along with the unit circle.
    cairo_restore(m_cr);
    // The current point is the end on the ellipse itself, not the record's radial point, which may
    // lie off it.
    if (type == ARCTO)
        m_state.current = {cx + rx * std::cos(a2), cy + ry * std::sin(a2)};
    strokeAndFill(type == PIE || type == CHORD, true);
}

// Shared by polygons and polylines, with the matrix already set by the caller. The TO types begin
// at the current point and use all their points as line ends; the others begin at point 0. An
// empty record draws nothing and leaves the current point alone.
void Player::polyPoints(const PolyRecord& poly, bool closeFigure, bool fill, uint32_t type) {
    uint32_t n = poly.count;
    auto at = [&](uint32_t i) {
        PointL p = poly.point(i);
        return Point{double(p.x), double(p.y)};
    };
    if (n == 0)
        return;
    bool to = type == POLYLINETO || type == POLYLINETO16;
    if (!m_inPath)
        cairo_new_path(m_cr);
    uint32_t i = 0;
    if (to) {
        cairo_move_to(m_cr, m_state.current.x, m_state.current.y);
    } else {
        Point p = at(0);
        cairo_move_to(m_cr, p.x, p.y);
        i = 1;
    }
    for (; i < n; ++i) {
        Point p = at(i);
        cairo_line_to(m_cr, p.x, p.y);
    }
    if (to)
        m_state.current = at(n - 1);
    if (closeFigure)
        cairo_close_path(m_cr);
    strokeAndFill(fill, true);
}

// Puts all figures into one path before painting, so the fill mode decides what happens where
// polygons overlap, such as holes under the alternate rule.
void Player::polyPoly(uint32_t type, Rec r) {
    applyTransform();
    bool polygon = type == POLYPOLYGON || type == POLYPOLYGON16;
    PolyPolyRecord poly = PolyPolyRecord::read(r, type == POLYPOLYLINE16 || type == POLYPOLYGON16);
    // Runs on across the figures because their points form one list: with counts 3 and 4 the
    // second figure takes points 3 to 6.
    size_t k = 0;
    if (!m_inPath)
        cairo_new_path(m_cr);
    for (uint32_t p = 0; p < poly.polygons; ++p) {
        uint32_t count = poly.countOf(p);
        for (uint32_t i = 0; i < count; ++i, ++k) {
            PointL pt = poly.point(k);
            double x = pt.x, y = pt.y;
            if (i == 0)
                cairo_move_to(m_cr, x, y);
            else
                cairo_line_to(m_cr, x, y);
        }
        if (polygon && count)
            cairo_close_path(m_cr);
    }
    strokeAndFill(polygon, true);
}

// A curve takes three points, two controls and an end. The TO types start at the current point,
// the others spend point 0 on the start.
void Player::polyBezier(uint32_t type, Rec r) {
    applyTransform();
    bool fromCurrent = type == POLYBEZIERTO || type == POLYBEZIERTO16;
    PolyRecord poly = PolyRecord::read(r, type == POLYBEZIER16 || type == POLYBEZIERTO16);
    uint32_t n = poly.count;
    auto at = [&](uint32_t i) {
        PointL p = poly.point(i);
        return Point{double(p.x), double(p.y)};
    };
    if (n == 0)
        return;
    if (!m_inPath)
        cairo_new_path(m_cr);
    uint32_t i = 0;
    if (fromCurrent) {
        cairo_move_to(m_cr, m_state.current.x, m_state.current.y);
    } else {
        cairo_move_to(m_cr, at(0).x, at(0).y);
        i = 1;
    }
    // Takes whole triples only: 7 points in the plain form are a start and two curves, and one or
    // two points left over are not drawn.
    for (; i + 2 < n; i += 3) {
        Point a = at(i), b = at(i + 1), c = at(i + 2);
        cairo_curve_to(m_cr, a.x, a.y, b.x, b.y, c.x, c.y);
    }
    if (fromCurrent)
        m_state.current = at(n - 1);
    strokeAndFill(false, true);
}

// Each point carries a type byte: bits 1 and 2 choose move, line or curve, and bit 0 closes the
// figure after it.
void Player::polyDraw(uint32_t type, Rec r) {
    applyTransform();
    PolyRecord poly = PolyRecord::read(r, type == POLYDRAW16);
    uint32_t n = poly.count;
    auto at = [&](uint32_t i) {
        PointL p = poly.point(i);
        return Point{double(p.x), double(p.y)};
    };
    if (!m_inPath)
        cairo_new_path(m_cr);
    cairo_move_to(m_cr, m_state.current.x, m_state.current.y);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t t = poly.drawType(i);
        Point p = at(i);
        if ((t & 6) == 6) {
            cairo_move_to(m_cr, p.x, p.y);
        } else if ((t & 6) == 2) {
            cairo_line_to(m_cr, p.x, p.y);
        } else if ((t & 6) == 4 && i + 2 < n) {
            Point b = at(i + 1), c = at(i + 2);
            cairo_curve_to(m_cr, p.x, p.y, b.x, b.y, c.x, c.y);
            // The curve has used up two more points. The end point's own type byte is then the one
            // asked about closing, and its position becomes the current point.
            i += 2;
            p = c;
            t = poly.drawType(i);
        }
        if (t & 1)
            cairo_close_path(m_cr);
        m_state.current = p;
    }
    strokeAndFill(false, true);
}

// Works in whatever space the context's matrix sets: setPixel passes pixels under an identity
// matrix, text a rectangle in logical units. It clears the current path and leaves the source
// colour changed.
void Player::fillDeviceRect(double l, double t, double r, double b, const Colour& c) {
    cairo_new_path(m_cr);
    rectPath(l, t, r, b);
    cairo_set_source_rgb(m_cr, c.r, c.g, c.b);
    cairo_fill(m_cr);
}

// The stages of drawing a text record: its characters and advances, where
// and how large it stands on the device, the layout in the current font,
// and the drawing itself.
std::u16string Player::textOf(const ExtTextOutRecord& rec, bool wide) const {
    // Wide text is taken unit by unit. Narrow text goes through gbkToUtf16 for charsets 134 and
    // 136; in other charsets, or if that yields nothing, each byte becomes the character of the
    // same value.
    std::u16string str;
    if (wide) {
        for (uint32_t i = 0; i < rec.chars; ++i)
            str.push_back(rec.wideChar(i));
        return str;
    }
    std::string bytes = rec.narrowChars();
    auto w = (m_state.font.charset == 134 || m_state.font.charset == 136) ? base::gbkToUtf16(bytes)
                                                                          : base::Result<std::u16string>(u"");
    if (w && !w.value().empty())
        str = w.value();
    else
        for (unsigned char c : bytes)
            str.push_back(char16_t(c));
    return str;
}

// Text stays upright on the page whatever the sign of the mapping.
std::optional<Player::TextPlacement> Player::placeText(double x, double y) {
    // Reads the matrix set by applyTransform, so it must run before text switches to device space.
    // No value means that the text is not drawn.
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    double ex = m.xx, ey = m.yx, fx = m.xy, fy = m.yy;
    TextPlacement place;
    place.scaleX = std::hypot(ex, ey);
    const double scaleY = std::hypot(fx, fy);
    // Guards the later division by scaleX in drawText as well as the angle.
    if (place.scaleX < 1e-12 || scaleY < 1e-12)
        return std::nullopt;
    // The baseline follows the mapped x axis. An escapement of 900 turns it by 90 degrees,
    // subtracted because angles grow clockwise with y down; a mapping that mirrors one axis flips
    // the sign.
    place.angle = std::atan2(ey, ex) - m_state.font.escapement * M_PI / 1800.0 * (m.xx * m.yy < 0 ? -1 : 1);
    if (m.xx < 0 && m.yy > 0)
        place.angle += M_PI; // mirrored in x only: keep the reading direction
    place.origin = deviceOf({x, y});
    // A height of 20 at a vertical scale of 2 gives 20 * 0.8 * 2 = 32 pixels, a height of -20
    // gives 40, and height 0 counts as an em of 12.
    double em = m_state.font.height == 0 ? 12 : std::fabs(double(m_state.font.height));
    if (m_state.font.height > 0)
        em *= 0.8; // a positive height is the cell, the em is smaller
    place.emDev = em * scaleY;
    // Text too small to see or absurdly large is left out.
    if (place.emDev < 0.5 || place.emDev > 10000)
        return std::nullopt;
    return place;
}

// Builds an empty layout in the selected font at a size in device pixels. The caller owns the
// returned reference and has to unref it.
PangoLayout* Player::textLayout(double emDev) {
    // A font map of this playback's own: the faces a file names are cached
    // in it and freed with it, however many a file names.
    if (!m_fontMap)
        m_fontMap = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(m_fontMap);
    // Takes over the context's present matrix and target, so the rotation has to be in place
    // before this call.
    pango_cairo_update_context(m_cr, context);
    PangoLayout* layout = pango_layout_new(context);
    g_object_unref(context);
    PangoFontDescription* desc = pango_font_description_new();
    std::string family = m_state.font.face.empty() ? std::string("DejaVu Sans") : m_state.font.face;
    // Pango tries the families in order, so characters missing from the named face come from the
    // later ones.
    family += ",DejaVu Sans,WenQuanYi Micro Hei";
    pango_font_description_set_family(desc, family.c_str());
    // An absolute size is in pixels times PANGO_SCALE; the ordinary size call would take points
    // and scale them by a resolution.
    pango_font_description_set_absolute_size(desc, emDev * PANGO_SCALE);
    // Weight 0 means unspecified and becomes 400; other values are held between 100 and 1000.
    pango_font_description_set_weight(
        desc, PangoWeight(std::clamp(m_state.font.weight ? m_state.font.weight : 400, 100, 1000)));
    if (m_state.font.italic)
        pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
    // The layout keeps a copy.
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, m_opts.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    // Leaves the advances unrounded, so the text width follows the scale smoothly.
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), fo);
    cairo_font_options_destroy(fo);
    // The options changed after the layout was created, so it has to be told to measure anew.
    pango_layout_context_changed(layout);
    return layout;
}

// Draws around the origin, which text has moved to the reference point and turned along the
// baseline; all lengths here are device pixels. If dx is not empty it must hold one advance for
// each unit of str.
void Player::drawText(PangoLayout* layout, const std::u16string& str, const std::vector<double>& dx,
                      double scaleX) {
    std::string utf8 = base::utf16ToUtf8(str);
    pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
    double width = logical.width;
    // The record's advances win over the measured width: 10, 12 and 8 at scale 2 make 60 pixels,
    // so centred text starts at -30.
    if (!dx.empty()) {
        width = 0;
        for (double d : dx)
            width += d * scaleX;
    }
    double ox = 0, oy = 0;
    // Centre and baseline each contain the bit of another alignment, so the masked fields are
    // compared as a whole, not bit by bit. Left and top leave the offset at 0.
    uint32_t h = m_state.textAlign & 6, v = m_state.textAlign & 24;
    if (h == TA_CENTER)
        ox = -width / 2;
    else if (h == TA_RIGHT)
        ox = -width;
    if (v == TA_BASELINE)
        oy = -baseline;
    else if (v == TA_BOTTOM)
        oy = -logical.height;
    // Painted before the characters, or it would cover them.
    if (m_state.bkMode == OPAQUE) {
        cairo_rectangle(m_cr, ox, oy, width, logical.height);
        cairo_set_source_rgb(m_cr, m_state.bkColour.r, m_state.bkColour.g, m_state.bkColour.b);
        cairo_fill(m_cr);
    }
    const Colour& c = m_state.textColour;
    cairo_set_source_rgb(m_cr, c.r, c.g, c.b);
    if (dx.empty()) {
        cairo_move_to(m_cr, ox, oy);
        pango_cairo_show_layout(m_cr, layout);
    } else {
        // Each character at the position the widths give.
        double pos = ox;
        // Setting the text again reuses the layout's font; the vertical offset remains that of the
        // full string, so the characters share one line.
        for (size_t i = 0; i < str.size(); ++i) {
            std::string one = base::utf16ToUtf8(str.substr(i, 1));
            pango_layout_set_text(layout, one.c_str(), int(one.size()));
            cairo_move_to(m_cr, pos, oy);
            pango_cairo_show_layout(m_cr, layout);
            pos += dx[i] * scaleX;
        }
    }
    // The width is turned back into logical units, as the current point is kept in them.
    if (m_state.textAlign & TA_UPDATECP)
        m_state.current.x += width / scaleX;
}

// Draws the opaque rectangle, then the characters. The rectangle stands in logical units and so
// comes before the switch to device space.
void Player::text(uint32_t type, Rec r) {
    applyTransform();
    ExtTextOutRecord rec = ExtTextOutRecord::read(r);
    const uint32_t chars = rec.chars, options = rec.options;
    double x = rec.reference.x, y = rec.reference.y;
    if (options & ETO_OPAQUE) {
        const RectL& box = rec.rectangle;
        fillDeviceRect(box.left, box.top, box.right, box.bottom, m_state.bkColour);
    }
    // A record may carry only the rectangle. Glyph indices belong to one particular font and
    // cannot be read as characters, so they draw nothing.
    if (chars == 0 || (options & ETO_GLYPH_INDEX))
        return;
    const std::u16string str = textOf(rec, type == EXTTEXTOUTW);
    std::vector<double> dx;
    // The advances count the record's characters. When decoding shortens the string, say 4 bytes
    // to 2 characters, they no longer match and the font's own widths are used.
    if (rec.offDx && str.size() == chars) {
        for (uint32_t i = 0; i < chars; ++i)
            dx.push_back(rec.dx(i));
    }
    // With this flag the current point replaces the record's reference point, so a run of records
    // continues one line.
    if (m_state.textAlign & TA_UPDATECP) {
        x = m_state.current.x;
        y = m_state.current.y;
    }
    auto place = placeText(x, y);
    if (!place)
        return;
    cairo_save(m_cr);
    // The font size already includes the mapping, so only the position and the angle remain for
    // the matrix.
    cairo_identity_matrix(m_cr);
    cairo_translate(m_cr, place->origin.x, place->origin.y);
    cairo_rotate(m_cr, place->angle);
    PangoLayout* layout = textLayout(place->emDev);
    drawText(layout, str, dx, place->scaleX);
    g_object_unref(layout);
    cairo_restore(m_cr);
}

// Decodes a bitmap into a new surface that the caller must destroy; null if decoding or allocation
// fails. Without alpha the top byte is forced opaque.
cairo_surface_t* Player::surfaceFromDib(Rec info, Rec bits, bool alpha) {
    auto pixels = decodeDib(info, bits);
    if (!pixels)
        return nullptr;
    const Pixels& p = pixels.value();
    cairo_surface_t* s =
        cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, p.width, p.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // cairo wants pending drawing flushed before its pixels are touched directly, and to be told
    // with mark_dirty afterwards.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int32_t y = 0; y < p.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int32_t x = 0; x < p.width; ++x) {
            uint32_t c = p.at(x, y);
            if (!alpha) {
                row[x] = c | 0xFF000000u;
                continue;
            }
            uint32_t a = c >> 24;
            // cairo's ARGB32 expects colours already multiplied by alpha: red 200 at alpha 128 is
            // stored as 200 * 128 / 255 = 100.
            uint32_t rr = ((c >> 16) & 0xFF) * a / 255, gg = ((c >> 8) & 0xFF) * a / 255,
                     bb = (c & 0xFF) * a / 255;
            row[x] = a << 24 | rr << 16 | gg << 8 | bb;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// Brings the differing record layouts to one destination, one source rectangle and one raster
// operation, then paints either a brush or a bitmap.
void Player::blit(uint32_t type, Rec r) {
    applyTransform();
    double xd, yd, cxd, cyd, xs, ys, cxs, cys;
    uint32_t rop;
    BitmapPlace bitmap;
    if (type == STRETCHDIBITS || type == SETDIBITSTODEVICE) {
        DibitsRecord rec = DibitsRecord::read(r);
        xd = rec.dest.x;
        yd = rec.dest.y;
        xs = rec.source.x;
        ys = rec.source.y;
        cxs = rec.sourceExtent.x;
        cys = rec.sourceExtent.y;
        bitmap = rec.bitmap;
        // SETDIBITSTODEVICE has no size of its own for the destination, so it takes the source's
        // and copies without scaling.
        if (type == STRETCHDIBITS) {
            rop = DibitsRecord::stretchRop(r);
            PointL extent = DibitsRecord::stretchDestExtent(r);
            cxd = extent.x;
            cyd = extent.y;
        } else {
            rop = SRCCOPY;
            cxd = cxs;
            cyd = cys;
        }
    } else {
        BlitRecord rec = BlitRecord::read(r);
        xd = rec.dest.x;
        yd = rec.dest.y;
        cxd = rec.destExtent.x;
        cyd = rec.destExtent.y;
        rop = rec.rop;
        xs = rec.source.x;
        ys = rec.source.y;
        bitmap = rec.bitmap;
        // BITBLT carries no source extent; using the destination's makes the scale 1.
        bool stretch = type != BITBLT;
        PointL extent = stretch ? BlitRecord::sourceExtent(r) : rec.destExtent;
        cxs = extent.x;
        cys = extent.y;
    }
    // Blits cover whole pixels: undo the half-pixel shift of lines.
    cairo_matrix_t shifted;
    cairo_get_matrix(m_cr, &shifted);
    shifted.x0 -= 0.5;
    shifted.y0 -= 0.5;
    // Not undone at the end: the next handler that needs logical coordinates sets the matrix
    // afresh in applyTransform.
    cairo_set_matrix(m_cr, &shifted);
    cairo_new_path(m_cr);
    if (bitmap.cbBmi == 0) { // a pattern blit: brush, black or white over the rectangle
        rectPath(xd, yd, xd + cxd, yd + cyd);
        if (rop == 0x00000042)
            cairo_set_source_rgb(m_cr, 0, 0, 0);
        else if (rop == 0x00FF0062)
            cairo_set_source_rgb(m_cr, 1, 1, 1);
        else if (rop == 0x00AA0029 || m_state.brush.null()) { // destination kept
            cairo_new_path(m_cr);
            return;
        } else
            setSource(m_state.brush);
        cairo_fill(m_cr);
        return;
    }
    Rec info = bitmap.info(r), bits = bitmap.bits(r);
    // For ALPHABLEND this field holds the blend settings instead of a raster operation: bit 24
    // asks for the pixels' own alpha, and bits 16 to 23 are a constant alpha for the whole bitmap.
    bool alpha = type == ALPHABLEND && ((rop >> 24) & 1);
    cairo_surface_t* s = surfaceFromDib(info, bits, alpha);
    if (!s)
        return;
    int32_t w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    bool bottomUp = dibBottomUp(info);
    // Of 100 rows, a source starting at 10 and 20 high begins at surface row 100 - 10 - 20 = 70,
    // counted from the top.
    if ((type == STRETCHDIBITS || type == SETDIBITSTODEVICE) && bottomUp)
        ys = h - ys - cys; // those calls count source rows from the bottom
    // A zero extent would divide by zero or give a singular scale.
    if (cxs == 0 || cys == 0 || cxd == 0 || cyd == 0) {
        cairo_surface_destroy(s);
        return;
    }
    cairo_save(m_cr);
    // Painting covers the whole clip, so the destination rectangle has to bound it, and keeps the
    // parts of the bitmap outside the source rectangle from showing.
    rectPath(xd, yd, xd + cxd, yd + cyd);
    cairo_clip(m_cr);
    cairo_translate(m_cr, xd, yd);
    // One user unit is now one source pixel, and the offset below puts source point (xs, ys) on
    // the destination's corner. Extents of opposite sign mirror the picture.
    cairo_scale(m_cr, cxd / cxs, cyd / cys);
    cairo_set_source_surface(m_cr, s, -xs, -ys);
    // Keeps hard pixel edges when scaling, instead of blending neighbours.
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_NEAREST);
    // These blend modes stand in for bitwise operations and agree with them where channels are 0
    // or 255. A mask and its picture thus combine as expected: white under MULTIPLY keeps the
    // target, black under LIGHTEN does too.
    switch (rop) {
    case 0x008800C6:
        cairo_set_operator(m_cr, CAIRO_OPERATOR_MULTIPLY);
        break; // SRCAND
    case 0x00EE0086:
        cairo_set_operator(m_cr, CAIRO_OPERATOR_LIGHTEN);
        break; // SRCPAINT
    case 0x00660046:
        cairo_set_operator(m_cr, CAIRO_OPERATOR_DIFFERENCE);
        break; // SRCINVERT
    default:
        break;
    }
    // A constant of 128 paints at about half strength. The other record types paint at full
    // strength.
    double alphaConst = type == ALPHABLEND ? ((rop >> 16) & 0xFF) / 255.0 : 1.0;
    cairo_paint_with_alpha(m_cr, alphaConst);
    cairo_restore(m_cr);
    (void)w;
    cairo_surface_destroy(s);
}

// Applies a region to the clip. An empty one with RGN_COPY takes the record's clip away and leaves
// the base clip.
void Player::clipRegion(const RegionData& region, uint32_t cb, uint32_t mode) {
    if (cb == 0) {
        if (mode == RGN_COPY)
            resetClip();
        return;
    }
    uint32_t count = region.count();
    // Region rectangles are in device units of the reference device.
    cairo_save(m_cr);
    // The world and page transforms do not apply to regions, so the state's matrix is set aside
    // while the path is built.
    cairo_set_matrix(m_cr, &m_regions);
    cairo_new_path(m_cr);
    for (uint32_t i = 0; i < count; ++i) {
        RectL box = region.rect(i);
        double l = box.left, t = box.top, rr = box.right, b = box.bottom;
        cairo_rectangle(m_cr, l, t, rr - l, b - t);
    }
    cairo_restore(m_cr);
    // Copied and appended under the same matrix, so the shape returns to the same place. The copy
    // is needed because resetClip uses the current path for its own rectangles.
    cairo_path_t* path = cairo_copy_path(m_cr);
    cairo_new_path(m_cr);
    if (mode == RGN_COPY) {
        resetClip();
        cairo_append_path(m_cr, path);
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(m_cr);
    } else if (mode == RGN_AND) {
        cairo_append_path(m_cr, path);
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(m_cr);
    }
    // OR, XOR and DIFF widen or punch the clip; without region algebra the
    // current clip is kept, which draws more rather than less.
    cairo_path_destroy(path);
}

// Stock objects have no entry in the handle table; the state receives a fresh value. An index not
// handled here leaves the selection as it was.
void Player::selectStock(uint32_t index) {
    switch (index) {
    case WHITE_BRUSH:
        m_state.brush = Brush{BS_SOLID, {1, 1, 1}, 0, {}};
        break;
    case LTGRAY_BRUSH:
        m_state.brush = Brush{BS_SOLID, Colour::ref(0xC0C0C0), 0, {}};
        break;
    case GRAY_BRUSH:
        m_state.brush = Brush{BS_SOLID, Colour::ref(0x808080), 0, {}};
        break;
    case DKGRAY_BRUSH:
        m_state.brush = Brush{BS_SOLID, Colour::ref(0x404040), 0, {}};
        break;
    case BLACK_BRUSH:
        m_state.brush = Brush{BS_SOLID, {0, 0, 0}, 0, {}};
        break;
    case NULL_BRUSH:
        m_state.brush = Brush{BS_NULL, {}, 0, {}};
        break;
    case WHITE_PEN:
        // Width 0 makes setPen draw one device pixel.
        m_state.pen = Pen{PS_SOLID, 0, {1, 1, 1}};
        break;
    case BLACK_PEN:
        m_state.pen = Pen{PS_SOLID, 0, {0, 0, 0}};
        break;
    case NULL_PEN:
        m_state.pen = Pen{PS_NULL, 0, {}};
        break;
    case DC_BRUSH:
    case DC_PEN:
        break;
    default:
        // The palette's index lies among those of the fonts and is kept out. A default Font has
        // height 0 and no face, which placeText and textLayout replace with an em of 12 and the
        // default family.
        if (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT && index != DEFAULT_PALETTE)
            m_state.font = Font{};
        break;
    }
}

void Player::setMapMode(uint32_t, Rec r) {
    m_state.mapMode = ValueRecord::read(r).value;
}

void Player::setOrigin(uint32_t type, Rec r) {
    PointL p = PointRecord::read(r).point;
    (type == SETWINDOWORGEX ? m_state.windowOrg : m_state.viewportOrg) = pt(p.x, p.y);
}

// Extents count only in the two modes with a free scale, so the map mode record has to come first;
// in other modes the record is ignored.
void Player::setExtent(uint32_t type, Rec r) {
    if (m_state.mapMode != MM_ISOTROPIC && m_state.mapMode != MM_ANISOTROPIC)
        return;
    PointL p = PointRecord::read(r).point;
    (type == SETWINDOWEXTEX ? m_state.windowExt : m_state.viewportExt) = pt(p.x, p.y);
}

// Multiplies before dividing, axis by axis: an extent of 200 with 1 over 2 becomes 100. A zero
// denominator on either axis leaves both alone.
void Player::scaleExtent(uint32_t type, Rec r) {
    ScaleExtentRecord rec = ScaleExtentRecord::read(r);
    double xn = rec.xNum, xd = rec.xDenom, yn = rec.yNum, yd = rec.yDenom;
    if (xd == 0 || yd == 0)
        return;
    Point& e = type == SCALEWINDOWEXTEX ? m_state.windowExt : m_state.viewportExt;
    e.x = e.x * xn / xd;
    e.y = e.y * yn / yd;
}

void Player::setWorldTransform(uint32_t, Rec r) {
    XForm x = WorldTransformRecord::read(r).xform;
    // Both conventions list the x image, the y image and the offset in this order, so the fields
    // pass straight through.
    cairo_matrix_init(&m_state.world, x.m11, x.m12, x.m21, x.m22, x.dx, x.dy);
}

// Left multiply applies the new transform before the present one, right multiply after it. With a
// world of scale 2 and a shift of 10, x = 0 goes to 20 on the left and to 10 on the right.
void Player::modifyWorldTransform(uint32_t, Rec r) {
    WorldTransformRecord rec = WorldTransformRecord::readModify(r);
    cairo_matrix_t& world = m_state.world;
    cairo_matrix_t x, out;
    cairo_matrix_init(&x, rec.xform.m11, rec.xform.m12, rec.xform.m21, rec.xform.m22, rec.xform.dx,
                      rec.xform.dy);
    if (rec.mode == MWT_IDENTITY)
        cairo_matrix_init_identity(&world);
    else if (rec.mode == MWT_LEFTMULTIPLY) {
        cairo_matrix_multiply(&out, &x, &world);
        world = out;
    } else if (rec.mode == MWT_RIGHTMULTIPLY) {
        cairo_matrix_multiply(&out, &world, &x);
        world = out;
    } else if (rec.mode == MWT_SET)
        world = x;
}

// Stores the value as it comes; the code that reads it treats an unfamiliar one as its default
// case.
void Player::setMode(uint32_t type, Rec r) {
    uint32_t v = ValueRecord::read(r).value;
    switch (type) {
    case SETBKMODE:
        m_state.bkMode = v;
        break;
    case SETPOLYFILLMODE:
        m_state.fillMode = v;
        break;
    case SETROP2:
        m_state.rop2 = v;
        break;
    case SETTEXTALIGN:
        m_state.textAlign = v;
        break;
    case SETARCDIRECTION:
        m_state.arcDirection = v;
        break;
    default:
        break;
    }
}

void Player::setColour(uint32_t type, Rec r) {
    (type == SETTEXTCOLOR ? m_state.textColour : m_state.bkColour) = Colour::ref(ValueRecord::read(r).value);
}

// The field is read both as an integer and as a float. A float 10.0 has the bits 0x41200000, far
// above 1000 as an integer, so it is taken as a float; a plain 10 is taken as it stands. Anything
// unusable becomes 10.
void Player::setMiterLimit(uint32_t, Rec r) {
    MiterLimitRecord rec = MiterLimitRecord::read(r);
    uint32_t v = rec.asInteger;
    float f = rec.asFloat;
    m_state.miter = (v > 0 && v < 1000) ? double(v) : (std::isfinite(f) && f >= 1 ? f : 10.0);
}

// Saves state and clip together. Past 1024 levels the record is ignored, which bounds the stack.
void Player::saveDC(uint32_t, Rec) {
    if (m_stack.size() < 1024) {
        m_stack.push_back(m_state);
        cairo_save(m_cr);
        ++m_cairoDepth;
    }
}

// A negative number counts back from the top, a positive one names a level from 1. At depth 3, -1
// pops one level, while 2 pops two and returns to what the second SAVEDC saved. Zero or a level
// that does not exist changes nothing.
void Player::restoreDC(uint32_t, Rec r) {
    int32_t n = int32_t(ValueRecord::read(r).value);
    size_t depth = m_stack.size();
    size_t target;
    if (n < 0) {
        if (size_t(-int64_t(n)) > depth)
            return;
        target = depth - size_t(-int64_t(n));
    } else {
        if (n == 0 || size_t(n) > depth)
            return;
        target = size_t(n) - 1;
    }
    // Pops level by level, because each cairo_save needs its own cairo_restore to bring the
    // matching clip back.
    while (m_stack.size() > target) {
        m_state = m_stack.back();
        m_stack.pop_back();
        cairo_restore(m_cr);
        --m_cairoDepth;
    }
}

// Copies the object into the state, so deleting or replacing its handle later does not change what
// is selected. An unknown handle keeps the present selection.
void Player::selectObject(uint32_t, Rec r) {
    uint32_t h = ValueRecord::read(r).value;
    if (h & kStockBit) {
        selectStock(h & ~kStockBit);
        return;
    }
    auto it = m_objects.find(h);
    if (it == m_objects.end())
        return;
    const Object& o = it->second;
    if (o.kind == Object::PenKind)
        m_state.pen = o.pen;
    else if (o.kind == Object::BrushKind)
        m_state.brush = o.brush;
    else if (o.kind == Object::FontKind)
        m_state.font = o.font;
}

void Player::deleteObject(uint32_t, Rec r) {
    m_objects.erase(ValueRecord::read(r).value);
}

void Player::createPen(uint32_t, Rec r) {
    CreatePenRecord rec = CreatePenRecord::read(r);
    Object o;
    o.kind = Object::PenKind;
    o.pen = Pen{rec.style, double(rec.width), Colour::ref(rec.colour)};
    storeObject(rec.handle, o);
}

// Only a geometric pen has a width in logical units; a cosmetic one gets 0, so setPen makes it one
// device pixel. A null brush turns the whole pen off.
void Player::extCreatePen(uint32_t, Rec r) {
    ExtCreatePenRecord rec = ExtCreatePenRecord::read(r);
    Object o;
    o.kind = Object::PenKind;
    bool geometric = (rec.style & 0x00010000) != 0;
    o.pen = Pen{rec.style, geometric ? double(rec.width) : 0.0, Colour::ref(rec.colour)};
    if (rec.brushStyle == BS_NULL)
        o.pen.style = PS_NULL;
    storeObject(rec.handle, o);
}

void Player::createBrush(uint32_t, Rec r) {
    CreateBrushRecord rec = CreateBrushRecord::read(r);
    Object o;
    o.kind = Object::BrushKind;
    o.brush = Brush{rec.style, Colour::ref(rec.colour), rec.hatch, {}};
    storeObject(rec.handle, o);
}

// If the bitmap cannot be decoded the brush becomes solid mid-grey, so filled shapes still show.
void Player::createDibBrush(uint32_t, Rec r) {
    CreateDibBrushRecord rec = CreateDibBrushRecord::read(r);
    Object o;
    o.kind = Object::BrushKind;
    o.brush = Brush{BS_DIBPATTERNPT, Colour::ref(0x808080), 0, {}};
    cairo_surface_t* surf = surfaceFromDib(rec.bitmap.info(r), rec.bitmap.bits(r), false);
    if (surf)
        o.brush.pattern = std::shared_ptr<cairo_surface_t>(surf, surfaceDeleter);
    else
        o.brush.style = BS_SOLID;
    storeObject(rec.handle, o);
}

// Reads the face up to the first zero or the end of its fixed field, as a full field need not be
// terminated.
void Player::createFont(uint32_t, Rec r) {
    CreateFontRecord rec = CreateFontRecord::read(r);
    Object o;
    o.kind = Object::FontKind;
    Font& f = o.font;
    f.height = rec.height;
    f.width = rec.width;
    f.escapement = rec.escapement;
    f.weight = rec.weight;
    f.italic = rec.italic != 0;
    f.underline = rec.underline != 0;
    f.strikeOut = rec.strikeOut != 0;
    f.charset = rec.charSet;
    std::u16string face;
    for (int i = 0; i < CreateFontRecord::kFaceUnits; ++i) {
        char16_t c = rec.faceUnit(i);
        if (!c)
            break;
        face.push_back(c);
    }
    for (char16_t& c : face)
        if (c < 0x20 || c == ',' || c == 0x7F)
            c = u' '; // a comma would start a second family
    f.face = base::utf16ToUtf8(face);
    storeObject(rec.handle, o);
}

// Outside a path only the state changes, and the next line starts from there. Inside one it begins
// a new figure at once.
void Player::moveTo(uint32_t, Rec r) {
    PointL p = PointRecord::read(r).point;
    m_state.current = pt(p.x, p.y);
    if (m_inPath) {
        applyTransform();
        cairo_move_to(m_cr, m_state.current.x, m_state.current.y);
    }
}

// Outside a path each record strokes its own segment from the current point. Inside one the line
// continues the figure.
void Player::lineTo(uint32_t, Rec r) {
    applyTransform();
    PointL p = PointRecord::read(r).point;
    Point to = pt(p.x, p.y);
    if (!m_inPath) {
        cairo_new_path(m_cr);
        cairo_move_to(m_cr, m_state.current.x, m_state.current.y);
    } else if (!cairo_has_current_point(m_cr)) {
        cairo_move_to(m_cr, m_state.current.x, m_state.current.y);
    }
    cairo_line_to(m_cr, to.x, to.y);
    m_state.current = to;
    strokeAndFill(false, true);
}

// RECTANGLE, ELLIPSE and ROUNDRECT.
void Player::box(uint32_t type, Rec r) {
    applyTransform();
    RectL box = BoxRecord::read(r).box;
    double l = box.left, t = box.top, rr = box.right, b = box.bottom;
    if (!m_inPath)
        cairo_new_path(m_cr);
    if (type == RECTANGLE) {
        rectPath(l, t, rr, b);
        strokeAndFill(true, true);
        return;
    }
    // The corner is the full width and height of an ellipse, halved below: a corner of 20 by 10
    // gives radii 10 and 5.
    PointL corner = type == ROUNDRECT ? RoundRectRecord::read(r).corner : PointL{};
    double rx = type == ELLIPSE ? std::fabs(rr - l) / 2 : std::fabs(double(corner.x)) / 2;
    double ry = type == ELLIPSE ? std::fabs(b - t) / 2 : std::fabs(double(corner.y)) / 2;
    double x0 = std::min(l, rr), y0 = std::min(t, b), x1 = std::max(l, rr), y1 = std::max(t, b);
    // Corners larger than the box shrink until they meet in the middle. For an ellipse the radii
    // are half the box already, so the four quarters share one centre.
    rx = std::min(rx, (x1 - x0) / 2);
    ry = std::min(ry, (y1 - y0) / 2);
    // Without a radius on either axis the corners are square, and a zero scale would upset cairo.
    if (rx < 1e-9 || ry < 1e-9) {
        rectPath(x0, y0, x1, y1);
    } else {
        // The scale is undone before the next corner, while the path built under it stays; the pen
        // later strokes without that distortion.
        auto quarter = [&](double cx, double cy, double a0) {
            cairo_save(m_cr);
            cairo_translate(m_cr, cx, cy);
            cairo_scale(m_cr, rx, ry);
            cairo_arc(m_cr, 0, 0, 1, a0, a0 + M_PI / 2);
            cairo_restore(m_cr);
        };
        // Without it an older current point would be joined to the first corner by a line. The
        // quarters run clockwise from the top right, and cairo draws the straight edges between
        // them.
        cairo_new_sub_path(m_cr);
        quarter(x1 - rx, y0 + ry, -M_PI / 2);
        quarter(x1 - rx, y1 - ry, 0);
        quarter(x0 + rx, y1 - ry, M_PI / 2);
        quarter(x0 + rx, y0 + ry, M_PI);
        cairo_close_path(m_cr);
    }
    strokeAndFill(true, true);
}

void Player::arc(uint32_t type, Rec r) {
    applyTransform();
    // Outside a path cairo's current point says nothing about the state's, so the joining line
    // needs its start set here.
    if (type == ARCTO && !m_inPath) {
        cairo_new_path(m_cr);
        cairo_move_to(m_cr, m_state.current.x, m_state.current.y);
    }
    arcPath(ArcRecord::read(r), type);
}

void Player::angleArc(uint32_t, Rec r) {
    applyTransform();
    AngleArcRecord rec = AngleArcRecord::read(r);
    double cx = rec.centre.x, cy = rec.centre.y, rad = rec.radius, a0 = rec.start, sweep = rec.sweep;
    // Rejects angles that are not numbers and sweeps beyond 100 turns, which would only make cairo
    // draw the same circle again and again.
    if (!std::isfinite(a0) || !std::isfinite(sweep) || std::fabs(sweep) > 36000)
        return;
    if (!m_inPath) {
        cairo_new_path(m_cr);
        cairo_move_to(m_cr, m_state.current.x, m_state.current.y);
    }
    // The record's angles are in degrees counter-clockwise, cairo's grow clockwise with y down,
    // hence the minus. With centre (100, 100), radius 50, start 0 and sweep 90 the arc runs from
    // (150, 100) up to (100, 50).
    double a = -a0 * M_PI / 180, b = -(a0 + sweep) * M_PI / 180;
    cairo_line_to(m_cr, cx + rad * std::cos(a), cy + rad * std::sin(a));
    if (sweep >= 0)
        cairo_arc_negative(m_cr, cx, cy, rad, a, b);
    else
        cairo_arc(m_cr, cx, cy, rad, a, b);
    m_state.current = {cx + rad * std::cos(b), cy + rad * std::sin(b)};
    strokeAndFill(false, true);
}

void Player::polygon(uint32_t type, Rec r) {
    applyTransform();
    polyPoints(PolyRecord::read(r, type == POLYGON16), true, true, type);
}

void Player::polyline(uint32_t type, Rec r) {
    applyTransform();
    polyPoints(PolyRecord::read(r, type == POLYLINE16 || type == POLYLINETO16), false, false, type);
}

void Player::setPixel(uint32_t, Rec r) {
    applyTransform();
    SetPixelRecord rec = SetPixelRecord::read(r);
    // Exactly one target pixel is set whatever the scale. The half-pixel shift is in the matrix,
    // so at scale 1 logical 10 becomes 10.5 and floor gives pixel 10.
    Point d = deviceOf(pt(rec.point.x, rec.point.y));
    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    fillDeviceRect(std::floor(d.x), std::floor(d.y), std::floor(d.x) + 1, std::floor(d.y) + 1,
                   Colour::ref(rec.colour));
    cairo_restore(m_cr);
}

void Player::beginPath(uint32_t, Rec) {
    applyTransform();
    m_inPath = true;
    cairo_new_path(m_cr);
}

// Moves the gathered path from the context into m_path, replacing one that was not used. Without
// an open bracket the record does nothing.
void Player::endPath(uint32_t, Rec) {
    if (!m_inPath)
        return;
    m_inPath = false;
    if (m_path)
        cairo_path_destroy(m_path);
    // Kept in device space, so later transforms leave it alone.
    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    m_path = cairo_copy_path(m_cr);
    cairo_restore(m_cr);
    cairo_new_path(m_cr);
}

// Drops both the path being gathered and a finished one that is still waiting.
void Player::abortPath(uint32_t, Rec) {
    m_inPath = false;
    cairo_new_path(m_cr);
    if (m_path) {
        cairo_path_destroy(m_path);
        m_path = nullptr;
    }
}

void Player::closeFigure(uint32_t, Rec) {
    if (m_inPath)
        cairo_close_path(m_cr);
}

// FILLPATH, STROKEPATH, STROKEANDFILLPATH and SELECTCLIPPATH.
void Player::usePath(uint32_t type, Rec r) {
    // The path is used once and freed at the end, so a second record without a new bracket draws
    // nothing.
    if (!m_path)
        return;
    // The path itself is in device space, but pen width and dashes follow the transform in force
    // now, not the one at BEGINPATH.
    applyTransform();
    cairo_new_path(m_cr);
    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_append_path(m_cr, m_path);
    cairo_restore(m_cr);
    if (type == SELECTCLIPPATH) {
        uint32_t mode = ValueRecord::read(r).value;
        cairo_set_fill_rule(m_cr,
                            m_state.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        if (mode == RGN_COPY) {
            cairo_path_t* keep = cairo_copy_path(m_cr);
            resetClip();
            cairo_append_path(m_cr, keep);
            cairo_path_destroy(keep);
            cairo_clip(m_cr);
        } else if (mode == RGN_AND) {
            cairo_clip(m_cr);
        } else {
            cairo_new_path(m_cr);
        }
    } else {
        // Outline only, fill only or both, from the two comparisons.
        strokeAndFill(type != STROKEPATH, type != FILLPATH);
    }
    cairo_path_destroy(m_path);
    m_path = nullptr;
}

// INTERSECTCLIPRECT and EXCLUDECLIPRECT.
void Player::clipRect(uint32_t type, Rec r) {
    applyTransform();
    RectL box = BoxRecord::read(r).box;
    double l = box.left, t = box.top, rr = box.right, b = box.bottom;
    // The shifted matrix stays on the context; applyTransform replaces it for the next figure.
    cairo_matrix_t whole; // clip rectangles cover whole pixels, as blits do
    cairo_get_matrix(m_cr, &whole);
    whole.x0 -= 0.5;
    whole.y0 -= 0.5;
    cairo_set_matrix(m_cr, &whole);
    cairo_new_path(m_cr);
    if (type == EXCLUDECLIPRECT) {
        // Everything but the rectangle: a large frame around it, wound the other way.
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        cairo_rectangle(m_cr, -1e6, -1e6, 2e6, 2e6);
        cairo_restore(m_cr);
        cairo_move_to(m_cr, l, t);
        cairo_line_to(m_cr, l, b);
        cairo_line_to(m_cr, rr, b);
        cairo_line_to(m_cr, rr, t);
        cairo_close_path(m_cr);
        // Inside the rectangle the two outlines give two crossings, an even number, so that area
        // falls out of the clip; between frame and rectangle there is one.
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
    } else {
        rectPath(l, t, rr, b);
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    }
    // Intersects with the clip already there, so successive records can only narrow it.
    cairo_clip(m_cr);
}

void Player::selectClipRegion(uint32_t, Rec r) {
    SelectClipRegionRecord rec = SelectClipRegionRecord::read(r);
    clipRegion(rec.region, rec.cbRegion, rec.mode);
}

// Uses the brush named in the record, not the selected one, and leaves the selection alone. A
// number that is absent or not a brush draws nothing.
void Player::fillRegion(uint32_t, Rec r) {
    FillRegionRecord rec = FillRegionRecord::read(r);
    auto it = m_objects.find(rec.brush);
    if (it == m_objects.end() || it->second.kind != Object::BrushKind)
        return;
    uint32_t count = rec.cbRegion ? rec.region.count() : 0;
    cairo_save(m_cr);
    // Set before setSource, which takes hatch and pattern alignment from this matrix.
    cairo_set_matrix(m_cr, &m_regions);
    cairo_new_path(m_cr);
    for (uint32_t i = 0; i < count; ++i) {
        RectL box = rec.region.rect(i);
        double l = box.left, t = box.top, rr = box.right, b = box.bottom;
        cairo_rectangle(m_cr, l, t, rr - l, b - t);
    }
    setSource(it->second.brush);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

// Records not in the table (comments, EMF+ among them, palettes, colour
// management, escapes) draw nothing.
const std::array<Player::Handler, LAST_KNOWN + 1>& Player::handlers() {
    // Built once on first use and shared by all players. Entries not filled in are null, and run
    // skips those records.
    static const auto table = [] {
        std::array<Handler, LAST_KNOWN + 1> t{};
        auto on = [&t](std::initializer_list<uint32_t> types, Handler h) {
            for (uint32_t type : types)
                t[type] = h;
        };
        on({SETMAPMODE}, &Player::setMapMode);
        on({SETWINDOWORGEX, SETVIEWPORTORGEX}, &Player::setOrigin);
        on({SETWINDOWEXTEX, SETVIEWPORTEXTEX}, &Player::setExtent);
        on({SCALEWINDOWEXTEX, SCALEVIEWPORTEXTEX}, &Player::scaleExtent);
        on({SETWORLDTRANSFORM}, &Player::setWorldTransform);
        on({MODIFYWORLDTRANSFORM}, &Player::modifyWorldTransform);
        on({SETBKMODE, SETPOLYFILLMODE, SETROP2, SETTEXTALIGN, SETARCDIRECTION}, &Player::setMode);
        on({SETTEXTCOLOR, SETBKCOLOR}, &Player::setColour);
        on({SETMITERLIMIT}, &Player::setMiterLimit);
        on({SAVEDC}, &Player::saveDC);
        on({RESTOREDC}, &Player::restoreDC);
        on({SELECTOBJECT}, &Player::selectObject);
        on({DELETEOBJECT}, &Player::deleteObject);
        on({CREATEPEN}, &Player::createPen);
        on({EXTCREATEPEN}, &Player::extCreatePen);
        on({CREATEBRUSHINDIRECT}, &Player::createBrush);
        on({CREATEDIBPATTERNBRUSHPT, CREATEMONOBRUSH}, &Player::createDibBrush);
        on({EXTCREATEFONTINDIRECTW}, &Player::createFont);
        on({MOVETOEX}, &Player::moveTo);
        on({LINETO}, &Player::lineTo);
        on({RECTANGLE, ELLIPSE, ROUNDRECT}, &Player::box);
        on({ARC, CHORD, PIE, ARCTO}, &Player::arc);
        on({ANGLEARC}, &Player::angleArc);
        on({POLYGON, POLYGON16}, &Player::polygon);
        on({POLYLINE, POLYLINE16, POLYLINETO, POLYLINETO16}, &Player::polyline);
        on({POLYPOLYLINE, POLYPOLYLINE16, POLYPOLYGON, POLYPOLYGON16}, &Player::polyPoly);
        on({POLYBEZIER, POLYBEZIER16, POLYBEZIERTO, POLYBEZIERTO16}, &Player::polyBezier);
        on({POLYDRAW, POLYDRAW16}, &Player::polyDraw);
        on({SETPIXELV}, &Player::setPixel);
        on({BEGINPATH}, &Player::beginPath);
        on({ENDPATH}, &Player::endPath);
        on({ABORTPATH}, &Player::abortPath);
        on({CLOSEFIGURE}, &Player::closeFigure);
        on({FILLPATH, STROKEPATH, STROKEANDFILLPATH, SELECTCLIPPATH}, &Player::usePath);
        on({INTERSECTCLIPRECT, EXCLUDECLIPRECT}, &Player::clipRect);
        on({EXTSELECTCLIPRGN}, &Player::selectClipRegion);
        on({FILLRGN}, &Player::fillRegion);
        on({EXTTEXTOUTW, EXTTEXTOUTA}, &Player::text);
        on({BITBLT, STRETCHBLT, STRETCHDIBITS, SETDIBITSTODEVICE, ALPHABLEND, TRANSPARENTBLT}, &Player::blit);
        return t;
    }();
    return table;
}

// Saves the context first and restores it last, so the caller gets back its clip, matrix and
// settings. The matrices and the starting clip must be ready before the first record.
base::Status Player::run() {
    setupPlayback();
    cairo_save(m_cr);
    cairo_set_antialias(m_cr, m_opts.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    resetClip();
    const auto& bytes = m_file.bytes();
    std::span<const uint8_t> all(bytes);
    const auto& table = handlers();
    // Each record begins with its type and its size in bytes, and the handler receives the whole
    // record including these eight bytes.
    for (uint32_t off : m_file.recordOffsets()) {
        uint32_t type = u32(all, off), size = u32(all, off + 4);
        if (type == EOF_)
            break;
        if (type < table.size() && table[type])
            (this->*table[type])(type, all.subspan(off, size));
        // A cairo error sticks to the context and turns later drawing into nothing, so there is no
        // point in going on.
        if (cairo_status(m_cr) != CAIRO_STATUS_SUCCESS)
            break;
    }
    // A file may end with saved states still open; they must be closed so that the last restore
    // meets the save made above.
    while (m_cairoDepth-- > 0)
        cairo_restore(m_cr);
    cairo_status_t st = cairo_status(m_cr);
    cairo_restore(m_cr);
    if (st != CAIRO_STATUS_SUCCESS)
        return base::Error{Malformed, std::string("drawing failed: ") + cairo_status_to_string(st)};
    return {};
}

} // namespace

// The destination and the clip rectangles are in device pixels of the context, since playback
// ignores the matrix it finds there. An empty clip list leaves only the destination as a limit.
base::Status playOnCairo(const EnhMetaFile& file, cairo_t* cr, const Rect& dst, const PlayOptions& options,
                         const std::vector<Rect>& clip) {
    Player p(file, cr, dst, options, clip);
    return p.run();
}

} // namespace detail

// Plays over the pixels already in the target: they are copied to a surface, drawn on and copied
// back. If playback fails midway, what was drawn until then is still copied back, and the error is
// returned.
base::Status playInto(const EnhMetaFile& file, Pixels& target, const Rect& dst, const PlayOptions& options) {
    if (target.width <= 0 || target.height <= 0 ||
        target.argb.size() != size_t(target.width) * size_t(target.height))
        return base::Error{Malformed, "target has no pixels"};
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, target.width, target.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return base::Error{Malformed, "no drawing surface"};
    }
    int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    // Row by row, because cairo chooses the stride and it may exceed the width times four.
    for (int32_t y = 0; y < target.height; ++y)
        std::memcpy(data + size_t(y) * size_t(stride), &target.argb[size_t(y) * size_t(target.width)],
                    size_t(target.width) * 4);
    cairo_surface_mark_dirty(s);
    cairo_t* cr = cairo_create(s);
    auto st = detail::playOnCairo(file, cr, dst, options);
    cairo_destroy(cr);
    // Finishes pending drawing so that the pixels read below are complete.
    cairo_surface_flush(s);
    for (int32_t y = 0; y < target.height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        // The top byte of an RGB24 pixel has no meaning, so it is set to opaque; alpha values the
        // target held before are lost.
        for (int32_t x = 0; x < target.width; ++x)
            target.argb[size_t(y) * size_t(target.width) + size_t(x)] = row[x] | 0xFF000000u;
    }
    cairo_surface_destroy(s);
    return st;
}

} // namespace emf
