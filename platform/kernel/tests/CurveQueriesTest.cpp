// Point queries on curves and edges: derivatives, nearest points to a line,
// perpendicular feet, B-spline forms, planarity and tangents through a point.
#include "kernel/CurveQueries.h"
#include "kernel/Kernel.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

using namespace kernel;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Quadratic arch (10 t, 20 t (1 - t), 0) over [0, 1].
BsplineCurve arch() {
    BsplineCurve bs;
    bs.degree = 2;
    bs.knots = {0, 1};
    // End knots carry a multiplicity equal to the degree, not degree + 1, so the multiplicities
    // add up to control points + degree - 1: here 2 + 2 = 3 + 2 - 1. At t = 0.5 the curve is at
    // 0.25 (0, 0) + 0.5 (5, 10) + 0.25 (10, 0) = (5, 5), the arch's top.
    bs.mults = {2, 2};
    bs.ctrlpts = {{0, 0, 0}, {5, 10, 0}, {10, 0, 0}};
    return bs;
}

// Rational quadratic quarter circle of radius 2 in two spans, with an inner knot.
BsplineCurve rationalTwoSpans() {
    BsplineCurve bs;
    bs.degree = 2;
    bs.rational = true;
    bs.knots = {0, 0.5, 1};
    // By the same count as in arch(), 2 + 1 + 2 = 4 + 2 - 1. The inner knot is simple, so the
    // derivative stays continuous across t = 0.5.
    bs.mults = {2, 1, 2};
    double w = std::sqrt(0.5);
    // The second span is shaped by the last three points, so z leaves 0 only past t = 0.5.
    bs.ctrlpts = {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {-2, 2, 1}};
    // Unequal weights make the denominator vary with t, so a derivative that ignored the quotient
    // rule would be caught.
    bs.weights = {1, w, 1, 0.5};
    return bs;
}

// Holds one use of a curve that no edge refers to, from construction to the end of the scope. The
// pointer must not be null, and a copy would give back a use it never took, so keep it a local.
struct Owned {
    CURVE* curve;
    explicit Owned(CURVE* c) : curve(c) { curve->add_use(); }
    ~Owned() { curve->remove_use(); }
};

// The curve comes from a factory so that it is made inside the running test, not while gtest
// registers the cases, and each run owns a fresh one.
struct CurveCase {
    const char* name;
    std::function<CURVE*()> make;
    double t;
};

// gtest prints parameters through this operator; the name reads better in a failure than a dump of
// the struct's bytes.
std::ostream& operator<<(std::ostream& os, const CurveCase& c) {
    return os << c.name;
}

class Derivative : public ::testing::TestWithParam<CurveCase> {};

TEST_P(Derivative, MatchesTheDifferenceQuotient) {
    Owned c(GetParam().make());
    // With h = 1e-6 a central difference has a truncation error of order h squared and a rounding
    // error near 1e-10, both well under the tolerance below. A case's t must lie further than h
    // from the range's ends.
    double t = GetParam().t, h = 1e-6;
    SPAposition p, lo, hi;
    SPAvector d, unused;
    ASSERT_TRUE(api_eval_curve(c.curve, t, p, d).ok());
    ASSERT_TRUE(api_eval_curve(c.curve, t - h, lo, unused).ok());
    ASSERT_TRUE(api_eval_curve(c.curve, t + h, hi, unused).ok());
    EXPECT_TRUE(same_point(p, c.curve->eval(t), 1e-12));
    SPAvector q = (hi - lo) / (2 * h);
    // The tolerance grows with the derivative's length for long ones and stays absolute near zero.
    EXPECT_NEAR((q - d).len(), 0, 1e-6 * (1 + d.len()));
}

// The reversed spline runs over [-1, 0], so its t = -0.2 is the point at 0.8 of the unreversed
// one. Both rational cases thus sample the span past the inner knot.
INSTANTIATE_TEST_SUITE_P(
    Curves, Derivative,
    ::testing::Values(CurveCase{"straight",
                                [] {
                                    return new STRAIGHT({1, 2, 3}, {0, 0.6, 0.8}, 2.5);
                                },
                                0.7},
                      CurveCase{"ellipse",
                                [] {
                                    return new ELLIPSE({1, 0, 0}, {0, 0, 1}, {3, 0, 0}, 0.5);
                                },
                                2.1},
                      CurveCase{"polynomial", [] { return new INTCURVE(arch()); }, 0.3},
                      CurveCase{"rational_second_span", [] { return new INTCURVE(rationalTwoSpans()); }, 0.8},
                      CurveCase{"rational_reversed", [] { return new INTCURVE(rationalTwoSpans(), true); },
                                -0.2}),
    [](const auto& info) { return std::string(info.param.name); });

// An edge of a body, kept alive by the body.
struct EdgeFixture {
    BODY* body = nullptr;
    EDGE* edge = nullptr;
    // Here a and b are parameters of the edge. For a REVERSED edge the curve is read at the
    // negated value, so a = -pi/2 starts at curve parameter pi/2.
    EdgeFixture(CURVE* curve, REVBIT sense, double a, double b) {
        SPAposition p = curve->eval(sense == REVERSED ? -a : a), q = curve->eval(sense == REVERSED ? -b : b);
        auto* v0 = new VERTEX(new APOINT(p));
        // Coinciding ends share one vertex, which makes a full circle over [0, 2 pi] a closed
        // edge.
        auto* v1 = same_point(p, q) ? v0 : new VERTEX(new APOINT(q));
        edge = new EDGE(v0, v1, curve, sense, a, b);
        auto* c = new COEDGE(edge, FORWARD);
        // A lone coedge is its own neighbour on both sides, which closes the ring of the wire.
        c->set_next(c);
        c->set_previous(c);
        auto* wire = new WIRE(c);
        body = new BODY();
        body->set_wire(wire);
        wire->set_owner(body);
    }
    // Deleting the body takes the wire, edge and vertices along, so a test must not delete the
    // edge itself.
    ~EdgeFixture() { api_del_entity(body); }
    BOUNDED_CURVE bounded() const {
        BOUNDED_CURVE b;
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not
        // compile in a function that returns one.
        EXPECT_TRUE(api_edge_bounded_curve(edge, b).ok());
        return b;
    }
};

TEST(BoundedCurve, ReversedEdgeRunsTheCurveBackwards) {
    // Edge parameters -pi/2 to 0 stand for circle angles pi/2 down to 0, so the edge runs from (0,
    // 5, 0) to (5, 0, 0).
    EdgeFixture f(new ELLIPSE({0, 0, 0}, {0, 0, 1}, {5, 0, 0}, 1), REVERSED, -kPi / 2, 0);
    BOUNDED_CURVE b = f.bounded();
    EXPECT_EQ(b.start_param(), -kPi / 2);
    EXPECT_FALSE(b.closed());
    EXPECT_TRUE(same_point(b.eval(-kPi / 2), {0, 5, 0}));
    // The tangent follows the edge: from (0, 5) towards (5, 0).
    EXPECT_GT(b.eval_deriv(-kPi / 4) % SPAvector(1, -1, 0), 0);
    SPAposition mid;
    ASSERT_TRUE(api_edge_mid_pos(f.edge, mid).ok());
    // The middle is taken in parameter: halfway between -pi/2 and 0 lies -pi/4, at (5 / sqrt(2), 5
    // / sqrt(2), 0).
    EXPECT_TRUE(same_point(mid, b.eval(-kPi / 4)));
}

TEST(BoundedCurve, EdgeWithoutCurveFails) {
    auto* v = new VERTEX(new APOINT(0, 0, 0));
    // An edge may be built without a curve; it is the query for its bounded curve that refuses it,
    // with another error than for a null edge.
    auto* e = new EDGE(v, v, nullptr);
    BOUNDED_CURVE b;
    EXPECT_EQ(api_edge_bounded_curve(e, b).error_number(), err::InvalidArgument);
    EXPECT_EQ(api_edge_bounded_curve(nullptr, b).error_number(), err::NullArgument);
    api_del_entity(e);
}

// Serves both the line and the foot suites; the foot cases leave the direction empty because that
// query takes a point alone. expectedT is the edge's parameter, hence negated against the curve's
// for REVERSED.
struct NearestCase {
    const char* name;
    std::function<CURVE*()> make;
    REVBIT sense;
    double a, b;
    SPAposition point;
    SPAvector direction;
    double expectedT;
    SPAposition expected;
};

std::ostream& operator<<(std::ostream& os, const NearestCase& c) {
    return os << c.name;
}

// Makes a new circle at each call, since the edge built on it takes it over and it goes when the
// fixture deletes the body.
CURVE* circle5() {
    return new ELLIPSE({0, 0, 0}, {0, 0, 1}, {5, 0, 0}, 1);
}

class NearestToLine : public ::testing::TestWithParam<NearestCase> {};

// The range picks the window for periodic parameters but does not clip the answer: the straight
// edge over [0, 10] yields 15.
TEST_P(NearestToLine, GivesTheParameterOfTheWholeCurve) {
    const NearestCase& c = GetParam();
    EdgeFixture f(c.make(), c.sense, c.a, c.b);
    double t = 0;
    SPAposition pos;
    ASSERT_TRUE(api_nearest_to_line(f.bounded(), c.point, c.direction, t, pos).ok());
    EXPECT_NEAR(t, c.expectedT, 1e-9);
    EXPECT_TRUE(same_point(pos, c.expected, 1e-9));
}

// For circle_reversed the nearest point is at angle pi/2, which the edge counts as -pi/2. For the
// spline, the line through (5, 20) along z is nearest to the arch's top, (5, 5) at t = 0.5.
INSTANTIATE_TEST_SUITE_P(
    Curves, NearestToLine,
    ::testing::Values(
        NearestCase{"circle_from_above",
                    circle5,
                    FORWARD,
                    0,
                    2 * kPi,
                    {10, 10, 5},
                    {0, 0, -1},
                    kPi / 4,
                    {5 / std::sqrt(2.0), 5 / std::sqrt(2.0), 0}},
        // The window of the range [pi, 3pi] holds the point at angle 0 as 2 pi.
        NearestCase{
            "circle_window", circle5, FORWARD, kPi, 3 * kPi, {9, 0, 1}, {0, 0, 1}, 2 * kPi, {5, 0, 0}},
        NearestCase{"circle_reversed", circle5, REVERSED, -kPi, 0, {0, 9, 1}, {0, 0, 1}, -kPi / 2, {0, 5, 0}},
        NearestCase{"line_beyond_its_end",
                    [] {
                        // With a unit direction from the origin the parameter equals x, so the
                        // line through (15, 3) along z gives 15, past the edge's end.
                        return new STRAIGHT({0, 0, 0}, {1, 0, 0});
                    },
                    FORWARD,
                    0,
                    10,
                    {15, 3, 4},
                    {0, 0, 1},
                    15,
                    {15, 0, 0}},
        NearestCase{"line_parallel",
                    [] {
                        // All points are equally near to a parallel line, so the answer is pinned
                        // to the foot of the given point: x = 4. The direction (-2, 0, 0) also
                        // shows that it need not have unit length.
                        return new STRAIGHT({0, 0, 0}, {1, 0, 0});
                    },
                    FORWARD,
                    0,
                    10,
                    {4, 3, 0},
                    {-2, 0, 0},
                    4,
                    {4, 0, 0}},
        NearestCase{"spline",
                    [] { return new INTCURVE(arch()); },
                    FORWARD,
                    0,
                    1,
                    {5, 20, 30},
                    {0, 0, 1},
                    0.5,
                    {5, 5, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NearestToLine, ZeroDirectionFails) {
    EdgeFixture f(circle5(), FORWARD, 0, 2 * kPi);
    double t = 0;
    SPAposition pos;
    EXPECT_EQ(api_nearest_to_line(f.bounded(), {1, 1, 1}, {0, 0, 0}, t, pos).error_number(), err::ZeroVector);
}

class PerpendicularFoot : public ::testing::TestWithParam<NearestCase> {};

// Several points of a curve can be feet: from (0, -8) the circle has (0, -5) at distance 3 and (0,
// 5) at distance 13, and the nearer one is expected.
TEST_P(PerpendicularFoot, IsTheNearestFoot) {
    const NearestCase& c = GetParam();
    EdgeFixture f(c.make(), c.sense, c.a, c.b);
    double t = 0;
    SPAposition foot;
    ASSERT_TRUE(api_perpendicular_foot(f.bounded(), c.point, t, foot).ok());
    EXPECT_NEAR(t, c.expectedT, 1e-9);
    EXPECT_TRUE(same_point(foot, c.expected, 1e-9));
}

// The foot (0, -5) is reported as 1.5 pi over [0, 2 pi] but as -pi/2 over [-pi/2, pi/2], where it
// sits right on the start of the range.
INSTANTIATE_TEST_SUITE_P(
    Curves, PerpendicularFoot,
    ::testing::Values(
        NearestCase{"circle_outside", circle5, FORWARD, 0, 2 * kPi, {0, -8, 3}, {}, 1.5 * kPi, {0, -5, 0}},
        NearestCase{"arc_window", circle5, FORWARD, -kPi / 2, kPi / 2, {0, -8, 0}, {}, -kPi / 2, {0, -5, 0}},
        NearestCase{"line_reversed",
                    [] {
                        // The foot of (1, 5, 0) is at curve parameter 5, which the reversed edge
                        // counts as -5.
                        return new STRAIGHT({0, 0, 0}, {0, 1, 0});
                    },
                    REVERSED,
                    -10,
                    0,
                    {1, 5, 0},
                    {},
                    -5,
                    {0, 5, 0}},
        NearestCase{
            "spline_top", [] { return new INTCURVE(arch()); }, FORWARD, 0, 1, {5, 8, 0}, {}, 0.5, {5, 5, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BsplineForm, ReversedIntcurveKeepsPositionsAndParameters) {
    Owned c(new INTCURVE(rationalTwoSpans(), true));
    BsplineCurve bs;
    ASSERT_TRUE(api_curve_bspline(c.curve, bs).ok());
    EXPECT_EQ(bs.range().start_pt(), -1);
    // Takes both ends, the inner knot at -0.5 and a point inside each span.
    for (double t : {-1.0, -0.7, -0.5, -0.1, 0.0}) {
        SPAposition p;
        SPAvector d, cd;
        SPAposition cp;
        ASSERT_TRUE(api_eval_bspline(bs, t, p, d).ok());
        ASSERT_TRUE(api_eval_curve(c.curve, t, cp, cd).ok());
        EXPECT_TRUE(same_point(p, cp, 1e-12)) << t;
        EXPECT_NEAR((d - cd).len(), 0, 1e-9) << t;
    }
    Owned line(new STRAIGHT({0, 0, 0}, {1, 0, 0}));
    // A straight curve is not converted into a spline; the call reports that it is not supported.
    EXPECT_EQ(api_curve_bspline(line.curve, bs).error_number(), err::NotSupported);
}

struct PlanarCase {
    const char* name;
    std::vector<SPAposition> points;
    bool planar;
};

std::ostream& operator<<(std::ostream& os, const PlanarCase& c) {
    return os << c.name;
}

class Planarity : public ::testing::TestWithParam<PlanarCase> {};

TEST_P(Planarity, FollowsTheControlPoints) {
    BsplineCurve bs = arch();
    // One degree less than the number of points gives a single span: four points make degree 3
    // with multiplicities 3 + 3 = 4 + 3 - 1.
    bs.degree = static_cast<int>(GetParam().points.size()) - 1;
    bs.mults = {bs.degree, bs.degree};
    bs.ctrlpts = GetParam().points;
    // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
    // fails the test.
    bool planar = !GetParam().planar;
    SPAunit_vector n;
    ASSERT_TRUE(api_bspline_planar(bs, planar, n).ok());
    EXPECT_EQ(planar, GetParam().planar);
    // The normal is looked at only for a planar result.
    if (planar) {
        for (const SPAposition& p : bs.ctrlpts)
            EXPECT_LE(std::fabs((p - bs.ctrlpts.front()) % n), SPAresabs);
    }
}

// A point 5e-7 off the plane of the others still counts as planar, one 1e-5 off does not. Points
// on one line fix no single plane, so the answer is false although the call succeeds.
INSTANTIATE_TEST_SUITE_P(
    Splines, Planarity,
    ::testing::Values(PlanarCase{"tilted_plane", {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}}, true},
                      PlanarCase{"within_resabs", {{0, 0, 0}, {1, 0, 0}, {1, 1, 5e-7}, {0, 1, 0}}, true},
                      PlanarCase{"twisted", {{0, 0, 0}, {1, 0, 0}, {1, 1, 1e-5}, {0, 1, 0}}, false},
                      PlanarCase{"on_one_line", {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty range stands for the whole curve. The expected parameters are listed in ascending
// order, since they are compared index by index.
struct TangentCase {
    const char* name;
    SPAposition point;
    SPAinterval range;
    std::vector<double> expected;
};

std::ostream& operator<<(std::ostream& os, const TangentCase& c) {
    return os << c.name;
}

class TangentsThrough : public ::testing::TestWithParam<TangentCase> {};

TEST_P(TangentsThrough, FindsEveryTouchingPointInRange) {
    // The stale 42 must be gone afterwards: the call replaces the list's contents and does not
    // append to them.
    std::vector<double> params = {42};
    ASSERT_TRUE(api_bspline_tangents_through(arch(), SPAunit_vector(0, 0, 1), GetParam().point,
                                             GetParam().range, params)
                    .ok());
    // An ASSERT, because the loop below indexes the expected list with the size of the found one.
    ASSERT_EQ(params.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < params.size(); ++i)
        EXPECT_NEAR(params[i], GetParam().expected[i], 1e-12);
}

// The arch's tangent at t passes through (5, y) where 200 t^2 - 200 t + 100 - 10 y = 0: for y = 7.5
// at t = (1 -+ sqrt(1/2)) / 2; under the arch's top (y < 5) nowhere.
const double lowRoot = (1 - std::sqrt(0.5)) / 2, highRoot = (1 + std::sqrt(0.5)) / 2;

// For y = 7.5 the roots are about 0.146 and 0.854, and the range [0.5, 2] keeps the second
// although it reaches past the curve's end. For y = 2 the discriminant 40000 - 64000 is negative,
// so the list comes back empty.
INSTANTIATE_TEST_SUITE_P(
    Points, TangentsThrough,
    ::testing::Values(TangentCase{"above_the_arch", {5, 7.5, 0}, {}, {lowRoot, highRoot}},
                      TangentCase{"out_of_plane_point_is_projected", {5, 7.5, 3}, {}, {lowRoot, highRoot}},
                      TangentCase{"range_clips", {5, 7.5, 0}, {0.5, 2}, {highRoot}},
                      TangentCase{"under_the_arch", {5, 2, 0}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TangentsThrough, StopsAtTheCount) {
    std::vector<double> params;
    ASSERT_TRUE(
        api_bspline_tangents_through(arch(), SPAunit_vector(0, 0, 1), {5, 7.5, 0}, SPAinterval(), params, 1)
            .ok());
    // The last argument caps the answers: this point has two tangents and one is returned. Which
    // of them it is stays open here.
    EXPECT_EQ(params.size(), 1u);
}

} // namespace
