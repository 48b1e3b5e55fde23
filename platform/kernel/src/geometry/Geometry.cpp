/*
 * Implements the geometry entities: evaluating curves, transforming, reversing and copying shapes,
 * and capturing state for undo. Each entity keeps its data in one member m, which makes a snapshot
 * a plain copy of it. Changing methods call backup() before touching m, and transforms first
 * refuse anything but a similarity. Surfaces with a direction flag toggle it under a reflection,
 * while ELLIPSE flips its normal.
 */
#include "kernel/Geometry.h"

#include "kernel/Outcome.h"

#include <cmath>

namespace kernel {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Builds an undo step that runs the base class's restore first and then the derived one. Both
// callables are stored by value inside the result.
template <typename F> std::function<void()> chain(std::function<void()> base, F&& restore) {
    return [base = std::move(base), restore = std::forward<F>(restore)] {
        base();
        restore();
    };
}

// Direction of a transformed unit vector, kept unit.
SPAunit_vector mapDirection(const SPAtransf& t, const SPAunit_vector& d) {
    return SPAunit_vector(t.apply(d));
}

// Radii, ratios and cone angles are stored as plain numbers and could not describe a sheared
// shape. Callers run this before backup(), so a refused transform leaves the entity untouched.
void requireSimilarity(const SPAtransf& t) {
    if (t.shear())
        sys_error(err::NonSimilarity);
}

} // namespace

// ---- APOINT

APOINT::APOINT(const SPAposition& p) {
    m.pos = p;
}

void APOINT::set_coords(const SPAposition& p) {
    // Must precede the assignment, otherwise the state saved for undo would already be the new
    // one.
    backup();
    m.pos = p;
}

std::function<void()> APOINT::snapshot() {
    // saved is a copy taken now, while this is a bare pointer, so the entity must still exist when
    // the closure runs.
    return chain(SharedEntity::snapshot(), [this, saved = m] { m = saved; });
}

// ---- B-spline data

std::vector<double> BsplineCurve::fullKnots() const {
    // The stored multiplicities are one short at each end, which the extra front and back entries
    // make up. Knots {0,1} with multiplicities {3,3} expand to four zeros and four ones, the 8
    // knots of a cubic with 4 points.
    std::vector<double> full;
    if (knots.empty())
        return full;
    full.push_back(knots.front());
    // Stops at the shorter of the two arrays; eval then notices the wrong knot count.
    for (std::size_t i = 0; i < knots.size() && i < mults.size(); ++i)
        for (int k = 0; k < mults[i]; ++k)
            full.push_back(knots[i]);
    full.push_back(knots.back());
    return full;
}

SPAinterval BsplineCurve::range() const {
    if (knots.empty())
        return {0, 0};
    return {knots.front(), knots.back()};
}

SPAposition BsplineCurve::eval(double t) const {
    std::vector<double> U = fullKnots();
    const int p = degree;
    const int n = static_cast<int>(ctrlpts.size());
    // Inconsistent data yields the first control point, or a default position if there are none,
    // instead of raising an error as evalBspline does.
    if (n == 0 || p < 0 || n < p + 1 || static_cast<int>(U.size()) != n + p + 1)
        return n ? ctrlpts.front() : SPAposition();
    // Span index k with U[k] <= t < U[k+1], clamped to the valid range.
    int k = p;
    // Knots {0,1,2} with multiplicities {3,1,3} expand to 0,0,0,0,1,2,2,2,2 with n = 5. For t =
    // 1.5 the search goes from k = 3 to 4; t = 2 reaches U[5] and takes k = 4 directly.
    if (t >= U[static_cast<std::size_t>(n)])
        k = n - 1;
    else
        while (k < n - 1 && t >= U[static_cast<std::size_t>(k + 1)])
            ++k;
    std::vector<double> w(static_cast<std::size_t>(p + 1));
    std::vector<SPAvector> d(static_cast<std::size_t>(p + 1));
    for (int j = 0; j <= p; ++j) {
        const SPAposition& c = ctrlpts[static_cast<std::size_t>(k - p + j)];
        // Missing weights count as 1, so a short weight array does not cause a read past its end.
        double wt = rational && static_cast<std::size_t>(k - p + j) < weights.size()
                        ? weights[static_cast<std::size_t>(k - p + j)]
                        : 1.0;
        w[static_cast<std::size_t>(j)] = wt;
        // Points are blended already multiplied by their weights, alongside the weights
        // themselves. Dividing once at the end gives the rational point.
        d[static_cast<std::size_t>(j)] = SPAvector(c.x() * wt, c.y() * wt, c.z() * wt);
    }
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            std::size_t i = static_cast<std::size_t>(k - p + j);
            double denom = U[i + static_cast<std::size_t>(p - r + 1)] - U[i];
            // Coinciding knots would divide by zero; a = 0 keeps the left value.
            double a = denom == 0 ? 0 : (t - U[i]) / denom;
            auto uj = static_cast<std::size_t>(j);
            d[uj] = (1 - a) * d[uj - 1] + a * d[uj];
            w[uj] = (1 - a) * w[uj - 1] + a * w[uj];
        }
    double wt = w[static_cast<std::size_t>(p)];
    if (wt == 0)
        wt = 1;
    const SPAvector& r = d[static_cast<std::size_t>(p)];
    return {r.x() / wt, r.y() / wt, r.z() / wt};
}

// ---- STRAIGHT

STRAIGHT::STRAIGHT(const SPAposition& root, const SPAunit_vector& dir, double scale) {
    m.root = root;
    m.dir = dir;
    m.scale = scale;
    // With a scale of exactly 1 the direction is taken over without a multiplication. eval uses
    // vec alone, so dir and scale must be kept in step with it.
    m.vec = scale == 1.0 ? SPAvector(dir) : scale * SPAvector(dir);
}

// Keeps the given vector as it is, since length times unit vector may differ from it by rounding.
// (0,3,4) gives scale 5 and direction (0,0.6,0.8), but vec stays (0,3,4).
STRAIGHT* STRAIGHT::with_scaled_direction(const SPAposition& root, const SPAvector& scaledDirection) {
    auto* s = new STRAIGHT(root, SPAunit_vector(scaledDirection), scaledDirection.len());
    s->m.vec = scaledDirection;
    return s;
}

SPAposition STRAIGHT::eval(double t) const {
    return m.root + t * m.vec;
}

void STRAIGHT::apply_transform(const SPAtransf& t) {
    requireSimilarity(t);
    backup();
    m.root = t.apply(m.root);
    m.scale *= t.scaling();
    m.dir = mapDirection(t, m.dir);
    // vec is mapped itself rather than rebuilt from dir and scale, which would add rounding.
    m.vec = t.apply(m.vec);
}

// Root and scale stay, so the point formerly at t is now at -t.
void STRAIGHT::negate() {
    backup();
    m.dir = SPAunit_vector(-SPAvector(m.dir));
    m.vec = -m.vec;
}

CURVE* STRAIGHT::make_copy() const {
    auto* c = new STRAIGHT(m.root, m.dir, m.scale);
    // The constructor recomputes vec from dir and scale; overwriting it makes the copy evaluate
    // exactly like the original.
    c->m.vec = m.vec;
    return c;
}

std::function<void()> STRAIGHT::snapshot() {
    return chain(SharedEntity::snapshot(), [this, saved = m] { m = saved; });
}

// ---- ELLIPSE

ELLIPSE::ELLIPSE(const SPAposition& centre, const SPAunit_vector& normal, const SPAvector& majorAxis,
                 double ratio) {
    // Written as !(ratio > 0) so that a NaN ratio is refused along with zero and negative ones.
    if (majorAxis.len() <= 0 || !(ratio > 0))
        sys_error(err::DegenerateEllipse);
    m.centre = centre;
    m.normal = normal;
    m.major = majorAxis;
    m.ratio = ratio;
}

SPAposition ELLIPSE::eval(double t) const {
    // The minor axis is derived, not stored: t = 0 gives centre + major, and a quarter turn gives
    // centre + minor.
    SPAvector minor = m.ratio * (SPAvector(m.normal) * m.major);
    return m.centre + std::cos(t) * m.major + std::sin(t) * minor;
}

SPAinterval ELLIPSE::param_range() const {
    return {-kTwoPi / 2, kTwoPi / 2};
}

void ELLIPSE::apply_transform(const SPAtransf& t) {
    requireSimilarity(t);
    backup();
    // ratio needs no update, since a similarity scales both axes alike.
    m.centre = t.apply(m.centre);
    m.major = t.apply(m.major);
    // A reflection turns N x M around; flipping N keeps every parameter on its point.
    SPAunit_vector n = mapDirection(t, m.normal);
    m.normal = t.reflect() ? SPAunit_vector(-SPAvector(n)) : n;
}

// Turning the normal flips the derived minor axis, so the point formerly at t is now at -t while
// the major axis stays.
void ELLIPSE::negate() {
    backup();
    m.normal = SPAunit_vector(-SPAvector(m.normal));
}

CURVE* ELLIPSE::make_copy() const {
    return new ELLIPSE(m.centre, m.normal, m.major, m.ratio);
}

std::function<void()> ELLIPSE::snapshot() {
    return chain(SharedEntity::snapshot(), [this, saved = m] { m = saved; });
}

// ---- INTCURVE

INTCURVE::INTCURVE(BsplineCurve data, bool reversed) {
    m.data = std::move(data);
    m.reversed = reversed;
}

SPAposition INTCURVE::eval(double t) const {
    return m.data.eval(m.reversed ? -t : t);
}

SPAinterval INTCURVE::param_range() const {
    SPAinterval r = m.data.range();
    // Negating swaps the ends: data over [2, 5] is seen as [-5, -2], in line with the -t in eval.
    if (m.reversed)
        return {-r.end_pt(), -r.start_pt()};
    return r;
}

void INTCURVE::apply_transform(const SPAtransf& t) {
    requireSimilarity(t);
    backup();
    // Mapping the control points maps the whole curve; knots, weights and the reversed flag do not
    // depend on position.
    for (SPAposition& p : m.data.ctrlpts)
        p = t.apply(p);
}

void INTCURVE::negate() {
    backup();
    // Only the flag changes, so negating twice restores the curve exactly.
    m.reversed = !m.reversed;
}

CURVE* INTCURVE::make_copy() const {
    return new INTCURVE(m.data, m.reversed);
}

std::function<void()> INTCURVE::snapshot() {
    return chain(SharedEntity::snapshot(), [this, saved = m] { m = saved; });
}

// ---- PCURVE

PCURVE::PCURVE(int degree, std::vector<double> knots, std::vector<int> mults, std::vector<SPApar_pos> ctrlpts,
               bool reversed) {
    m.degree = degree;
    m.knots = std::move(knots);
    m.mults = std::move(mults);
    m.ctrlpts = std::move(ctrlpts);
    m.reversed = reversed;
}

std::function<void()> PCURVE::snapshot() {
    return chain(SharedEntity::snapshot(), [this, saved = m] { m = saved; });
}

// ---- PLANE

PLANE::PLANE(const SPAposition& root, const SPAunit_vector& normal) {
    m.root = root;
    m.normal = normal;
    // Any direction in the plane serves as u.
    SPAvector n = normal;
    // Starts from the x axis unless the normal lies close to it, where the projection below would
    // nearly vanish; then y is used. Normal (0,0,1) gives u = (1,0,0), and normal (1,0,0) gives u
    // = (0,1,0).
    SPAvector a = std::fabs(n.x()) < 0.9 ? SPAvector(1, 0, 0) : SPAvector(0, 1, 0);
    m.u = SPAunit_vector(a - (a % n) * n);
}

// Takes uDir as given, neither normalised nor made perpendicular; that is left to the caller.
// make_copy depends on this to carry u over unchanged.
PLANE::PLANE(const SPAposition& root, const SPAunit_vector& normal, const SPAvector& uDir, bool reverseV) {
    m.root = root;
    m.normal = normal;
    m.u = uDir;
    m.reverseV = reverseV;
}

void PLANE::apply_transform(const SPAtransf& t) {
    requireSimilarity(t);
    backup();
    m.root = t.apply(m.root);
    m.normal = mapDirection(t, m.normal);
    // Unlike the normal, u is not brought back to unit length.
    m.u = t.apply(m.u);
    // A reflection changes the handedness of normal and u, which toggling the v direction makes up
    // for.
    if (t.reflect())
        m.reverseV = !m.reverseV;
}

SURFACE* PLANE::make_copy() const {
    return new PLANE(m.root, m.normal, m.u, m.reverseV);
}

std::function<void()> PLANE::snapshot() {
    return chain(SharedEntity::snapshot(), [this, saved = m] { m = saved; });
}

// ---- CONE

CONE::CONE(const SPAposition& centre, const SPAunit_vector& axis, const SPAvector& majorAxis, double ratio,
           double sineAngle, double cosineAngle, double uScale, bool reversed) {
    // Same refusal as for ELLIPSE: the base curve needs a major axis and a positive ratio, and NaN
    // ratios fail too.
    if (majorAxis.len() <= 0 || !(ratio > 0))
        sys_error(err::DegenerateEllipse);
    m.centre = centre;
    m.axis = axis;
    m.major = majorAxis;
    m.ratio = ratio;
    m.sine = sineAngle;
    m.cosine = cosineAngle;
    m.uScale = uScale;
    m.reversed = reversed;
}

// Sine, cosine and ratio stay as they are because a similarity preserves angles and proportions;
// only lengths, among them uScale, follow the scaling.
void CONE::apply_transform(const SPAtransf& t) {
    requireSimilarity(t);
    backup();
    double s = t.scaling();
    m.centre = t.apply(m.centre);
    m.major = t.apply(m.major);
    m.axis = mapDirection(t, m.axis);
    m.uScale *= s;
    if (t.reflect())
        m.reversed = !m.reversed;
}

SURFACE* CONE::make_copy() const {
    return new CONE(m.centre, m.axis, m.major, m.ratio, m.sine, m.cosine, m.uScale, m.reversed);
}

std::function<void()> CONE::snapshot() {
    return chain(SharedEntity::snapshot(), [this, saved = m] { m = saved; });
}

// ---- SPHERE

SPHERE::SPHERE(const SPAposition& centre, double radius, const SPAunit_vector& uvOrigin,
               const SPAunit_vector& pole, bool reverseV) {
    m.centre = centre;
    m.radius = radius;
    m.uvOrigin = uvOrigin;
    m.pole = pole;
    m.reverseV = reverseV;
}

void SPHERE::apply_transform(const SPAtransf& t) {
    requireSimilarity(t);
    backup();
    m.centre = t.apply(m.centre);
    // The radius is a bare number, so it needs the scale factor explicitly, while the two
    // directions stay unit vectors.
    m.radius *= t.scaling();
    m.uvOrigin = mapDirection(t, m.uvOrigin);
    m.pole = mapDirection(t, m.pole);
    if (t.reflect())
        m.reverseV = !m.reverseV;
}

SURFACE* SPHERE::make_copy() const {
    return new SPHERE(m.centre, m.radius, m.uvOrigin, m.pole, m.reverseV);
}

std::function<void()> SPHERE::snapshot() {
    return chain(SharedEntity::snapshot(), [this, saved = m] { m = saved; });
}

// ---- TORUS

TORUS::TORUS(const SPAposition& centre, const SPAunit_vector& normal, double majorRadius, double minorRadius,
             const SPAunit_vector& uvOrigin, bool reverseV) {
    m.centre = centre;
    m.normal = normal;
    m.major = majorRadius;
    m.minor = minorRadius;
    m.uvOrigin = uvOrigin;
    m.reverseV = reverseV;
}

void TORUS::apply_transform(const SPAtransf& t) {
    requireSimilarity(t);
    backup();
    double s = t.scaling();
    m.centre = t.apply(m.centre);
    m.normal = mapDirection(t, m.normal);
    m.uvOrigin = mapDirection(t, m.uvOrigin);
    // Both radii take the same factor, so the proportions of the torus are kept.
    m.major *= s;
    m.minor *= s;
    if (t.reflect())
        m.reverseV = !m.reverseV;
}

SURFACE* TORUS::make_copy() const {
    return new TORUS(m.centre, m.normal, m.major, m.minor, m.uvOrigin, m.reverseV);
}

std::function<void()> TORUS::snapshot() {
    return chain(SharedEntity::snapshot(), [this, saved = m] { m = saved; });
}

// ---- SPLINE

SPLINE::SPLINE(BsplineSurface data, bool reversed) {
    m.data = std::move(data);
    m.reversed = reversed;
}

void SPLINE::apply_transform(const SPAtransf& t) {
    requireSimilarity(t);
    backup();
    for (SPAposition& p : m.data.ctrlpts)
        p = t.apply(p);
    // The control points are mirrored but their u and v order is not, so the sense flag has to
    // turn instead.
    if (t.reflect())
        m.reversed = !m.reversed;
}

SURFACE* SPLINE::make_copy() const {
    return new SPLINE(m.data, m.reversed);
}

std::function<void()> SPLINE::snapshot() {
    return chain(SharedEntity::snapshot(), [this, saved = m] { m = saved; });
}

} // namespace kernel
