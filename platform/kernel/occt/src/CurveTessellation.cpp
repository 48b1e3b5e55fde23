/*
 * Turns a stretch of a curve into points whose chords stay near it. api_tessellate_curve checks
 * its input, settles a tolerance from the caller's wish and the curve's size, then picks ascending
 * parameters by kind: both ends for a straight, even steps for an ellipse, adaptive halving for
 * the rest. The output points are evaluated last, up to the caller's capacity.
 */
#include "kernel_occt/CurveTessellation.h"

#include "EngineTolerances.h"
#include "kernel/ApiBlock.h"
#include "kernel/Geometry.h"
#include "kernel/Topology.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kernel {

namespace {

// A rough size for scaling the tolerance. An ellipse counts whole, whatever the range, by its
// larger radius: radius 2 with ratio 3 gives 6. A spline counts by the diagonal of its control
// points' box, since its ends may coincide.
double extentOf(const CURVE* c, double a, double b) {
    if (auto* e = dynamic_cast<const ELLIPSE*>(c)) {
        const double r = e->major_axis().len();
        return std::max(r, std::abs(e->radius_ratio()) * r);
    }
    if (auto* i = dynamic_cast<const INTCURVE*>(c)) {
        SPAbox box;
        for (const SPAposition& p : i->data().ctrlpts)
            box.add(p);
        return box.empty() ? 0.0 : distance(box.low(), box.high());
    }
    return distance(c->eval(a), c->eval(b));
}

double distanceToChord(const SPAposition& p, const SPAposition& a, const SPAposition& b) {
    SPAvector ab = b - a;
    const double l2 = ab.len_sq();
    if (l2 <= 0)
        return distance(p, a);
    // Clamping measures to the segment, not its endless line: for a chord from 0 to 4 and a point
    // at 6 on the same line, s is 1.5, becomes 1, and the distance is 2.
    const double s = std::clamp(((p - a) % ab) / l2, 0.0, 1.0);
    return distance(p, a + s * ab);
}

// In its own parameter an ellipse turns no faster than the circle of its
// larger radius, so even steps that keep that circle within the tolerance
// keep the ellipse within it too.
std::vector<double> ellipseParams(const ELLIPSE* e, double a, double b, double tol) {
    const double r = extentOf(e, a, b);
    // A chord over an angle s strays from the circle by r(1 - cos(s/2)), solved here for s. Radius
    // 10 and tolerance 0.1 give about 0.283, so a full turn takes 23 chords.
    double step = tol < r ? 2 * std::acos(1 - tol / r) : M_PI / 2;
    step = std::min(step, M_PI / 2);
    const double want = std::ceil((b - a) / step);
    const int n = static_cast<int>(std::clamp(want, 1.0, double(tessellation_point_limit - 1)));
    std::vector<double> t;
    t.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        t.push_back(i == n ? b : a + (b - a) * i / n);
    return t;
}

// Knot spans first, so every piece of a spline is sampled, then halving
// while a piece's middle strays from its chord.
std::vector<double> splineParams(const CURVE* c, double a, double b, double tol) {
    std::vector<double> seeds{a};
    if (auto* i = dynamic_cast<const INTCURVE*>(c)) {
        std::vector<double> knots = i->data().knots;
        // A reversed curve runs in the negated parameter, so knots 0, 1, 3 become -3, -1, 0 once
        // sorted.
        if (i->reversed())
            for (double& k : knots)
                k = -k;
        std::sort(knots.begin(), knots.end());
        for (double k : knots)
            if (k > a && k < b)
                seeds.push_back(k);
    }
    seeds.push_back(b);
    // Quarters guard against an S-shaped span whose middle happens to lie on its chord.
    std::vector<double> start;
    for (std::size_t s = 0; s + 1 < seeds.size(); ++s)
        for (int q = 0; q < 4; ++q)
            start.push_back(seeds[s] + (seeds[s + 1] - seeds[s]) * q / 4);
    start.push_back(b);

    std::vector<double> out{start.front()};
    const std::size_t limit = tessellation_point_limit;
    for (std::size_t s = 0; s + 1 < start.size(); ++s) {
        // Pieces still to look at, the next one on top.
        std::vector<std::pair<double, int>> pending{{start[s + 1], 0}};
        double t0 = start[s];
        SPAposition p0 = c->eval(t0);
        while (!pending.empty()) {
            auto [t1, depth] = pending.back();
            SPAposition p1 = c->eval(t1);
            const double tm = 0.5 * (t0 + t1);
            // Each pending entry will add one point, so it counts towards the limit. Past the
            // limit or 24 halvings, pieces are accepted as they are.
            const bool split = depth < 24 && out.size() + pending.size() < limit &&
                               distanceToChord(c->eval(tm), p0, p1) > tol;
            if (split) {
                // The far end stays below the new middle on the stack, so 0 to 1 yields 0.5 before
                // 1 and the output keeps ascending.
                pending.back().second = depth + 1;
                pending.push_back({tm, depth + 1});
                continue;
            }
            pending.pop_back();
            out.push_back(t1);
            t0 = t1;
            p0 = p1;
        }
    }
    return out;
}

} // namespace

SPAinterval edge_param_range(const EDGE* edge) {
    return edge ? edge->param_range() : SPAinterval();
}

bool usable_param_range(const SPAinterval& range) {
    return range.finite() && std::isfinite(range.start_pt()) && std::isfinite(range.end_pt()) &&
           range.end_pt() > range.start_pt();
}

bool edge_closed(const EDGE* edge) {
    // Closed means one shared vertex, not two at the same place; the length test shuts out an edge
    // shrunk to a point.
    return edge && edge->geometry() && edge->start() && edge->start() == edge->end() &&
           edge->param_range().length() > SPAresabs;
}

outcome api_tessellate_curve(const CURVE* curve, const SPAinterval& range, double tolerance,
                             SPAposition* points, int capacity, int& count) {
    return runQuery([&] {
        if (!curve || !points)
            sys_error(err::NullArgument);
        if (!is_alive(curve))
            sys_error(err::NotAlive);
        if (capacity <= 0 || !usable_param_range(range))
            sys_error(err::InvalidArgument);
        const double a = range.start_pt(), b = range.end_pt();
        const double extent = extentOf(curve, a, b);
        double tol = std::isfinite(tolerance) ? std::abs(tolerance) : 0.0;
        // The floor keeps a zero or non-finite wish from reaching the samplers as 0, where an
        // ellipse's step would be 0 and the division by it unbounded.
        tol = std::max({tol, SPAresabs, occt::kRelativeResabs * extent});
        std::vector<double> t;
        if (dynamic_cast<const STRAIGHT*>(curve))
            t = {a, b};
        else if (auto* e = dynamic_cast<const ELLIPSE*>(curve))
            t = ellipseParams(e, a, b, tol);
        else
            t = splineParams(curve, a, b, tol);
        const int n = static_cast<int>(std::min<std::size_t>(t.size(), static_cast<std::size_t>(capacity)));
        for (int i = 0; i < n; ++i)
            points[i] = curve->eval(t[static_cast<std::size_t>(i)]);
        count = n;
    });
}

} // namespace kernel
