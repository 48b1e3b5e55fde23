#include "ACIS/AsSnapPoints.h"

#include "ACIS/AsError.h"
#include "ACIS/CAsViewer.h"
#include "AsOperation.h"

#include <kernel/Api.h>
#include <kernel/CurveQueries.h>
#include <kernel/Geometry.h>
#include <kernel/Topology.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using kernel::SPAposition;
using kernel::SPAvector;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

SPAposition toPosition(const Point3& p) {
    return {p.x, p.y, p.z};
}

SPAvector toVector(const Point3& p) {
    return {p.x, p.y, p.z};
}

void addSnap(std::vector<SnapPoint>& out, const SPAposition& p, SnapMode type) {
    out.push_back(SnapPoint{p.x(), p.y(), p.z(), static_cast<int>(type)});
}

kernel::ENTITY_LIST listOf(kernel::BODY* body,
                           kernel::outcome (*lister)(kernel::ENTITY*, kernel::ENTITY_LIST&)) {
    kernel::ENTITY_LIST list;
    checkOutcome(lister(body, list));
    return list;
}

const kernel::ELLIPSE* ellipseOf(const kernel::EDGE* edge) {
    const kernel::CURVE* c = edge->geometry();
    return kernel::is_ELLIPSE(c) ? static_cast<const kernel::ELLIPSE*>(c) : nullptr;
}

const kernel::SPHERE* sphereOf(const kernel::FACE* face) {
    const kernel::SURFACE* s = face->geometry();
    return kernel::is_SPHERE(s) ? static_cast<const kernel::SPHERE*>(s) : nullptr;
}

// The edge's parameter of the curve parameter t: the edge keeps its range in
// its own direction, so a reversed edge runs over -t.
double edgeParam(const kernel::EDGE* edge, double t) {
    return edge->sense() == kernel::REVERSED ? -t : t;
}

void addVertices(kernel::BODY* body, const std::function<void(const SPAposition&)>& add) {
    for (kernel::ENTITY* e : listOf(body, kernel::api_get_vertices)) {
        auto* vertex = static_cast<kernel::VERTEX*>(e);
        if (vertex->geometry())
            add(vertex->geometry()->coords());
    }
}

void addQuadrants(const kernel::EDGE* edge, const kernel::ELLIPSE* ellipse, std::vector<SnapPoint>& out) {
    for (double t : {0.0, kPi / 2, kPi, 3 * kPi / 2})
        if (paramInInterval(edge->param_range(), edgeParam(edge, t), kTwoPi))
            addSnap(out, ellipse->eval(t), SnapQuadrant);
}

// Tangents from last to an ellipse: with v = Q - C and the ellipse at
// C + M cos t + B sin t, the tangent at t passes through Q where
// a cos t - b sin t = k (a = (v x B).N, b = (v x M).N, k = (M x B).N), that is
// t = -phi -+ theta with cos phi = a / R, |sin phi| = |b| / R. The sign of phi
// is not known from acos, so all four sums are tried and the parallel test
// keeps the true ones.
void addEllipseTangents(const kernel::EDGE* edge, const kernel::ELLIPSE* ellipse, const Point3& last,
                        std::vector<SnapPoint>& out) {
    const SPAposition& c = ellipse->centre();
    SPAvector n = ellipse->normal();
    SPAvector m = ellipse->major_axis();
    SPAvector b = ellipse->radius_ratio() * (n * m);
    SPAposition from = toPosition(last);
    SPAposition q = from - ((from - c) % n) * n;
    SPAvector v = q - c;
    double a = (v * b) % n;
    double r2 = (v * m).len_sq() + a * a;
    if (r2 < kernel::SPAresabs * kernel::SPAresabs)
        return;
    double r = std::sqrt(r2);
    double k = (m * b) % n;
    if (k / r > 1)
        return;
    double theta = std::acos(k / r);
    double alpha = std::acos(std::max(-1.0, std::min(1.0, a / r)));
    const double candidates[] = {alpha + theta, theta - alpha, alpha - theta, -theta - alpha};
    std::size_t first = out.size();
    int found = 0;
    for (std::size_t i = 0; i < 4 && found < 2; ++i) {
        double t = candidates[i];
        bool repeated = false;
        for (std::size_t j = 0; j < i; ++j)
            repeated = repeated || candidates[j] == t;
        // Tested by whole periods, as the quadrants are: a full circle's
        // range [0, 2pi] holds every point, whichever window acos gave.
        if (repeated || !paramInInterval(edge->param_range(), edgeParam(edge, t), kTwoPi))
            continue;
        SPAposition x;
        SPAvector d;
        checkOutcome(kernel::api_eval_curve(ellipse, t, x, d));
        SPAvector towards = q - x;
        if (d.len() <= 0 || towards.len() <= kernel::SPAresabs)
            continue;
        if (((d / d.len()) * (towards / towards.len())).len() > kernel::SPAresnor)
            continue;
        // Two candidates a period apart are one point.
        bool seen = false;
        for (std::size_t j = first; j < out.size(); ++j)
            seen = seen || kernel::same_point(x, {out[j].x, out[j].y, out[j].z});
        if (seen)
            continue;
        addSnap(out, x, SnapTangent);
        ++found;
    }
}

void addSplineTangents(const kernel::EDGE* edge, const Point3& last, std::vector<SnapPoint>& out) {
    kernel::BsplineCurve bs;
    checkOutcome(kernel::api_curve_bspline(edge->geometry(), bs));
    bool planar = false;
    kernel::SPAunit_vector normal;
    checkOutcome(kernel::api_bspline_planar(bs, planar, normal));
    if (!planar)
        return;
    // Only the part of the spline that the edge uses, in the curve's parameters.
    double lo = edgeParam(edge, edge->start_param()), hi = edgeParam(edge, edge->end_param());
    if (lo > hi)
        std::swap(lo, hi);
    std::vector<double> params;
    // A failed search gives no points, not a failed request.
    if (!kernel::api_bspline_tangents_through(bs, normal, toPosition(last), kernel::SPAinterval(lo, hi),
                                              params, 10)
             .ok())
        return;
    for (double t : params)
        addSnap(out, bs.eval(t), SnapTangent);
}

void addEdgeSnaps(const kernel::EDGE* edge, unsigned mask, const Point3* pick, const Point3* last,
                  const Point3* viewDirection, std::vector<SnapPoint>& out) {
    if (mask & SnapMidpoint) {
        SPAposition mid;
        checkOutcome(kernel::api_edge_mid_pos(edge, mid));
        addSnap(out, mid, SnapMidpoint);
    }
    const kernel::ELLIPSE* ellipse = ellipseOf(edge);
    if (ellipse && (mask & SnapCenter))
        addSnap(out, ellipse->centre(), SnapCenter);
    if (ellipse && (mask & SnapQuadrant))
        addQuadrants(edge, ellipse, out);
    if (mask & (SnapNearest | SnapPerpendicular)) {
        kernel::BOUNDED_CURVE bounded;
        checkOutcome(kernel::api_edge_bounded_curve(edge, bounded));
        double t = 0;
        SPAposition p;
        if (mask & SnapNearest) {
            checkOutcome(
                kernel::api_nearest_to_line(bounded, toPosition(*pick), toVector(*viewDirection), t, p));
            if (isParamInRange(bounded.start_param(), bounded.end_param(), t, 0))
                addSnap(out, p, SnapNearest);
        }
        if (mask & SnapPerpendicular) {
            checkOutcome(kernel::api_perpendicular_foot(bounded, toPosition(*last), t, p));
            if (bounded.closed() || isParamInRange(bounded.start_param(), bounded.end_param(), t, 0))
                addSnap(out, p, SnapPerpendicular);
        }
    }
    if (mask & SnapTangent) {
        if (ellipse)
            addEllipseTangents(edge, ellipse, *last, out);
        else if (kernel::is_INTCURVE(edge->geometry()))
            addSplineTangents(edge, *last, out);
    }
}

// The planar face bounded by one closed elliptic edge (a disc or an
// elliptic end cap), or null.
const kernel::ELLIPSE* discEllipse(const kernel::FACE* face) {
    const kernel::LOOP* loop = face->loop();
    if (!loop || loop->next())
        return nullptr;
    const kernel::COEDGE* coedge = loop->start();
    if (!coedge || coedge->next() != coedge || coedge->start() != coedge->end() || !coedge->edge())
        return nullptr;
    return ellipseOf(coedge->edge());
}

// The common start of both requests: the cached body with its own transform
// folded into its geometry, so positions come out in model coordinates.
kernel::BODY* foldedBody(CAsCache& cache, const CDbAcisEntityData& entity) {
    kernel::BODY* body = cache.getObject(entity)->getBody();
    checkOutcome(kernel::api_change_body_trans(body, nullptr));
    return body;
}

} // namespace

bool isParamInRange(double low, double high, double t, double period) {
    const double tol = kernel::SPAresabs;
    if (!std::isfinite(t) || !std::isfinite(period))
        return false;
    if (period > tol) {
        // Whole periods at once: a far-off t must not loop for long.
        if (low - tol > t)
            t += std::ceil((low - tol - t) / period) * period;
        while (low - tol > t)
            t += period;
        if (high + tol < t)
            t -= std::ceil((t - high - tol) / period) * period;
        while (high + tol < t)
            t -= period;
    }
    return low - tol < t && t < high + tol;
}

bool paramInInterval(const kernel::SPAinterval& interval, double t, double period) {
    const double infinity = std::numeric_limits<double>::infinity();
    return isParamInRange(interval.bounded_below() ? interval.start_pt() : -infinity,
                          interval.bounded_above() ? interval.end_pt() : infinity, t, period);
}

void collectSnapPoints(kernel::BODY* body, unsigned snapMask, const Point3* pick, const Point3* last,
                       const Point3* viewDirection, std::vector<SnapPoint>& out) {
    if (snapMask & SnapEndpoint)
        addVertices(body, [&](const SPAposition& p) { addSnap(out, p, SnapEndpoint); });
    if (snapMask & SnapCenter)
        for (kernel::ENTITY* e : listOf(body, kernel::api_get_faces))
            if (const kernel::SPHERE* sphere = sphereOf(static_cast<kernel::FACE*>(e)))
                addSnap(out, sphere->centre(), SnapCenter);
    const unsigned edgeModes =
        SnapMidpoint | SnapCenter | SnapQuadrant | SnapNearest | SnapPerpendicular | SnapTangent;
    if (!(snapMask & edgeModes))
        return;
    for (kernel::ENTITY* e : listOf(body, kernel::api_get_edges)) {
        auto* edge = static_cast<kernel::EDGE*>(e);
        if (edge->geometry())
            addEdgeSnaps(edge, snapMask, pick, last, viewDirection, out);
    }
}

void collectGripPoints(kernel::BODY* body, std::vector<Point3>& out) {
    auto add = [&](const SPAposition& p) { out.push_back(Point3{p.x(), p.y(), p.z()}); };
    addVertices(body, add);
    for (kernel::ENTITY* e : listOf(body, kernel::api_get_faces)) {
        auto* face = static_cast<kernel::FACE*>(e);
        if (kernel::is_PLANE(face->geometry())) {
            if (const kernel::ELLIPSE* ellipse = discEllipse(face))
                add(ellipse->centre());
        } else if (const kernel::SPHERE* sphere = sphereOf(face); sphere && !face->loop()) {
            add(sphere->centre());
        }
    }
}

int CAsViewer::getSnapPoints(const CDbAcisEntityData& entity, unsigned snapMask, const Point3* pick,
                             const Point3* last, const Point3* viewDirection, std::vector<SnapPoint>* out) {
    lastErrorCode = 0;
    // The pick line is read only for nearest points, last only for
    // perpendicular and tangent points.
    if (!out || ((snapMask & SnapNearest) && (!pick || !viewDirection)) ||
        ((snapMask & (SnapPerpendicular | SnapTangent)) && !last))
        return 0;
    return runOperation(
        m_cache, 0,
        [&] {
            kernel::BODY* body = foldedBody(m_cache, entity);
            out->clear();
            collectSnapPoints(body, snapMask, pick, last, viewDirection, *out);
            return 1;
        },
        [&] { out->clear(); });
}

int CAsViewer::getGripPoints(const CDbAcisEntityData& entity, std::vector<Point3>* out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    return runOperation(
        m_cache, 0,
        [&] {
            collectGripPoints(foldedBody(m_cache, entity), *out);
            return 1;
        },
        [&] { out->clear(); });
}
