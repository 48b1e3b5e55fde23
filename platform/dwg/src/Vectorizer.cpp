// Flattens entities into plan-view primitives. Curves become polylines fine
// enough for a 520 x 480 preview; blocks are expanded with their transforms.
#include "DrawingImpl.h"
#include "base/Text.h"
#include "dwg/Scene.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

namespace dwg {

using nlohmann::json;

namespace {

constexpr int kMaxDepth = 16; // nested inserts; deeper ones are cycles or absurd

// A missing key, a value of another type and a non-finite number give the fallback, so callers
// need no checks of their own. On a value that is not an object, find() returns end(), which leads
// to the fallback too.
double num(const json& e, const char* key, double fallback = 0) {
    auto it = e.find(key);
    if (it == e.end() || !it->is_number())
        return fallback;
    double v = it->get<double>();
    return std::isfinite(v) ? v : fallback;
}
int integer(const json& e, const char* key, int fallback = 0) {
    auto it = e.find(key);
    if (it == e.end() || !it->is_number())
        return fallback;
    double v = it->get<double>();
    // Clamped before the cast, because converting a double outside int's range is undefined.
    // Fractions are cut towards zero: 2.9 becomes 2.
    return std::isfinite(v) ? int(std::clamp(v, -2e9, 2e9)) : fallback;
}
// Flags arrive as booleans or as numbers, depending on the writer.
bool flag(const json& e, const char* key, bool fallback) {
    auto it = e.find(key);
    if (it == e.end())
        return fallback;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return it->get<double>() != 0;
    // A string, null or other type counts as no answer and leaves the caller's default in force.
    return fallback;
}
std::string str(const json& e, const char* key) {
    auto it = e.find(key);
    return (it != e.end() && it->is_string()) ? it->get<std::string>() : std::string();
}
struct P3 {
    double x = 0, y = 0, z = 0;
};
// A value that is not an object becomes the origin, as does a missing key in the overload below.
P3 p3(const json& v) {
    if (!v.is_object())
        return {};
    return {num(v, "x"), num(v, "y"), num(v, "z")};
}
P3 p3(const json& e, const char* key) {
    auto it = e.find(key);
    return it == e.end() ? P3{} : p3(*it);
}

// x' = a x + c y + e, y' = b x + d y + f
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // Takes plan coordinates only; z has been dropped by the time a point gets here.
    Point2 apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    // Order matters: translate(1, 0).then(scaling(2, 2)) sends the origin to (2, 0), while
    // scaling(2, 2).then(translate(1, 0)) sends it to (1, 0).
    Affine then(const Affine& o) const { // this first, then o
        return {o.a * a + o.c * b, o.b * a + o.d * b,       o.a * c + o.c * d,
                o.b * c + o.d * d, o.a * e + o.c * f + o.e, o.b * e + o.d * f + o.f};
    }
    // The square root of the area factor, used for lengths that have no direction, such as text
    // height. Uneven scaling gives the geometric mean: 2 by 8 counts as 4.
    double scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
    // The direction in which the x axis ends up.
    double rotation() const { return std::atan2(b, a); }
    bool mirrored() const { return a * d - b * c < 0; }
    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine rotate(double t) { return {std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0}; }
    static Affine scaling(double x, double y) { return {x, 0, 0, y, 0, 0}; }
};

// The object coordinate system of a planar entity, seen from above.
Affine ocs(const json& e, const char* key = "extrusionDirection") {
    P3 n = p3(e, key);
    double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // An entity without a normal reads as a zero vector. It gets the identity, which also avoids
    // dividing by zero below.
    if (len < 1e-12)
        return {};
    n = {n.x / len, n.y / len, n.z / len};
    // The common flat cases are answered exactly, with no rounding. A normal pointing down mirrors
    // x, so (3, 2) lands on (-3, 2).
    if (std::fabs(n.x) < 1e-9 && std::fabs(n.y) < 1e-9)
        return n.z > 0 ? Affine{} : Affine{-1, 0, 0, 1, 0, 0};
    P3 ax;
    // The arbitrary axis rule of the DXF format: near the z axis the cross product with z would be
    // too short to give a stable direction, so y is used instead. The 1/64 limit has to match the
    // format, or tilted entities would turn about their normal.
    if (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64)
        ax = {n.z, 0, -n.x}; // (0,1,0) x N
    else
        ax = {-n.y, n.x, 0}; // (0,0,1) x N
    double al = std::sqrt(ax.x * ax.x + ax.y * ax.y + ax.z * ax.z);
    ax = {ax.x / al, ax.y / al, ax.z / al};
    // The y axis is N x ax. Dropping the z parts of both axes is the view from above, so a tilted
    // circle comes out foreshortened to an ellipse.
    P3 ay{n.y * ax.z - n.z * ax.y, n.z * ax.x - n.x * ax.z, n.x * ax.y - n.y * ax.x};
    return {ax.x, ax.y, ay.x, ay.y, 0, 0};
}

uint32_t trueColourToRgb(int64_t c) {
    // Keeps the low 24 bits, so a tag in the top byte does not reach the colour: 0xC2FF8000
    // becomes 0xFF8000.
    return uint32_t(c) & 0xFFFFFF;
}

// What an entity takes over from the insert or dimension that contains it. The defaults are those
// of the layout's top level, where nothing is inherited and coordinates are already final.
struct Context {
    // From the coordinates of the current block to those of the layout.
    Affine xf;
    std::string layer = "0"; // for entities on layer 0 inside a block
    uint32_t blockColour = 0xFFFFFF;
    int depth = 0;
};

// Walks the entity tree depth first and collects a Scene. run() picks the layout and block()
// visits its entities; entity() settles layer, visibility and colour and then calls the handler
// for the type. Handlers build points in the entity's own coordinates and pass them with a
// transform to polyline(), polygon() or text(), which alone add items and extents. Inserts and
// dimensions go back into block() with a new Context, sharing the same scene and visit count.
class Vectorizer {
public:
    Vectorizer(const Drawing& d, const WorkLimits& limits) : m_d(d), m_limits(limits) {}
    Scene run();

private:
    void block(const json& entities, const Context& ctx);
    void entity(const json& e, const Context& ctx);
    uint32_t colour(const json& e, const std::string& layer, const Context& ctx) const;
    void polyline(std::vector<Point2> pts, uint32_t rgb, const Affine& xf);
    void polygon(std::vector<std::vector<Point2>> loops, uint32_t rgb, const Affine& xf);
    void text(const std::string& utf8, Point2 at, double height, double angle, double widthFactor, int h,
              int v, uint32_t rgb, const Affine& xf, int lines = 1, double spacing = 0,
              double knownWidth = 0);
    void bulgeTo(std::vector<Point2>& pts, Point2 a, Point2 b, double bulge) const;
    std::vector<Point2> spline(const json& e) const;
    std::vector<Point2> hatchLoop(const json& path) const;
    void insert(const json& e, const Context& ctx, const std::string& layer, uint32_t rgb);

    // One entity as the handler of its type gets it.
    struct EntityCall {
        // These refer to the JSON tree and to locals of entity(), so they are valid during the
        // handler call and must not be kept.
        const json& e;
        const Context& ctx;
        const std::string& type;
        const std::string& layer;
        uint32_t rgb;
    };

    using EntityHandler = void (Vectorizer::*)(const EntityCall&);
    // The keys view string literals, which live as long as the program, so the map owns no text.
    static const std::unordered_map<std::string_view, EntityHandler> kEntityHandlers;
    void line(const EntityCall& x);
    void arc(const EntityCall& x);
    void ellipse(const EntityCall& x);
    void polylineEntity(const EntityCall& x);
    void splineEntity(const EntityCall& x);
    void point(const EntityCall& x);
    void solid(const EntityCall& x);
    void face3d(const EntityCall& x);
    void singleLineText(const EntityCall& x);
    void mtext(const EntityCall& x);
    void insertEntity(const EntityCall& x);
    void dimension(const EntityCall& x);
    void hatch(const EntityCall& x);
    void leader(const EntityCall& x);

    // False once the bounds are reached; nothing more is visited.
    bool withinBounds() {
        // Asked before an item is stored, so the item count cannot pass maxItems. A false
        // `complete` is not set back, which lets every level of a nested expansion unwind without
        // further work.
        if (m_scene.items.size() >= m_limits.maxItems || m_visits >= m_limits.maxVisits)
            m_scene.complete = false;
        return m_scene.complete;
    }

    // Held by reference: the drawing, and the JSON its block pointers lead to, must outlive this
    // object.
    const Drawing& m_d;
    const WorkLimits m_limits;
    Scene m_scene;
    // Counts entities and insert cells, including those that draw nothing, so a drawing full of
    // invisible or empty content still meets a limit.
    size_t m_visits = 0;
};

// Viewports, images, wipeouts, construction lines and proxies have none: they
// are not drawn.
const std::unordered_map<std::string_view, Vectorizer::EntityHandler> Vectorizer::kEntityHandlers = {
    {"LINE", &Vectorizer::line},
    {"CIRCLE", &Vectorizer::arc},
    {"ARC", &Vectorizer::arc},
    {"ELLIPSE", &Vectorizer::ellipse},
    {"LWPOLYLINE", &Vectorizer::polylineEntity},
    {"POLYLINE2D", &Vectorizer::polylineEntity},
    {"POLYLINE3D", &Vectorizer::polylineEntity},
    {"SPLINE", &Vectorizer::splineEntity},
    {"POINT", &Vectorizer::point},
    {"SOLID", &Vectorizer::solid},
    {"TRACE", &Vectorizer::solid},
    {"3DFACE", &Vectorizer::face3d},
    {"TEXT", &Vectorizer::singleLineText},
    {"ATTRIB", &Vectorizer::singleLineText},
    {"MTEXT", &Vectorizer::mtext},
    {"INSERT", &Vectorizer::insertEntity},
    {"DIMENSION", &Vectorizer::dimension},
    {"HATCH", &Vectorizer::hatch},
    {"LEADER", &Vectorizer::leader},
};

uint32_t Vectorizer::colour(const json& e, const std::string& layer, const Context& ctx) const {
    // An absent index means 256, the colour of the layer. 0 means the colour of the enclosing
    // block, and 1 to 255 are palette entries.
    int index = integer(e, "colorIndex", 256);
    if (index == 0)
        return ctx.blockColour;
    if (index >= 1 && index <= 255)
        return paletteColour(index);
    if (index == 256) {
        auto it = m_d.layers.find(layer);
        if (it == m_d.layers.end())
            return 0xFFFFFF;
        // The sign of a layer's index is ignored when choosing its colour; -3 looks up entry 3.
        // The layer's true colour is consulted just when the index names no palette entry.
        int li = std::abs(it->second.colourIndex);
        if (li >= 1 && li <= 255)
            return paletteColour(li);
        return it->second.trueColour >= 0 ? trueColourToRgb(it->second.trueColour) : 0xFFFFFF;
    }
    // Reached with an index outside 0 to 256, where the entity's own colour value decides. The
    // range is tested on the double, before it is converted to an integer.
    auto c = e.find("color");
    if (c != e.end() && c->is_number() && c->get<double>() >= 0 && c->get<double>() <= 16777215)
        return trueColourToRgb(int64_t(c->get<double>()));
    return 0xFFFFFF;
}

void Vectorizer::polyline(std::vector<Point2> pts, uint32_t rgb, const Affine& xf) {
    // Tested before the extents are touched, so a line that is not stored does not widen the
    // picture.
    if (pts.empty() || !withinBounds())
        return;
    for (auto& p : pts) {
        p = xf.apply(p.x, p.y);
        m_scene.extents.add(p);
    }
    Primitive prim;
    // A single point has no length to stroke, so it becomes a dot. This is how point() draws its
    // entity.
    prim.kind = pts.size() == 1 ? Primitive::Kind::Dot : Primitive::Kind::Polyline;
    prim.rgb = rgb;
    prim.loops.push_back(std::move(pts));
    m_scene.items.push_back(std::move(prim));
}

void Vectorizer::polygon(std::vector<std::vector<Point2>> loops, uint32_t rgb, const Affine& xf) {
    if (!withinBounds())
        return;
    Primitive prim;
    prim.kind = Primitive::Kind::Polygon;
    prim.rgb = rgb;
    for (auto& loop : loops) {
        // A loop of one point encloses nothing and is left out before it can affect the extents.
        // If no loop is left, no item is stored.
        if (loop.size() < 2)
            continue;
        for (auto& p : loop) {
            p = xf.apply(p.x, p.y);
            m_scene.extents.add(p);
        }
        // The loops stay together in one primitive, so that inner ones can be told from separate
        // polygons.
        prim.loops.push_back(std::move(loop));
    }
    if (!prim.loops.empty())
        m_scene.items.push_back(std::move(prim));
}

// Multi-line text codes reduced to the characters they show.
void plainText(const std::string& s, bool mtext, std::vector<std::string>* lines) {
    std::string out;
    // Runs at each break and once at the end, so `lines` gets at least one entry even for empty
    // text. Blank lines are kept as empty strings, since they still take up a row.
    auto flush = [&] {
        if (lines)
            lines->push_back(out);
        out.clear();
    };
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // These codes count in both kinds of text. Each is three characters long: i moves on by
        // two here and the loop adds the third. The replacements are UTF-8, as text() expects, and
        // an unknown code falls through and is shown as written.
        if (c == '%' && i + 2 < s.size() && s[i + 1] == '%') {
            char k = char(std::tolower(static_cast<unsigned char>(s[i + 2])));
            if (k == 'c') {
                out += "\xC3\x98";
                i += 2;
                continue;
            }
            if (k == 'd') {
                out += "\xC2\xB0";
                i += 2;
                continue;
            }
            if (k == 'p') {
                out += "\xC2\xB1";
                i += 2;
                continue;
            }
            if (k == '%') {
                out += '%';
                i += 2;
                continue;
            }
            // Underline and overline switches show nothing themselves.
            if (k == 'u' || k == 'o') {
                i += 2;
                continue;
            }
        }
        // Braces and backslashes are ordinary characters in single-line text.
        if (!mtext) {
            out += c;
            continue;
        }
        if (c == '{' || c == '}')
            continue;
        // A backslash at the very end has no code after it and is shown as it stands.
        if (c != '\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        char k = s[++i];
        switch (k) {
        case 'P':
        case 'X':
            flush();
            break;
        case '~':
            out += ' ';
            break;
        case '\\':
        case '{':
        case '}':
            out += k;
            break;
        // Switches without an argument: just the letter is dropped, with no search for a
        // semicolon.
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
            break;
        case 'S': { // stacked fraction a^b or a/b: shown side by side
            // "\S1^2;" gives "1/2". Without a closing semicolon the rest of the string is the
            // fraction, and i is set to the end to stop the loop.
            size_t end = s.find(';', i);
            std::string frac = s.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            for (char& fc : frac)
                if (fc == '^' || fc == '#')
                    fc = '/';
            out += frac;
            i = end == std::string::npos ? s.size() : end;
            break;
        }
        default: { // \f…; \H…; \C…; \A…; \W…; \Q…; \T…; \p…;
            size_t end = s.find(';', i);
            // Formatting codes are skipped with their argument: "\H2.5;Wall" leaves "Wall". An
            // unknown letter, or a code that is not closed, shows its letter, so the text after it
            // is not swallowed.
            if (std::string("fFHhCcAaWwQqTtp").find(k) != std::string::npos && end != std::string::npos)
                i = end;
            else
                out += k;
            break;
        }
        }
    }
    flush();
}

void Vectorizer::text(const std::string& utf8, Point2 at, double height, double angle, double widthFactor,
                      int h, int v, uint32_t rgb, const Affine& xf, int lines, double spacing,
                      double knownWidth) {
    // Text without a positive height, which is also what a missing height reads as, is not drawn.
    if (utf8.empty() || height <= 0 || !withinBounds())
        return;
    // Anchor on the first baseline; v: 0 baseline, 1 bottom, 2 middle, 3 top.
    double shift = 0;
    double block = height + (lines - 1) * spacing;
    // `shift` is how far the first baseline lies above the anchor. For three lines of height 3 and
    // spacing 5, the middle case gives 3.5: the block then reaches from 6.5 above the anchor to
    // 6.5 below it. The bottom case gives 10, which puts the last baseline on the anchor.
    if (v == 2)
        shift = -(height / 2) + (lines - 1) * spacing / 2;
    else if (v == 3)
        shift = -height;
    else if (v == 1)
        shift = (lines - 1) * spacing;
    (void)block;
    // Moves along the text's own up direction, (-sin, cos), so the shift stays right for rotated
    // text. It is done before xf, in the entity's units.
    Point2 base{at.x - std::sin(angle) * shift, at.y + std::cos(angle) * shift};
    Primitive prim;
    prim.kind = Primitive::Kind::Text;
    prim.rgb = rgb;
    prim.text = base::utf8ToUtf16(utf8);
    prim.at = xf.apply(base.x, base.y);
    // From here on the values are in layout units, and the width and extents below are built from
    // them.
    prim.height = height * xf.scale();
    prim.angle = angle + xf.rotation();
    prim.widthFactor = widthFactor > 0 ? widthFactor : 1;
    prim.hAlign = h;
    // The width the file gives, else 0.6 of the height per character.
    double w = prim.height * 0.6 * prim.widthFactor * double(prim.text.size());
    // A known width can narrow the estimate but not widen it; 0 means none was given. For example,
    // 10 characters of height 5 are estimated at 30, and a known width of 24 brings that to 24.
    if (knownWidth > 0)
        w = std::min(w, knownWidth * xf.scale());
    prim.width = w;
    // The start of the text relative to its anchor: half the width back when centred, the full
    // width when right-aligned. It serves the extents; prim.at stays the anchor and hAlign carries
    // the alignment.
    double x0 = h == 1 ? -w / 2 : h == 2 ? -w : 0;
    double ca = std::cos(prim.angle), sa = std::sin(prim.angle);
    // Adds the four corners of the turned box, since the anchor alone would let the text run out
    // of the picture.
    for (double dx : {x0, x0 + w})
        for (double dy : {0.0, prim.height})
            m_scene.extents.add({prim.at.x + dx * ca - dy * sa, prim.at.y + dx * sa + dy * ca});
    m_scene.items.push_back(std::move(prim));
}

// Appends the segment from a to b without a itself, so the caller must have put a in `pts`
// already. Segments can then be chained without doubled points.
void Vectorizer::bulgeTo(std::vector<Point2>& pts, Point2 a, Point2 b, double bulge) const {
    if (std::fabs(bulge) < 1e-9) {
        pts.push_back(b);
        return;
    }
    // A bulge is the tangent of a quarter of the arc's angle: 1 gives a half circle, and a
    // negative value runs clockwise.
    double theta = 4 * std::atan(bulge);
    double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
    // With both ends in one place there is no chord to set the arc on.
    if (chord < 1e-12) {
        pts.push_back(b);
        return;
    }
    // The radius carries the sign of the bulge, which puts the centre on the proper side below.
    // For a chord of 2 and a bulge of 1 it is 1.
    double r = chord / (2 * std::sin(theta / 2));
    // Centre on the left of a->b for a positive bulge.
    double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    // Beyond a half circle the cosine turns negative and moves the centre across the chord, as a
    // large arc needs.
    double h = r * std::cos(theta / 2);
    double nx = -dy / chord, ny = dx / chord;
    double cx = mx + nx * h, cy = my + ny * h;
    double a0 = std::atan2(a.y - cy, a.x - cx), radius = std::hypot(a.x - cx, a.y - cy);
    // Steps of at most 5 degrees, and at least two so that a shallow arc still bends.
    int n = std::max(2, int(std::ceil(std::fabs(theta) / (M_PI / 36))));
    for (int i = 1; i <= n; ++i) {
        double t = a0 + theta * i / n;
        pts.push_back({cx + radius * std::cos(t), cy + radius * std::sin(t)});
    }
    // Replaces the computed end with the exact vertex, so rounding leaves no gap before the next
    // segment.
    pts.back() = b;
}

// Samples the curve from its control points and knots when these fit together. Otherwise the fit
// points are joined by straight lines, or failing those the control points.
std::vector<Point2> Vectorizer::spline(const json& e) const {
    std::vector<Point2> out;
    std::vector<P3> ctrl;
    if (e.contains("controlPoints") && e["controlPoints"].is_array())
        for (const auto& p : e["controlPoints"])
            ctrl.push_back(p3(p));
    std::vector<double> knots, weights;
    if (e.contains("knots") && e["knots"].is_array())
        for (const auto& k : e["knots"])
            if (k.is_number())
                knots.push_back(k.get<double>());
    if (e.contains("weights") && e["weights"].is_array())
        for (const auto& w : e["weights"])
            if (w.is_number())
                weights.push_back(w.get<double>());
    int p = integer(e, "degree", 3);
    size_t n = ctrl.size();
    // A curve of degree p with n control points needs n + p + 1 knots: a cubic with 4 points needs
    // 8. Other counts go to the fallback below, because the indexing here relies on this one.
    if (n >= 2 && p >= 1 && p < 16 && knots.size() == n + size_t(p) + 1) {
        // Weights count when there is one for each control point; otherwise the points weigh the
        // same.
        bool rational = weights.size() == n;
        // The curve is defined between these two knots; the ones outside just shape its ends.
        double t0 = knots[size_t(p)], t1 = knots[n];
        // Twelve steps per control point, held between 16 and 4000: 4 points give 48 steps, 400
        // points give 4000.
        int samples = int(std::min<size_t>(4000, std::max<size_t>(16, n * 12)));
        for (int s = 0; s <= samples && t1 > t0; ++s) {
            double t = t0 + (t1 - t0) * s / samples;
            // Knot span k with knots[k] <= t < knots[k+1].
            size_t k = size_t(p);
            // Stopping at n - 1 keeps the last sample, t = t1, in the final span instead of
            // running past the control points.
            while (k + 1 < n && knots[k + 1] <= t)
                ++k;
            // De Boor's algorithm on the p + 1 control points that influence this span.
            // Coordinates are multiplied by their weight first, so rational curves use the same
            // steps and are divided out at the end.
            std::vector<double> X(size_t(p) + 1), Y(size_t(p) + 1), W(size_t(p) + 1);
            for (int j = 0; j <= p; ++j) {
                size_t i = k - size_t(p) + size_t(j);
                double w = rational ? weights[i] : 1;
                X[size_t(j)] = ctrl[i].x * w;
                Y[size_t(j)] = ctrl[i].y * w;
                W[size_t(j)] = w;
            }
            // j runs downwards because entry j needs entry j - 1 from the previous round, before
            // it is overwritten.
            for (int r = 1; r <= p; ++r)
                for (int j = p; j >= r; --j) {
                    size_t i = k - size_t(p) + size_t(j);
                    double den = knots[i + size_t(p) - size_t(r) + 1] - knots[i];
                    // Repeated knots make the interval empty; the factor is then 0 instead of a
                    // division by zero.
                    double a = den > 0 ? (t - knots[i]) / den : 0;
                    X[size_t(j)] = (1 - a) * X[size_t(j) - 1] + a * X[size_t(j)];
                    Y[size_t(j)] = (1 - a) * Y[size_t(j) - 1] + a * Y[size_t(j)];
                    W[size_t(j)] = (1 - a) * W[size_t(j) - 1] + a * W[size_t(j)];
                }
            // Weights that cancel to zero would otherwise give infinite coordinates.
            double w = W[size_t(p)] != 0 ? W[size_t(p)] : 1;
            out.push_back({X[size_t(p)] / w, Y[size_t(p)] / w});
        }
        return out;
    }
    if (e.contains("fitPoints") && e["fitPoints"].is_array())
        for (const auto& f : e["fitPoints"]) {
            P3 q = p3(f);
            out.push_back({q.x, q.y});
        }
    if (out.empty())
        for (const auto& c : ctrl)
            out.push_back({c.x, c.y});
    return out;
}

// Turns one boundary into a list of points, from either a vertex list with bulges or a list of
// edges. A path with neither gives an empty list, which polygon() drops.
std::vector<Point2> Vectorizer::hatchLoop(const json& path) const {
    std::vector<Point2> pts;
    if (path.contains("vertices") && path["vertices"].is_array()) {
        const auto& v = path["vertices"];
        std::vector<std::pair<Point2, double>> vs;
        for (const auto& q : v)
            vs.push_back({{num(q, "x"), num(q, "y")}, num(q, "bulge")});
        if (vs.empty())
            return pts;
        pts.push_back(vs[0].first);
        // The last vertex joins back to the first with its own bulge, unless the path says it is
        // open.
        for (size_t i = 0; i < vs.size(); ++i) {
            size_t j = (i + 1) % vs.size();
            if (j == 0 && !flag(path, "isClosed", true))
                break;
            bulgeTo(pts, vs[i].first, vs[j].first, vs[i].second);
        }
        return pts;
    }
    if (!path.contains("edges") || !path["edges"].is_array())
        return pts;
    // Edges are appended in file order, without sorting or reversing, so the order decides the
    // outline.
    for (const auto& edge : path["edges"]) {
        int type = integer(edge, "type");
        if (type == 1) {
            P3 a = p3(edge, "start"), b = p3(edge, "end");
            // Later edges go on from the end of the one before, so the start is needed just once.
            if (pts.empty())
                pts.push_back({a.x, a.y});
            pts.push_back({b.x, b.y});
        } else if (type == 2 || type == 3) {
            P3 c = p3(edge, "center");
            double a0 = num(edge, "startAngle"), a1 = num(edge, "endAngle");
            bool ccw = flag(edge, "isCCW", true);
            double mx, my, ratio;
            // A circular arc is treated as an ellipse with major axis (r, 0) and ratio 1, so one
            // formula serves both.
            if (type == 2) {
                double r = num(edge, "radius");
                mx = r;
                my = 0;
                ratio = 1;
            } else {
                P3 e = p3(edge, "end");
                mx = e.x;
                my = e.y;
                double major = std::hypot(mx, my);
                ratio = major > 0 ? num(edge, "lengthOfMinorAxis") : 1;
                // With a major axis of 10, a value of 4 is taken as a length and becomes 0.4,
                // while 0.5 is kept as a ratio.
                if (ratio > 1 && major > 0)
                    ratio /= major; // some writers store the length, not the ratio
            }
            // Clockwise edges give their angles measured clockwise; negating them brings both
            // kinds to the same sense.
            if (!ccw) {
                a0 = -a0;
                a1 = -a1;
            }
            double sweep = a1 - a0;
            // Makes the sweep follow the direction of travel. Counter-clockwise from 350 to 10
            // degrees is -340, and one turn more makes it 20. Equal angles give a full turn.
            if (ccw ? sweep <= 0 : sweep >= 0)
                sweep += ccw ? 2 * M_PI : -2 * M_PI;
            int n = std::max(4, int(std::ceil(std::fabs(sweep) / (M_PI / 36))));
            for (int i = 0; i <= n; ++i) {
                double t = a0 + sweep * i / n;
                pts.push_back({c.x + mx * std::cos(t) - my * ratio * std::sin(t),
                               c.y + my * std::cos(t) + mx * ratio * std::sin(t)});
            }
        } else if (type == 4) {
            // Repacks the edge in the shape spline() reads. Here the weights sit inside the
            // control points, whereas spline() expects a separate list.
            json fake = json::object();
            fake["degree"] = integer(edge, "degree", 3);
            if (edge.contains("knots"))
                fake["knots"] = edge["knots"];
            if (edge.contains("controlPoints")) {
                fake["controlPoints"] = edge["controlPoints"];
                json w = json::array();
                bool any = false;
                for (const auto& c : edge["controlPoints"]) {
                    w.push_back(c.is_object() ? num(c, "weight", 1.0) : 1.0);
                    any = any || (c.is_object() && c.contains("weight"));
                }
                // Points without a weight count as 1, and the list is passed on if at least one
                // point had its own.
                if (any)
                    fake["weights"] = w;
            }
            for (auto p : spline(fake))
                pts.push_back(p);
        }
    }
    return pts;
}

void Vectorizer::insert(const json& e, const Context& ctx, const std::string& layer, uint32_t rgb) {
    // A block that inserts itself ends here, after at most kMaxDepth levels.
    if (ctx.depth >= kMaxDepth)
        return;
    std::string name = str(e, "name");
    auto it = m_d.blocks.find(name);
    // An insert of an unknown block draws nothing, its attributes included.
    if (it == m_d.blocks.end())
        return;
    const json& b = *it->second;
    P3 base = b.contains("basePoint") ? p3(b["basePoint"]) : P3{};
    P3 ins = p3(e, "insertionPoint");
    double sx = num(e, "xScale", 1), sy = num(e, "yScale", 1);
    // A zero factor would flatten the block to a line or a point, so it is read as 1.
    if (sx == 0)
        sx = 1;
    if (sy == 0)
        sy = 1;
    // Missing or zero counts mean a single cell. The upper limit still allows a million cells,
    // which is why the loops also ask withinBounds().
    int cols = std::clamp(integer(e, "columnCount", 1), 1, 1000),
        rows = std::clamp(integer(e, "rowCount", 1), 1, 1000);
    double dc = num(e, "columnSpacing"), dr = num(e, "rowSpacing"), rot = num(e, "rotation");
    // Inside the block, layer "0" and block colour now mean those of this insert, already resolved
    // by entity().
    Context inner;
    inner.layer = layer;
    inner.blockColour = rgb;
    inner.depth = ctx.depth + 1;
    for (int r = 0; r < rows && withinBounds(); ++r)
        for (int c = 0; c < cols && withinBounds(); ++c) {
            ++m_visits; // an empty block still costs its cells
            // The block's base point goes to the origin first, so scaling and rotation turn about
            // it. The cell offset comes after scaling, so spacing is not scaled, and before
            // rotation, so the grid turns with the block. With base x 1, scale 2, spacing 10 and
            // insertion x 100, the point x 3 in the second column lands on 4 + 10 + 100 = 114.
            Affine local = Affine::translate(-base.x, -base.y)
                               .then(Affine::scaling(sx, sy))
                               .then(Affine::translate(c * dc, r * dr))
                               .then(Affine::rotate(rot))
                               .then(Affine::translate(ins.x, ins.y))
                               .then(ocs(e));
            // The enclosing transform goes last, so nested inserts add up from the inside out.
            inner.xf = local.then(ctx.xf);
            block(b["entities"], inner);
        }
    // Attributes carry their own positions in the coordinates around the insert, so they use the
    // outer context. They are drawn once, not for each cell.
    if (e.contains("attribs") && e["attribs"].is_array())
        for (const auto& a : e["attribs"])
            entity(a, ctx);
}

void Vectorizer::entity(const json& e, const Context& ctx) {
    // Counted before the tests, so skipped entities use up the visit limit as well.
    ++m_visits;
    if (!withinBounds() || !e.is_object() || !flag(e, "isVisible", true))
        return;
    std::string layer = str(e, "layer");
    // Layer "0" in a block stands for the layer of the insert; at the top level it is an ordinary
    // layer.
    if (layer.empty() || (layer == "0" && ctx.depth > 0))
        layer = ctx.layer;
    auto li = m_d.layers.find(layer);
    // For an insert this hides its whole content, as the handler is not reached. A layer missing
    // from the table counts as visible.
    if (li != m_d.layers.end() && li->second.hidden)
        return;
    std::string type = str(e, "type");
    uint32_t rgb = colour(e, layer, ctx);
    const auto handler = kEntityHandlers.find(type);
    // Types without a handler are passed over silently.
    if (handler != kEntityHandlers.end())
        (this->*handler->second)({e, ctx, type, layer, rgb});
}

void Vectorizer::line(const EntityCall& x) {
    const json& e = x.e;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    // Line ends are stored in world coordinates, so no object coordinate system is applied.
    P3 a = p3(e, "startPoint"), b = p3(e, "endPoint");
    polyline({{a.x, a.y}, {b.x, b.y}}, rgb, xf);
}

void Vectorizer::arc(const EntityCall& x) {
    const json& e = x.e;
    const std::string& type = x.type;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    P3 c = p3(e, "center");
    double r = num(e, "radius");
    if (r <= 0)
        return;
    // The fields are read for arcs; a circle gets a full turn.
    double a0 = type == "ARC" ? num(e, "startAngle") : 0, a1 = type == "ARC" ? num(e, "endAngle") : 2 * M_PI;
    // Arcs run counter-clockwise, so the end must lie beyond the start: 350 to 10 degrees becomes
    // 350 to 370.
    while (a1 <= a0)
        a1 += 2 * M_PI;
    // Steps of at most 3.75 degrees, about 96 for a full circle, and at least 8 for a short arc.
    int n = std::max(8, int(std::ceil((a1 - a0) / (M_PI / 48))));
    std::vector<Point2> pts;
    for (int i = 0; i <= n; ++i) {
        double t = a0 + (a1 - a0) * i / n;
        pts.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
    }
    // Centre and angles are in the object coordinate system, so that is applied before the block's
    // transform.
    polyline(std::move(pts), rgb, ocs(e).then(xf));
}

void Vectorizer::ellipse(const EntityCall& x) {
    const json& e = x.e;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    // The major axis end is relative to the centre, and both are in world coordinates, so ocs() is
    // not used here.
    P3 c = p3(e, "center"), m = p3(e, "majorAxisEndPoint");
    P3 n = p3(e, "extrusionDirection");
    double ratio = num(e, "axisRatio", 1);
    double a0 = num(e, "startAngle"), a1 = num(e, "endAngle", 2 * M_PI);
    while (a1 <= a0)
        a1 += 2 * M_PI;
    // The minor axis is the major one turned 90 degrees and shortened: (10, 0) with ratio 0.5
    // gives (0, 5). A normal pointing down turns it the other way, which reverses the direction of
    // the arc.
    double sign = n.z < 0 ? -1 : 1;
    double minx = -m.y * ratio * sign, miny = m.x * ratio * sign;
    int steps = std::max(8, int(std::ceil((a1 - a0) / (M_PI / 48))));
    std::vector<Point2> pts;
    for (int i = 0; i <= steps; ++i) {
        double t = a0 + (a1 - a0) * i / steps;
        pts.push_back(
            {c.x + m.x * std::cos(t) + minx * std::sin(t), c.y + m.y * std::cos(t) + miny * std::sin(t)});
    }
    polyline(std::move(pts), rgb, xf);
}

void Vectorizer::polylineEntity(const EntityCall& x) {
    const json& e = x.e;
    const std::string& type = x.type;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    if (!e.contains("vertices") || !e["vertices"].is_array())
        return;
    int flag = integer(e, "flag");
    if (type != "LWPOLYLINE" && (flag & 64)) { // polyface mesh: vertices are faces and points
        return;
    }
    std::vector<std::pair<Point2, double>> vs;
    for (const auto& v : e["vertices"]) {
        // Control points of a smoothed polyline, which do not lie on the curve drawn.
        if (type != "LWPOLYLINE" && (integer(v, "flag") & 16))
            continue; // spline frame points
        // A vertex's bulge belongs to the segment that starts there, which is why the loop below
        // passes the first vertex's value for each pair.
        vs.push_back({{num(v, "x"), num(v, "y")}, type == "POLYLINE3D" ? 0 : num(v, "bulge")});
    }
    if (vs.empty())
        return;
    bool closed = flag & 1;
    std::vector<Point2> pts{vs[0].first};
    for (size_t i = 0; i + 1 < vs.size(); ++i)
        bulgeTo(pts, vs[i].first, vs[i + 1].first, vs[i].second);
    // The closing segment starts at the last vertex and takes its bulge.
    if (closed && vs.size() > 1)
        bulgeTo(pts, vs.back().first, vs[0].first, vs.back().second);
    // 3D polylines hold world coordinates; the flat kinds are in the object coordinate system.
    polyline(std::move(pts), rgb, type == "POLYLINE3D" ? xf : ocs(e).then(xf));
}

void Vectorizer::splineEntity(const EntityCall& x) {
    const json& e = x.e;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    polyline(spline(e), rgb, xf);
}

void Vectorizer::point(const EntityCall& x) {
    const json& e = x.e;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    P3 p = p3(e, "position");
    polyline({{p.x, p.y}}, rgb, xf);
}

void Vectorizer::solid(const EntityCall& x) {
    const json& e = x.e;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    P3 a = p3(e, "corner1"), b = p3(e, "corner2"), c = p3(e, "corner3");
    // A missing fourth corner repeats the third, which gives a triangle.
    P3 d = e.contains("corner4") ? p3(e, "corner4") : c;
    // The file stores the corners in a zigzag, so the outline goes 1, 2, 4, 3. Taking (0,0),
    // (1,0), (0,1), (1,1) as they come would cross over into a bow tie.
    polygon({{{a.x, a.y}, {b.x, b.y}, {d.x, d.y}, {c.x, c.y}}}, rgb, ocs(e).then(xf));
}

void Vectorizer::face3d(const EntityCall& x) {
    const json& e = x.e;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    P3 q[4] = {p3(e, "corner1"), p3(e, "corner2"), p3(e, "corner3"),
               e.contains("corner4") ? p3(e, "corner4") : p3(e, "corner3")};
    int hidden = integer(e, "flag");
    // Bit i hides the edge from corner i + 1 to the next one, so a flag of 2 hides the edge
    // between corners 2 and 3. Visible edges are separate items, since a hidden one breaks the
    // outline.
    for (int i = 0; i < 4; ++i)
        if (!(hidden & (1 << i)))
            polyline({{q[i].x, q[i].y}, {q[(i + 1) % 4].x, q[(i + 1) % 4].y}}, rgb, xf);
}

void Vectorizer::singleLineText(const EntityCall& x) {
    const json& e = x.e;
    const std::string& type = x.type;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    // An attribute may keep its text fields in a nested object; its flags stay on the attribute
    // itself.
    const json& t = type == "ATTRIB" && e.contains("text") && e["text"].is_object() ? e["text"] : e;
    if (type == "ATTRIB" && (integer(e, "flags") & 1))
        return; // invisible attribute
    std::string s = str(t, "text");
    std::vector<std::string> lines;
    plainText(s, false, &lines);
    int h = integer(t, "halign"), v = integer(t, "valign");
    // Plain left-aligned baseline text, and the two kinds set between two points, start at the
    // first point. Other alignments are anchored at the second.
    P3 at = (h == 0 && v == 0) || h == 3 || h == 5 ? p3(t, "startPoint") : p3(t, "endPoint");
    if (h == 4) { // middle: centred both ways
        h = 1;
        v = 2;
    }
    double rotation = num(t, "rotation"), fit = 0;
    if (h == 3 || h == 5) { // aligned or fitted between its two points
        P3 end = p3(t, "endPoint");
        // The distance between the points caps the width, and their direction replaces the stored
        // rotation. If the points coincide, the rotation is kept and no width is known. The text
        // then starts at the first point, hence left alignment.
        fit = std::hypot(end.x - at.x, end.y - at.y);
        if (fit > 0)
            rotation = std::atan2(end.y - at.y, end.x - at.x);
        h = 0;
    }
    text(lines.empty() ? s : lines[0], {at.x, at.y}, num(t, "textHeight"), rotation, num(t, "xScale", 1), h,
         v, rgb, ocs(t).then(xf), 1, 0, fit);
}

void Vectorizer::mtext(const EntityCall& x) {
    const json& e = x.e;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    std::vector<std::string> lines;
    plainText(str(e, "text"), true, &lines);
    double height = num(e, "textHeight");
    // Single spacing is 5/3 of the text height: a height of 3 puts the baselines 5 apart.
    double spacing = height * 5.0 / 3.0 * num(e, "lineSpacing", 1);
    if (spacing <= 0)
        spacing = height * 5.0 / 3.0;
    int att = std::clamp(integer(e, "attachmentPoint", 1), 1, 9);
    // Attachment points run from 1 at the top left to 9 at the bottom right, in rows of three. 6
    // gives column 2 and row 1, right-aligned in the middle row.
    int h = (att - 1) % 3, vrow = (att - 1) / 3; // 0 top, 1 middle, 2 bottom
    // Translates the row to the vertical codes of text(), which count upwards from the baseline.
    int v = vrow == 0 ? 3 : vrow == 1 ? 2 : 1;
    P3 at = p3(e, "insertionPoint");
    P3 dir = p3(e, "direction");
    // A direction vector takes precedence over the rotation angle.
    double angle = (dir.x != 0 || dir.y != 0) ? std::atan2(dir.y, dir.x) : num(e, "rotation");
    int n = int(lines.size());
    for (int i = 0; i < n; ++i) {
        // Every line shares the block's anchor, shifted down by its row.
        double down = (i * spacing);
        // Down is (sin, -cos) in the text's own direction, so the rows stay square to turned text.
        Point2 p{at.x + std::sin(angle) * down, at.y - std::cos(angle) * down};
        // A blank line draws nothing but still counts in i and n, so the rows below it keep their
        // place.
        if (lines[size_t(i)].empty())
            continue;
        // The total number of lines goes along with each one, because text() needs it to place the
        // whole block against the anchor.
        text(lines[size_t(i)], p, height, angle, 1, h, v, rgb, xf, n, spacing, num(e, "extentsWidth"));
    }
}

void Vectorizer::insertEntity(const EntityCall& x) {
    const json& e = x.e;
    const Context& ctx = x.ctx;
    const std::string& layer = x.layer;
    const uint32_t rgb = x.rgb;
    insert(e, ctx, layer, rgb);
}

void Vectorizer::dimension(const EntityCall& x) {
    const json& e = x.e;
    const Context& ctx = x.ctx;
    const std::string& layer = x.layer;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    // A dimension is drawn from the block of ready-made lines and text that it names, not worked
    // out from its measurements.
    auto it = m_d.blocks.find(str(e, "name"));
    if (it == m_d.blocks.end() || ctx.depth >= kMaxDepth)
        return;
    Context inner;
    // That block already lies where the dimension belongs, so there is no move, scale or rotation
    // to add as in insert().
    inner.xf = xf;
    inner.layer = layer;
    inner.blockColour = rgb;
    inner.depth = ctx.depth + 1;
    block((*it->second)["entities"], inner);
}

void Vectorizer::hatch(const EntityCall& x) {
    const json& e = x.e;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    if (integer(e, "solidFill") != 1 || !e.contains("boundaryPaths") || !e["boundaryPaths"].is_array())
        return; // pattern hatches are not drawn
    std::vector<std::vector<Point2>> loops;
    // Unusable paths give short or empty loops, which polygon() leaves out.
    for (const auto& path : e["boundaryPaths"])
        loops.push_back(hatchLoop(path));
    polygon(std::move(loops), rgb, ocs(e).then(xf));
}

void Vectorizer::leader(const EntityCall& x) {
    const json& e = x.e;
    const uint32_t rgb = x.rgb;
    const Affine& xf = x.ctx.xf;
    if (!e.contains("vertices") || !e["vertices"].is_array())
        return;
    std::vector<Point2> pts;
    // The vertices are joined by straight lines; no arrowhead is added.
    for (const auto& v : e["vertices"])
        pts.push_back({num(v, "x"), num(v, "y")});
    polyline(std::move(pts), rgb, xf);
}

void Vectorizer::block(const json& entities, const Context& ctx) {
    if (!entities.is_array())
        return;
    for (const auto& e : entities) {
        // Asked for each entity, so a long list stops as soon as a limit is reached within it.
        if (!withinBounds())
            return;
        entity(e, ctx);
    }
}

Scene Vectorizer::run() {
    // Searches by upper-case name, because the case of the layout names differs between files.
    auto find = [&](const char* name) -> const json* {
        auto it = m_d.blocksUpper.find(name);
        return it == m_d.blocksUpper.end() ? nullptr : it->second;
    };
    const json* layout = find("*MODEL_SPACE");
    if (m_d.paperLayout) {
        const json* paper = find("*PAPER_SPACE");
        // Viewports are not drawn, so a paper layout holding nothing else would give an empty
        // picture. In that case model space is shown instead.
        bool drawable = false;
        if (paper)
            for (const auto& e : (*paper)["entities"])
                drawable = drawable || (e.is_object() && str(e, "type") != "VIEWPORT");
        if (drawable)
            layout = paper;
    }
    // With neither layout present the scene stays empty.
    if (layout)
        block((*layout)["entities"], Context{});
    // Moves the result out, so run() is good for one call per object.
    return std::move(m_scene);
}

} // namespace

Scene vectorizeActiveLayout(const Drawing& drawing, const WorkLimits& limits) {
    try {
        // An exception also discards what was collected so far, as the scene belongs to the
        // temporary Vectorizer.
        return Vectorizer(drawing, limits).run();
    } catch (const std::exception&) { // a field of an unexpected type: nothing is drawn
        return {};
    }
}

uint32_t paletteColour(int index) {
    static const uint32_t kBase[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                       0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    static const uint32_t kGrey[6] = {0x333333, 0x5B5B5B, 0x848484, 0xADADAD, 0xD6D6D6, 0xFFFFFF};
    if (index < 0 || index > 255)
        return 0xFFFFFF;
    if (index < 10)
        return kBase[index];
    if (index >= 250)
        return kGrey[index - 250];
    // 24 hues of 15 degrees, five brightness steps, each full and pale.
    int k = index - 10;
    // Index 34 gives k = 24: hue 30 degrees, step 2, full colour. Index 11 gives k = 1: hue 0,
    // step 0, pale.
    double hue = (k / 10) * 15.0;
    int step = (k % 10) / 2;
    bool pale = (k % 10) % 2;
    static const double kValue[5] = {255, 189, 129, 104, 79};
    // `lo` is the weakest channel: 0 for full colours and two thirds of the brightness for pale
    // ones. Index 11 has 255 and 170, which makes (255, 170, 170).
    double v = kValue[step], lo = pale ? v * 2 / 3 : 0;
    double h6 = hue / 60.0;
    // The hue circle falls into six sectors of 60 degrees. In each one channel stays at v and one
    // at lo, while the third rises or falls between them with f.
    int sector = int(h6) % 6;
    double f = h6 - std::floor(h6);
    double up = lo + (v - lo) * f, down = v - (v - lo) * f;
    double r, g, b;
    switch (sector) {
    case 0:
        r = v;
        g = up;
        b = lo;
        break;
    case 1:
        r = down;
        g = v;
        b = lo;
        break;
    case 2:
        r = lo;
        g = v;
        b = up;
        break;
    case 3:
        r = lo;
        g = down;
        b = v;
        break;
    case 4:
        r = up;
        g = lo;
        b = v;
        break;
    default:
        r = v;
        g = lo;
        b = down;
        break;
    }
    // Fractions are cut off: index 34 has f = 0.5 and v = 129, so green is 64.5 and the colour is
    // (129, 64, 0).
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

} // namespace dwg
