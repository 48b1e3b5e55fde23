// Kernel edges to new host curve records.
#include "ACIS/AsCurves.h"

#include "ACIS/AsError.h"

#include <host/geodata.h>

#include <kernel/Geometry.h>
#include <kernel/Topology.h>
#include <kernel_occt/SplineCurves.h>

#include <algorithm>
#include <memory>

// Turns a kernel edge into a newly made host curve that runs the edge's way, from start vertex to
// end vertex. The curve's type picks one of the three builders below, and an edge lying against
// its curve is handled by swapping parameter signs, the plane normal or the spline's arrays. The
// result belongs to the caller. Null means the edge has no geometry or the kernel could not give a
// spline for the range; a null edge or a curve of another type fails the bridge check instead.
geodata::curve* edgeToCurve(kernel::EDGE* edge) {
    if (!edge)
        failBridgeCheck();
    const kernel::CURVE* curve = edge->geometry();
    if (!curve)
        return nullptr;
    const double start = edge->start_param(), end = edge->end_param();
    // An edge that runs against its curve keeps its range in its own
    // direction, the curve's parameters negated; the host curve runs along
    // the edge, from its start vertex to its end vertex.
    const bool reversed = edge->sense() == kernel::REVERSED;
    switch (curve->type()) {
    case kernel::CurveStraight:
        // The negated values stay in edge order, so the ends are not swapped: a range of 2 to 5
        // gives the curve's points at -2 and then -5, which are the edge's start and end.
        if (reversed)
            return edgeToLine(static_cast<const kernel::STRAIGHT*>(curve), -start, -end);
        return edgeToLine(static_cast<const kernel::STRAIGHT*>(curve), start, end);
    case kernel::CurveEllipse: {
        geodata::curve* made = edgeToEllipse(static_cast<const kernel::ELLIPSE*>(curve), start, end);
        if (reversed) {
            // With the normal turned round the host's point at t is the
            // kernel's at -t, which is the edge's point at t.
            auto* e = static_cast<geodata::ellipse*>(made);
            e->planeNormal = {-e->planeNormal.x, -e->planeNormal.y, -e->planeNormal.z};
        }
        return made;
    }
    case kernel::CurveSpline: {
        if (!reversed)
            return edgeToSpline(curve, start, end);
        // The extraction takes a rising range on the curve itself: an edge range of 2 to 5 becomes
        // -5 to -2. The piece then runs against the edge until the arrays are turned below.
        geodata::curve* made = edgeToSpline(curve, -end, -start);
        if (made) {
            auto* s = static_cast<geodata::aspline*>(made);
            std::reverse(s->controlPoints.begin(), s->controlPoints.end());
            std::reverse(s->weights.begin(), s->weights.end());
            // Reversing and negating go together to keep the knots rising: -5, -5, -2, -2 turns
            // into -2, -2, -5, -5 and then 2, 2, 5, 5, the edge's own range. Weights must turn
            // with their points; for a curve that is not rational they are empty and stay so.
            std::reverse(s->knots.begin(), s->knots.end());
            for (double& k : s->knots)
                k = -k;
        }
        return made;
    }
    default:
        failBridgeCheck();
    }
}

geodata::curve* edgeToLine(const kernel::STRAIGHT* curve, double start, double end) {
    if (!curve)
        failBridgeCheck();
    auto line = std::make_unique<geodata::line>();
    line->start = toHostPoint(curve->eval(start));
    line->end = toHostPoint(curve->eval(end));
    return line.release();
}

geodata::curve* edgeToEllipse(const kernel::ELLIPSE* curve, double start, double end) {
    if (!curve)
        failBridgeCheck();
    // The kernel's ellipse starts its parameter at the major axis.
    constexpr double parameterOffset = 0.0;
    auto ellipse = std::make_unique<geodata::ellipse>();
    ellipse->centre = toHostPoint(curve->centre());
    ellipse->planeNormal = toHostVector(curve->normal());
    ellipse->majorAxis = toHostVector(curve->major_axis());
    ellipse->ratio = curve->radius_ratio();
    ellipse->startParam = start + parameterOffset;
    ellipse->endParam = end + parameterOffset;
    return ellipse.release();
}

// Works in two steps: the whole curve as a B-spline, then the piece between start and end. A
// kernel failure in either gives null, while a failure to read the arrays goes through
// checkOutcome. The parameters are the curve's own, so a reversed edge must be converted by the
// caller first.
geodata::curve* edgeToSpline(const kernel::CURVE* curve, double start, double end) {
    if (!curve)
        failBridgeCheck();
    kernel::BsplineCurve form;
    if (!kernel::api_curve_bspline(curve, kernel::SPAinterval(start, end), form).ok())
        return nullptr;
    kernel::BsplineCurve part;
    double fitDistance = 0;
    if (!kernel::api_bspline_extract(form, start, end, kernel::SPAresabs, part, fitDistance).ok())
        return nullptr;
    kernel::BsplineArrays arrays;
    checkOutcome(kernel::api_bspline_arrays(part, arrays));
    auto spline = std::make_unique<geodata::aspline>();
    spline->degree = arrays.degree;
    int flags = 0;
    if (arrays.closed)
        flags |= geodata::SplineClosed;
    if (arrays.periodic)
        flags |= geodata::SplinePeriodic;
    // Weights are filled only together with the rational flag; otherwise the array stays empty.
    if (arrays.rational) {
        flags |= geodata::SplineRational;
        spline->weights = arrays.weights;
    }
    if (arrays.dimension == 2)
        flags |= geodata::SplinePlanar;
    spline->flags = flags;
    spline->knotTolerance = kernel::bspline_knot_tolerance;
    spline->controlTolerance = fitDistance;
    spline->controlPoints.reserve(arrays.ctrlpts.size());
    for (const kernel::SPAposition& p : arrays.ctrlpts)
        spline->controlPoints.push_back(toHostPoint(p));
    spline->knots = arrays.knots;
    return spline.release();
}
