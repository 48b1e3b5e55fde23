// Point queries on curves and on the part of a curve that an edge uses:
// derivatives, an edge's mid-position, the nearest point to a line, the foot
// of a perpendicular, the B-spline form of a curve, its planarity and the
// points of a planar B-spline whose tangent passes through a point. Every call
// returns an outcome and lets no exception out.
#pragma once
#include "kernel/Geometry.h"
#include "kernel/Outcome.h"

#include <vector>

namespace kernel {

class EDGE;

// Position and first derivative at t, in the curve's own parameters.
outcome api_eval_curve(const CURVE* curve, double t, SPAposition& pos, SPAvector& deriv);

// The position halfway along the edge's parameter range (its start vertex
// when it has no curve).
outcome api_edge_mid_pos(const EDGE* edge, SPAposition& pos);

// The part of an edge's curve that the edge uses, in the edge's parameters:
// t in [start_param, end_param] lies at curve(t) on a forward edge and at
// curve(-t) on a reversed one, as the edge's own range is kept. It refers to
// the edge's curve, which must stay alive while it is used.
class BOUNDED_CURVE {
public:
    BOUNDED_CURVE() = default;
    const CURVE* curve() const { return m_curve; }
    double start_param() const { return m_start; }
    double end_param() const { return m_end; }
    // The edge starts and ends at the same vertex.
    bool closed() const { return m_closed; }
    // The curve repeats after this parameter length; 0 when it does not.
    double period() const;
    SPAposition eval(double t) const;
    SPAvector eval_deriv(double t) const;
    // The curve's parameter of the edge parameter t, and back (the same map).
    double curve_param(double t) const { return m_sign * t; }

private:
    friend outcome api_edge_bounded_curve(const EDGE* edge, BOUNDED_CURVE& out);
    const CURVE* m_curve = nullptr;
    double m_start = 0, m_end = 0, m_sign = 1;
    bool m_closed = false;
};

// Fails for an edge without a curve.
outcome api_edge_bounded_curve(const EDGE* edge, BOUNDED_CURVE& out);

// The point of the whole curve (not only the edge's part) nearest to the line
// through point along direction, and its parameter, which may lie outside
// the edge's range; on periodic curves it is the one of the period window
// nearest to the range. A line parallel to a straight curve gives the foot of
// point. A zero direction fails.
outcome api_nearest_to_line(const BOUNDED_CURVE& curve, const SPAposition& point, const SPAvector& direction,
                            double& t, SPAposition& pos);

// The foot of the perpendicular from a point on the whole curve, the one
// nearest to the point, with its parameter under the same rules.
outcome api_perpendicular_foot(const BOUNDED_CURVE& curve, const SPAposition& from, double& t,
                               SPAposition& foot);

// The B-spline form of a spline curve: a spline with the same parameters and
// positions (a reversed intcurve comes out with its knots turned around).
// Straight and elliptic curves are not supported here; the engine layer's
// form over a range takes them too.
outcome api_curve_bspline(const CURVE* curve, BsplineCurve& out);

// Position and first derivative of B-spline data at t.
outcome api_eval_bspline(const BsplineCurve& bs, double t, SPAposition& pos, SPAvector& deriv);

// Whether every control point lies within tol of one plane, and its normal,
// turned to the right-hand side of the control polygon's direction when the
// polygon encloses an area. Control points on one line or at one point have
// no plane of their own and give false (no failure).
outcome api_bspline_planar(const BsplineCurve& bs, bool& planar, SPAunit_vector& normal,
                           double tol = SPAresabs);

// Parameters within range (clipped to the spline's own) of the points of a
// planar B-spline whose tangent line passes through point, in increasing
// order, at most maxCount. point is taken in the plane of normal.
outcome api_bspline_tangents_through(const BsplineCurve& bs, const SPAunit_vector& normal,
                                     const SPAposition& point, const SPAinterval& range,
                                     std::vector<double>& params, int maxCount = 10);

} // namespace kernel
