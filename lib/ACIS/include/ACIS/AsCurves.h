// Host curves and kernel curves: the host's curve records made into free
// kernel edges, wire bodies and axes, and kernel edges made into new host
// curves. The host's records are read in place (host/geodata.h); records the
// host passes in stay the host's, and host curves made here belong to the
// caller, as do new edges and bodies.
//
// Refusals of the bridge's own throw std::exception without a kernel outcome;
// a kernel failure throws through checkOutcome with its number in
// lastErrorCode. Nothing built is left behind on a throw.
#pragma once
#include <host/Point3.h>

#include <kernel/Math.h>

#include <vector>

namespace geodata {
class curve;
class line;
class polyline;
class ellipse;
class fitspline;
class aspline;
} // namespace geodata

namespace kernel {
class BODY;
class EDGE;
class CURVE;
class STRAIGHT;
class ELLIPSE;
} // namespace kernel

// A revolution axis: a root and a unit direction.
struct CurveAxis {
    kernel::SPAposition root;
    kernel::SPAunit_vector direction;
};

// The square of resabs, computed once.
double resabsSquared();

Point3 toHostPoint(const kernel::SPAposition& p);
Point3 toHostVector(const kernel::SPAvector& v);

// Arrays for kernel calls, with extra default entries after the values;
// null for no values. Positions are freed with kernelFreePositions (the
// position array deleter), doubles with delete[].
kernel::SPAposition* toPositionArray(std::vector<Point3> points, std::size_t extra);
double* toDoubleArray(std::vector<double> values, std::size_t extra);

// Line, Ellipse, FitSpline and Nurbs records; any other type is refused.
// Null only for a Nurbs record without control points or knots.
kernel::EDGE* curveToEdge(const geodata::curve* curve);
kernel::EDGE* lineToEdge(const geodata::line& line);
// The start parameter is taken down by whole turns until it is not above the end.
kernel::EDGE* ellipseToEdge(const geodata::ellipse& ellipse);
// Fewer than two fit points are refused; a zero tangent leaves its end free.
kernel::EDGE* fitSplineToEdge(const geodata::fitspline& spline);
// Null without control points or knots.
kernel::EDGE* nurbsToEdge(const geodata::aspline& spline);
// Refused: 3-D mesh or polyface flags, fewer than two vertices. Segments are
// straight with the straight flag, otherwise bulged; without the flag and
// without bulges there is no wire, and the entity check refuses that.
kernel::BODY* polylineToWire(const geodata::polyline& polyline);

// A wire body that passed the entity check, for any record curveToEdge takes
// and for polylines.
kernel::BODY* curveToWire(const geodata::curve* curve);
// Appends the free edges of the record: one, or one per polyline segment.
// A record that gives no edge is refused.
void curveToEdges(const geodata::curve* curve, std::vector<kernel::EDGE*>* edges);
// The axis of a point-and-direction, line or polyline record (first to last
// vertex); false for other records (axis untouched) and for a direction
// that cannot be made unit.
bool curveToAxis(const geodata::curve* curve, CurveAxis& axis);

// A new host curve along the edge, from its start to its end; null for an
// edge without a curve. Curves other than lines, ellipses and splines are
// refused.
geodata::curve* edgeToCurve(kernel::EDGE* edge);
geodata::curve* edgeToLine(const kernel::STRAIGHT* curve, double start, double end);
geodata::curve* edgeToEllipse(const kernel::ELLIPSE* curve, double start, double end);
// Null when the curve has no B-spline form or the part cannot be cut out.
geodata::curve* edgeToSpline(const kernel::CURVE* curve, double start, double end);
