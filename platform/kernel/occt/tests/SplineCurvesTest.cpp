// Spline edges through fit points and from control points, the B-spline
// form of curves, cutting a part out, and the plain arrays.
#include "kernel_occt/SplineCurves.h"
#include "kernel/CurveQueries.h"

#include "kernel/Api.h"
#include "kernel/Topology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

using namespace kernel;

namespace {

// Builds spline edges from fit points and from raw control data, then checks them by evaluating
// the curves. Further tests cut a part out of a spline, turn other curve types into spline form
// and look for the plane of the control points. Edges made by the kernel go into a guard that
// deletes them when the test ends. Spline records are also filled by hand, as distinct knots with
// multiplicities, whereas the edge builder takes the full knot list with repeats. Refused input is
// recognised by its error number and by an edge pointer that stays null.
constexpr double kPi = 3.141592653589793;

// Frees the edge however the test ends, also after a failed assertion. The pointer is handed to
// the builders as their output and stays null when they refuse, which the destructor allows for.
struct EdgeGuard {
    EDGE* edge = nullptr;
    ~EdgeGuard() {
        if (edge && is_alive(edge))
            api_del_entity(edge);
    }
};

// The last point leaves the plane z = 0, so the curve through them is truly spatial.
const std::vector<SPAposition> kFit = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 1}};

// The direction of the curve at t, by a small step inwards.
SPAvector directionAt(const CURVE* c, double t, double step) {
    // A negative step at the end of the range also points inwards, so the result there runs
    // against the curve.
    return normalise(c->eval(t + step) - c->eval(t));
}

struct FitCase {
    const char* name;
    // A zero vector means that no tangent is prescribed at that end. The lengths vary between
    // cases, but only directions are compared.
    SPAvector startTangent, endTangent;
    friend std::ostream& operator<<(std::ostream& os, const FitCase& c) { return os << c.name; }
};

const FitCase kFitCases[] = {
    {"NoTangents", {0, 0, 0}, {0, 0, 0}},
    {"BothTangents", {0, 5, 0}, {1, 0, 0}},
    {"StartTangentOnly", {3, 0, 0}, {0, 0, 0}},
};

class InterpolatedEdge : public ::testing::TestWithParam<FitCase> {};

TEST_P(InterpolatedEdge, PassesThroughThePointsAlongItsTangents) {
    const FitCase& c = GetParam();
    EdgeGuard g;
    outcome r = api_make_interpolated_edge(static_cast<int>(kFit.size()), kFit.data(), c.startTangent,
                                           c.endTangent, g.edge);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_TRUE(same_point(g.edge->start_pos(), kFit.front()));
    EXPECT_TRUE(same_point(g.edge->end_pos(), kFit.back()));
    const CURVE* curve = g.edge->geometry();
    // Every fit point lies on the curve: some sample comes close to it.
    for (const SPAposition& p : kFit) {
        double nearest = 1e9;
        const SPAinterval range = g.edge->param_range();
        // The samples rarely fall exactly on a fit point, so the limit of 1e-3 leaves room for the
        // gap between neighbours.
        for (int i = 0; i <= 20000; ++i)
            nearest =
                std::min(nearest, distance(p, curve->eval(range.start_pt() + range.length() * i / 20000)));
        EXPECT_LT(nearest, 1e-3);
    }
    const double step = g.edge->param_range().length() * 1e-6;
    if (!c.startTangent.is_zero(0)) {
        EXPECT_NEAR(directionAt(curve, g.edge->start_param(), step) % normalise(c.startTangent), 1.0, 1e-4);
    }
    if (!c.endTangent.is_zero(0)) {
        // The step goes back from the end, so a curve leaving along the wanted tangent gives a dot
        // product of -1, not 1.
        EXPECT_NEAR(directionAt(curve, g.edge->end_param(), -step) % normalise(c.endTangent), -1.0, 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(SplineCurves, InterpolatedEdge, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SplineCurves, InterpolationRefusesRepeatedPoints) {
    const SPAposition points[] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    EDGE* edge = nullptr;
    EXPECT_EQ(api_make_interpolated_edge(3, points, {}, {}, edge).error_number(), err::CoincidentPoints);
    // The same array cut to its first point: one point cannot make a curve, and this is reported
    // as a different error from repeated points.
    EXPECT_EQ(api_make_interpolated_edge(1, points, {}, {}, edge).error_number(), err::InvalidArgument);
    EXPECT_EQ(edge, nullptr);
}

struct NurbsCase {
    const char* name;
    int degree;
    bool rational;
    std::vector<SPAposition> points;
    std::vector<double> weights;
    std::vector<double> knots;
    // Expected error number; 0 means the edge must be built.
    int error;
    friend std::ostream& operator<<(std::ostream& os, const NurbsCase& c) { return os << c.name; }
};

const std::vector<SPAposition> kCtrl = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};

// The knot count must be points + degree + 1, so four points of degree 3 need 8. Apart from
// KnotCountShort every row keeps this rule, so each refusal comes from the fault in its name.
// InnerKnotAboveDegree, for example, has the right 4 + 1 + 1 = 6 knots but repeats 0.5 twice at
// degree 1.
const NurbsCase kNurbs[] = {
    {"ClampedCubic", 3, false, kCtrl, {}, {0, 0, 0, 0, 1, 1, 1, 1}, 0},
    {"Rational", 3, true, kCtrl, {1, 2, 2, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, 0},
    {"Unclamped", 2, false, kCtrl, {}, {0, 1, 2, 3, 4, 5, 6}, 0},
    {"KnotCountShort", 3, false, kCtrl, {}, {0, 0, 0, 1, 1, 1}, err::BadSplineData},
    {"KnotsDecrease", 3, false, kCtrl, {}, {0, 0, 0, 0, 1, 1, 1, 0.5}, err::BadSplineData},
    {"RationalWithoutWeights", 3, true, kCtrl, {}, {0, 0, 0, 0, 1, 1, 1, 1}, err::BadSplineData},
    {"NegativeWeight", 3, true, kCtrl, {1, -1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, err::BadSplineData},
    {"DegreeZero", 0, false, kCtrl, {}, {0, 1, 2, 3, 4}, err::BadSplineData},
    {"TooFewPoints", 3, false, {{0, 0, 0}, {1, 0, 0}}, {}, {0, 0, 0, 0, 1, 1}, err::BadSplineData},
    {"InnerKnotAboveDegree", 1, false, kCtrl, {}, {0, 0, 0.5, 0.5, 1, 1}, err::BadSplineData},
    {"AllPointsInOnePlace", 1, false, {{1, 1, 1}, {1, 1, 1}}, {}, {0, 0, 1, 1}, err::BadSplineData},
};

class BsplineEdge : public ::testing::TestWithParam<NurbsCase> {};

TEST_P(BsplineEdge, BuildsOrRefuses) {
    const NurbsCase& c = GetParam();
    EdgeGuard g;
    outcome r = api_make_bspline_edge(c.degree, c.rational, false, false, static_cast<int>(c.points.size()),
                                      c.points.data(), c.weights.empty() ? nullptr : c.weights.data(), 1e-10,
                                      static_cast<int>(c.knots.size()), c.knots.data(), 1e-10, g.edge);
    ASSERT_EQ(r.error_number(), c.error) << r.message();
    // A refused record must leave no edge behind, and there is no curve to look at further.
    if (c.error) {
        EXPECT_EQ(g.edge, nullptr);
        return;
    }
    auto* curve = static_cast<const INTCURVE*>(g.edge->geometry());
    EXPECT_EQ(curve->data().rational, c.rational);
    BsplineArrays arrays;
    ASSERT_TRUE(api_bspline_arrays(curve->data(), arrays).ok());
    // Holds for the unclamped case too, whatever knots and points come back for it.
    EXPECT_EQ(arrays.knots.size(), arrays.ctrlpts.size() + static_cast<std::size_t>(arrays.degree) + 1);
    // True when the first degree + 1 knots are equal. For Unclamped it compares 0 with knots[2] =
    // 2, so its arrays are not expected to match the input.
    if (c.knots.front() == c.knots[static_cast<std::size_t>(c.degree)]) {
        // A clamped record comes back as it went in.
        EXPECT_EQ(arrays.knots, c.knots);
        EXPECT_EQ(arrays.ctrlpts.size(), c.points.size());
        EXPECT_EQ(arrays.weights, c.weights);
        EXPECT_TRUE(same_point(g.edge->start_pos(), c.points.front()));
    }
}

INSTANTIATE_TEST_SUITE_P(SplineCurves, BsplineEdge, ::testing::ValuesIn(kNurbs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SplineCurves, UnclampedKnotsKeepTheCurve) {
    // A uniform quadratic runs over [2, 4] and passes, at each knot, through
    // the middle of two consecutive control points.
    const double knots[] = {0, 1, 2, 3, 4, 5, 6};
    EdgeGuard g;
    ASSERT_TRUE(
        api_make_bspline_edge(2, false, false, false, 4, kCtrl.data(), nullptr, 0, 7, knots, 0, g.edge).ok());
    // The curve is defined from knots[degree] = knots[2] = 2 to knots[point count] = knots[4] = 4.
    EXPECT_DOUBLE_EQ(g.edge->start_param(), 2);
    EXPECT_DOUBLE_EQ(g.edge->end_param(), 4);
    // The middle of (1, 2, 0) and (3, 2, 0) is (2, 2, 0), reached at the inner knot 3. The start
    // is likewise the middle of the first two points, (0.5, 1, 0).
    const SPAposition mid = {(kCtrl[1].x() + kCtrl[2].x()) / 2, (kCtrl[1].y() + kCtrl[2].y()) / 2, 0};
    EXPECT_TRUE(same_point(g.edge->geometry()->eval(3), mid));
    EXPECT_TRUE(same_point(g.edge->start_pos(), {0.5, 1, 0}));
}

TEST(SplineCurves, ExtractedPartLiesOnTheSpline) {
    BsplineCurve whole;
    whole.degree = 3;
    whole.knots = {0, 0.5, 1};
    // End multiplicities equal the degree here, not degree + 1. The number of control points is
    // then the sum of multiplicities - degree + 1, which is 7 - 3 + 1 = 5.
    whole.mults = {3, 1, 3};
    whole.ctrlpts = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 2, 0}, {4, 0, 0}};
    BsplineCurve part;
    double fit = -1;
    ASSERT_TRUE(api_bspline_extract(whole, 0.2, 0.7, 1e-6, part, fit).ok());
    // Cutting a spline at parameters is exact, so the reported deviation is 0; the start value -1
    // shows that it was written.
    EXPECT_EQ(fit, 0);
    EXPECT_NEAR(part.range().start_pt(), 0.2, 1e-12);
    EXPECT_NEAR(part.range().end_pt(), 0.7, 1e-12);
    // The part keeps the parameters of the whole, so both are evaluated at the same t. The values
    // cover both ends, the inner knot 0.5 and the spans on either side of it.
    for (double t : {0.2, 0.35, 0.5, 0.61, 0.7})
        EXPECT_LT(distance(part.eval(t), whole.eval(t)), 1e-9) << t;
    // Refused because 1.5 lies past the end of the spline at 1; the next call is refused because
    // its range is empty.
    EXPECT_EQ(api_bspline_extract(whole, 0.5, 1.5, 1e-6, part, fit).error_number(), err::InvalidArgument);
    EXPECT_EQ(api_bspline_extract(whole, 0.5, 0.5, 1e-6, part, fit).error_number(), err::InvalidArgument);
}

TEST(SplineCurves, BsplineFormFollowsTheCurvesParameter) {
    BsplineCurve d;
    d.degree = 2;
    d.knots = {0, 1};
    d.mults = {2, 2};
    d.ctrlpts = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    // The reversed curve runs over [-1, 0], the spline's own range [0, 1] negated.
    auto* reversed = new INTCURVE(d, true);
    // Each curve is held by a use count taken here and given back at the end of the test.
    reversed->add_use();
    auto* ellipse = new ELLIPSE({1, 0, 0}, {0, 0, 1}, {2, 0, 0}, 0.5);
    ellipse->add_use();
    auto* line = new STRAIGHT({0, 0, 1}, {0, 1, 0});
    line->add_use();
    struct Case {
        const CURVE* curve;
        SPAinterval range;
    } cases[] = {{reversed, {-1, 0}}, {ellipse, {-1, 2}}, {line, {-3, 5}}};
    for (const Case& c : cases) {
        BsplineCurve form;
        ASSERT_TRUE(api_curve_bspline(c.curve, c.range, form).ok());
        // Only the ends are compared, because a rational spline of an elliptic arc does not follow
        // the angle parameter in between.
        for (double t : {c.range.start_pt(), c.range.end_pt()})
            EXPECT_LT(distance(form.eval(t), c.curve->eval(t)), 1e-9) << c.curve->type_name() << " " << t;
    }
    BsplineCurve form;
    // An empty range stands for the curve's whole own range. The line has no finite one, so the
    // same request is refused for it below.
    ASSERT_TRUE(api_curve_bspline(reversed, {}, form).ok());
    EXPECT_LT(distance(form.eval(-0.25), reversed->eval(-0.25)), 1e-12);
    // The ellipse's spline stays on the ellipse between its ends.
    ASSERT_TRUE(api_curve_bspline(ellipse, {0, kPi}, form).ok());
    // No polynomial spline can trace an elliptic arc exactly; it needs weights.
    EXPECT_TRUE(form.rational);
    const SPAposition q = form.eval(1.3);
    // The ellipse has its centre at (1, 0, 0), half-axis 2 along x and 2 * 0.5 = 1 along y, so
    // scaling by these must put the point on the unit circle.
    const double x = (q.x() - 1) / 2, y = q.y() / 1;
    EXPECT_NEAR(x * x + y * y, 1.0, 1e-9);
    EXPECT_EQ(api_curve_bspline(line, {}, form).error_number(), err::InvalidArgument);
    // Gives back the uses taken above; the cast is needed because the table holds the curves as
    // const.
    for (const Case& c : cases)
        const_cast<CURVE*>(c.curve)->remove_use();
}

struct PlanarCase {
    const char* name;
    std::vector<SPAposition> points;
    bool planar;
    SPAvector normal;
    friend std::ostream& operator<<(std::ostream& os, const PlanarCase& c) { return os << c.name; }
};

// The normal follows the turning sense of the points, so the reversed square gives -z. The tilted
// points lie in z = x, with normal (-1, 0, 1) / sqrt(2). Points on one line are not planar here,
// since they fix no single plane.
const PlanarCase kPlanar[] = {
    {"CounterClockwiseInXY", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true, {0, 0, 1}},
    {"ClockwiseInXY", {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, true, {0, 0, -1}},
    {"TiltedPlane",
     {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}},
     true,
     {-1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)}},
    {"OutOfPlane", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}}, false, {}},
    {"OnOneLine", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, false, {}},
};

class BsplinePlanar : public ::testing::TestWithParam<PlanarCase> {};

TEST_P(BsplinePlanar, PlaneOfTheControlPoints) {
    const PlanarCase& c = GetParam();
    BsplineCurve d;
    d.degree = 3;
    d.knots = {0, 1};
    d.mults = {3, 3};
    d.ctrlpts = c.points;
    // Starts as the opposite of the expected answer, so a call that leaves it untouched fails.
    bool planar = !c.planar;
    SPAunit_vector normal;
    // Not being planar is an answer, not an error, so the call succeeds for every case.
    ASSERT_TRUE(api_bspline_planar(d, planar, normal).ok());
    EXPECT_EQ(planar, c.planar);
    if (c.planar) {
        EXPECT_LT((normal - c.normal).len(), 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(SplineCurves, BsplinePlanar, ::testing::ValuesIn(kPlanar),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
