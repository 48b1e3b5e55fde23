/*
 * Evaluates curves with their first derivatives and answers nearest-point, planarity and tangency
 * queries on them. The public functions run their bodies through runQuery and report bad input
 * with sys_error. evalCurve picks the formula by curve type, and BOUNDED_CURVE puts its sense sign
 * in front of it. The two nearest-point queries solve straight curves in closed form; for other
 * curves they pass a squared distance and its derivative to nearestParam, which samples and
 * refines through minimise. The spline queries at the end work directly on BsplineCurve data.
 */
#include "kernel/CurveQueries.h"

#include "kernel/ApiBlock.h"
#include "kernel/Tolerances.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace kernel {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

using V4 = std::array<double, 4>;

// de Boor's scheme on the p + 1 homogeneous points of span k; the knots are
// read shifted by `shift` (1 for the derivative's knot vector).
V4 deBoor(int p, const std::vector<double>& U, int shift, int k, std::vector<V4> d, double t) {
    // Each round blends neighbours in place. j runs downwards so that d[j - 1] still holds the
    // previous round's value when d[j] is computed; an upward loop would need a second array.
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            auto i = static_cast<std::size_t>(k - p + j + shift);
            double denom = U[i + static_cast<std::size_t>(p - r + 1)] - U[i];
            // Repeated knots can make the interval empty; a = 0 then takes the left point instead
            // of dividing by zero.
            double a = denom == 0 ? 0 : (t - U[i]) / denom;
            auto uj = static_cast<std::size_t>(j);
            for (int c = 0; c < 4; ++c)
                d[uj][static_cast<std::size_t>(c)] =
                    (1 - a) * d[uj - 1][static_cast<std::size_t>(c)] + a * d[uj][static_cast<std::size_t>(c)];
        }
    return d[static_cast<std::size_t>(p)];
}

// Evaluates in homogeneous coordinates: the point comes from the degree p curve, the derivative
// from a degree p - 1 curve through scaled differences of the control points. Both are brought
// back to 3D at the end.
void evalBspline(const BsplineCurve& bs, double t, SPAposition& pos, SPAvector& deriv) {
    std::vector<double> U = bs.fullKnots();
    const int p = bs.degree;
    const int n = static_cast<int>(bs.ctrlpts.size());
    // The span search and deBoor index U without further checks, so the counts must agree: a cubic
    // with 4 points needs 4 + 3 + 1 = 8 knots.
    if (n == 0 || p < 0 || static_cast<int>(U.size()) != n + p + 1)
        sys_error(err::BadSplineData);
    // Points are multiplied by their weight so that rational curves blend linearly; a non-rational
    // curve or a missing weight counts as 1.
    auto homogeneous = [&](int i) {
        auto ui = static_cast<std::size_t>(i);
        double w = bs.rational && ui < bs.weights.size() ? bs.weights[ui] : 1.0;
        const SPAposition& c = bs.ctrlpts[ui];
        return V4{c.x() * w, c.y() * w, c.z() * w, w};
    };
    // The same span choice as BsplineCurve::eval.
    int k = p;
    // A parameter at or past U[n] uses the last span, and one below the start stays in the first,
    // so the end pieces extend outwards. With U = {0,0,0,0,1,1,1,1} and n = 4, t = 1 gives k = 3.
    if (t >= U[static_cast<std::size_t>(n)])
        k = n - 1;
    else
        while (k < n - 1 && t >= U[static_cast<std::size_t>(k + 1)])
            ++k;
    std::vector<V4> d;
    for (int j = 0; j <= p; ++j)
        d.push_back(homogeneous(k - p + j));
    V4 a = deBoor(p, U, 0, k, d, t);
    V4 da{0, 0, 0, 0};
    if (p > 0) {
        std::vector<V4> q;
        for (int j = 0; j < p; ++j) {
            int i = k - p + j;
            // Derivative point i is p * (P[i+1] - P[i]) / (U[i+p+1] - U[i+1]). An empty knot span
            // leaves it at zero.
            double span = U[static_cast<std::size_t>(i + p + 1)] - U[static_cast<std::size_t>(i + 1)];
            V4 lo = homogeneous(i), hi = homogeneous(i + 1), v{0, 0, 0, 0};
            if (span != 0)
                for (std::size_t c = 0; c < 4; ++c)
                    v[c] = p * (hi[c] - lo[c]) / span;
            q.push_back(v);
        }
        // The derivative's knot vector is U without its first and last entry. Shift 1 together
        // with span k - 1 therefore names the same interval as span k of U.
        da = deBoor(p - 1, U, 1, k - 1, q, t);
    }
    double w = a[3] != 0 ? a[3] : 1.0;
    pos = SPAposition(a[0] / w, a[1] / w, a[2] / w);
    // Quotient rule for C = A / w: C' = (A' - w' C) / w. It reads pos, which must already hold the
    // divided point.
    deriv = SPAvector((da[0] - da[3] * pos.x()) / w, (da[1] - da[3] * pos.y()) / w,
                      (da[2] - da[3] * pos.z()) / w);
}

// Takes t in the curve's own parameter; any sense sign of an edge must have been applied by the
// caller.
void evalCurve(const CURVE* c, double t, SPAposition& pos, SPAvector& deriv) {
    if (!c)
        sys_error(err::NullArgument);
    if (is_STRAIGHT(c)) {
        auto* s = static_cast<const STRAIGHT*>(c);
        pos = s->eval(t);
        deriv = s->scaled_direction();
    } else if (is_ELLIPSE(c)) {
        auto* e = static_cast<const ELLIPSE*>(c);
        // The minor axis is normal x major scaled by the ratio, as in ELLIPSE::eval; both must
        // agree or the derivative would not belong to the point.
        SPAvector minor = e->radius_ratio() * (SPAvector(e->normal()) * e->major_axis());
        pos = e->eval(t);
        deriv = -std::sin(t) * e->major_axis() + std::cos(t) * minor;
    } else if (is_INTCURVE(c)) {
        auto* ic = static_cast<const INTCURVE*>(c);
        // A reversed curve is C(-t), so by the chain rule the sign applies to the parameter and
        // again to the derivative.
        double sign = ic->reversed() ? -1.0 : 1.0;
        evalBspline(ic->data(), sign * t, pos, deriv);
        deriv = sign * deriv;
    } else {
        sys_error(err::NotSupported);
    }
}

// t moved by whole periods into the window that lies nearest to [lo, hi].
double nearestWindow(double t, double lo, double hi, double period) {
    // fmod keeps the sign of its first argument, so adding a period and reducing again brings the
    // offset into [0, period).
    double shifted = lo + std::fmod(std::fmod(t - lo, period) + period, period);
    if (shifted <= hi + SPAresabs)
        return shifted;
    // Outside the range, the smaller gap decides. With lo = 1, hi = 2, period 6.28 and t = 0.5,
    // shifted is 6.78: it lies 4.78 past hi, while 0.5 lies only 0.5 below lo, so 0.5 is returned.
    return shifted - hi <= lo - (shifted - period) ? shifted : shifted - period;
}

// Minimum of phi over [lo, hi] from n samples, refined where its derivative
// dphi changes sign around the best sample, else by golden section.
double minimise(double lo, double hi, int n, const std::function<double(double)>& phi,
                const std::function<double(double)>& dphi) {
    double h = (hi - lo) / n, best = lo, bestValue = phi(lo);
    for (int i = 1; i <= n; ++i) {
        double t = lo + h * i, v = phi(t);
        // The strict comparison keeps the earliest of equal samples.
        if (v < bestValue) {
            bestValue = v;
            best = t;
        }
    }
    // The bracket spans one step either side of the best sample, cut off at the ends of the
    // interval.
    double a = std::max(lo, best - h), b = std::min(hi, best + h);
    double da = dphi(a), db = dphi(b);
    // Falling at a and rising at b encloses a minimum, so the derivative is bisected. The limit is
    // relative to the size of a, and the iteration cap ends the loop if rounding keeps the bracket
    // from shrinking further.
    if (da <= 0 && db >= 0) {
        for (int it = 0; it < 200 && b - a > kRefineLimit * (1 + std::fabs(a)); ++it) {
            double m = 0.5 * (a + b);
            (dphi(m) < 0 ? a : b) = m;
        }
        double t = 0.5 * (a + b);
        // The refined value is taken only if it is no worse than the best sample, so refinement
        // cannot lose ground.
        return phi(t) <= bestValue ? t : best;
    }
    // Golden section reuses one inner point per step, so each costs a single call of phi. On [0,
    // 1] the points are 0.382 and 0.618; after b moves to 0.618 the new pair is 0.236 and 0.382.
    const double g = 0.5 * (std::sqrt(5.0) - 1);
    double x1 = b - g * (b - a), x2 = a + g * (b - a), f1 = phi(x1), f2 = phi(x2);
    for (int it = 0; it < 200 && b - a > kRefineLimit * (1 + std::fabs(a)); ++it) {
        if (f1 < f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - g * (b - a);
            f1 = phi(x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + g * (b - a);
            f2 = phi(x2);
        }
    }
    double t = 0.5 * (a + b);
    return phi(t) <= bestValue ? t : best;
}

// Nearest parameter of the whole curve under the squared distance function
// phi (whose derivative is dphi); straight curves are answered by the caller.
double nearestParam(const BOUNDED_CURVE& c, const std::function<double(double)>& phi,
                    const std::function<double(double)>& dphi) {
    // Spline data does not wrap past its knots, so only ellipses search a window.
    double period = c.period();
    if (period > 0 && is_ELLIPSE(c.curve())) {
        // One period from the edge's start, widened by a sample each way so
        // that a minimum at the window's edge is bracketed too.
        const int n = 64;
        double h = period / n;
        // The widened interval is 66 steps of period / 64, so minimise samples with exactly h.
        double t = minimise(c.start_param() - h, c.start_param() + period + h, n + 2, phi, dphi);
        // The result is shifted by whole periods but not clamped, so it may still lie outside the
        // edge.
        return nearestWindow(t, c.start_param(), c.end_param(), period);
    }
    // The cast relies on requireBounded having refused other types and on the callers having
    // handled straight curves.
    SPAinterval r = static_cast<const INTCURVE*>(c.curve())->param_range();
    double lo = c.curve_param(r.start_pt()), hi = c.curve_param(r.end_pt());
    // The conversion can hand the ends back in descending order, while minimise expects lo <= hi.
    if (lo > hi)
        std::swap(lo, hi);
    int spans =
        std::max<int>(1, static_cast<int>(static_cast<const INTCURVE*>(c.curve())->data().knots.size()) - 1);
    // Sampling follows the number of knot spans: 5 distinct knots make 4 spans and 64 samples, and
    // 2 knots get the minimum of 32.
    return minimise(lo, hi, std::max(32, 16 * spans), phi, dphi);
}

void requireBounded(const BOUNDED_CURVE& c) {
    if (!c.curve())
        sys_error(err::NullArgument);
    if (!is_STRAIGHT(c.curve()) && !is_ELLIPSE(c.curve()) && !is_INTCURVE(c.curve()))
        sys_error(err::NotSupported);
}

} // namespace

outcome api_eval_curve(const CURVE* curve, double t, SPAposition& pos, SPAvector& deriv) {
    return runQuery([&] { evalCurve(curve, t, pos, deriv); });
}

// Zero stands for "not periodic" and is also the answer without a curve.
double BOUNDED_CURVE::period() const {
    if (!m_curve || !m_curve->periodic())
        return 0;
    return is_ELLIPSE(m_curve) ? kTwoPi : m_curve->param_range().length();
}

SPAposition BOUNDED_CURVE::eval(double t) const {
    SPAposition pos;
    SPAvector deriv;
    evalCurve(m_curve, m_sign * t, pos, deriv);
    return pos;
}

SPAvector BOUNDED_CURVE::eval_deriv(double t) const {
    SPAposition pos;
    SPAvector deriv;
    evalCurve(m_curve, m_sign * t, pos, deriv);
    // m_sign enters twice: inside the parameter and, by the chain rule, on the derivative.
    return m_sign * deriv;
}

outcome api_nearest_to_line(const BOUNDED_CURVE& curve, const SPAposition& point, const SPAvector& direction,
                            double& t, SPAposition& pos) {
    return runQuery([&] {
        requireBounded(curve);
        if (direction.len() <= SPAresnor)
            sys_error(err::ZeroVector);
        SPAunit_vector d = normalise(direction);
        double found = 0;
        if (is_STRAIGHT(curve.curve())) {
            SPAposition root = curve.eval(0);
            SPAvector v = curve.eval_deriv(0);
            SPAvector w0 = root - point;
            double a = v % v, b = v % d, dw = v % w0, e = SPAvector(d) % w0;
            if (a <= 0)
                sys_error(err::InvalidArgument, "straight curve without a direction");
            double denom = a - b * b;
            // Setting the derivative of the squared distance to zero gives s (a - b²) = b e - dw.
            // For a curve from the origin with v = (2,0,0) and a line through (4,3,1) along z, a =
            // 4, b = 0 and dw = -8, so s = 2. When the two are almost parallel the denominator
            // vanishes and the foot of the given point is used; comparing against a makes that a
            // test of angle, not of speed.
            found = denom <= SPAresnor * a ? -dw / a : (b * e - dw) / denom;
        } else {
            auto off = [&](double s) {
                SPAvector w = curve.eval(s) - point;
                return w - (w % d) * d;
            };
            // off(s) is perpendicular to d, so the part of its own derivative along d drops out
            // and the product with the curve's derivative is enough.
            found = nearestParam(
                curve, [&](double s) { return off(s).len_sq(); },
                [&](double s) { return 2 * (off(s) % curve.eval_deriv(s)); });
        }
        t = found;
        pos = curve.eval(found);
    });
}

outcome api_perpendicular_foot(const BOUNDED_CURVE& curve, const SPAposition& from, double& t,
                               SPAposition& foot) {
    return runQuery([&] {
        requireBounded(curve);
        double found = 0;
        if (is_STRAIGHT(curve.curve())) {
            SPAvector v = curve.eval_deriv(0);
            if (v % v <= 0)
                sys_error(err::InvalidArgument, "straight curve without a direction");
            // Projection onto the line, in units of v and not clamped to the edge: an offset of 6
            // along v = (2,0,0) gives 12 / 4 = 3.
            found = ((from - curve.eval(0)) % v) / (v % v);
        } else {
            found = nearestParam(
                curve, [&](double s) { return (curve.eval(s) - from).len_sq(); },
                [&](double s) { return 2 * ((curve.eval(s) - from) % curve.eval_deriv(s)); });
        }
        t = found;
        foot = curve.eval(found);
    });
}

outcome api_curve_bspline(const CURVE* curve, BsplineCurve& out) {
    return runQuery([&] {
        if (!curve)
            sys_error(err::NullArgument);
        if (!is_INTCURVE(curve))
            sys_error(err::NotSupported, "B-spline form of a straight or elliptic curve");
        auto* ic = static_cast<const INTCURVE*>(curve);
        BsplineCurve bs = ic->data();
        if (ic->reversed()) {
            // The reversed curve C(-t) is written out as ordinary data: knots {0,1,3} become
            // {-3,-1,0}, ascending again. Multiplicities, points and weights must be turned around
            // with them to stay matched. All this happens on a copy, so the curve keeps its own
            // data.
            std::reverse(bs.knots.begin(), bs.knots.end());
            for (double& k : bs.knots)
                k = -k;
            std::reverse(bs.mults.begin(), bs.mults.end());
            std::reverse(bs.ctrlpts.begin(), bs.ctrlpts.end());
            std::reverse(bs.weights.begin(), bs.weights.end());
        }
        out = std::move(bs);
    });
}

outcome api_eval_bspline(const BsplineCurve& bs, double t, SPAposition& pos, SPAvector& deriv) {
    return runQuery([&] { evalBspline(bs, t, pos, deriv); });
}

// Tests the control points, not samples of the curve, against a plane through the first one.
// normal is written only when planar comes out true.
outcome api_bspline_planar(const BsplineCurve& bs, bool& planar, SPAunit_vector& normal, double tol) {
    return runQuery([&] {
        const std::vector<SPAposition>& pts = bs.ctrlpts;
        if (pts.empty())
            sys_error(err::BadSplineData);
        const SPAposition& p0 = pts.front();
        // The two points that span the widest triangle with the first give the plane.
        const SPAposition* far = &p0;
        for (const SPAposition& p : pts)
            if (distance(p, p0) > distance(*far, p0))
                far = &p;
        bool found = false;
        if (distance(*far, p0) > tol) {
            SPAunit_vector axis = normalise(*far - p0);
            const SPAposition* side = &p0;
            double sideDistance = 0;
            for (const SPAposition& p : pts) {
                // axis has unit length, so the cross product's length is the distance of p from
                // the line through p0 and *far.
                double h = ((p - p0) * axis).len();
                if (h > sideDistance) {
                    sideDistance = h;
                    side = &p;
                }
            }
            // Points that all lie within tol of one line, or of one point, fix no plane and are
            // reported as not planar.
            if (sideDistance > tol) {
                SPAunit_vector n = normalise((*far - p0) * (*side - p0));
                found = std::all_of(pts.begin(), pts.end(),
                                    [&](const SPAposition& p) { return std::fabs((p - p0) % n) <= tol; });
                if (found) {
                    // Turned to the right-hand side of the control polygon
                    // (Newell's sum over the polygon closed back to its start).
                    SPAvector area;
                    // The fan of triangles from p0 sums to twice the area vector. For (0,0,0),
                    // (1,0,0), (1,1,0) it is (0,0,1), so a normal along -z gets turned. A zero sum
                    // leaves n as it was.
                    for (std::size_t i = 1; i + 1 < pts.size(); ++i)
                        area += (pts[i] - p0) * (pts[i + 1] - p0);
                    normal = area % n < 0 ? SPAunit_vector(-n) : n;
                }
            }
        }
        planar = found;
    });
}

outcome api_bspline_tangents_through(const BsplineCurve& bs, const SPAunit_vector& normal,
                                     const SPAposition& point, const SPAinterval& range,
                                     std::vector<double>& params, int maxCount) {
    return runQuery([&] {
        SPAinterval own = bs.range();
        double lo = own.start_pt(), hi = own.end_pt();
        if (range.bounded_below())
            lo = std::max(lo, range.start_pt());
        if (range.bounded_above())
            hi = std::min(hi, range.end_pt());
        std::vector<double> found;
        // An empty or reversed overlap of the two ranges, or no room for results, clears params
        // and still succeeds.
        if (!(lo < hi) || maxCount <= 0) {
            params = found;
            return;
        }
        // f(t) = ((C(t) - P) x C'(t)) . N vanishes where the tangent line passes through P.
        auto f = [&](double t) {
            SPAposition c;
            SPAvector d;
            evalBspline(bs, t, c, d);
            return ((c - point) * d) % normal;
        };
        // Splitting at the inner knots keeps each sampled interval inside one polynomial piece.
        std::vector<double> breaks = {lo};
        for (double k : bs.knots)
            if (k > lo && k < hi)
                breaks.push_back(k);
        breaks.push_back(hi);
        const int perSpan = 16;
        auto add = [&](double t) {
            if (static_cast<int>(found.size()) >= maxCount)
                return;
            // Roots arrive in ascending order, so comparing with the last one is enough to drop
            // duplicates.
            if (!found.empty() && std::fabs(t - found.back()) <= kParamSlack * (hi - lo))
                return;
            found.push_back(t);
        };
        double a = lo, fa = f(lo);
        // The loop below tests only the right end of each interval, so the very first sample is
        // checked here.
        if (fa == 0)
            add(lo);
        for (std::size_t s = 0; s + 1 < breaks.size(); ++s)
            for (int i = 1; i <= perSpan; ++i) {
                double b = breaks[s] + (breaks[s + 1] - breaks[s]) * i / perSpan, fb = f(b);
                if (fb == 0) {
                    // With an exact zero carried over in fa, the next interval skips its sign test
                    // and does not report this root again.
                    add(b);
                } else if (fa != 0 && (fa < 0) != (fb < 0)) {
                    // Bisection keeps the sign of f(a) at x and the opposite sign, or zero, at y.
                    double x = a, y = b, fx = fa;
                    for (int it = 0; it < 200 && y - x > kRefineLimit * (1 + std::fabs(x)); ++it) {
                        double m = 0.5 * (x + y), fm = f(m);
                        if ((fm < 0) == (fx < 0)) {
                            x = m;
                            fx = fm;
                        } else {
                            y = m;
                        }
                    }
                    add(0.5 * (x + y));
                }
                a = b;
                fa = fb;
            }
        params = found;
    });
}

} // namespace kernel
