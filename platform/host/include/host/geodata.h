// The host's curve objects, through which every curve crosses the modeler
// interface. The bridge reads and writes their fields in place, so the field
// order and, where the platform allows, the offsets are a contract: the
// virtual-table pointer first, then the fields as listed. Offsets that hold on
// this platform are asserted below; records with vector fields follow the
// field order, since a std::vector is 24 bytes here.
//
// The first five virtual operations, in this order, are the only ones the
// bridge calls; the destructor comes after them.
#pragma once
#include "host/Point3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace geodata {

enum class CurveType : int {
    PointDirection = 0,
    Line = 1,
    Polyline = 2,
    Ellipse = 3,
    FitSpline = 4,
    Nurbs = 5,
};

// Polyline flags, as DXF writes them.
enum PolylineFlags : unsigned char {
    PolylineClosed = 1,
    PolylineStraight = 8,
    Polyline3DMesh = 16,
    PolylinePolyface = 64,
};

enum SplineFlags : int {
    SplineClosed = 1,
    SplinePeriodic = 2,
    SplineRational = 4,
    SplinePlanar = 8,
};

class curve {
public:
    curve() = default;
    curve(const curve&) = default;
    curve& operator=(const curve&) = default;

    // False when the curve has no such point (the out value is then untouched).
    virtual bool startPoint(Point3& out) const = 0;
    virtual bool endPoint(Point3& out) const = 0;
    // The normal of a planar curve; false when there is none.
    virtual bool normal(Point3& out) const = 0;
    virtual bool isClosed() const = 0;
    // A CurveType value.
    virtual int type() const = 0;
    virtual ~curve();
};

// A point and a direction (any length): an axis.
class axis : public curve {
public:
    axis() = default;
    axis(const Point3& p, const Point3& d) : point(p), direction(d) {}
    bool startPoint(Point3& out) const override;
    bool endPoint(Point3& out) const override;
    bool normal(Point3& out) const override;
    bool isClosed() const override;
    int type() const override;

    Point3 point;     // offset 8
    Point3 direction; // offset 32
};

class line : public curve {
public:
    line() = default;
    line(const Point3& s, const Point3& e) : start(s), end(e) {}
    bool startPoint(Point3& out) const override;
    bool endPoint(Point3& out) const override;
    bool normal(Point3& out) const override;
    bool isClosed() const override;
    int type() const override;

    Point3 start; // offset 8
    Point3 end;   // offset 32
};

// Vertices with a bulge per segment (tan of a quarter of the arc's angle).
class polyline : public curve {
public:
    polyline() = default;
    bool startPoint(Point3& out) const override;
    bool endPoint(Point3& out) const override;
    bool normal(Point3& out) const override;
    bool isClosed() const override;
    int type() const override;

    std::vector<Point3> points;
    std::vector<double> bulges; // entry i belongs to the segment starting at vertex i
    Point3 planeNormal{0.0, 0.0, 1.0};
    unsigned char flags = 0; // PolylineFlags
};

// An elliptical arc: the point at parameter t is
// centre + cos t * majorAxis + sin t * ratio * (unit(planeNormal) x majorAxis).
class ellipse : public curve {
public:
    ellipse() = default;
    bool startPoint(Point3& out) const override;
    bool endPoint(Point3& out) const override;
    bool normal(Point3& out) const override;
    bool isClosed() const override;
    int type() const override;

    // The point at parameter t.
    Point3 pointAt(double t) const;

    Point3 centre;                     // offset 8
    Point3 planeNormal{0.0, 0.0, 1.0}; // offset 32
    Point3 majorAxis{1.0, 0.0, 0.0};   // offset 56
    double ratio = 1.0;                // offset 80
    double startParam = 0.0;           // offset 88
    double endParam = 0.0;             // offset 96

private:
    unsigned char m_hostData[48] = {}; // the host's own bytes, up to 152
};

// A spline through fit points with optional end tangents (zero: none).
class fitspline : public curve {
public:
    fitspline() = default;
    bool startPoint(Point3& out) const override;
    bool endPoint(Point3& out) const override;
    bool normal(Point3& out) const override;
    bool isClosed() const override;
    int type() const override;

    Point3 planeNormal; // zero when the spline is not planar
    int degree = 3;
    std::vector<Point3> fitPoints; // offset 40
    Point3 startTangent;
    Point3 endTangent;
};

// A NURBS curve with the full (DXF) knot vector: knots = control points + degree + 1.
class aspline : public curve {
public:
    aspline() = default;
    bool startPoint(Point3& out) const override;
    bool endPoint(Point3& out) const override;
    bool normal(Point3& out) const override;
    bool isClosed() const override;
    int type() const override;

    Point3 planeNormal;                // offset 8; meaningful with SplinePlanar only
    std::int32_t degree = 3;           // offset 32
    std::int32_t flags = 0;            // offset 36, SplineFlags
    std::vector<Point3> controlPoints; // offset 40
    std::vector<double> knots;
    std::vector<double> weights; // one per control point; empty when not rational
    double knotTolerance = 1e-10;
    double controlTolerance = 1e-10;

private:
    unsigned char m_hostData[152 - 128] = {}; // the host's own bytes, up to 152
};

} // namespace geodata

// Polymorphic classes have no standard layout; GCC and Clang lay them out the
// same way and answer offsetof for them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(geodata::axis, point) == 8 && offsetof(geodata::axis, direction) == 32);
static_assert(offsetof(geodata::line, start) == 8 && offsetof(geodata::line, end) == 32);
static_assert(sizeof(geodata::line) == 56);
static_assert(offsetof(geodata::ellipse, centre) == 8 && offsetof(geodata::ellipse, planeNormal) == 32 &&
              offsetof(geodata::ellipse, majorAxis) == 56 && offsetof(geodata::ellipse, ratio) == 80 &&
              offsetof(geodata::ellipse, startParam) == 88 && offsetof(geodata::ellipse, endParam) == 96);
static_assert(sizeof(geodata::ellipse) == 152);
static_assert(offsetof(geodata::fitspline, fitPoints) == 40);
static_assert(offsetof(geodata::aspline, planeNormal) == 8 && offsetof(geodata::aspline, degree) == 32 &&
              offsetof(geodata::aspline, flags) == 36 && offsetof(geodata::aspline, controlPoints) == 40);
static_assert(sizeof(geodata::aspline) == 152);
#pragma GCC diagnostic pop
