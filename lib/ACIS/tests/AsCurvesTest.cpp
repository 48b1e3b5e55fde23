// Host curves and kernel curves: host records made into edges, wires and
// axes (and the ones refused, with nothing left behind), edges read back as
// host records along the edge, and host matrices as kernel transforms.
#include "ACIS/AsCurves.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsTools.h"
#include "kernel_testing/TestBodies.h"

#include <host/HostMatrix.h>
#include <host/geodata.h>

#include <kernel/Allocator.h>
#include <kernel/Api.h>
#include <kernel/Geometry.h>
#include <kernel/Topology.h>

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>

namespace {

// Turns host curve records into kernel edges, wires and axes, reads edges back as records, and
// compares points, parameters and knots on both sides. The fixture counts the live kernel objects
// once the kernel runs and demands the same count before stopping it, so a test must free what it
// makes and a refused conversion must leave nothing. It also presets lastErrorCode to a marker: a
// refusal that never reaches the kernel leaves the marker, while a kernel failure replaces it with
// its own code. The tables feed parameterized tests built on that fixture.
constexpr double kPi = 3.141592653589793;
// A number no refusal of the bridge's own may write.
constexpr int kUntouched = 4242;

class HostCurves : public ::testing::Test {
protected:
    void SetUp() override {
        acis_bridge::startModelerKernel();
        lastErrorCode = kUntouched;
        // Counted after the start, so that objects the kernel makes for itself while starting are
        // not taken for leftovers.
        m_live = kernel::kernelLiveObjects();
    }
    void TearDown() override {
        EXPECT_EQ(kernel::kernelLiveObjects(), m_live) << "kernel objects left behind";
        acis_bridge::stopModelerKernel();
    }

private:
    std::size_t m_live = 0;
};

// Deletes its entity at the end of the scope, also when an ASSERT leaves the test early. Locals of
// the test body go before TearDown runs, so its count finds them gone. A null entity is allowed.
template <typename T> struct Owned {
    T* entity;
    explicit Owned(T* e) : entity(e) {}
    ~Owned() {
        if (entity)
            kernel::api_del_entity(entity);
    }
};

// The tolerance holds for each coordinate alone, not for the distance, and a coordinate that is
// not a number makes the comparison fail.
bool same(const Point3& a, const kernel::SPAposition& b, double tol = 1e-9) {
    return std::fabs(a.x - b.x()) <= tol && std::fabs(a.y - b.y()) <= tol && std::fabs(a.z - b.z()) <= tol;
}

// The normal has length 4 on purpose, so the conversion can't rely on a unit vector. The major
// radius is 2 and, with the ratio 0.5, the minor one is 1.
geodata::ellipse arc(double start, double end) {
    geodata::ellipse e;
    e.centre = {1, 2, 3};
    e.planeNormal = {0, 0, 4};
    e.majorAxis = {2, 0, 0};
    e.ratio = 0.5;
    e.startParam = start;
    e.endParam = end;
    return e;
}

// Five control points of degree 3 need 5 + 3 + 1 = 9 knots. Four equal knots at either end make
// the curve start at the first control point and end at the last, and the knot at 0.5 splits it
// into two spans.
geodata::aspline cubic(bool rational) {
    geodata::aspline s;
    s.degree = 3;
    s.flags = rational ? geodata::SplineRational : 0;
    s.controlPoints = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 2, 0}, {4, 0, 0}};
    s.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    if (rational)
        s.weights = {1, 0.5, 2, 0.5, 1};
    return s;
}

struct EllipseCase {
    const char* name;
    double start, end;
    double edgeStart, edgeEnd;
    friend std::ostream& operator<<(std::ostream& os, const EllipseCase& c) { return os << c.name; }
};

// Whole turns come off the start until it no longer lies above the end. 7 less one turn is 0.717,
// below 1. 20 needs four turns, since three leave 1.15, still above 1, and the fourth gives
// -5.133. Equal parameters keep the start and put the end one turn later.
const EllipseCase kEllipses[] = {
    {"StartAboveEndOnce", 7.0, 1.0, 0.7168146928204138, 1.0},
    {"StartAboveEndThrice", 20.0, 1.0, -5.132741228718345, 1.0},
    {"InOrder", -0.5, 2.0, -0.5, 2.0},
    {"EqualIsAFullTurn", 1.0, 1.0, 1.0, 1.0 + 2 * kPi},
};

class HostEllipse : public HostCurves, public ::testing::WithParamInterface<EllipseCase> {};

TEST_P(HostEllipse, StartIsTakenDownByWholeTurns) {
    const EllipseCase& c = GetParam();
    const geodata::ellipse host = arc(c.start, c.end);
    Owned<kernel::EDGE> edge(ellipseToEdge(host));
    ASSERT_NE(edge.entity, nullptr);
    EXPECT_NEAR(edge.entity->start_param(), c.edgeStart, 1e-12);
    EXPECT_NEAR(edge.entity->end_param(), c.edgeEnd, 1e-12);
    // Taking off whole turns changes the parameter but not the point, so the host's own start must
    // still be where the edge starts.
    EXPECT_TRUE(same(host.pointAt(c.start), edge.entity->start_pos()));
    // Back to the host: the same ellipse over the edge's range.
    std::unique_ptr<geodata::curve> back(edgeToCurve(edge.entity));
    ASSERT_EQ(back->type(), static_cast<int>(geodata::CurveType::Ellipse));
    auto* e = static_cast<geodata::ellipse*>(back.get());
    EXPECT_NEAR(e->startParam, c.edgeStart, 1e-12);
    EXPECT_NEAR(e->endParam, c.edgeEnd, 1e-12);
    // Comparing at equal parameters, with the middle included, shows that both sides run the same
    // way at the same pace, which the end points alone would not.
    for (double t : {c.edgeStart, (c.edgeStart + c.edgeEnd) / 2, c.edgeEnd})
        EXPECT_TRUE(same(e->pointAt(t), edge.entity->geometry()->eval(t))) << t;
}

INSTANTIATE_TEST_SUITE_P(Curves, HostEllipse, ::testing::ValuesIn(kEllipses),
                         [](const auto& info) { return std::string(info.param.name); });

const Point3 kA{0, 0, 0}, kB{4, 0, 0}, kC{4, 3, 0};

struct PolylineCase {
    const char* name;
    unsigned char flags;
    std::vector<Point3> points;
    std::vector<double> bulges;
    // Also the number of free edges expected from curveToEdges, which has to agree with the wire.
    int edges;     // -1: refused
    int errorCode; // lastErrorCode after a refusal
    // When set, the last edge must come back to the first point; otherwise it ends at the last
    // point.
    bool ring;
    friend std::ostream& operator<<(std::ostream& os, const PolylineCase& c) { return os << c.name; }
};

// Bit 1 closes the polyline and bit 8 makes it straight without bulges. A closed one needs a bulge
// for its closing segment too: three points take three, so two are refused. If the last point
// repeats the first, closing adds no edge of zero length, and four points still give three edges.
// Bits 16 and 64 are refused even along with bit 8, before the kernel sets an error.
const PolylineCase kPolylines[] = {
    {"ClosedTriangle", 1 | 8, {kA, kB, kC}, {}, 3, 0, true},
    {"Open", 8, {kA, kB, kC}, {}, 2, 0, false},
    {"NoFlagFlatBulges", 0, {kA, kB, kC}, {0, 0}, 2, 0, false},
    {"Flag2LikeNoFlag", 2, {kA, kB, kC}, {0, 0}, 2, 0, false},
    {"Flag4LikeNoFlag", 4, {kA, kB, kC}, {0, 0}, 2, 0, false},
    {"ClosedBulged", 1, {kA, kB, kC}, {0.5, 0, -0.25}, 3, 0, true},
    {"ClosedOnItsFirstPoint", 1 | 8, {kA, kB, kC, kA}, {}, 3, 0, true},
    {"Mesh", 16 | 8, {kA, kB, kC}, {}, -1, kUntouched, false},
    {"Polyface", 64 | 8, {kA, kB, kC}, {}, -1, kUntouched, false},
    {"OneVertex", 8, {kA}, {}, -1, kUntouched, false},
    // No straight flag and no bulges: no wire, and the entity check of nothing fails.
    {"NoBulgesNoFlag", 0, {kA, kB, kC}, {}, -1, kernel::err::NullArgument, false},
    {"TooFewBulges", 1, {kA, kB, kC}, {0.5, 0}, -1, kernel::err::InvalidArgument, false},
};

class HostPolyline : public HostCurves, public ::testing::WithParamInterface<PolylineCase> {};

TEST_P(HostPolyline, WireEdgesOrRefusal) {
    const PolylineCase& c = GetParam();
    geodata::polyline host;
    host.flags = c.flags;
    host.points = c.points;
    host.bulges = c.bulges;
    if (c.edges < 0) {
        EXPECT_THROW(curveToWire(&host), std::exception);
        EXPECT_EQ(lastErrorCode, c.errorCode);
        std::vector<kernel::EDGE*> edges;
        EXPECT_THROW(curveToEdges(&host, &edges), std::exception);
        // The refusal comes before anything is handed over, so the caller has no half-filled list
        // to clean up.
        EXPECT_TRUE(edges.empty());
        return;
    }
    Owned<kernel::BODY> wire(curveToWire(&host));
    ASSERT_NE(wire.entity, nullptr);
    std::vector<kernel::EDGE*> edges = kernel_test::edgesOf(wire.entity);
    ASSERT_EQ(edges.size(), static_cast<std::size_t>(c.edges));
    EXPECT_TRUE(same(c.points.front(), edges.front()->start_pos()));
    EXPECT_TRUE(same(c.ring ? c.points.front() : c.points.back(), edges.back()->end_pos()));
    // Free copies, one per segment, in order.
    std::vector<kernel::EDGE*> free;
    curveToEdges(&host, &free);
    ASSERT_EQ(free.size(), edges.size());
    for (std::size_t i = 0; i < free.size(); ++i) {
        EXPECT_EQ(free[i]->coedge(), nullptr);
        EXPECT_TRUE(kernel::same_point(free[i]->start_pos(), edges[i]->start_pos()));
        EXPECT_EQ(free[i]->geometry()->type(), edges[i]->geometry()->type());
        // The free copies are not part of the wire's body, so each one has to be deleted here or
        // the fixture's count fails.
        kernel::api_del_entity(free[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, HostPolyline, ::testing::ValuesIn(kPolylines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostCurves, EdgeOfEveryRecordTypeOrRefusal) {
    geodata::line line({0, 0, 0}, {1, 1, 1});
    geodata::ellipse ellipse = arc(0, 1);
    geodata::fitspline fit;
    fit.fitPoints = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    geodata::aspline nurbs = cubic(false);
    geodata::polyline polyline;
    polyline.points = {kA, kB};
    polyline.flags = 8;
    geodata::axis axis({0, 0, 0}, {0, 0, 1});
    struct {
        const geodata::curve* curve;
        int kernelType; // 0: refused
    } cases[] = {{&line, kernel::CurveStraight},
                 {&ellipse, kernel::CurveEllipse},
                 {&fit, kernel::CurveSpline},
                 {&nurbs, kernel::CurveSpline},
                 {&polyline, 0},
                 {&axis, 0}};
    for (const auto& c : cases) {
        if (!c.kernelType) {
            // Preset again because the kernel calls of earlier rounds may have written it. A
            // polyline or an axis is turned down as a single edge by the bridge itself, so the
            // marker must stay.
            lastErrorCode = kUntouched;
            EXPECT_THROW(curveToEdge(c.curve), std::exception) << c.curve->type();
            EXPECT_EQ(lastErrorCode, kUntouched);
            continue;
        }
        Owned<kernel::EDGE> edge(curveToEdge(c.curve));
        ASSERT_NE(edge.entity, nullptr);
        EXPECT_EQ(edge.entity->geometry()->type(), c.kernelType);
        EXPECT_EQ(edge.entity->coedge(), nullptr);
        // The same record also has to give a wire, and exactly one edge in it. The edge made
        // before is independent of that wire, so both are freed separately.
        Owned<kernel::BODY> wire(curveToWire(c.curve));
        EXPECT_EQ(kernel_test::edgesOf(wire.entity).size(), 1u);
    }
}

TEST_F(HostCurves, FitSplineNeedsTwoPointsAndTakesZeroTangents) {
    geodata::fitspline fit;
    fit.fitPoints = {{0, 0, 0}};
    EXPECT_THROW(fitSplineToEdge(fit), std::exception);
    // One point is refused before the kernel is asked, so the marker is still there.
    EXPECT_EQ(lastErrorCode, kUntouched);
    fit.fitPoints = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 3, 0}};
    // Only the end tangent is given; the start one stays as the record has it by default. The ends
    // are then compared with a wider tolerance than elsewhere, as the curve comes out of a fit.
    fit.endTangent = {0, 7, 0};
    Owned<kernel::EDGE> edge(fitSplineToEdge(fit));
    EXPECT_TRUE(same(fit.fitPoints.front(), edge.entity->start_pos(), 1e-6));
    EXPECT_TRUE(same(fit.fitPoints.back(), edge.entity->end_pos(), 1e-6));
}

TEST_F(HostCurves, NurbsWithoutKnotsOrPointsGivesNoEdge) {
    geodata::aspline noKnots = cubic(false);
    noKnots.knots.clear();
    // Missing knots or points give a null edge and no exception, so whoever calls nurbsToEdge
    // directly has to test the result.
    EXPECT_EQ(nurbsToEdge(noKnots), nullptr);
    geodata::aspline noPoints = cubic(false);
    noPoints.controlPoints.clear();
    EXPECT_EQ(nurbsToEdge(noPoints), nullptr);
    // Handed on, no edge would be a null entry in the host's edges.
    std::vector<kernel::EDGE*> edges;
    EXPECT_THROW(curveToEdges(&noKnots, &edges), std::exception);
    EXPECT_TRUE(edges.empty());
    EXPECT_THROW(curveToWire(&noKnots), std::exception);
    // Rational without one weight per control point is refused, not read past.
    geodata::aspline shortWeights = cubic(true);
    // Leaves four weights for five control points.
    shortWeights.weights.pop_back();
    EXPECT_THROW(nurbsToEdge(shortWeights), std::exception);
    geodata::aspline badKnots = cubic(false);
    // Leaves 8 knots where 9 are needed. This one gets as far as the kernel, whose code is then
    // found in lastErrorCode.
    badKnots.knots.pop_back();
    EXPECT_THROW(nurbsToEdge(badKnots), std::exception);
    EXPECT_EQ(lastErrorCode, kernel::err::BadSplineData);
}

class HostSpline : public HostCurves, public ::testing::WithParamInterface<bool> {};

TEST_P(HostSpline, RoundTripKeepsTheRecord) {
    const geodata::aspline host = cubic(GetParam());
    Owned<kernel::EDGE> edge(nurbsToEdge(host));
    ASSERT_NE(edge.entity, nullptr);
    std::unique_ptr<geodata::curve> back(edgeToCurve(edge.entity));
    ASSERT_EQ(back->type(), static_cast<int>(geodata::CurveType::Nurbs));
    auto* s = static_cast<geodata::aspline*>(back.get());
    EXPECT_EQ(s->degree, host.degree);
    EXPECT_EQ(s->flags, GetParam() ? geodata::SplineRational : 0);
    // Knots and weights are compared exactly: the trip through the kernel may neither rescale nor
    // round them.
    EXPECT_EQ(s->knots, host.knots);
    EXPECT_EQ(s->weights, host.weights);
    ASSERT_EQ(s->controlPoints.size(), host.controlPoints.size());
    for (std::size_t i = 0; i < host.controlPoints.size(); ++i)
        EXPECT_TRUE(s->controlPoints[i].samePoint(host.controlPoints[i])) << i;
    EXPECT_EQ(s->controlTolerance, 0.0);
    // And again into the kernel: the same curve.
    Owned<kernel::EDGE> again(nurbsToEdge(*s));
    // The values lie on both sides of the inner knot at 0.5 and on the knot itself, so both spans
    // are compared.
    for (double t : {0.0, 0.3, 0.5, 0.9})
        EXPECT_TRUE(kernel::same_point(again.entity->geometry()->eval(t), edge.entity->geometry()->eval(t)));
}

INSTANTIATE_TEST_SUITE_P(Curves, HostSpline, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Rational" : "Polynomial"; });

TEST_F(HostCurves, PartOfASplineIsCutToTheEdge) {
    const geodata::aspline host = cubic(false);
    Owned<kernel::EDGE> edge(nurbsToEdge(host));
    // Narrows the edge only; the curve under it keeps its full range from 0 to 1 and serves below
    // as the reference for the cut ends.
    edge.entity->set_param_range(0.25, 0.75);
    std::unique_ptr<geodata::curve> back(edgeToCurve(edge.entity));
    auto* s = static_cast<geodata::aspline*>(back.get());
    EXPECT_DOUBLE_EQ(s->knots.front(), 0.25);
    EXPECT_DOUBLE_EQ(s->knots.back(), 0.75);
    // A cut spline has to be clamped at its new ends, so its first and last control points are
    // points of the curve, here those at 0.25 and 0.75.
    EXPECT_TRUE(s->controlPoints.front().samePoint(toHostPoint(edge.entity->geometry()->eval(0.25))));
    EXPECT_TRUE(s->controlPoints.back().samePoint(toHostPoint(edge.entity->geometry()->eval(0.75))));
}

// An edge that runs against its curve reads back from its start vertex to
// its end vertex.
TEST_F(HostCurves, ReversedEdgesReadBackAlongTheEdge) {
    using namespace kernel;
    struct Case {
        const char* name;
        CURVE* curve;
        double curveStart, curveEnd;
    } cases[] = {
        {"Line", new STRAIGHT({1, 1, 0}, {1, 0, 0}), 0, 3},
        {"Arc", new ELLIPSE({0, 0, 0}, {0, 0, 1}, {2, 0, 0}, 0.5), 0.2, 1.9},
        {"Spline", nullptr, 0.1, 0.8},
    };
    Owned<EDGE> splineEdge(nurbsToEdge(cubic(true)));
    // The spline case borrows the curve of this edge, which therefore has to outlive the loop.
    cases[2].curve = splineEdge.entity->geometry();
    for (const Case& c : cases) {
        // The edge's own parameter is the curve's negated.
        auto* start = new VERTEX(new APOINT(c.curve->eval(c.curveEnd)));
        auto* end = new VERTEX(new APOINT(c.curve->eval(c.curveStart)));
        // Negating swaps the bounds, so the range still ascends: the arc's 0.2 to 1.9 becomes -1.9
        // to -0.2. The edge's start at -1.9 is the curve's point at 1.9, where the start vertex
        // was put.
        Owned<EDGE> edge(new EDGE(start, end, c.curve, REVERSED, -c.curveEnd, -c.curveStart));
        std::unique_ptr<geodata::curve> back(edgeToCurve(edge.entity));
        ASSERT_NE(back, nullptr) << c.name;
        Point3 s, e;
        ASSERT_TRUE(back->startPoint(s) && back->endPoint(e)) << c.name;
        EXPECT_TRUE(same(s, edge.entity->start_pos(), 1e-9)) << c.name;
        EXPECT_TRUE(same(e, edge.entity->end_pos(), 1e-9)) << c.name;
        if (back->type() == static_cast<int>(geodata::CurveType::Ellipse)) {
            auto* ell = static_cast<geodata::ellipse*>(back.get());
            // Two points split an ellipse into two arcs with the same ends. Only the middle tells
            // whether the right one came back.
            EXPECT_TRUE(same(ell->pointAt((ell->startParam + ell->endParam) / 2), edge.entity->mid_pos()));
        }
    }
}

TEST_F(HostCurves, EdgeWithoutCurveGivesNothing) {
    using namespace kernel;
    Owned<EDGE> edge(new EDGE(new VERTEX(new APOINT(0, 0, 0)), new VERTEX(new APOINT(1, 0, 0)), nullptr));
    // A missing curve is answered with null, not with an exception, so callers have to test for
    // it.
    EXPECT_EQ(edgeToCurve(edge.entity), nullptr);
}

struct AxisCase {
    const char* name;
    std::function<std::unique_ptr<geodata::curve>()> make;
    // No value means that curveToAxis must return false.
    std::optional<CurveAxis> axis;
};

std::unique_ptr<geodata::curve> polylineOf(std::vector<Point3> points) {
    auto p = std::make_unique<geodata::polyline>();
    p->points = std::move(points);
    return p;
}

// Directions come back with length 1: (0, 0, 5) as (0, 0, 1), and the line's (0, 3, 0) as (0, 1,
// 0). A polyline counts from its first vertex to its last, so the one at (5, 5, 5) has no say. A
// line of one point or a single vertex has no direction, and an ellipse gives no axis at all.
const AxisCase kAxes[] = {
    {"PointDirection",
     [] {
         return std::make_unique<geodata::axis>(Point3{1, 2, 3}, Point3{0, 0, 5});
     },
     CurveAxis{{1, 2, 3}, {0, 0, 1}}},
    {"Line",
     [] {
         return std::make_unique<geodata::line>(Point3{1, 0, 0}, Point3{1, 3, 0});
     },
     CurveAxis{{1, 0, 0}, {0, 1, 0}}},
    {"LineOfOnePoint",
     [] {
         return std::make_unique<geodata::line>(Point3{1, 0, 0}, Point3{1, 0, 0});
     },
     std::nullopt},
    {"PolylineFirstToLast",
     [] {
         return polylineOf({{0, 0, 0}, {5, 5, 5}, {0, 0, 2}});
     },
     CurveAxis{{0, 0, 0}, {0, 0, 1}}},
    {"PolylineOfOneVertex",
     [] {
         return polylineOf({{0, 0, 0}});
     },
     std::nullopt},
    {"Ellipse", [] { return std::make_unique<geodata::ellipse>(arc(0, 1)); }, std::nullopt},
};

class HostAxis : public HostCurves, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(HostAxis, RootAndUnitDirection) {
    const AxisCase& c = GetParam();
    const std::unique_ptr<geodata::curve> curve = c.make();
    // Values that no case expects, so a failed conversion that wrote to its output would show.
    const CurveAxis untouched{{9, 9, 9}, {1, 0, 0}};
    CurveAxis axis = untouched;
    ASSERT_EQ(curveToAxis(curve.get(), axis), c.axis.has_value());
    const CurveAxis& want = c.axis ? *c.axis : untouched;
    EXPECT_TRUE(kernel::same_point(axis.root, want.root));
    // The expected directions are unit vectors, so this checks the length along with the
    // direction.
    EXPECT_LT((axis.direction - want.direction).len(), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Curves, HostAxis, ::testing::ValuesIn(kAxes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostCurves, LineRoundTrip) {
    geodata::line host({1, 2, 3}, {-4, 5, 6});
    Owned<kernel::EDGE> edge(lineToEdge(host));
    std::unique_ptr<geodata::curve> back(edgeToCurve(edge.entity));
    auto* line = static_cast<geodata::line*>(back.get());
    EXPECT_TRUE(line->start.samePoint(host.start));
    EXPECT_TRUE(line->end.samePoint(host.end));
    geodata::line point({1, 2, 3}, {1, 2, 3});
    // Unlike the refusals that leave the marker, a line of no length is turned down with a kernel
    // code.
    EXPECT_THROW(lineToEdge(point), std::exception);
    EXPECT_EQ(lastErrorCode, kernel::err::CoincidentPoints);
}

struct MatrixCase {
    const char* name;
    HostMatrix m;
    bool refused;
    // This and the two flags after it are read only when the matrix is accepted.
    double scale;
    bool rotate, reflect;
    friend std::ostream& operator<<(std::ostream& os, const MatrixCase& c) { return os << c.name; }
};

HostMatrix matrix(Point3 x, Point3 y, Point3 z, Point3 o = {}) {
    HostMatrix m;
    m.X = x;
    m.Y = y;
    m.Z = z;
    m.O = o;
    m.identity = false;
    return m;
}

// A zero axis is refused, and so are axes in one plane: in FlatAxes the third is the sum of the
// other two, though none is zero. The scale 0.01 has a determinant of only 0.000001 and must still
// pass, so singularity can't be judged by a fixed bound on the determinant. MirrorAll is minus the
// identity alone, hence a reflection without a rotation.
const MatrixCase kMatrices[] = {
    {"UniformScale", matrix({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 2, 3}), false, 2, false, false},
    // The kernel takes a reflection as minus the identity after a rotation,
    // here the half turn about x.
    {"MirrorX", matrix({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}), false, 1, true, true},
    {"MirrorAll", matrix({-1, 0, 0}, {0, -1, 0}, {0, 0, -1}), false, 1, false, true},
    {"QuarterTurn", matrix({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}), false, 1, true, false},
    // A half turn is a rotation too, whatever the magnitudes of the diagonal say.
    {"HalfTurn", matrix({-1, 0, 0}, {0, -1, 0}, {0, 0, 1}), false, 1, true, false},
    // A small uniform scale is no singular matrix.
    {"HundredthScale", matrix({0.01, 0, 0}, {0, 0.01, 0}, {0, 0, 0.01}), false, 0.01, false, false},
    {"ZeroZ", matrix({1, 0, 0}, {0, 1, 0}, {0, 0, 0}), true, 0, false, false},
    {"FlatAxes", matrix({1, 0, 0}, {0, 1, 0}, {1, 1, 0}), true, 0, false, false},
    {"NotANumber", matrix({NAN, 0, 0}, {0, 1, 0}, {0, 0, 1}), true, 0, false, false},
};

class HostTransform : public HostCurves, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(HostTransform, MatrixBecomesTheSameMap) {
    const MatrixCase& c = GetParam();
    if (c.refused) {
        EXPECT_THROW(toKernelTransform(&c.m), std::exception);
        // The bad matrix is recognised before the kernel is called, so no kernel code is written.
        EXPECT_EQ(lastErrorCode, kUntouched);
        return;
    }
    const kernel::SPAtransf t = toKernelTransform(&c.m);
    EXPECT_NEAR(t.scaling(), c.scale, 1e-12);
    EXPECT_EQ(t.rotate(), c.rotate);
    EXPECT_EQ(t.reflect(), c.reflect);
    EXPECT_FALSE(t.shear());
    // The coordinates differ in magnitude and one is negative, so a swapped axis or a lost sign
    // moves the result.
    const Point3 p{0.5, -2, 7};
    EXPECT_TRUE(same(c.m.apply(p), t.apply(kernel::SPAposition(p.x, p.y, p.z)), 1e-12));
}

INSTANTIATE_TEST_SUITE_P(Curves, HostTransform, ::testing::ValuesIn(kMatrices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostCurves, TransformIgnoresTheIdentityFlag) {
    HostMatrix m = matrix({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 2, 3});
    m.identity = true;
    // The matrix scales by 2 and moves the origin while its flag claims identity. The numbers
    // decide, not the flag.
    EXPECT_FALSE(toKernelTransform(&m).identity());
    EXPECT_THROW(toKernelTransform(nullptr), std::exception);
}

TEST_F(HostCurves, ArraysForKernelCalls) {
    // An empty source gives null even when extra entries are asked for.
    EXPECT_EQ(toPositionArray({}, 3), nullptr);
    EXPECT_EQ(toDoubleArray({}, 3), nullptr);
    kernel::SPAposition* positions = toPositionArray({{1, 2, 3}, {4, 5, 6}}, 1);
    EXPECT_TRUE(kernel::same_point(positions[1], {4, 5, 6}));
    // The second argument asks for entries beyond the source, and they are zeroed: two points and
    // one extra make index 2 the origin, and two numbers with two extras make index 3 zero.
    EXPECT_TRUE(kernel::same_point(positions[2], {0, 0, 0}));
    // Positions go back through the kernel's own release call, while the array of doubles is an
    // ordinary one for delete[].
    kernel::kernelFreePositions(positions);
    std::unique_ptr<double[]> values(toDoubleArray({1.5, 2.5}, 2));
    EXPECT_EQ(values[1], 2.5);
    EXPECT_EQ(values[3], 0.0);
}

} // namespace
