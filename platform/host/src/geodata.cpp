/*
 * Answers the questions the modeler asks of any curve: where it starts and ends, its normal,
 * whether it is closed and which concrete type it is. Curves with stored points share small
 * helpers that refuse an empty list, while ellipse computes its ends from parameters. Closedness
 * comes from flags, from coinciding end points or from the parameter range, depending on the
 * class.
 */
#include "host/geodata.h"

#include <cmath>

namespace geodata {

namespace {

constexpr double twoPi = 6.283185307179586;

// An exact test: a zero vector is the mark for "no normal", so even a very short vector counts as
// one.
bool isZero(const Point3& v) {
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

bool firstPoint(const std::vector<Point3>& points, Point3& out) {
    if (points.empty())
        return false;
    out = points.front();
    return true;
}

bool lastPoint(const std::vector<Point3>& points, Point3& out) {
    if (points.empty())
        return false;
    out = points.back();
    return true;
}

// Hands the normal on at its stored length, so callers that need a unit vector must scale it.
bool nonZeroNormal(const Point3& n, Point3& out) {
    if (isZero(n))
        return false;
    out = n;
    return true;
}

Point3 cross(const Point3& a, const Point3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

curve::~curve() = default;

bool axis::startPoint(Point3& out) const {
    out = point;
    return true;
}
bool axis::endPoint(Point3&) const {
    return false;
}
bool axis::normal(Point3&) const {
    return false;
}
bool axis::isClosed() const {
    return false;
}
int axis::type() const {
    return int(CurveType::PointDirection);
}

bool line::startPoint(Point3& out) const {
    out = start;
    return true;
}
bool line::endPoint(Point3& out) const {
    out = end;
    return true;
}
bool line::normal(Point3&) const {
    return false;
}
bool line::isClosed() const {
    return false;
}
int line::type() const {
    return int(CurveType::Line);
}

bool polyline::startPoint(Point3& out) const {
    return firstPoint(points, out);
}
bool polyline::endPoint(Point3& out) const {
    // A polyline closed by its flag need not repeat its first vertex. A flagged square with four
    // vertices ends at vertex 0, not at vertex 3.
    if (isClosed())
        return firstPoint(points, out);
    return lastPoint(points, out);
}
bool polyline::normal(Point3& out) const {
    return nonZeroNormal(planeNormal, out);
}
bool polyline::isClosed() const {
    if (flags & PolylineClosed)
        return true;
    // Without the flag, at least three points are needed: two coinciding points are not a closed
    // curve.
    return points.size() > 2 && points.front().samePoint(points.back());
}
int polyline::type() const {
    return int(CurveType::Polyline);
}

Point3 ellipse::pointAt(double t) const {
    double len = std::sqrt(planeNormal.x * planeNormal.x + planeNormal.y * planeNormal.y +
                           planeNormal.z * planeNormal.z);
    // A zero normal stays zero instead of dividing by zero. The minor axis then vanishes and the
    // points fall on the line of the major axis.
    Point3 n = len > 0.0 ? Point3{planeNormal.x / len, planeNormal.y / len, planeNormal.z / len} : Point3{};
    Point3 minor = cross(n, majorAxis);
    // With centre 0, normal (0,0,2), major axis (4,0,0) and ratio 0.5, n is (0,0,1) and minor is
    // (0,4,0). At t = pi/2, c is 0 and s is 0.5, which gives the point (0,2,0).
    double c = std::cos(t), s = std::sin(t) * ratio;
    return {centre.x + c * majorAxis.x + s * minor.x, centre.y + c * majorAxis.y + s * minor.y,
            centre.z + c * majorAxis.z + s * minor.z};
}
bool ellipse::startPoint(Point3& out) const {
    out = pointAt(startParam);
    return true;
}
bool ellipse::endPoint(Point3& out) const {
    out = pointAt(endParam);
    return true;
}
bool ellipse::normal(Point3& out) const {
    return nonZeroNormal(planeNormal, out);
}
bool ellipse::isClosed() const {
    // The absolute value lets a range that runs backwards count too, and the 1e-9 absorbs rounding
    // in a full turn such as -pi to pi.
    return std::fabs(endParam - startParam) >= twoPi - 1e-9;
}
int ellipse::type() const {
    return int(CurveType::Ellipse);
}

bool fitspline::startPoint(Point3& out) const {
    return firstPoint(fitPoints, out);
}
bool fitspline::endPoint(Point3& out) const {
    return lastPoint(fitPoints, out);
}
bool fitspline::normal(Point3& out) const {
    return nonZeroNormal(planeNormal, out);
}
bool fitspline::isClosed() const {
    return fitPoints.size() > 2 && fitPoints.front().samePoint(fitPoints.back());
}
int fitspline::type() const {
    return int(CurveType::FitSpline);
}

// A clamped spline starts and ends at its end control points; the host keeps
// only clamped splines, so these are its end points.
bool aspline::startPoint(Point3& out) const {
    return firstPoint(controlPoints, out);
}
bool aspline::endPoint(Point3& out) const {
    // Either flag makes the curve end where it starts, matching isClosed.
    if (flags & (SplineClosed | SplinePeriodic))
        return firstPoint(controlPoints, out);
    return lastPoint(controlPoints, out);
}
bool aspline::normal(Point3& out) const {
    // Without the planar flag the stored normal has no meaning, so it is not reported even when it
    // is nonzero.
    if (!(flags & SplinePlanar))
        return false;
    return nonZeroNormal(planeNormal, out);
}
bool aspline::isClosed() const {
    return (flags & (SplineClosed | SplinePeriodic)) != 0;
}
int aspline::type() const {
    return int(CurveType::Nurbs);
}

} // namespace geodata
