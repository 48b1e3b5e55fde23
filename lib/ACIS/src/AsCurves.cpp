// Host curve records to free kernel edges, wire bodies and axes.
#include "ACIS/AsCurves.h"

#include "ACIS/AsConstructor.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"

#include <host/geodata.h>

#include <kernel/Allocator.h>
#include <kernel/Api.h>
#include <kernel/EdgeMakers.h>
#include <kernel/Topology.h>
#include <kernel_occt/SplineCurves.h>

#include <cmath>

namespace {

using EdgeHolder = THolder<kernel::EDGE, CDeleteEntity>;
using BodyHolder = THolder<kernel::BODY, CDeleteEntity>;
using PositionsHolder = THolder<kernel::SPAposition, TDeleteArray<kernel::SPAposition>>;
using DoublesHolder = THolder<double, TDeleteArray<double>>;

constexpr double kTwoPi = 6.283185307179586;

kernel::SPAposition toPosition(const Point3& p) {
    return {p.x, p.y, p.z};
}

kernel::SPAvector toVector(const Point3& p) {
    return {p.x, p.y, p.z};
}

// The host's direction made unit; false when it has no length to speak of.
bool toUnit(const kernel::SPAvector& v, kernel::SPAunit_vector& out) {
    // The finite test comes first because a NaN length would slip through the comparison. The
    // length is squared so that both tests here use the one tolerance, resabsSquared.
    const double len = v.len();
    if (!std::isfinite(len) || len * len <= resabsSquared())
        return false;
    out = kernel::normalise(v);
    return out.len_sq() > resabsSquared();
}

// Kernel calls take int counts. Sizes up to 2^30 (1073741824) pass; a larger one fails here,
// before the cast could make it wrap.
int countOf(std::size_t n) {
    if (n > static_cast<std::size_t>(1) << 30)
        failBridgeCheck();
    return static_cast<int>(n);
}

} // namespace

// The product is formed on the first call and the same value is returned from then on.
double resabsSquared() {
    static const double value = kernel::SPAresabs * kernel::SPAresabs;
    return value;
}

Point3 toHostPoint(const kernel::SPAposition& p) {
    return {p.x(), p.y(), p.z()};
}

Point3 toHostVector(const kernel::SPAvector& v) {
    return {v.x(), v.y(), v.z()};
}

// The caller owns the array and here puts it straight into a PositionsHolder. An empty list gives
// null whatever extra is; otherwise the extra slots follow the copied points and are for the
// caller to fill.
kernel::SPAposition* toPositionArray(std::vector<Point3> points, std::size_t extra) {
    if (points.empty())
        return nullptr;
    kernel::SPAposition* array = kernel::kernelNewPositions(points.size() + extra);
    for (std::size_t i = 0; i < points.size(); ++i)
        array[i] = toPosition(points[i]);
    return array;
}

double* toDoubleArray(std::vector<double> values, std::size_t extra) {
    if (values.empty())
        return nullptr;
    // The trailing parentheses zero the array, so extra slots read 0.0 until they are set.
    auto* array = new double[values.size() + extra]();
    for (std::size_t i = 0; i < values.size(); ++i)
        array[i] = values[i];
    return array;
}

// Makes a free edge that the caller must own. The record's type tag alone decides the downcast, so
// tag and class have to agree. Polylines fall into the default case and fail; curveToWire and
// curveToEdges branch off to polylineToWire before coming here.
kernel::EDGE* curveToEdge(const geodata::curve* curve) {
    if (!curve)
        failBridgeCheck();
    switch (static_cast<geodata::CurveType>(curve->type())) {
    case geodata::CurveType::Line:
        return lineToEdge(*static_cast<const geodata::line*>(curve));
    case geodata::CurveType::Ellipse:
        return ellipseToEdge(*static_cast<const geodata::ellipse*>(curve));
    case geodata::CurveType::FitSpline:
        return fitSplineToEdge(*static_cast<const geodata::fitspline*>(curve));
    case geodata::CurveType::Nurbs:
        return nurbsToEdge(*static_cast<const geodata::aspline*>(curve));
    default:
        failBridgeCheck();
    }
}

kernel::EDGE* lineToEdge(const geodata::line& line) {
    kernel::EDGE* edge = nullptr;
    checkOutcome(kernel::api_make_line_edge(toPosition(line.start), toPosition(line.end), edge));
    return edge;
}

kernel::EDGE* ellipseToEdge(const geodata::ellipse& ellipse) {
    double start = ellipse.startParam;
    const double end = ellipse.endParam;
    // An infinite start would stay above the end however many turns were taken off, and the loop
    // below would not finish.
    if (!std::isfinite(start) || !std::isfinite(end))
        failBridgeCheck();
    // Turn by turn, as the host counts; a far-off start is brought near at once.
    if (start - end > 1e6 * kTwoPi)
        start -= kTwoPi * (std::ceil((start - end) / kTwoPi) - 1);
    // The kernel gets a start no greater than the end. With start 4.71 and end 1.57 one turn comes
    // off, giving -1.57 and a sweep of half a turn; equal values stay equal. The shortcut above
    // removes one turn fewer than needed: a start 2000000.5 turns past the end lands 0.5 turn past
    // it, and this loop takes off the last one.
    while (start > end)
        start -= kTwoPi;
    kernel::EDGE* edge = nullptr;
    checkOutcome(kernel::api_make_ellipse_edge(toPosition(ellipse.centre), toVector(ellipse.planeNormal),
                                               toVector(ellipse.majorAxis), ellipse.ratio, start, end, edge));
    return edge;
}

kernel::EDGE* fitSplineToEdge(const geodata::fitspline& spline) {
    const std::size_t n = spline.fitPoints.size();
    if (n < 2)
        failBridgeCheck();
    PositionsHolder positions(toPositionArray(spline.fitPoints, 0));
    if (!positions)
        return nullptr;
    kernel::EDGE* edge = nullptr;
    checkOutcome(kernel::api_make_interpolated_edge(
        countOf(n), positions.get(), toVector(spline.startTangent), toVector(spline.endTangent), edge));
    return edge;
}

// A spline without control points or without knots gives null and no error, so callers have to
// allow for a null edge; curveToEdges turns it into a failure.
kernel::EDGE* nurbsToEdge(const geodata::aspline& spline) {
    PositionsHolder positions(toPositionArray(spline.controlPoints, 0));
    if (!positions)
        return nullptr;
    DoublesHolder knots(toDoubleArray(spline.knots, 0));
    if (!knots)
        return nullptr;
    DoublesHolder weights(toDoubleArray(spline.weights, 0));
    // The flag, not the presence of weights, makes the spline rational. Without it the weights are
    // neither checked nor passed on.
    const bool rational = (spline.flags & geodata::SplineRational) != 0;
    // A weight list that does not match the control points cannot be read.
    if (rational && spline.weights.size() != spline.controlPoints.size())
        failBridgeCheck();
    kernel::EDGE* edge = nullptr;
    checkOutcome(kernel::api_make_bspline_edge(
        spline.degree, rational, (spline.flags & geodata::SplineClosed) != 0,
        (spline.flags & geodata::SplinePeriodic) != 0, countOf(spline.controlPoints.size()), positions.get(),
        rational ? weights.get() : nullptr, spline.controlTolerance, countOf(spline.knots.size()),
        knots.get(), spline.knotTolerance, edge));
    return edge;
}

kernel::BODY* polylineToWire(const geodata::polyline& polyline) {
    if (polyline.flags & (geodata::Polyline3DMesh | geodata::PolylinePolyface))
        failBridgeCheck();
    std::size_t n = polyline.points.size();
    if (n < 2)
        failBridgeCheck();
    const bool closed = (polyline.flags & geodata::PolylineClosed) != 0;
    // A closed polyline needs one more slot, since the kernel is given the closing point
    // explicitly: 4 corners become 5 positions, with index 4 equal to index 0. The count n grows
    // only after that slot is written.
    PositionsHolder positions(toPositionArray(polyline.points, closed ? 1 : 0));
    if (closed) {
        positions.get()[n] = positions.get()[0];
        ++n;
    }
    BodyHolder wire;
    if (polyline.flags & geodata::PolylineStraight) {
        checkOutcome(kernel::api_make_polyline_wire(countOf(n), positions.get(), *wire.receive()));
    } else {
        // The bulge count is passed separately from n, because closing the polyline lengthens the
        // positions but not the bulges.
        DoublesHolder bulges(toDoubleArray(polyline.bulges, 0));
        if (bulges)
            checkOutcome(kernel::api_make_bulge_wire(toVector(polyline.planeNormal), countOf(n),
                                                     positions.get(), countOf(polyline.bulges.size()),
                                                     bulges.get(), *wire.receive()));
    }
    // The check runs while the holder still owns the wire, so a body that fails it is deleted when
    // the exception leaves.
    checkBody(wire.get());
    return wire.release();
}

kernel::BODY* curveToWire(const geodata::curve* curve) {
    if (!curve)
        failBridgeCheck();
    if (curve->type() == static_cast<int>(geodata::CurveType::Polyline))
        return polylineToWire(*static_cast<const geodata::polyline*>(curve));
    EdgeHolder edge(curveToEdge(curve));
    kernel::EDGE* edges[1] = {edge.get()};
    BodyHolder wire;
    checkOutcome(kernel::api_make_wire_body(1, edges, *wire.receive()));
    // Once the wire is made the edge belongs to it, and the holder must let go or the edge would
    // be deleted twice. Before that point a failure still frees the edge.
    edge.release();
    checkBody(wire.get());
    return wire.release();
}

void curveToEdges(const geodata::curve* curve, std::vector<kernel::EDGE*>* edges) {
    if (!curve || !edges)
        failBridgeCheck();
    if (curve->type() == static_cast<int>(geodata::CurveType::Polyline)) {
        BodyHolder wire(polylineToWire(*static_cast<const geodata::polyline*>(curve)));
        // The edges handed out are copies, which is why the wire they came from can be deleted
        // right after.
        copyFreeEdges(wire.get(), *edges);
        checkOutcome(kernel::api_del_entity(wire.release()));
        return;
    }
    EdgeHolder edge(curveToEdge(curve));
    // A null entry would reach whoever walks the edges next.
    if (!edge)
        failBridgeCheck();
    // Release follows push_back on purpose: if the vector cannot grow, the holder still frees the
    // edge. Entries already in the list are kept.
    edges->push_back(edge.get());
    edge.release();
}

// Unlike the edge builders, this answers false for a null, unsuitable or degenerate curve instead
// of failing, and axis is then left untouched.
bool curveToAxis(const geodata::curve* curve, CurveAxis& axis) {
    if (!curve)
        return false;
    kernel::SPAposition root;
    kernel::SPAvector direction;
    switch (static_cast<geodata::CurveType>(curve->type())) {
    case geodata::CurveType::PointDirection: {
        const auto* a = static_cast<const geodata::axis*>(curve);
        root = toPosition(a->point);
        direction = toVector(a->direction);
        break;
    }
    case geodata::CurveType::Line: {
        const auto* l = static_cast<const geodata::line*>(curve);
        root = toPosition(l->start);
        direction = toPosition(l->end) - root;
        break;
    }
    case geodata::CurveType::Polyline: {
        const auto* p = static_cast<const geodata::polyline*>(curve);
        if (p->points.size() < 2)
            return false;
        // Only the two end points count. Points (0,0,0), (5,0,0), (5,5,0) give direction (5,5,0);
        // a polyline whose last point repeats its first has no direction and is refused by toUnit.
        root = toPosition(p->points.front());
        direction = toPosition(p->points.back()) - root;
        break;
    }
    default:
        return false;
    }
    kernel::SPAunit_vector unit;
    if (!toUnit(direction, unit))
        return false;
    axis.root = root;
    axis.direction = unit;
    return true;
}
