// B-spline curves as the host's spline records need them: edges on a spline
// through fit points or from control points and a full knot vector, the
// B-spline form of a curve, the part of a spline between two parameters, and
// the plain arrays of a spline. Every call returns an outcome and lets no
// exception out; on failure the out values are untouched.
#pragma once
#include "kernel/Geometry.h"
#include "kernel/Math.h"
#include "kernel/Outcome.h"

#include <vector>

namespace kernel {

class EDGE;

// Knots closer than this are one knot of higher multiplicity.
constexpr double bspline_knot_tolerance = 1e-10;

// A free edge on a cubic spline through the points, in order. A tangent of
// zero length leaves its end free; any other is used for its direction only.
// Refused: fewer than two points, two consecutive points within resabs.
outcome api_make_interpolated_edge(int count, const SPAposition* points, const SPAvector& startTangent,
                                   const SPAvector& endTangent, EDGE*& edge);

// A free edge on the B-spline of the control points and the full knot
// vector (count + degree + 1 non-decreasing values; weights, one per point
// and positive, only when rational). Knots within knotTolerance count as one.
// An unclamped knot vector gives the curve over its valid range. The closed
// and periodic flags are kept when the curve's ends meet. Refused with
// BadSplineData for counts or values that do not make a curve, or when all
// control points lie within controlTolerance of each other.
outcome api_make_bspline_edge(int degree, bool rational, bool closed, bool periodic, int count,
                              const SPAposition* ctrlpts, const double* weights, double controlTolerance,
                              int knotCount, const double* knots, double knotTolerance, EDGE*& edge);

// The B-spline form of the curve, in the curve's own parameter: a spline
// curve's data (a reversed one's turned round) whatever the range; a line
// exactly over range; an ellipse as an exact rational spline over range
// whose parameter meets the ellipse's at both ends.
outcome api_curve_bspline(const CURVE* curve, const SPAinterval& range, BsplineCurve& out);

// The part of the spline from start to end, start < end within the spline's
// range, as a clamped spline in the same parameter. fitTolerance bounds the
// distance of the part from the spline; fitDistance is the distance reached
// (0 for an exact cut).
outcome api_bspline_extract(const BsplineCurve& spline, double start, double end, double fitTolerance,
                            BsplineCurve& part, double& fitDistance);

// Planarity of a spline: api_bspline_planar (kernel/CurveQueries.h).

// A spline as plain arrays: the full knot vector (control points + degree + 1
// values) and the weights when rational. Curves of this kernel are
// three-dimensional (dimension 3).
struct BsplineArrays {
    int dimension = 3;
    int degree = 0;
    bool rational = false;
    bool closed = false;
    bool periodic = false;
    std::vector<SPAposition> ctrlpts;
    std::vector<double> weights;
    std::vector<double> knots;
};
outcome api_bspline_arrays(const BsplineCurve& spline, BsplineArrays& arrays);

} // namespace kernel
