/*
 * Plays the records of an enhanced metafile onto a cairo context, either one the caller supplies
 * or one made over a Pixels buffer. playInto wraps the pixels in a surface and calls playOnCairo,
 * which builds a Player and runs it. run sets up the playback matrix and the clip, then hands the
 * records in file order to play, which changes the drawing state or builds a cairo path that
 * strokeAndFill paints. Mapping records just store numbers; applyTransform turns them into cairo's
 * matrix when a drawing record needs it. Created objects sit in a table by handle, and selecting
 * one copies it into the state.
 */
#include "CairoPlayer.h"

#include "EmfFormat.h"
#include "base/Text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>

namespace emf {
using namespace fmt;

namespace detail {
namespace {

struct Colour {
    double r = 0, g = 0, b = 0;
    // A COLORREF has red in its low byte, the reverse of the ARGB words in Pixels: 0x0000FF gives
    // r = 1, g = 0, b = 0.
    static Colour ref(uint32_t c) { return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0}; }
};

// Style packs several fields into one word: the dash pattern in the low four bits, the end cap in
// 0xF00 and the join in 0xF000. setPen takes them apart with the same masks.
struct Pen {
    uint32_t style = PS_SOLID;
    double width = 0; // logical; 0 draws one device pixel
    Colour colour;
    // Masked because cap and join bits may be set as well: 0x0205 is still a null pen, though it
    // does not equal PS_NULL.
    bool null() const { return (style & 0xF) == PS_NULL; }
};

struct Brush {
    uint32_t style = BS_SOLID;
    Colour colour{1, 1, 1};
    uint32_t hatch = 0;
    // Shared, because brushes are copied into the state and onto the save stack. The surface lives
    // until the last copy goes, so deleting a brush that is still selected does not pull its
    // pattern away.
    std::shared_ptr<cairo_surface_t> pattern; // DIB pattern brushes
    bool null() const { return style == BS_NULL; }
};

struct Font {
    int32_t height = 0, width = 0, escapement = 0, weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    uint8_t charset = 0;
    std::string face;
};

// Holds one member of each sort; kind tells which one was filled in, and the others keep their
// defaults.
struct Object {
    enum Kind { PenKind, BrushKind, FontKind, OtherKind } kind = OtherKind;
    Pen pen;
    Brush brush;
    Font font;
};

struct Point {
    double x = 0, y = 0;
};

// What SAVEDC copies and RESTOREDC brings back. The clip is not here: cairo holds it, so m_stack
// and cairo's own save stack have to rise and fall together.
struct State {
    uint32_t mapMode = MM_TEXT;
    Point windowOrg, viewportOrg;
    // Extents of 1 by 1 give a scale of 1 until a record sets them, so switching to MM_ANISOTROPIC
    // alone changes nothing.
    Point windowExt{1, 1}, viewportExt{1, 1};
    // Has no initial value here; the Player constructor makes it the identity before a record can
    // be played.
    cairo_matrix_t world;
    Pen pen;
    Brush brush;
    Font font;
    Colour textColour, bkColour{1, 1, 1};
    uint32_t bkMode = OPAQUE, textAlign = 0, fillMode = ALTERNATE, arcDirection = 1, rop2 = 13;
    Point current;
    double miter = 10;
};

// cairo_surface_t is an opaque, reference-counted type, so a shared_ptr to it needs this in place
// of delete.
void surfaceDeleter(cairo_surface_t* s) { cairo_surface_destroy(s); }

class Player {
public:
    // The file and the context are borrowed and must outlive the Player. The destination, options
    // and clip are copied.
    Player(const EnhMetaFile& file, cairo_t* cr, const Rect& dst, const PlayOptions& opts, const std::vector<Rect>& clip)
        : m_file(file), m_cr(cr), m_dst(dst), m_opts(opts), m_baseClip(clip) {
        cairo_matrix_init_identity(&m_state.world);
        m_state.brush.colour = {1, 1, 1};
    }
    ~Player() {
        for (auto* p : m_savedPaths)
            cairo_path_destroy(p);
        // A path that was ended but never filled, stroked or clipped with is still held here.
        if (m_path)
            cairo_path_destroy(m_path);
    }
    base::Status run();

private:
    using Rec = std::span<const uint8_t>;
    void setupPlayback();
    void applyTransform();
    cairo_matrix_t pageMatrix() const;
    void play(uint32_t type, Rec r);
    Point pt(int32_t x, int32_t y) const { return {double(x), double(y)}; }
    void strokeAndFill(bool fill, bool stroke);
    void setSource(const Brush& b);
    void setPen();
    void rectPath(double l, double t, double r, double b);
    void arcPath(Rec r, uint32_t type);
    void polyPoints(Rec r, bool shorts, bool closeFigure, bool fill, uint32_t type);
    void polyPoly(Rec r, bool shorts, bool polygon);
    void bezierPoints(Rec r, bool shorts, bool fromCurrent);
    void polyDraw(Rec r, bool shorts);
    void text(Rec r, bool wide);
    void blit(Rec r, uint32_t type);
    void fillDeviceRect(double l, double t, double r, double b, const Colour& c);
    void clipRegion(Rec r, size_t at, uint32_t cb, uint32_t mode);
    void resetClip();
    void selectStock(uint32_t index);
    Point deviceOf(Point p);
    cairo_surface_t* surfaceFromDib(Rec info, Rec bits, bool alpha);

    const EnhMetaFile& m_file;
    cairo_t* m_cr;
    Rect m_dst;
    PlayOptions m_opts;
    std::vector<Rect> m_baseClip;
    // Both matrices are filled in by setupPlayback, which has to run before the first
    // applyTransform or region record.
    cairo_matrix_t m_playback; // reference device to target
    cairo_matrix_t m_regions;  // the same for regions, which cover whole pixels
    State m_state;
    std::vector<State> m_stack;
    // Keyed by the handle number in the records. A create record with a number already in use
    // replaces the old object.
    std::unordered_map<uint32_t, Object> m_objects;
    // While this is set, shape records add to cairo's current path and strokeAndFill returns at
    // once, so the path keeps growing until ENDPATH.
    bool m_inPath = false;
    // The finished path in device coordinates, owned here. ENDPATH sets it; the record that paints
    // or clips with it frees it and sets it back to null.
    cairo_path_t* m_path = nullptr;
    std::vector<cairo_path_t*> m_savedPaths;
    // Number of cairo_save calls made for SAVEDC and not yet undone, so that run can unwind a file
    // that ends with saves open.
    int m_cairoDepth = 0;
};

// Builds the step from page units to pixels of the reference device. Metric and English modes take
// their pixel size from the header: with 1920 pixels over 480 mm there are 4 pixels per mm, so 100
// units of MM_LOMETRIC, which are 10 mm, become 40 pixels. A header without a size in millimetres
// counts as 96 dots per inch.
cairo_matrix_t Player::pageMatrix() const {
    const auto& s = m_state;
    const Header& h = m_file.header();
    double pxPerMmX = h.millimeters.cx > 0 ? double(h.device.cx) / h.millimeters.cx : 96 / 25.4;
    double pxPerMmY = h.millimeters.cy > 0 ? double(h.device.cy) / h.millimeters.cy : 96 / 25.4;
    double sx = 1, sy = 1;
    switch (s.mapMode) {
    // In the fixed modes y grows upwards, hence the negative vertical scale here and in the four
    // modes below.
    case MM_LOMETRIC: sx = pxPerMmX / 10; sy = -pxPerMmY / 10; break;
    case MM_HIMETRIC: sx = pxPerMmX / 100; sy = -pxPerMmY / 100; break;
    case MM_LOENGLISH: sx = pxPerMmX * 0.254; sy = -pxPerMmY * 0.254; break;
    case MM_HIENGLISH: sx = pxPerMmX * 0.0254; sy = -pxPerMmY * 0.0254; break;
    case MM_TWIPS: sx = pxPerMmX * 25.4 / 1440; sy = -pxPerMmY * 25.4 / 1440; break;
    case MM_ISOTROPIC: case MM_ANISOTROPIC:
        sx = s.windowExt.x != 0 ? s.viewportExt.x / s.windowExt.x : 1;
        sy = s.windowExt.y != 0 ? s.viewportExt.y / s.windowExt.y : 1;
        if (s.mapMode == MM_ISOTROPIC) {
            // Isotropic mapping uses the smaller scale for both axes and keeps each sign. A window
            // of 100 by 100 on a viewport of 200 by 300 gives 2 and 3, so both become 2.
            double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: break;
    }
    // A viewport extent of zero would give a scale of zero and a matrix that cannot be inverted.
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
    // The offset puts the window origin on the viewport origin. With scale 2, window origin 10 and
    // viewport origin 50 it is 50 - 20 = 30, and x = 10 lands on 20 + 30 = 50.
    cairo_matrix_init(&m, sx, 0, 0, sy, s.viewportOrg.x - wx * sx, s.viewportOrg.y - wy * sy);
    return m;
}

// Sets cairo's matrix from the current state. Drawing records call it first, since mapping records
// leave cairo alone and blits and clip rectangles leave a shifted matrix behind. Points already in
// cairo's path do not move, because cairo stores them in device space.
void Player::applyTransform() {
    cairo_matrix_t page = pageMatrix(), full, tmp;
    // cairo_matrix_multiply applies its first operand first, so a point goes through world, page
    // and playback in that order. Swapping operands would scale the translations wrongly.
    cairo_matrix_multiply(&tmp, &m_state.world, &page);
    cairo_matrix_multiply(&full, &tmp, &m_playback);
    // A degenerate transform would make cairo refuse every later call.
    double det = full.xx * full.yy - full.xy * full.yx;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12 || !std::isfinite(full.x0) || !std::isfinite(full.y0))
        cairo_matrix_init_scale(&full, 1e-6, 1e-6);
    cairo_set_matrix(m_cr, &full);
}

// Derives the mapping that fits the picture's frame into the destination. The frame is in
// hundredths of a millimetre: with 1920 pixels over 480 mm, one such unit is 0.04 pixels, so a
// frame 10000 wide is 400 reference pixels, and a destination 200 wide gives a scale of 0.5.
void Player::setupPlayback() {
    const Header& h = m_file.header();
    double pxX = h.millimeters.cx > 0 ? double(h.device.cx) / (h.millimeters.cx * 100.0) : 96 / 2540.0;
    double pxY = h.millimeters.cy > 0 ? double(h.device.cy) / (h.millimeters.cy * 100.0) : 96 / 2540.0;
    double l = h.frame.left * pxX, t = h.frame.top * pxY;
    double w = (double(h.frame.right) - h.frame.left) * pxX, hh = (double(h.frame.bottom) - h.frame.top) * pxY;
    if (!(std::fabs(w) >= 1e-9 && std::fabs(hh) >= 1e-9)) { // a frame without area: use the bounds
        l = h.bounds.left;
        t = h.bounds.top;
        w = double(h.bounds.right) - h.bounds.left;
        hh = double(h.bounds.bottom) - h.bounds.top;
    }
    // Reached with a zero size when the bounds are empty as well; 1 avoids dividing by zero below.
    if (std::fabs(w) < 1e-9)
        w = 1;
    if (std::fabs(hh) < 1e-9)
        hh = 1;
    // Not made absolute: a destination whose right is less than its left gives a negative scale
    // and mirrors the picture.
    double dw = double(m_dst.right) - m_dst.left, dh = double(m_dst.bottom) - m_dst.top;
    double sx = dw / w, sy = dh / hh;
    // GDI's integer coordinates name pixel centres, cairo's name pixel
    // corners: half a pixel over puts one-pixel lines on whole pixels.
    cairo_matrix_init(&m_playback, sx, 0, 0, sy, m_dst.left - l * sx + 0.5, m_dst.top - t * sy + 0.5);
    // Region rectangles name pixel edges, not centres, so they go without the half pixel. With it,
    // each edge would fall in the middle of a pixel and be blurred by antialiasing.
    m_regions = m_playback;
    m_regions.x0 -= 0.5;
    m_regions.y0 -= 0.5;
}

// Uses the matrix cairo holds at the moment, so applyTransform must have run for the current
// record.
Point Player::deviceOf(Point p) {
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    cairo_matrix_transform_point(&m, &p.x, &p.y);
    return p;
}

// Sets the clip back to the widest area playback may touch: the destination, narrowed by the
// caller's clip list if there is one. cairo_reset_clip also drops a clip already on the context,
// so these limits have to be put back by hand every time.
void Player::resetClip() {
    cairo_reset_clip(m_cr);
    cairo_save(m_cr);
    // Both limits are in target pixels, so they must not pass through the current mapping. The
    // save and restore bring back the matrix, while the path is not part of cairo's saved state
    // and stays for cairo_clip.
    cairo_identity_matrix(m_cr);
    // A mirrored destination is turned the right way round: left 100 and right 0 give a rectangle
    // from 0 with width 100.
    cairo_rectangle(m_cr, std::min(m_dst.left, m_dst.right), std::min(m_dst.top, m_dst.bottom),
                    std::abs(double(m_dst.right) - m_dst.left), std::abs(double(m_dst.bottom) - m_dst.top));
    cairo_restore(m_cr);
    cairo_clip(m_cr);
    if (!m_baseClip.empty()) {
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        for (const Rect& r : m_baseClip)
            cairo_rectangle(m_cr, r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top);
        cairo_restore(m_cr);
        // The rectangles form one path, and the winding rule makes it their union. With even-odd,
        // a place covered by two of them would drop out.
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(m_cr);
    }
}

// Makes the brush cairo's source. Call it after the matrix is set, since patterns are tied to the
// matrix in force, and before setPen, which replaces the source.
void Player::setSource(const Brush& b) {
    if (b.style == BS_HATCHED) {
        // An 8-pixel hatch in device space, background as the mode says.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_t* c = cairo_create(s);
        // The new surface starts fully transparent, so when the mode is not OPAQUE the gaps
        // between hatch lines show what is already drawn.
        if (m_state.bkMode == OPAQUE) {
            cairo_set_source_rgb(c, m_state.bkColour.r, m_state.bkColour.g, m_state.bkColour.b);
            cairo_paint(c);
        }
        cairo_set_source_rgb(c, b.colour.r, b.colour.g, b.colour.b);
        cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(c, 1);
        uint32_t h = b.hatch;
        // 4 and 5 combine two directions, so they pass two of these tests. A line at 3.5 with
        // width 1 covers exactly pixel row or column 3, with no antialiasing across two.
        if (h == 0 || h == 4) { cairo_move_to(c, 0, 3.5); cairo_line_to(c, 8, 3.5); }
        if (h == 1 || h == 4) { cairo_move_to(c, 3.5, 0); cairo_line_to(c, 3.5, 8); }
        if (h == 2 || h == 5) { cairo_move_to(c, 0, 0); cairo_line_to(c, 8, 8); }
        if (h == 3 || h == 5) { cairo_move_to(c, 8, 0); cairo_line_to(c, 0, 8); }
        cairo_stroke(c);
        cairo_destroy(c);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t inv;
        cairo_get_matrix(m_cr, &inv);
        // A cairo pattern matrix maps user space to pattern space. Giving it the user-to-device
        // matrix makes pattern space equal device space, which cancels the mapping: the 8 by 8
        // tile neither grows nor turns with the picture.
        cairo_pattern_set_matrix(p, &inv); // keep the hatch in device pixels
        cairo_set_source(m_cr, p);
        // The context holds its own reference to the pattern, and the pattern one to the surface,
        // so this and the next line just drop ours.
        cairo_pattern_destroy(p);
        cairo_surface_destroy(s);
        return;
    }
    if ((b.style == BS_DIBPATTERNPT || b.style == BS_DIBPATTERN || b.style == BS_PATTERN) && b.pattern) {
        cairo_pattern_t* p = cairo_pattern_create_for_surface(b.pattern.get());
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        cairo_get_matrix(m_cr, &m);
        // The same trick as for hatches: one bitmap pixel covers one device pixel at any scale.
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(m_cr, p);
        cairo_pattern_destroy(p);
        return;
    }
    // Also the way out for a pattern brush without a surface, which is painted in its plain
    // colour.
    cairo_set_source_rgb(m_cr, b.colour.r, b.colour.g, b.colour.b);
}

// Sets colour, width, caps, joins and dashes for the next stroke. cairo measures width and dashes
// in user units at the time of the stroke, so the final matrix must be in place before this runs.
void Player::setPen() {
    const Pen& p = m_state.pen;
    cairo_set_source_rgb(m_cr, p.colour.r, p.colour.g, p.colour.b);
    double w = p.width;
    if (w <= 1) { // cosmetic: one device pixel whatever the transform
        double dx = 1, dy = 1;
        cairo_device_to_user_distance(m_cr, &dx, &dy);
        double userOne = std::max(std::fabs(dx), std::fabs(dy));
        double devW = 0;
        // A width above 0 and up to 1 still scales up but never goes below a device pixel. At
        // scale 3, a width of 1 is 3 pixels and is kept; at scale 0.5 it would be half a pixel, so
        // userOne = 2 is used, which is one pixel.
        if (w > 0) {
            double ux = w, uy = 0;
            cairo_user_to_device_distance(m_cr, &ux, &uy);
            devW = std::hypot(ux, uy);
        }
        w = devW > 1 ? w : userOne;
    }
    cairo_set_line_width(m_cr, w);
    uint32_t cap = p.style & 0xF00, join = p.style & 0xF000;
    // A style without cap or join bits means round for both, which is where the last branch of
    // these two choices ends.
    cairo_set_line_cap(m_cr, cap == 0x100 ? CAIRO_LINE_CAP_SQUARE : cap == 0x200 ? CAIRO_LINE_CAP_BUTT
                                                                                  : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(m_cr, join == 0x1000 ? CAIRO_LINE_JOIN_BEVEL : join == 0x2000 ? CAIRO_LINE_JOIN_MITER
                                                                                      : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(m_cr, m_state.miter);
    double unit = 1;
    {
        double dx = 1, dy = 0;
        cairo_device_to_user_distance(m_cr, &dx, &dy);
        // The length in user units of one device pixel along x, used to convert the dash lengths
        // back and forth.
        unit = std::hypot(dx, dy);
    }
    // Dash lengths count in pen widths, with at least one device pixel as the width. At scale 2
    // with a width of 3, unit is 0.5 and devWidth 6, so 18 becomes 18 * 6 * 0.5 = 54 units, which
    // is 18 times the pen width.
    double devWidth = std::max(1.0, w / unit);
    auto dashes = [&](std::initializer_list<double> d) {
        std::vector<double> v;
        for (double x : d)
            v.push_back(x * devWidth * unit);
        cairo_set_dash(m_cr, v.data(), int(v.size()), 0);
    };
    switch (p.style & 0xF) {
    case PS_DASH: dashes({18, 6}); break;
    case PS_DOT: case PS_ALTERNATE: dashes({3, 3}); break;
    case PS_DASHDOT: dashes({9, 6, 3, 6}); break;
    case PS_DASHDOTDOT: dashes({9, 3, 3, 3, 3, 3}); break;
    // Clears the dashes of an earlier pen, which cairo would otherwise keep using.
    default: cairo_set_dash(m_cr, nullptr, 0, 0); break;
    }
}

// The common end of the shape methods. Outside a path bracket it paints the current path with the
// selected brush and pen and leaves an empty path; inside one it leaves the path untouched. The
// fill goes first so that the outline lies on top.
void Player::strokeAndFill(bool fill, bool stroke) {
    if (m_inPath)
        return;
    if (m_state.rop2 == 11) { // R2_NOP
        cairo_new_path(m_cr);
        return;
    }
    if (fill && !m_state.brush.null()) {
        cairo_set_fill_rule(m_cr, m_state.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        setSource(m_state.brush);
        if (stroke && !m_state.pen.null())
            cairo_fill_preserve(m_cr);
        else
            cairo_fill(m_cr);
    }
    if (stroke && !m_state.pen.null()) {
        setPen();
        cairo_stroke(m_cr);
    }
    // Needed when neither brush nor pen painted: the path would stay and become part of the next
    // shape.
    cairo_new_path(m_cr);
}

// Adds a closed figure without starting a new path, so that it can also serve inside a path
// bracket. Corners may come in any order.
void Player::rectPath(double l, double t, double r, double b) {
    cairo_move_to(m_cr, l, t);
    cairo_line_to(m_cr, r, t);
    cairo_line_to(m_cr, r, b);
    cairo_line_to(m_cr, l, b);
    cairo_close_path(m_cr);
}

// ARC, CHORD, PIE and ARCTO: a box and two radial points.
void Player::arcPath(Rec r, uint32_t type) {
    double l = i32(r, 8), t = i32(r, 12), rr = i32(r, 16), b = i32(r, 20);
    double sx = i32(r, 24), sy = i32(r, 28), ex = i32(r, 32), ey = i32(r, 36);
    double cx = (l + rr) / 2, cy = (t + b) / 2, rx = std::fabs(rr - l) / 2, ry = std::fabs(b - t) / 2;
    // A box without width or height has no ellipse, and the divisions below need both radii.
    if (rx < 1e-9 || ry < 1e-9)
        return;
    // Dividing by the radii turns the ellipse into a unit circle, so the angles are those
    // cairo_arc needs after the scale. In a box from 0,0 to 200,100, a start at 200,50 gives a1 =
    // 0 and an end at 100,0 gives a2 = -pi/2.
    double a1 = std::atan2((sy - cy) / ry, (sx - cx) / rx), a2 = std::atan2((ey - cy) / ry, (ex - cx) / rx);
    if (!m_inPath && type != ARCTO)
        cairo_new_path(m_cr);
    cairo_save(m_cr);
    cairo_translate(m_cr, cx, cy);
    cairo_scale(m_cr, rx, ry);
    double x0 = std::cos(a1), y0 = std::sin(a1);
    if (type == PIE) {
        // The first radius is drawn here; closing the figure later draws the second one back to
        // the centre.
        cairo_move_to(m_cr, 0, 0);
        cairo_line_to(m_cr, x0, y0);
    } else if (type == ARCTO) {
        // Without a move first, this draws the line that joins the current position to the start
        // of the arc.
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
    // Undoes the unit-circle scale before the stroke; otherwise the pen would be stretched with
    // the ellipse. The path itself survives the restore.
    cairo_restore(m_cr);
    if (type == ARCTO)
        m_state.current = {cx + rx * std::cos(a2), cy + ry * std::sin(a2)};
    strokeAndFill(type == PIE || type == CHORD, true);
}

// Handles polygons and polylines with one list of points. The count is at offset 24 and the points
// follow at 28, as pairs of 16-bit values (4 bytes a point) or 32-bit values (8 bytes).
void Player::polyPoints(Rec r, bool shorts, bool closeFigure, bool fill, uint32_t type) {
    uint32_t n = u32(r, 24);
    auto at = [&](uint32_t i) {
        return shorts ? Point{double(i16(r, 28 + 4 * i)), double(i16(r, 30 + 4 * i))}
                      : Point{double(i32(r, 28 + 8 * i)), double(i32(r, 32 + 8 * i))};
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
        // The first point was used for the move. The variants that start from the current position
        // have no such point and draw a line to all of theirs.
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

// Draws several figures as one path with a single fill and stroke, so that the polygon fill mode
// decides what happens where they overlap. This is how holes come about.
void Player::polyPoly(Rec r, bool shorts, bool polygon) {
    uint32_t polys = u32(r, 24);
    // The counts start at 32, one 32-bit number per figure, and the points of all figures follow
    // in one run.
    size_t base = 32 + size_t(polys) * 4;
    size_t k = 0;
    if (!m_inPath)
        cairo_new_path(m_cr);
    for (uint32_t p = 0; p < polys; ++p) {
        uint32_t count = u32(r, 32 + 4 * p);
        // k does not start again with each figure. With two figures of 3 and 4 points in 16-bit
        // form, base is 40 and the second figure begins at k = 3, offset 52.
        for (uint32_t i = 0; i < count; ++i, ++k) {
            double x = shorts ? i16(r, base + 4 * k) : i32(r, base + 8 * k);
            double y = shorts ? i16(r, base + 4 * k + 2) : i32(r, base + 8 * k + 4);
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

// Draws joined Bezier curves, which are never filled here. With fromCurrent the first curve starts
// at the current position, otherwise at the first point of the list.
void Player::bezierPoints(Rec r, bool shorts, bool fromCurrent) {
    uint32_t n = u32(r, 24);
    auto at = [&](uint32_t i) {
        return shorts ? Point{double(i16(r, 28 + 4 * i)), double(i16(r, 30 + 4 * i))}
                      : Point{double(i32(r, 28 + 8 * i)), double(i32(r, 32 + 8 * i))};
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
    // Each curve takes two control points and an end point. From a start point in the list, 7
    // points make two curves; an eighth would be left over and is not drawn.
    for (; i + 2 < n; i += 3) {
        Point a = at(i), b = at(i + 1), c = at(i + 2);
        cairo_curve_to(m_cr, a.x, a.y, b.x, b.y, c.x, c.y);
    }
    if (fromCurrent)
        m_state.current = at(n - 1);
    strokeAndFill(false, true);
}

// Mixes moves, lines and curves, as told by one type byte per point; these bytes follow the point
// array. Bit 0 closes the figure after the point, and bits 1 and 2 give its kind.
void Player::polyDraw(Rec r, bool shorts) {
    uint32_t n = u32(r, 24);
    size_t types = 28 + size_t(n) * (shorts ? 4 : 8);
    auto at = [&](uint32_t i) {
        return shorts ? Point{double(i16(r, 28 + 4 * i)), double(i16(r, 30 + 4 * i))}
                      : Point{double(i32(r, 28 + 8 * i)), double(i32(r, 32 + 8 * i))};
    };
    if (!m_inPath)
        cairo_new_path(m_cr);
    cairo_move_to(m_cr, m_state.current.x, m_state.current.y);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t t = r[types + i];
        Point p = at(i);
        if ((t & 6) == 6) {
            cairo_move_to(m_cr, p.x, p.y);
        } else if ((t & 6) == 2) {
            cairo_line_to(m_cr, p.x, p.y);
        } else if ((t & 6) == 4 && i + 2 < n) {
            Point b = at(i + 1), c = at(i + 2);
            cairo_curve_to(m_cr, p.x, p.y, b.x, b.y, c.x, c.y);
            i += 2;
            p = c;
            t = r[types + i];
        }
        if (t & 1)
            cairo_close_path(m_cr);
        m_state.current = p;
    }
    strokeAndFill(false, true);
}

// Fills with a plain colour, apart from the brush, the pen and the path bracket. The corners are
// in the user space in force: text passes logical units, while SETPIXELV switches to device pixels
// first.
void Player::fillDeviceRect(double l, double t, double r, double b, const Colour& c) {
    cairo_new_path(m_cr);
    rectPath(l, t, r, b);
    cairo_set_source_rgb(m_cr, c.r, c.g, c.b);
    cairo_fill(m_cr);
}

// Draws one string through Pango. Placement, size and angle are worked out from the matrix first;
// then the drawing is done in device pixels with the text origin at 0,0, so that glyphs are not
// distorted by the mapping.
void Player::text(Rec r, bool wide) {
    uint32_t chars = u32(r, 44), offString = u32(r, 48), options = u32(r, 52), offDx = u32(r, 72);
    double x = i32(r, 36), y = i32(r, 40);
    // The rectangle is painted before the early return below, because an empty string with this
    // option is a way to fill a rectangle.
    if (options & ETO_OPAQUE) {
        double l = i32(r, 56), t = i32(r, 60), rr = i32(r, 64), b = i32(r, 68);
        fillDeviceRect(l, t, rr, b, m_state.bkColour);
    }
    if (chars == 0 || (options & ETO_GLYPH_INDEX))
        return;
    std::u16string str;
    if (wide) {
        for (uint32_t i = 0; i < chars; ++i)
            str.push_back(char16_t(u16(r, offString + 2 * i)));
    } else {
        // Offsets count from the start of the record, header included. The bytes are taken
        // straight from it, so offString + chars must lie within r.
        std::string bytes(reinterpret_cast<const char*>(r.data()) + offString, chars);
        auto w = (m_state.font.charset == 134 || m_state.font.charset == 136) ? base::gbkToUtf16(bytes)
                                                                              : base::Result<std::u16string>(u"");
        // If decoding fails or gives nothing, each byte becomes the character with the same
        // number, as in Latin-1.
        if (w && !w.value().empty())
            str = w.value();
        else
            for (unsigned char c : bytes)
                str.push_back(char16_t(c));
    }
    std::vector<double> dx;
    // The widths fit only when there is one character per count. Where 4 bytes decode to 2
    // characters the sizes differ, and Pango's own spacing is used.
    if (offDx && str.size() == chars) {
        // With ETO_PDY the array holds x and y pairs, so every second number is stepped over.
        size_t step = (options & ETO_PDY) ? 8 : 4;
        for (uint32_t i = 0; i < chars; ++i)
            dx.push_back(i32(r, offDx + step * i));
    }
    // In this mode the record's own position is ignored; the text starts where the last one ended,
    // and the position moves on after drawing.
    if (m_state.textAlign & TA_UPDATECP) {
        x = m_state.current.x;
        y = m_state.current.y;
    }
    // Text stays upright on the page whatever the sign of the mapping.
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    double ex = m.xx, ey = m.yx, fx = m.xy, fy = m.yy;
    double scaleX = std::hypot(ex, ey), scaleY = std::hypot(fx, fy);
    if (scaleX < 1e-12 || scaleY < 1e-12)
        return;
    // Escapement is in tenths of a degree. With both scales positive, 900 gives -pi/2, and since y
    // points down this turns the text counter-clockwise.
    double angle = std::atan2(ey, ex) - m_state.font.escapement * M_PI / 1800.0 * (m.xx * m.yy < 0 ? -1 : 1);
    if (m.xx < 0 && m.yy > 0)
        angle += M_PI; // mirrored in x only: keep the reading direction
    // Must be taken before the matrix is replaced by the identity below.
    Point origin = deviceOf({x, y});
    // A negative height is the em size itself; zero means 12 units. At scale 2, a height of -20
    // gives 40 device pixels and a height of 20 gives 20 * 0.8 * 2 = 32.
    double em = m_state.font.height == 0 ? 12 : std::fabs(double(m_state.font.height));
    if (m_state.font.height > 0)
        em *= 0.8; // a positive height is the cell, the em is smaller
    double emDev = em * scaleY;
    // Text too small to see or absurdly large is not drawn, which keeps extreme sizes away from
    // the font code.
    if (emDev < 0.5 || emDev > 10000)
        return;

    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_translate(m_cr, origin.x, origin.y);
    cairo_rotate(m_cr, angle);
    PangoLayout* layout = pango_cairo_create_layout(m_cr);
    PangoFontDescription* desc = pango_font_description_new();
    std::string family = m_state.font.face.empty() ? std::string("DejaVu Sans") : m_state.font.face;
    // Pango takes a comma-separated list and tries the families in turn, so missing fonts and
    // characters fall back to these two.
    family += ",DejaVu Sans,WenQuanYi Micro Hei";
    pango_font_description_set_family(desc, family.c_str());
    // An absolute size is in device units, so the resolution set for Pango does not scale it
    // again.
    pango_font_description_set_absolute_size(desc, emDev * PANGO_SCALE);
    // A weight of 0 means no preference and becomes 400, the normal weight. The clamp keeps the
    // number in Pango's range.
    pango_font_description_set_weight(desc, PangoWeight(std::clamp(m_state.font.weight ? m_state.font.weight : 400, 100, 1000)));
    if (m_state.font.italic)
        pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
    pango_layout_set_font_description(layout, desc);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, m_opts.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    // Unrounded advances keep the text width in proportion to the picture at small sizes.
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), fo);
    cairo_font_options_destroy(fo);
    // Font options belong to the context, and the layout does not notice a change there by itself;
    // this makes it lay out again.
    pango_layout_context_changed(layout);

    std::string utf8 = base::utf16ToUtf8(str);
    pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
    double width = logical.width;
    if (!dx.empty()) {
        // The given widths are logical units. Their scaled sum replaces Pango's width, so
        // alignment and background agree with where the characters will stand.
        width = 0;
        for (double d : dx)
            width += d * scaleX;
    }
    double ox = 0, oy = 0;
    // Alignment is compared as a whole field, not bit by bit: TA_CENTER contains the bit of
    // TA_RIGHT, and TA_BASELINE that of TA_BOTTOM.
    uint32_t h = m_state.textAlign & 6, v = m_state.textAlign & 24;
    if (h == TA_CENTER)
        ox = -width / 2;
    else if (h == TA_RIGHT)
        ox = -width;
    if (v == TA_BASELINE)
        oy = -baseline;
    else if (v == TA_BOTTOM)
        oy = -logical.height;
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
        for (size_t i = 0; i < str.size(); ++i) {
            std::string one = base::utf16ToUtf8(str.substr(i, 1));
            pango_layout_set_text(layout, one.c_str(), int(one.size()));
            cairo_move_to(m_cr, pos, oy);
            pango_cairo_show_layout(m_cr, layout);
            pos += dx[i] * scaleX;
        }
    }
    if (m_state.textAlign & TA_UPDATECP)
        m_state.current.x += width / scaleX;
    pango_font_description_free(desc);
    g_object_unref(layout);
    cairo_restore(m_cr);
}

// Turns a device-independent bitmap into a cairo image, or gives nullptr if it cannot be decoded
// or the surface cannot be made. The caller owns the surface and must destroy it.
cairo_surface_t* Player::surfaceFromDib(Rec info, Rec bits, bool alpha) {
    auto pixels = decodeDib(info, bits);
    if (!pixels)
        return nullptr;
    const Pixels& p = pixels.value();
    cairo_surface_t* s = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, p.width, p.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // cairo asks for a flush before its pixels are touched directly and a mark_dirty afterwards,
    // so that it does not work from stale copies.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int32_t y = 0; y < p.height; ++y) {
        // Rows are found by stride, which may be larger than width * 4.
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int32_t x = 0; x < p.width; ++x) {
            uint32_t c = p.at(x, y);
            if (!alpha) {
                row[x] = c | 0xFF000000u;
                continue;
            }
            uint32_t a = c >> 24;
            // cairo wants colours already multiplied by alpha. 0x80FF0000 has a = 128, so red
            // becomes 255 * 128 / 255 = 128 and the word is 0x80800000.
            uint32_t rr = ((c >> 16) & 0xFF) * a / 255, gg = ((c >> 8) & 0xFF) * a / 255, bb = (c & 0xFF) * a / 255;
            row[x] = a << 24 | rr << 16 | gg << 8 | bb;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// Copies a bitmap to a rectangle, or fills the rectangle when the record carries no bitmap. First
// the two record layouts are read into one set of variables: d for destination, s for source, c
// for sizes.
void Player::blit(Rec r, uint32_t type) {
    double xd, yd, cxd, cyd, xs, ys, cxs, cys;
    uint32_t rop, offBmi, cbBmi, offBits, cbBits;
    if (type == STRETCHDIBITS || type == SETDIBITSTODEVICE) {
        xd = i32(r, 24); yd = i32(r, 28); xs = i32(r, 32); ys = i32(r, 36);
        cxs = i32(r, 40); cys = i32(r, 44);
        offBmi = u32(r, 48); cbBmi = u32(r, 52); offBits = u32(r, 56); cbBits = u32(r, 60);
        if (type == STRETCHDIBITS) {
            rop = u32(r, 68);
            cxd = i32(r, 72);
            cyd = i32(r, 76);
        } else {
            // This record has no raster operation and no separate destination size, so it is a
            // plain copy with one source pixel to one logical unit.
            rop = SRCCOPY;
            cxd = cxs;
            cyd = cys;
        }
    } else {
        xd = i32(r, 24); yd = i32(r, 28); cxd = i32(r, 32); cyd = i32(r, 36);
        rop = u32(r, 40);
        xs = i32(r, 44); ys = i32(r, 48);
        offBmi = u32(r, 84); cbBmi = u32(r, 88); offBits = u32(r, 92); cbBits = u32(r, 96);
        bool stretch = type != BITBLT;
        // BITBLT records carry no source size; source and destination are equally large.
        cxs = stretch ? i32(r, 100) : cxd;
        cys = stretch ? i32(r, 104) : cyd;
    }
    // Blits cover whole pixels: undo the half-pixel shift of lines.
    cairo_matrix_t shifted;
    cairo_get_matrix(m_cr, &shifted);
    shifted.x0 -= 0.5;
    shifted.y0 -= 0.5;
    // The shifted matrix is left in place on return. The next drawing record replaces it through
    // applyTransform.
    cairo_set_matrix(m_cr, &shifted);
    cairo_new_path(m_cr);
    if (cbBmi == 0) { // a pattern blit: brush, black or white over the rectangle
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
    Rec info = r.subspan(offBmi, cbBmi), bits = r.subspan(offBits, cbBits);
    // For ALPHABLEND the field holds blend settings, not a raster operation: bit 24 says that the
    // pixels have their own alpha, and bits 16 to 23 hold a constant one. A value of 0x01800000
    // means both, with a constant of 128 / 255.
    bool alpha = type == ALPHABLEND && ((rop >> 24) & 1);
    cairo_surface_t* s = surfaceFromDib(info, bits, alpha);
    if (!s)
        return;
    int32_t w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // A positive height in the bitmap header means that rows are stored from the bottom up; a
    // negative one means top down. The smallest header with this 32-bit field at offset 8 is 40
    // bytes long.
    bool bottomUp = u32(info, 0) >= 40 && i32(info, 8) > 0;
    if ((type == STRETCHDIBITS || type == SETDIBITSTODEVICE) && bottomUp)
        ys = h - ys - cys; // those calls count source rows from the bottom
    // A zero size would divide by zero or give a scale that cairo rejects for good.
    if (cxs == 0 || cys == 0 || cxd == 0 || cyd == 0) {
        cairo_surface_destroy(s);
        return;
    }
    cairo_save(m_cr);
    rectPath(xd, yd, xd + cxd, yd + cyd);
    // The source is the whole bitmap; without this clip, pixels outside the chosen part would be
    // painted around the destination. The restore below lifts it again together with the matrix
    // and the operator.
    cairo_clip(m_cr);
    cairo_translate(m_cr, xd, yd);
    cairo_scale(m_cr, cxd / cxs, cyd / cys);
    // The negative offset puts source pixel xs,ys on the destination corner. A negative
    // destination size makes the scale negative, so the bitmap comes out mirrored.
    cairo_set_source_surface(m_cr, s, -xs, -ys);
    // Enlarged pixels keep hard edges instead of being blended with their neighbours. The filter
    // belongs to the source pattern, so it has to be set after the source.
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_NEAREST);
    switch (rop) {
    // The operators stand in for bitwise operations. For black and white they agree: multiplying
    // by white keeps the destination and by black clears it, as AND does. For colours in between
    // they are an approximation.
    case 0x008800C6: cairo_set_operator(m_cr, CAIRO_OPERATOR_MULTIPLY); break;  // SRCAND
    case 0x00EE0086: cairo_set_operator(m_cr, CAIRO_OPERATOR_LIGHTEN); break;   // SRCPAINT
    case 0x00660046: cairo_set_operator(m_cr, CAIRO_OPERATOR_DIFFERENCE); break; // SRCINVERT
    default: break;
    }
    double alphaConst = type == ALPHABLEND ? ((rop >> 16) & 0xFF) / 255.0 : 1.0;
    cairo_paint_with_alpha(m_cr, alphaConst);
    cairo_restore(m_cr);
    (void)w;
    cairo_surface_destroy(s);
}

// Applies region data starting at offset at, with cb bytes. The data opens with a 32-byte header
// that has the rectangle count at offset 8; the rectangles follow at 16 bytes each.
void Player::clipRegion(Rec r, size_t at, uint32_t cb, uint32_t mode) {
    if (cb == 0) {
        // A copy without a region means no clip of the file's own, so the base clip comes back.
        // Other modes have nothing to combine and change nothing.
        if (mode == RGN_COPY)
            resetClip();
        return;
    }
    uint32_t count = u32(r, at + 8);
    // Region rectangles are in device units of the reference device.
    cairo_save(m_cr);
    cairo_set_matrix(m_cr, &m_regions);
    cairo_new_path(m_cr);
    for (uint32_t i = 0; i < count; ++i) {
        size_t o = at + 32 + 16 * size_t(i);
        double l = i32(r, o), t = i32(r, o + 4), rr = i32(r, o + 8), b = i32(r, o + 12);
        cairo_rectangle(m_cr, l, t, rr - l, b - t);
    }
    cairo_restore(m_cr);
    // Saved because resetClip builds its own rectangles in cairo's path and uses them up. It is
    // read and appended under the same matrix, so the points come back unchanged.
    cairo_path_t* region = cairo_copy_path(m_cr);
    cairo_new_path(m_cr);
    if (mode == RGN_COPY) {
        resetClip();
        cairo_append_path(m_cr, region);
        // Region rectangles that touch or overlap count as their union.
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(m_cr);
    } else if (mode == RGN_AND) {
        cairo_append_path(m_cr, region);
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(m_cr);
    }
    // OR, XOR and DIFF widen or punch the clip; without region algebra the
    // current clip is kept, which draws more rather than less.
    cairo_path_destroy(region);
}

// Stock objects have no entry in m_objects; the state gets them directly. Pens have width 0, which
// setPen draws one device pixel wide.
void Player::selectStock(uint32_t index) {
    switch (index) {
    case WHITE_BRUSH: m_state.brush = Brush{BS_SOLID, {1, 1, 1}, 0, {}}; break;
    case LTGRAY_BRUSH: m_state.brush = Brush{BS_SOLID, Colour::ref(0xC0C0C0), 0, {}}; break;
    case GRAY_BRUSH: m_state.brush = Brush{BS_SOLID, Colour::ref(0x808080), 0, {}}; break;
    case DKGRAY_BRUSH: m_state.brush = Brush{BS_SOLID, Colour::ref(0x404040), 0, {}}; break;
    case BLACK_BRUSH: m_state.brush = Brush{BS_SOLID, {0, 0, 0}, 0, {}}; break;
    case NULL_BRUSH: m_state.brush = Brush{BS_NULL, {}, 0, {}}; break;
    case WHITE_PEN: m_state.pen = Pen{PS_SOLID, 0, {1, 1, 1}}; break;
    case BLACK_PEN: m_state.pen = Pen{PS_SOLID, 0, {0, 0, 0}}; break;
    case NULL_PEN: m_state.pen = Pen{PS_NULL, 0, {}}; break;
    case DC_BRUSH: case DC_PEN: break;
    default:
        // The stock fonts form one range of numbers with the default palette in the middle, which
        // is no font and is left out. They all become the default Font, so text uses 12 units and
        // the fallback family.
        if (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT && index != DEFAULT_PALETTE)
            m_state.font = Font{};
        break;
    }
}

// Carries out one record. r starts at the record header, with type and size in the first 8 bytes,
// so parameters begin at offset 8; drawing records that carry bounds have them there and their
// data from 24 on. Types without a case are skipped.
void Player::play(uint32_t type, Rec r) {
    State& s = m_state;
    auto needTransform = [&] { applyTransform(); };
    switch (type) {
    case SETMAPMODE: s.mapMode = u32(r, 8); break;
    case SETWINDOWORGEX: s.windowOrg = pt(i32(r, 8), i32(r, 12)); break;
    case SETWINDOWEXTEX:
        // The fixed modes have their own scale, so a window extent sent while one is active is
        // dropped, not kept for later.
        if (s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC)
            s.windowExt = pt(i32(r, 8), i32(r, 12));
        break;
    case SETVIEWPORTORGEX: s.viewportOrg = pt(i32(r, 8), i32(r, 12)); break;
    case SETVIEWPORTEXTEX:
        if (s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC)
            s.viewportExt = pt(i32(r, 8), i32(r, 12));
        break;
    case SCALEWINDOWEXTEX: case SCALEVIEWPORTEXTEX: {
        double xn = i32(r, 8), xd = i32(r, 12), yn = i32(r, 16), yd = i32(r, 20);
        // A zero divisor would store an infinite extent; the record is ignored and the old one
        // stays.
        if (xd == 0 || yd == 0)
            break;
        Point& e = type == SCALEWINDOWEXTEX ? s.windowExt : s.viewportExt;
        e.x = e.x * xn / xd;
        e.y = e.y * yn / yd;
        break;
    }
    case SETWORLDTRANSFORM:
        cairo_matrix_init(&s.world, f32(r, 8), f32(r, 12), f32(r, 16), f32(r, 20), f32(r, 24), f32(r, 28));
        break;
    case MODIFYWORLDTRANSFORM: {
        cairo_matrix_t x, out;
        cairo_matrix_init(&x, f32(r, 8), f32(r, 12), f32(r, 16), f32(r, 20), f32(r, 24), f32(r, 28));
        uint32_t mode = u32(r, 32);
        if (mode == MWT_IDENTITY)
            cairo_matrix_init_identity(&s.world);
        else if (mode == MWT_LEFTMULTIPLY) {
            // The record's matrix acts first and then the old world matrix; the right-multiply
            // case below is the other way round. The order matters as soon as one rotates or
            // scales and the other moves.
            cairo_matrix_multiply(&out, &x, &s.world);
            s.world = out;
        } else if (mode == MWT_RIGHTMULTIPLY) {
            cairo_matrix_multiply(&out, &s.world, &x);
            s.world = out;
        } else if (mode == MWT_SET)
            s.world = x;
        break;
    }
    case SETBKMODE: s.bkMode = u32(r, 8); break;
    case SETPOLYFILLMODE: s.fillMode = u32(r, 8); break;
    case SETROP2: s.rop2 = u32(r, 8); break;
    case SETTEXTALIGN: s.textAlign = u32(r, 8); break;
    case SETTEXTCOLOR: s.textColour = Colour::ref(u32(r, 8)); break;
    case SETBKCOLOR: s.bkColour = Colour::ref(u32(r, 8)); break;
    case SETARCDIRECTION: s.arcDirection = u32(r, 8); break;
    case SETMITERLIMIT: {
        uint32_t v = u32(r, 8);
        float f = f32(r, 8);
        // The limit may be stored as an integer or as a float. Small numbers are taken as
        // integers; the bits of 10.0f read as an integer are far above 1000, so those are read as
        // a float. Anything else falls back to 10.
        s.miter = (v > 0 && v < 1000) ? double(v) : (std::isfinite(f) && f >= 1 ? f : 10.0);
        break;
    }
    case SAVEDC:
        // Deeper saves are ignored, which bounds the memory a file can claim. State and cairo are
        // saved together or not at all.
        if (m_stack.size() < 1024) {
            m_stack.push_back(s);
            m_savedPaths.push_back(m_path ? nullptr : nullptr);
            cairo_save(m_cr);
            ++m_cairoDepth;
        }
        break;
    case RESTOREDC: {
        int32_t n = i32(r, 8);
        size_t depth = m_stack.size();
        size_t target;
        // Negative numbers count back from the newest save, positive ones name a level from the
        // bottom. With three saves, -1 pops one and 1 pops all three. Zero and levels that do not
        // exist are ignored.
        if (n < 0) {
            // Widened first, because the smallest 32-bit number has no positive counterpart in 32
            // bits.
            if (size_t(-int64_t(n)) > depth)
                break;
            target = depth - size_t(-int64_t(n));
        } else {
            if (n == 0 || size_t(n) > depth)
                break;
            target = size_t(n) - 1;
        }
        while (m_stack.size() > target) {
            // Every level on the way is popped, since cairo_restore undoes just one save and
            // brings back the clip of that level.
            s = m_stack.back();
            m_stack.pop_back();
            m_savedPaths.pop_back();
            cairo_restore(m_cr);
            --m_cairoDepth;
        }
        break;
    }
    case SELECTOBJECT: {
        uint32_t h = u32(r, 8);
        if (h & kStockBit) {
            selectStock(h & ~kStockBit);
            break;
        }
        auto it = m_objects.find(h);
        if (it == m_objects.end())
            break;
        // The object is copied, so the selection outlives a later DELETEOBJECT for the same
        // handle. An unknown handle leaves the selection as it was.
        const Object& o = it->second;
        if (o.kind == Object::PenKind)
            s.pen = o.pen;
        else if (o.kind == Object::BrushKind)
            s.brush = o.brush;
        else if (o.kind == Object::FontKind)
            s.font = o.font;
        break;
    }
    case DELETEOBJECT: m_objects.erase(u32(r, 8)); break;
    case CREATEPEN: {
        Object o;
        o.kind = Object::PenKind;
        // The width is stored as a point whose y has no meaning, so offset 20 is stepped over.
        o.pen = Pen{u32(r, 12), double(i32(r, 16)), Colour::ref(u32(r, 24))};
        m_objects[u32(r, 8)] = o;
        break;
    }
    case EXTCREATEPEN: {
        Object o;
        o.kind = Object::PenKind;
        uint32_t style = u32(r, 28);
        bool geometric = (style & 0x00010000) != 0;
        // Only pens with this bit have a width in logical units. Others get 0, which setPen turns
        // into one device pixel.
        o.pen = Pen{style, geometric ? double(u32(r, 32)) : 0.0, Colour::ref(u32(r, 40))};
        // A pen whose lines are filled with a hollow brush draws nothing, so it becomes a null
        // pen.
        if (u32(r, 36) == BS_NULL)
            o.pen.style = PS_NULL;
        m_objects[u32(r, 8)] = o;
        break;
    }
    case CREATEBRUSHINDIRECT: {
        Object o;
        o.kind = Object::BrushKind;
        o.brush = Brush{u32(r, 12), Colour::ref(u32(r, 16)), u32(r, 20), {}};
        m_objects[u32(r, 8)] = o;
        break;
    }
    case CREATEDIBPATTERNBRUSHPT: case CREATEMONOBRUSH: {
        Object o;
        o.kind = Object::BrushKind;
        o.brush = Brush{BS_DIBPATTERNPT, Colour::ref(0x808080), 0, {}};
        cairo_surface_t* surf = surfaceFromDib(r.subspan(u32(r, 16), u32(r, 20)), r.subspan(u32(r, 24), u32(r, 28)), false);
        if (surf)
            o.brush.pattern = std::shared_ptr<cairo_surface_t>(surf, surfaceDeleter);
        else
            o.brush.style = BS_SOLID;
        m_objects[u32(r, 8)] = o;
        break;
    }
    case EXTCREATEFONTINDIRECTW: {
        Object o;
        o.kind = Object::FontKind;
        Font& f = o.font;
        f.height = i32(r, 12);
        f.width = i32(r, 16);
        f.escapement = i32(r, 20);
        f.weight = i32(r, 28);
        f.italic = r[32] != 0;
        f.underline = r[33] != 0;
        f.strikeOut = r[34] != 0;
        f.charset = r[35];
        std::u16string face;
        // The name has room for 32 characters and need not end in a zero when it fills them all.
        for (int i = 0; i < 32; ++i) {
            char16_t c = char16_t(u16(r, 40 + 2 * i));
            if (!c)
                break;
            face.push_back(c);
        }
        f.face = base::utf16ToUtf8(face);
        m_objects[u32(r, 8)] = o;
        break;
    }
    case MOVETOEX:
        s.current = pt(i32(r, 8), i32(r, 12));
        // Outside a path the position is just remembered. Inside one it must also start a new
        // figure in cairo's path, or the next line would join on to the last.
        if (m_inPath) {
            needTransform();
            cairo_move_to(m_cr, s.current.x, s.current.y);
        }
        break;
    case LINETO: {
        needTransform();
        Point to = pt(i32(r, 8), i32(r, 12));
        if (!m_inPath) {
            cairo_new_path(m_cr);
            cairo_move_to(m_cr, s.current.x, s.current.y);
        } else if (!cairo_has_current_point(m_cr)) {
            cairo_move_to(m_cr, s.current.x, s.current.y);
        }
        cairo_line_to(m_cr, to.x, to.y);
        s.current = to;
        strokeAndFill(false, true);
        break;
    }
    case RECTANGLE: case ELLIPSE: case ROUNDRECT: {
        needTransform();
        double l = i32(r, 8), t = i32(r, 12), rr = i32(r, 16), b = i32(r, 20);
        if (!m_inPath)
            cairo_new_path(m_cr);
        if (type == RECTANGLE) {
            rectPath(l, t, rr, b);
        } else {
            // An ellipse is treated as a rounded rectangle whose corners take up half the box. For
            // ROUNDRECT the record gives the full width and height of the corner ellipse, so 20 by
            // 20 means radii of 10.
            double rx = type == ELLIPSE ? std::fabs(rr - l) / 2 : std::fabs(double(i32(r, 24))) / 2;
            double ry = type == ELLIPSE ? std::fabs(b - t) / 2 : std::fabs(double(i32(r, 28))) / 2;
            double x0 = std::min(l, rr), y0 = std::min(t, b), x1 = std::max(l, rr), y1 = std::max(t, b);
            // Corners larger than the box would cross each other; at this limit opposite ones just
            // meet.
            rx = std::min(rx, (x1 - x0) / 2);
            ry = std::min(ry, (y1 - y0) / 2);
            if (rx < 1e-9 || ry < 1e-9) {
                rectPath(x0, y0, x1, y1);
            } else {
                // Adds a quarter ellipse on a scaled unit circle, with the scale undone before the
                // stroke. Angles grow clockwise on the page, and cairo_arc joins each corner to
                // the one before with a straight line.
                auto corner = [&](double cx, double cy, double a0) {
                    cairo_save(m_cr);
                    cairo_translate(m_cr, cx, cy);
                    cairo_scale(m_cr, rx, ry);
                    cairo_arc(m_cr, 0, 0, 1, a0, a0 + M_PI / 2);
                    cairo_restore(m_cr);
                };
                // Without it, cairo would draw a line from the last point of an open path to the
                // first corner.
                cairo_new_sub_path(m_cr);
                corner(x1 - rx, y0 + ry, -M_PI / 2);
                corner(x1 - rx, y1 - ry, 0);
                corner(x0 + rx, y1 - ry, M_PI / 2);
                corner(x0 + rx, y0 + ry, M_PI);
                cairo_close_path(m_cr);
            }
        }
        strokeAndFill(true, true);
        break;
    }
    case ARC: case CHORD: case PIE: case ARCTO:
        needTransform();
        // The arc begins with a line from the current position, so that point has to be in the
        // path before arcPath runs.
        if (type == ARCTO && !m_inPath) {
            cairo_new_path(m_cr);
            cairo_move_to(m_cr, s.current.x, s.current.y);
        }
        arcPath(r, type);
        break;
    case ANGLEARC: {
        needTransform();
        double cx = i32(r, 8), cy = i32(r, 12), rad = u32(r, 16), a0 = f32(r, 20), sweep = f32(r, 24);
        // More than a hundred turns or a value that is no number is skipped, as cairo would add
        // segments for every turn.
        if (!std::isfinite(a0) || !std::isfinite(sweep) || std::fabs(sweep) > 36000)
            break;
        if (!m_inPath) {
            cairo_new_path(m_cr);
            cairo_move_to(m_cr, s.current.x, s.current.y);
        }
        // The record counts degrees counter-clockwise, while cairo's angles run clockwise with y
        // down, hence the minus signs. A start of 0 and a sweep of 90 go from 0 to -pi/2, from the
        // right side up to the top.
        double a = -a0 * M_PI / 180, b = -(a0 + sweep) * M_PI / 180;
        cairo_line_to(m_cr, cx + rad * std::cos(a), cy + rad * std::sin(a));
        if (sweep >= 0)
            cairo_arc_negative(m_cr, cx, cy, rad, a, b);
        else
            cairo_arc(m_cr, cx, cy, rad, a, b);
        s.current = {cx + rad * std::cos(b), cy + rad * std::sin(b)};
        strokeAndFill(false, true);
        break;
    }
    case POLYGON: case POLYGON16:
        needTransform();
        polyPoints(r, type == POLYGON16, true, true, type);
        break;
    case POLYLINE: case POLYLINE16: case POLYLINETO: case POLYLINETO16:
        needTransform();
        polyPoints(r, type == POLYLINE16 || type == POLYLINETO16, false, false, type);
        break;
    case POLYPOLYLINE: case POLYPOLYLINE16: case POLYPOLYGON: case POLYPOLYGON16:
        needTransform();
        polyPoly(r, type == POLYPOLYLINE16 || type == POLYPOLYGON16, type == POLYPOLYGON || type == POLYPOLYGON16);
        break;
    case POLYBEZIER: case POLYBEZIER16: case POLYBEZIERTO: case POLYBEZIERTO16:
        needTransform();
        bezierPoints(r, type == POLYBEZIER16 || type == POLYBEZIERTO16, type == POLYBEZIERTO || type == POLYBEZIERTO16);
        break;
    case POLYDRAW: case POLYDRAW16:
        needTransform();
        polyDraw(r, type == POLYDRAW16);
        break;
    case SETPIXELV: {
        needTransform();
        Point d = deviceOf(pt(i32(r, 8), i32(r, 12)));
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        // One whole device pixel at any scale. The half-pixel shift puts point 5 at 5.5 when the
        // scale is 1, and rounding down gives pixel 5.
        fillDeviceRect(std::floor(d.x), std::floor(d.y), std::floor(d.x) + 1, std::floor(d.y) + 1, Colour::ref(u32(r, 16)));
        cairo_restore(m_cr);
        break;
    }
    case BEGINPATH:
        needTransform();
        // From here to ENDPATH shapes are collected. The transform may change in between, as each
        // point is converted when it is added.
        m_inPath = true;
        cairo_new_path(m_cr);
        break;
    case ENDPATH:
        if (!m_inPath)
            break;
        m_inPath = false;
        if (m_path)
            cairo_path_destroy(m_path);
        // Kept in device space, so later transforms leave it alone.
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        m_path = cairo_copy_path(m_cr);
        cairo_restore(m_cr);
        cairo_new_path(m_cr);
        break;
    case ABORTPATH:
        m_inPath = false;
        cairo_new_path(m_cr);
        if (m_path) {
            cairo_path_destroy(m_path);
            m_path = nullptr;
        }
        break;
    case CLOSEFIGURE:
        if (m_inPath)
            cairo_close_path(m_cr);
        break;
    case FILLPATH: case STROKEPATH: case STROKEANDFILLPATH: case SELECTCLIPPATH: {
        if (!m_path)
            break;
        needTransform();
        cairo_new_path(m_cr);
        cairo_save(m_cr);
        // m_path is in device coordinates, so it is added under the identity. The restore then
        // brings the mapping back for pen width and dashes.
        cairo_identity_matrix(m_cr);
        cairo_append_path(m_cr, m_path);
        cairo_restore(m_cr);
        if (type == SELECTCLIPPATH) {
            uint32_t mode = u32(r, 8);
            cairo_set_fill_rule(m_cr, s.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            if (mode == RGN_COPY) {
                cairo_path_t* keep = cairo_copy_path(m_cr);
                resetClip();
                cairo_append_path(m_cr, keep);
                cairo_path_destroy(keep);
                cairo_clip(m_cr);
            } else if (mode == RGN_AND) {
                // cairo_clip narrows the clip already there, which is just what this mode asks
                // for.
                cairo_clip(m_cr);
            } else {
                cairo_new_path(m_cr);
            }
        } else {
            strokeAndFill(type != STROKEPATH, type != FILLPATH);
        }
        // A path is good for one use, so a second fill or stroke record without a new path does
        // nothing.
        cairo_path_destroy(m_path);
        m_path = nullptr;
        break;
    }
    case INTERSECTCLIPRECT: case EXCLUDECLIPRECT: {
        needTransform();
        double l = i32(r, 8), t = i32(r, 12), rr = i32(r, 16), b = i32(r, 20);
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
            // With even-odd, a point outside the rectangle is inside one outline and stays, while
            // a point within is inside two and is cut out.
            cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
        } else {
            rectPath(l, t, rr, b);
            cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        }
        cairo_clip(m_cr);
        break;
    }
    case EXTSELECTCLIPRGN: clipRegion(r, 16, u32(r, 8), u32(r, 12)); break;
    case FILLRGN: {
        auto it = m_objects.find(u32(r, 28));
        if (it == m_objects.end() || it->second.kind != Object::BrushKind)
            break;
        // The region data starts at offset 32, so its count is at 40 and its rectangles begin at
        // 64. A record with no region bytes paints nothing.
        uint32_t count = u32(r, 24) ? u32(r, 32 + 8) : 0;
        cairo_save(m_cr);
        cairo_set_matrix(m_cr, &m_regions);
        cairo_new_path(m_cr);
        for (uint32_t i = 0; i < count; ++i) {
            size_t o = 32 + 32 + 16 * size_t(i);
            double l = i32(r, o), t = i32(r, o + 4), rr = i32(r, o + 8), b = i32(r, o + 12);
            cairo_rectangle(m_cr, l, t, rr - l, b - t);
        }
        // Uses the brush named in the record, not the selected one. The region matrix is in force
        // here, and patterns are fitted to it.
        setSource(it->second.brush);
        cairo_fill(m_cr);
        cairo_restore(m_cr);
        break;
    }
    case EXTTEXTOUTW: case EXTTEXTOUTA:
        needTransform();
        text(r, type == EXTTEXTOUTW);
        break;
    case BITBLT: case STRETCHBLT: case STRETCHDIBITS: case SETDIBITSTODEVICE: case ALPHABLEND: case TRANSPARENTBLT:
        needTransform();
        blit(r, type);
        break;
    default: // comments (EMF+ among them), palettes, colour management, escapes
        break;
    }
}

// Plays the file once. State, objects and save depth are not reset afterwards, so a second run
// needs a new Player.
base::Status Player::run() {
    setupPlayback();
    // Pairs with the last restore below, so that the caller gets back its own clip, matrix and
    // settings.
    cairo_save(m_cr);
    cairo_set_antialias(m_cr, m_opts.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    resetClip();
    const auto& bytes = m_file.bytes();
    std::span<const uint8_t> all(bytes);
    for (uint32_t off : m_file.recordOffsets()) {
        uint32_t type = u32(all, off), size = u32(all, off + 4);
        if (type == EOF_)
            break;
        play(type, all.subspan(off, size));
        // An error in cairo sticks to the context and makes later calls do nothing, so going on
        // would be wasted work.
        if (cairo_status(m_cr) != CAIRO_STATUS_SUCCESS)
            break;
    }
    // Saves left open by the file are undone first; otherwise the final restore would match one of
    // them and not the one made above.
    while (m_cairoDepth-- > 0)
        cairo_restore(m_cr);
    cairo_status_t st = cairo_status(m_cr);
    cairo_restore(m_cr);
    if (st != CAIRO_STATUS_SUCCESS)
        return base::Error{Malformed, std::string("drawing failed: ") + cairo_status_to_string(st)};
    return {};
}

} // namespace

base::Status playOnCairo(const EnhMetaFile& file, cairo_t* cr, const Rect& dst, const PlayOptions& options,
                         const std::vector<Rect>& clip) {
    Player p(file, cr, dst, options, clip);
    return p.run();
}

} // namespace detail

// Draws over the pixels already in target and writes the result back opaque. The size of argb has
// to match width times height, since both copies index it row by row.
base::Status playInto(const EnhMetaFile& file, Pixels& target, const Rect& dst, const PlayOptions& options) {
    if (target.width <= 0 || target.height <= 0 || target.argb.size() != size_t(target.width) * size_t(target.height))
        return base::Error{Malformed, "target has no pixels"};
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, target.width, target.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return base::Error{Malformed, "no drawing surface"};
    }
    int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    // Copied row by row, because cairo may pad its rows beyond width * 4 bytes. RGB24 ignores the
    // top byte, so the alpha of the old pixels plays no part.
    for (int32_t y = 0; y < target.height; ++y)
        std::memcpy(data + size_t(y) * size_t(stride), &target.argb[size_t(y) * size_t(target.width)],
                    size_t(target.width) * 4);
    cairo_surface_mark_dirty(s);
    cairo_t* cr = cairo_create(s);
    auto st = detail::playOnCairo(file, cr, dst, options);
    cairo_destroy(cr);
    // Ensures that all drawing has reached memory before the pixels are read.
    cairo_surface_flush(s);
    for (int32_t y = 0; y < target.height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        // The top byte of an RGB24 pixel is undefined, so alpha is set to full here. The copy is
        // made even after a failure: what was drawn up to then is kept, and the error is returned
        // as well.
        for (int32_t x = 0; x < target.width; ++x)
            target.argb[size_t(y) * size_t(target.width) + size_t(x)] = row[x] | 0xFF000000u;
    }
    cairo_surface_destroy(s);
    return st;
}

} // namespace emf
