/*
 * Builds spline edges from fit points or from control points and knots, and gives out curves, or
 * parts of them, as B-spline data. Input is checked first, then an engine curve is made, clamped
 * at both ends and read back as kernel data. Edges are built from that data, with vertices at the
 * ends of its range. Each public function works on a local result inside a guarded block and
 * writes its output arguments only on success.
 */
#include "kernel_occt/SplineCurves.h"
#include "kernel/CurveQueries.h"

#include "OcctConvert.h"
#include "OcctPoints.h"

#include "kernel/ApiBlock.h"
#include "kernel/Topology.h"

#include <BSplCLib.hxx>
#include <GProp_PEquation.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_HArray1OfBoolean.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfVec.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pln.hxx>
#include <gp_Vec.hxx>

#include <cmath>

namespace kernel {
namespace {

// The engine's highest degree.
constexpr int kMaxDegree = 25;

// Runs fn; kernel errors keep their number, the engine's become BadSplineData.
template <typename Fn> outcome guarded(Fn&& fn) {
    // Kernel errors raised by fn are not caught here and go straight to runApiBlock.
    outcome result;
    return runApiBlock(result, [&] {
        try {
            fn();
        } catch (const Standard_Failure& f) {
            sys_error(err::BadSplineData, f.GetMessageString() ? f.GetMessageString() : "engine");
        }
    });
}

bool finite(const SPAposition& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// Distinct knots and multiplicities of a full knot vector; values within tol
// of the first of their run join it.
void splitKnots(const std::vector<double>& full, double tol, std::vector<double>& knots,
                std::vector<int>& mults) {
    // Expects non-decreasing values; a smaller one would join the current run. Distance is
    // measured from the first knot of a run, so close knots cannot chain together: with tol 0.1,
    // the values 0, 0.08, 0.16 give knot 0 twice and knot 0.16 once.
    for (double k : full) {
        if (!knots.empty() && k - knots.back() <= tol) {
            ++mults.back();
        } else {
            knots.push_back(k);
            mults.push_back(1);
        }
    }
}

// Builds the engine curve from a full knot vector, that is, one with repeated knots written out.
// Null weights mean a non-rational curve. The weights must be as many as the control points, which
// callers check. Engine arrays count from 1, hence the shift in the loops. Knots and control
// points that do not fit together make the engine's constructor throw, which the guarded block
// reports as BadSplineData.
Handle(Geom_BSplineCurve)
    engineCurve(int degree, const std::vector<SPAposition>& ctrlpts, const std::vector<double>* weights,
                const std::vector<double>& full, double knotTol) {
    std::vector<double> knots;
    std::vector<int> mults;
    splitKnots(full, knotTol, knots, mults);
    const int n = static_cast<int>(ctrlpts.size());
    if (n < 2 || knots.size() < 2)
        sys_error(err::BadSplineData, "too few control points or knots");
    TColgp_Array1OfPnt poles(1, n);
    for (int i = 0; i < n; ++i)
        poles(i + 1) = occt::pnt(ctrlpts[i]);
    const int c = static_cast<int>(knots.size());
    TColStd_Array1OfReal k(1, c);
    TColStd_Array1OfInteger m(1, c);
    for (int i = 0; i < c; ++i) {
        k(i + 1) = knots[i];
        m(i + 1) = mults[i];
    }
    if (weights) {
        TColStd_Array1OfReal w(1, n);
        for (int i = 0; i < n; ++i)
            w(i + 1) = (*weights)[i];
        return new Geom_BSplineCurve(poles, w, k, m, degree);
    }
    return new Geom_BSplineCurve(poles, k, m, degree);
}

// A tolerance of 0 joins only equal knots, so the spline's own knots are kept exactly.
Handle(Geom_BSplineCurve) engineCurve(const BsplineCurve& d) {
    if (d.rational && d.weights.size() != d.ctrlpts.size())
        sys_error(err::BadSplineData, "weights");
    return engineCurve(d.degree, d.ctrlpts, d.rational ? &d.weights : nullptr, d.fullKnots(), 0.0);
}

// Clamped at both ends, so that the kernel's knot form (end knots implied)
// holds it.
Handle(Geom_BSplineCurve) clamped(const Handle(Geom_BSplineCurve) & b) {
    // This changes the curve behind the caller's handle, unlike the cut below, which works on a
    // copy.
    if (b->IsPeriodic())
        b->SetNotPeriodic();
    const int d = b->Degree();
    // Clamped means that the first and last knots have multiplicity degree + 1, for example 4 for
    // a cubic. Such a curve is returned as it is.
    if (b->Multiplicity(1) == d + 1 && b->Multiplicity(b->NbKnots()) == d + 1)
        return b;
    auto copy = Handle(Geom_BSplineCurve)::DownCast(b->Copy());
    // Cutting the curve to its own full range leaves its shape alone but raises the end knots to
    // full multiplicity.
    copy->Segment(b->FirstParameter(), b->LastParameter());
    return copy;
}

BsplineCurve kernelData(const Handle(Geom_BSplineCurve) & in) {
    return occt::bsplineDataOf(clamped(in));
}

// A free edge over the whole of the spline.
EDGE* splineEdge(BsplineCurve data) {
    // The vertices come from evaluating the curve, so they lie on it whatever the input points
    // were. When both ends coincide, the edge gets a single vertex for start and end.
    auto* curve = new INTCURVE(std::move(data));
    const SPAinterval r = curve->param_range();
    const SPAposition a = curve->eval(r.start_pt()), b = curve->eval(r.end_pt());
    auto* start = new VERTEX(new APOINT(a));
    VERTEX* end = same_point(a, b) ? start : new VERTEX(new APOINT(b));
    return new EDGE(start, end, curve, FORWARD, r.start_pt(), r.end_pt());
}

} // namespace

outcome api_make_interpolated_edge(int count, const SPAposition* points, const SPAvector& startTangent,
                                   const SPAvector& endTangent, EDGE*& edge) {
    EDGE* made = nullptr;
    outcome result = guarded([&] {
        if (count < 2 || !points)
            sys_error(err::InvalidArgument, "spline through fewer than two points");
        for (int i = 0; i < count; ++i)
            if (!finite(points[i]))
                sys_error(err::InvalidArgument, "fit point is not a finite number");
        // Only neighbours are compared, so the last point may equal the first: A, B, A is accepted
        // and yields a closed edge with one vertex.
        for (int i = 1; i < count; ++i)
            if (same_point(points[i - 1], points[i]))
                sys_error(err::CoincidentPoints, "spline through one point twice in a row");
        Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, count);
        for (int i = 0; i < count; ++i)
            pts->SetValue(i + 1, occt::pnt(points[i]));
        GeomAPI_Interpolate interpolate(pts, Standard_False, SPAresabs);
        // A zero vector means that no tangent is prescribed at that end.
        const bool useStart = !startTangent.is_zero(0), useEnd = !endTangent.is_zero(0);
        if (!std::isfinite(startTangent.len()) || !std::isfinite(endTangent.len()))
            sys_error(err::InvalidArgument, "tangent is not a finite number");
        if (useStart || useEnd) {
            TColgp_Array1OfVec tangents(1, count);
            Handle(TColStd_HArray1OfBoolean) flags = new TColStd_HArray1OfBoolean(1, count, Standard_False);
            for (int i = 1; i <= count; ++i)
                tangents(i) = gp_Vec(0, 0, 0);
            // Tangents are reduced to directions and Load is asked to scale them, so their length
            // has no effect: (2,0,0) and (1,0,0) give the same curve. Entries whose flag stays
            // false are ignored.
            if (useStart) {
                const SPAunit_vector t = normalise(startTangent);
                tangents(1) = gp_Vec(t.x(), t.y(), t.z());
                flags->SetValue(1, Standard_True);
            }
            if (useEnd) {
                const SPAunit_vector t = normalise(endTangent);
                tangents(count) = gp_Vec(t.x(), t.y(), t.z());
                flags->SetValue(count, Standard_True);
            }
            // The end conditions must be loaded before Perform, which computes the curve.
            interpolate.Load(tangents, flags, Standard_True);
        }
        interpolate.Perform();
        if (!interpolate.IsDone())
            sys_error(err::BadSplineData, "no spline through these points");
        made = splineEdge(kernelData(interpolate.Curve()));
    });
    if (result.ok())
        edge = made;
    return result;
}

// Takes a full knot vector with repeated knots written out. All checks come before the engine
// call, because the code below copies count points and knotCount knots from the raw arrays.
outcome api_make_bspline_edge(int degree, bool rational, bool closed, bool periodic, int count,
                              const SPAposition* ctrlpts, const double* weights, double controlTolerance,
                              int knotCount, const double* knots, double knotTolerance, EDGE*& edge) {
    EDGE* made = nullptr;
    outcome result = guarded([&] {
        if (degree < 1 || degree > kMaxDegree)
            sys_error(err::BadSplineData, "degree");
        if (!ctrlpts || count < degree + 1)
            sys_error(err::BadSplineData, "too few control points for the degree");
        // A cubic with 4 control points, for example, needs 8 knots.
        if (!knots || knotCount != count + degree + 1)
            sys_error(err::BadSplineData, "knot count is not control points + degree + 1");
        if (rational && !weights)
            sys_error(err::BadSplineData, "rational spline without weights");
        std::vector<SPAposition> points(ctrlpts, ctrlpts + count);
        for (const SPAposition& p : points)
            if (!finite(p))
                sys_error(err::BadSplineData, "control point is not a finite number");
        std::vector<double> w;
        if (rational)
            for (int i = 0; i < count; ++i) {
                // The negated comparison also rejects a weight that is not a number.
                if (!(weights[i] > 0) || !std::isfinite(weights[i]))
                    sys_error(err::BadSplineData, "weights must be positive");
                w.push_back(weights[i]);
            }
        std::vector<double> full(knots, knots + knotCount);
        for (int i = 0; i < knotCount; ++i)
            if (!std::isfinite(full[i]) || (i > 0 && full[i] < full[i - 1]))
                sys_error(err::BadSplineData, "knots must be finite and non-decreasing");
        // A negative, infinite or undefined tolerance counts as 0, so that only equal knots are
        // joined.
        const double knotTol = std::isfinite(knotTolerance) && knotTolerance > 0 ? knotTolerance : 0.0;
        // The multiplicity of a knot inside the valid range is at most the
        // degree, at its ends at most degree + 1.
        std::vector<double> distinct;
        std::vector<int> mults;
        // Uses the same tolerance as the later engine call, so the multiplicities checked here are
        // those the engine receives. For degree 2, the knots 0,0,0,0.5,0.5,1,1,1 pass with
        // multiplicities 3, 2, 3; a third 0.5 would be refused.
        splitKnots(full, knotTol, distinct, mults);
        for (std::size_t i = 0; i < mults.size(); ++i)
            if (mults[i] > degree + 1 || (i > 0 && i + 1 < mults.size() && mults[i] > degree))
                sys_error(err::BadSplineData, "knot multiplicity above the degree");
        const double ctrlTol =
            std::isfinite(controlTolerance) && controlTolerance > 0 ? controlTolerance : 0.0;
        // Comparing against the first point is enough: if none is farther from it than the
        // tolerance, there is no curve to build. The tolerance is never taken below SPAresabs.
        bool spread = false;
        for (const SPAposition& p : points)
            spread = spread || distance(p, points.front()) > std::max(ctrlTol, SPAresabs);
        if (!spread)
            sys_error(err::BadSplineData, "all control points in one place");
        BsplineCurve data = kernelData(engineCurve(degree, points, rational ? &w : nullptr, full, knotTol));
        const SPAinterval r = data.range();
        if (!(r.length() > 0))
            sys_error(err::BadSplineData, "empty parameter range");
        // The caller's flags are believed only if the ends really meet; otherwise the form found
        // by the conversion stays. Periodic wins over closed. This sets only the form mark, as the
        // data itself stays clamped.
        if (same_point(data.eval(r.start_pt()), data.eval(r.end_pt())))
            data.form = periodic ? BsForm::Periodic : (closed ? BsForm::Closed : data.form);
        made = splineEdge(std::move(data));
    });
    if (result.ok())
        edge = made;
    return result;
}

// Spline curves are converted whole and ignore the range; lines and ellipses are cut to it. Other
// curve types give NotSupported.
outcome api_curve_bspline(const CURVE* curve, const SPAinterval& range, BsplineCurve& out) {
    BsplineCurve made;
    outcome result = guarded([&] {
        if (!curve)
            sys_error(err::NullArgument, "curve");
        if (is_INTCURVE(curve)) {
            check_outcome(api_curve_bspline(curve, made));
            return;
        }
        if (!range.finite() || !(range.length() > 0))
            sys_error(err::InvalidArgument, "a line or ellipse needs a bounded range");
        const double s = range.start_pt(), e = range.end_pt();
        if (dynamic_cast<const STRAIGHT*>(curve)) {
            // The end multiplicities are 1, not 2, because the kernel's form leaves one knot at
            // each end implied. The full vector is s, s, e, e, which fits 2 control points of
            // degree 1.
            made.degree = 1;
            made.knots = {s, e};
            made.mults = {1, 1};
            made.ctrlpts = {curve->eval(s), curve->eval(e)};
            return;
        }
        auto* ellipse = dynamic_cast<const ELLIPSE*>(curve);
        if (!ellipse)
            sys_error(err::NotSupported, "no B-spline form of this curve");
        // At most one full turn is allowed, with a small margin for rounding.
        if (e - s > 6.283185307179586 + SPAresnor)
            sys_error(err::InvalidArgument, "range longer than the ellipse");
        const double major = ellipse->major_axis().len(), ratio = ellipse->radius_ratio();
        // The engine's ellipse needs its major radius to be at least its minor one.
        if (ratio > 1)
            sys_error(err::NotSupported, "ellipse with its minor axis longer");
        // The major axis becomes the engine's x direction, so parameter 0 lies at its tip. A major
        // radius of 5 with ratio 0.4 gives a minor radius of 2.
        const gp_Ax2 axes(occt::pnt(ellipse->centre()), occt::dir(ellipse->normal()),
                          occt::dir(ellipse->major_axis()));
        Handle(Geom_Curve) conic;
        if (ratio == 1)
            conic = new Geom_Circle(axes, major);
        else
            conic = new Geom_Ellipse(axes, major, ratio * major);
        Handle(Geom_BSplineCurve) b = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(conic, s, e));
        // Maps the knots linearly so that the spline runs exactly from s to e, whatever range the
        // conversion chose. The control points stay, so the shape does not change. k is a copy,
        // which is why it has to be set back.
        TColStd_Array1OfReal k(1, b->NbKnots());
        b->Knots(k);
        BSplCLib::Reparametrize(s, e, k);
        b->SetKnots(k);
        made = kernelData(b);
    });
    if (result.ok())
        out = std::move(made);
    return result;
}

// Cuts the piece between two parameters out of a spline. Since the outputs are written after the
// last read of the input, part may be the same object as spline.
outcome api_bspline_extract(const BsplineCurve& spline, double start, double end, double fitTolerance,
                            BsplineCurve& part, double& fitDistance) {
    BsplineCurve made;
    outcome result = guarded([&] {
        (void)fitTolerance; // the cut is exact
        const SPAinterval r = spline.range();
        // The slack grows with the size of the parameters: for a range from 0 to 10 it is 11 times
        // the base tolerance.
        const double slack = bspline_knot_tolerance * (1 + std::fabs(r.start_pt()) + std::fabs(r.end_pt()));
        // The length test turns away reversed ranges as well as pieces no longer than the slack.
        if (!std::isfinite(start) || !std::isfinite(end) || !(end - start > slack) ||
            start < r.start_pt() - slack || end > r.end_pt() + slack)
            sys_error(err::InvalidArgument, "extraction outside the spline's range");
        Handle(Geom_BSplineCurve) b = engineCurve(spline);
        // Pulls ends that overshoot within the slack back onto the range. If neither end then lies
        // more than the slack inside, the cut is skipped and the whole spline is returned.
        const double s = std::max(start, r.start_pt()), e = std::min(end, r.end_pt());
        if (s - r.start_pt() > slack || r.end_pt() - e > slack)
            b->Segment(s, e);
        made = kernelData(b);
        // Carries the periodic mark over from the source if the piece came out closed; an open
        // piece stays open.
        if (made.form == BsForm::Closed && spline.form == BsForm::Periodic)
            made.form = BsForm::Periodic;
    });
    if (result.ok()) {
        part = std::move(made);
        fitDistance = 0;
    }
    return result;
}

// Writes the spline out as plain arrays with repeated knots spelled out.
outcome api_bspline_arrays(const BsplineCurve& spline, BsplineArrays& arrays) {
    BsplineArrays made;
    outcome result = guarded([&] {
        if (spline.rational && spline.weights.size() != spline.ctrlpts.size())
            sys_error(err::BadSplineData, "weights");
        made.degree = spline.degree;
        made.rational = spline.rational;
        // A periodic spline is reported as closed too.
        made.closed = spline.form != BsForm::Open;
        made.periodic = spline.form == BsForm::Periodic;
        made.ctrlpts = spline.ctrlpts;
        if (spline.rational)
            made.weights = spline.weights;
        made.knots = spline.fullKnots();
        // Makes sure that readers of the arrays can rely on the usual count: 4 control points of
        // degree 3 come with 8 knots.
        if (made.knots.size() != made.ctrlpts.size() + static_cast<std::size_t>(made.degree) + 1)
            sys_error(err::BadSplineData, "knots do not fit the control points");
    });
    if (result.ok())
        arrays = std::move(made);
    return result;
}

} // namespace kernel
