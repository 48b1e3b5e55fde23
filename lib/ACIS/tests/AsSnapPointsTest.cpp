// Object snap and grip points as the host asks for them, from the viewer and
// from the modeler, over bodies handed across as SAT text; and the
// parameter tests they rest on.
#include "ACIS/AsSnapPoints.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "kernel_testing/TestBodies.h"

#include <kernel/Api.h>
#include <kernel/Geometry.h>
#include <kernel/Topology.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace kernel;
using Type = CDbAcisEntityData::EType;

namespace {

const double pi = M_PI;
// Each coordinate of the point at 45 degrees on a circle of radius 5, about 3.536.
const double r45 = 5 / std::sqrt(2.0);

// A wire body of one edge on the curve over [a, b] (edge parameters).
BODY* edgeBody(CURVE* curve, double a, double b, REVBIT sense = FORWARD) {
    // The parameter of a reversed edge is the negative of its curve's, so the end points are
    // evaluated at -a and -b.
    SPAposition p = curve->eval(sense == REVERSED ? -a : a), q = curve->eval(sense == REVERSED ? -b : b);
    auto* v0 = new VERTEX(new APOINT(p));
    // An edge whose ends coincide, such as a full circle, gets one vertex at both ends, which
    // makes it closed in topology as well as in shape.
    auto* v1 = same_point(p, q) ? v0 : new VERTEX(new APOINT(q));
    auto* c = new COEDGE(new EDGE(v0, v1, curve, sense, a, b), FORWARD);
    // The wire's one coedge is its own neighbour on both sides, so a walk around the wire ends
    // where it began.
    c->set_next(c);
    c->set_previous(c);
    auto* wire = new WIRE(c);
    auto* body = new BODY();
    body->set_wire(wire);
    // Links the wire back to the body; set_wire above gives the other direction.
    wire->set_owner(body);
    return body;
}

// Circle of radius 5 about the origin in z = 0, the edge over [a, b].
BODY* arc(double a, double b, REVBIT sense = FORWARD) {
    // The major axis (5, 0, 0) puts angle 0 at (5, 0, 0), and the ratio 1 makes the ellipse a
    // circle.
    return edgeBody(new ELLIPSE({0, 0, 0}, {0, 0, 1}, {5, 0, 0}, 1), a, b, sense);
}

BODY* segment() {
    // The direction has unit length, so the parameter is the distance from the origin and the
    // segment runs from x = 0 to x = 10.
    return edgeBody(new STRAIGHT({0, 0, 0}, {1, 0, 0}), 0, 10);
}

// Quadratic arch (10 t, 20 t (1 - t), 0) over [0, 1], planar; reversed, the
// same points over [-1, 0].
BODY* arch(REVBIT sense = FORWARD) {
    BsplineCurve bs;
    bs.degree = 2;
    bs.knots = {0, 1};
    bs.mults = {2, 2};
    bs.ctrlpts = {{0, 0, 0}, {5, 10, 0}, {10, 0, 0}};
    // A reversed edge over [-1, 0] starts at curve parameter 1 and ends at 0, so it runs along the
    // arch backwards.
    return sense == FORWARD ? edgeBody(new INTCURVE(bs), 0, 1) : edgeBody(new INTCURVE(bs), -1, 0, REVERSED);
}

// A cubic that leaves every plane.
BODY* twistedSpline() {
    BsplineCurve bs;
    bs.knots = {0, 1};
    bs.mults = {3, 3};
    // Seen from the first point the others lie at (1, 2, 1), (3, 4, 0) and (5, 5, 3). Their
    // determinant is -11, not zero, so no plane holds all four.
    bs.ctrlpts = {{15, 5, 0}, {16, 7, 1}, {18, 9, 0}, {20, 10, 3}};
    return edgeBody(new INTCURVE(bs), 0, 1);
}

// The shift sits in the body's transform and not in its geometry: the block is still 0 to 1
// underneath, and its corners appear at x = 10 and 11 only once the transform is applied.
BODY* shiftedBlock() {
    BODY* b = kernel_test::makeBlock(0, 0, 0, 1, 1, 1);
    b->set_transform(new TRANSFORM(translate_transf(SPAvector(10, 0, 0))));
    return b;
}

SnapPoint snap(double x, double y, double z, SnapMode type) {
    return SnapPoint{x, y, z, static_cast<int>(type)};
}

// One request and its answer. The body is a factory because the table is initialised before the
// kernel starts. A mode reads only some of the three points, and rows give noPoint for the ones
// that do not matter.
struct SnapCase {
    const char* name;
    std::function<BODY*()> make;
    unsigned mask;
    Point3 pick, last, view;
    std::vector<SnapPoint> expected;
    bool anyOrder = false; // vertex order is the kernel's; only the set counts
};

std::ostream& operator<<(std::ostream& os, const SnapCase& c) {
    return os << c.name;
}

const Point3 noPoint{0, 0, 0};
const Point3 down{0, 0, -1};

// Where tangents from (5, 7.5) touch the arch. Setting the cross product of (10 t - 5, 20 t (1 -
// t) - 7.5) and the derivative (10, 20 - 40 t) to zero leaves t^2 - t + 1/8 = 0, so t is about
// 0.146 and 0.854.
const double lowRoot = (1 - std::sqrt(0.5)) / 2, highRoot = (1 + std::sqrt(0.5)) / 2;

// The three low bits of i select x, y and z, so the eight values cover the corners of a unit cube;
// i = 5 gives (dx + 1, 0, 1).
std::vector<SnapPoint> corners(double dx) {
    std::vector<SnapPoint> out;
    for (int i = 0; i < 8; ++i)
        out.push_back(snap(dx + (i & 1), (i >> 1) & 1, (i >> 2) & 1, SnapEndpoint));
    return out;
}

// Expected points are in the order of the answer unless anyOrder is set. Tangents from (10, 0) to
// the circle of radius 5 touch where the cosine is 5 / 10, at 60 degrees, which is (2.5, 2.5 *
// sqrt 3). A quarter arc keeps one of the two. For the segment, a foot at x = 15 or -1 lies
// outside 0 to 10 and gives no candidate; it is not moved to the nearer end.
const SnapCase snapCases[] = {
    {"mask_zero", [] { return kernel_test::makeBlock(0, 0, 0, 1, 1, 1); }, 0, noPoint, noPoint, down, {}},
    {"box_corners", [] { return kernel_test::makeBlock(0, 0, 0, 1, 1, 1); }, SnapEndpoint, noPoint, noPoint,
     down, corners(0), true},
    {"body_transform_is_folded", shiftedBlock, SnapEndpoint, noPoint, noPoint, down, corners(10), true},
    {"unknown_bits_ignored",
     [] { return kernel_test::makeBlock(0, 0, 0, 1, 1, 1); },
     8 | 32 | 64 | 1024,
     noPoint,
     noPoint,
     down,
     {}},
    {"sphere_centre",
     [] { return kernel_test::makeSphere(4); },
     SnapCenter,
     noPoint,
     noPoint,
     down,
     {snap(0, 0, 0, SnapCenter)}},
    {"cylinder_quadrants_full_circles",
     [] { return kernel_test::makeCylinder(5, 10); },
     SnapQuadrant,
     noPoint,
     noPoint,
     down,
     {snap(5, 0, 0, SnapQuadrant), snap(0, 5, 0, SnapQuadrant), snap(-5, 0, 0, SnapQuadrant),
      snap(0, -5, 0, SnapQuadrant), snap(5, 0, 10, SnapQuadrant), snap(0, 5, 10, SnapQuadrant),
      snap(-5, 0, 10, SnapQuadrant), snap(0, -5, 10, SnapQuadrant)}},
    {"quarter_arc_quadrants",
     [] { return arc(0, pi / 2); },
     SnapQuadrant,
     noPoint,
     noPoint,
     down,
     {snap(5, 0, 0, SnapQuadrant), snap(0, 5, 0, SnapQuadrant)}},
    // The range [5pi/4, 9pi/4] holds angle 0 only as 2 pi.
    {"arc_quadrant_by_period",
     [] { return arc(5 * pi / 4, 9 * pi / 4); },
     SnapQuadrant,
     noPoint,
     noPoint,
     down,
     {snap(5, 0, 0, SnapQuadrant), snap(0, -5, 0, SnapQuadrant)}},
    // A reversed edge over [-pi/2, 0] covers the curve's first quarter.
    {"reversed_arc_quadrants",
     [] { return arc(-pi / 2, 0, REVERSED); },
     SnapQuadrant,
     noPoint,
     noPoint,
     down,
     {snap(5, 0, 0, SnapQuadrant), snap(0, 5, 0, SnapQuadrant)}},
    {"tangent_from_centre", [] { return arc(0, 2 * pi); }, SnapTangent, noPoint, {0, 0, 7}, down, {}},
    {"tangent_from_inside", [] { return arc(0, 2 * pi); }, SnapTangent, noPoint, {1, 2, 0}, down, {}},
    // Both touching points of a full circle, the one at -pi/3 taken as 5pi/3.
    {"tangent_from_outside_full_circle",
     [] { return arc(0, 2 * pi); },
     SnapTangent,
     noPoint,
     {10, 0, 3},
     down,
     {snap(2.5, 2.5 * std::sqrt(3.0), 0, SnapTangent), snap(2.5, -2.5 * std::sqrt(3.0), 0, SnapTangent)}},
    {"tangent_outside_the_arc",
     [] { return arc(0, pi / 2); },
     SnapTangent,
     noPoint,
     {10, 0, 0},
     down,
     {snap(2.5, 2.5 * std::sqrt(3.0), 0, SnapTangent)}},
    {"nearest_on_the_segment", segment, SnapNearest, {4, 3, 5}, noPoint, down, {snap(4, 0, 0, SnapNearest)}},
    {"nearest_beyond_the_segment", segment, SnapNearest, {15, 3, 5}, noPoint, down, {}},
    {"perpendicular_on_the_segment",
     segment,
     SnapPerpendicular,
     noPoint,
     {4, 3, 0},
     down,
     {snap(4, 0, 0, SnapPerpendicular)}},
    {"perpendicular_beyond_the_segment", segment, SnapPerpendicular, noPoint, {-1, 3, 0}, down, {}},
    {"perpendicular_on_a_closed_edge",
     [] { return arc(0, 2 * pi); },
     SnapPerpendicular,
     noPoint,
     {0, -8, 0},
     down,
     {snap(0, -5, 0, SnapPerpendicular)}},
    {"planar_spline_tangents",
     [] { return arch(); },
     SnapTangent,
     noPoint,
     {5, 7.5, 0},
     down,
     {snap(10 * lowRoot, 20 * lowRoot * (1 - lowRoot), 0, SnapTangent),
      snap(10 * highRoot, 20 * highRoot * (1 - highRoot), 0, SnapTangent)}},
    {"reversed_spline_edge_tangents",
     [] { return arch(REVERSED); },
     SnapTangent,
     noPoint,
     {5, 7.5, 0},
     down,
     {snap(10 * lowRoot, 20 * lowRoot * (1 - lowRoot), 0, SnapTangent),
      snap(10 * highRoot, 20 * highRoot * (1 - highRoot), 0, SnapTangent)}},
    // x^2/36 + y^2/9 = 1 seen from (0, 6) is touched where y = 1.5.
    {"tangents_to_an_ellipse",
     [] {
         // The ratio 0.5 makes the half axes 6 and 3. At y = 1.5 the equation leaves x^2 = 36 * (1
         // - 0.25) = 27, hence the 3 * sqrt 3 in the expected points.
         return edgeBody(new ELLIPSE({0, 0, 0}, {0, 0, 1}, {6, 0, 0}, 0.5), 0, 2 * pi);
     },
     SnapTangent,
     noPoint,
     {0, 6, 0},
     down,
     {snap(-3 * std::sqrt(3.0), 1.5, 0, SnapTangent), snap(3 * std::sqrt(3.0), 1.5, 0, SnapTangent)}},
    {"non_planar_spline_has_no_tangents", twistedSpline, SnapTangent, noPoint, {30, 0, 0}, down, {}},
    // One edge, every edge mode: midpoint, centre, quadrants, nearest,
    // perpendicular, tangents (from (5, 5) the circle is touched at 90 and 0 degrees).
    {"order_of_modes_on_one_edge",
     [] { return arc(0, pi / 2); },
     SnapMidpoint | SnapCenter | SnapQuadrant | SnapNearest | SnapPerpendicular | SnapTangent,
     {5, 5, 9},
     {5, 5, 0},
     down,
     {snap(r45, r45, 0, SnapMidpoint), snap(0, 0, 0, SnapCenter), snap(5, 0, 0, SnapQuadrant),
      snap(0, 5, 0, SnapQuadrant), snap(r45, r45, 0, SnapNearest), snap(r45, r45, 0, SnapPerpendicular),
      snap(0, 5, 0, SnapTangent), snap(5, 0, 0, SnapTangent)}},
};

// The snap type must match exactly and each coordinate to within 1e-9, so the same place found
// under another mode does not count.
bool samePoint(const SnapPoint& a, const SnapPoint& b) {
    return a.type == b.type && std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 &&
           std::fabs(a.z - b.z) < 1e-9;
}

// Lists the candidates for the failure messages, where a bare size mismatch would not tell which
// point is wrong.
std::string describe(const std::vector<SnapPoint>& points) {
    std::string s;
    for (const SnapPoint& p : points)
        s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ": " +
             std::to_string(p.type) + ") ";
    return s;
}

// The two objects a host may hold; each answers snaps and grips itself.
enum class Object { Viewer, Modeler };

// The words end up in the generated test names, so they must stay valid there.
std::ostream& operator<<(std::ostream& os, Object o) {
    return os << (o == Object::Viewer ? "viewer" : "modeler");
}

// Ties the kernel's running time to one object: started before the object is made and stopped
// after it is gone. Tests must make a Host before they build a body.
class Host {
public:
    explicit Host(Object which) {
        acis_bridge::startModelerKernel();
        if (which == Object::Viewer)
            m_object = std::make_unique<CAsViewer>();
        else
            m_object = std::make_unique<CAsModeler>();
    }
    // The explicit reset is needed because members are destroyed after the destructor's body,
    // which would be after the kernel has stopped.
    ~Host() {
        m_object.reset();
        acis_bridge::stopModelerKernel();
    }
    CModeler& object() { return *m_object; }

    // The body's SAT text, as the host holds it; the cache starts empty, so
    // the first request restores the body from the text.
    CDbAcisEntityData record(BODY* body, Type type) {
        THolder<BODY, CDeleteEntity> held(body);
        CDbAcisEntityData out;
        deliverCreatedBody(m_object->cache(), held, type, &out);
        m_object->cache().clear();
        return out;
    }

private:
    // A modeler is held through the viewer type too, since it derives from it; both have the cache
    // that record() uses.
    std::unique_ptr<CAsViewer> m_object;
};

class SnapPoints : public ::testing::TestWithParam<std::tuple<Object, SnapCase>> {};

TEST_P(SnapPoints, GivesTheCandidatesInOrder) {
    const SnapCase& c = std::get<1>(GetParam());
    Host host(std::get<0>(GetParam()));
    CDbAcisEntityData entity = host.record(c.make(), Type::Solid);
    // The entry from before must be gone afterwards: snap points replace what the vector held,
    // whereas grip points are appended.
    std::vector<SnapPoint> out = {snap(99, 99, 99, SnapEndpoint)};
    ASSERT_EQ(host.object().getSnapPoints(entity, c.mask, &c.pick, &c.last, &c.view, &out), 1);
    EXPECT_EQ(host.object().lastError(), 0);
    ASSERT_EQ(out.size(), c.expected.size()) << describe(out);
    for (std::size_t i = 0; i < out.size(); ++i) {
        bool found = false;
        // Without a fixed order, a candidate may match any expected point; otherwise it must match
        // the one at its own position.
        if (c.anyOrder) {
            for (const SnapPoint& e : c.expected)
                found = found || samePoint(out[i], e);
        } else {
            found = samePoint(out[i], c.expected[i]);
        }
        EXPECT_TRUE(found) << "candidate " << i << " of " << describe(out);
    }
}

// Runs each case against both objects, which must give the same answer.
INSTANTIATE_TEST_SUITE_P(Cases, SnapPoints,
                         ::testing::Combine(::testing::Values(Object::Viewer, Object::Modeler),
                                            ::testing::ValuesIn(snapCases)),
                         [](const auto& info) {
                             // Joins the object and the case, as in viewer_box_corners, so that
                             // the names stay unique across the combination.
                             std::ostringstream name;
                             name << std::get<0>(info.param) << "_" << std::get<1>(info.param).name;
                             return name.str();
                         });

class Requests : public ::testing::TestWithParam<Object> {};

// The first request restores the body from the text and the second finds it in the cache. Equal
// answers show that applying the transform for one request does not alter the cached body.
// Endpoints need no pick, last or view point, so null is accepted for them.
TEST_P(Requests, TheCachedBodyKeepsItsTransform) {
    Host host(GetParam());
    CDbAcisEntityData entity = host.record(shiftedBlock(), Type::Solid);
    std::vector<SnapPoint> first, second;
    ASSERT_EQ(host.object().getSnapPoints(entity, SnapEndpoint, nullptr, nullptr, nullptr, &first), 1);
    ASSERT_EQ(host.object().getSnapPoints(entity, SnapEndpoint, nullptr, nullptr, nullptr, &second), 1);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(samePoint(first[i], second[i]));
}

// An entity that does not restore counts as an answered request without points: both calls return
// 0 and clear what the vector held.
TEST_P(Requests, BadEntityEmptiesTheOutput) {
    Host host(GetParam());
    CDbAcisEntityData garbage("600 0 1 0 not a sat text", Type::Solid);
    std::vector<SnapPoint> snaps = {snap(1, 2, 3, SnapEndpoint)};
    EXPECT_EQ(host.object().getSnapPoints(garbage, SnapEndpoint, nullptr, nullptr, nullptr, &snaps), 0);
    EXPECT_TRUE(snaps.empty());
    std::vector<Point3> grips = {{1, 2, 3}};
    EXPECT_EQ(host.object().getGripPoints(garbage, &grips), 0);
    EXPECT_TRUE(grips.empty());
}

// Which pointers are required depends on the mode: the output in each case, the view direction for
// nearest, the last point for tangent and perpendicular. The check comes before any work, so the
// vector stays as it was and no kernel error is set.
TEST_P(Requests, MissingPointersAreRefused) {
    Host host(GetParam());
    CDbAcisEntityData entity = host.record(segment(), Type::Sheet);
    Point3 p{1, 1, 1};
    std::vector<SnapPoint> out = {snap(1, 2, 3, SnapEndpoint)};
    EXPECT_EQ(host.object().getSnapPoints(entity, SnapEndpoint, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(host.object().getSnapPoints(entity, SnapNearest, &p, &p, nullptr, &out), 0);
    EXPECT_EQ(host.object().getSnapPoints(entity, SnapTangent, &p, nullptr, &p, &out), 0);
    EXPECT_EQ(host.object().getSnapPoints(entity, SnapPerpendicular, &p, nullptr, &p, &out), 0);
    EXPECT_EQ(out.size(), 1u) << "a refused request touches nothing";
    EXPECT_EQ(host.object().lastError(), 0);
    EXPECT_EQ(host.object().getGripPoints(entity, nullptr), 0);
}

// A view direction that is present but zero gets past the pointer check and fails later, which is
// why an error number is expected here and not in the test above.
TEST_P(Requests, ZeroViewDirectionFailsTheNearestRequest) {
    Host host(GetParam());
    CDbAcisEntityData entity = host.record(segment(), Type::Sheet);
    Point3 pick{4, 3, 5}, zero{0, 0, 0};
    std::vector<SnapPoint> out;
    EXPECT_EQ(host.object().getSnapPoints(entity, SnapNearest, &pick, &pick, &zero, &out), 0);
    EXPECT_NE(host.object().lastError(), 0);
    EXPECT_TRUE(out.empty());
}

TEST_P(Requests, GripsOfACylinderAppendVerticesThenCapCentres) {
    Host host(GetParam());
    CDbAcisEntityData entity = host.record(kernel_test::makeCylinder(5, 10), Type::Solid);
    // An entry from before the call, expected to remain in front of the new points.
    std::vector<Point3> out = {{7, 7, 7}};
    ASSERT_EQ(host.object().getGripPoints(entity, &out), 1);
    // After the old entry come the one vertex on each cap circle, at (5, 0, 0) and (5, 0, 10), and
    // then the two circle centres.
    const std::vector<Point3> expected = {{7, 7, 7}, {5, 0, 0}, {5, 0, 10}, {0, 0, 0}, {0, 0, 10}};
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_TRUE(out[i].samePoint(expected[i])) << i;
}

// The expected answer is one point, the centre, with no vertex added.
TEST_P(Requests, GripsOfAWholeSphereAreItsCentre) {
    Host host(GetParam());
    CDbAcisEntityData entity = host.record(kernel_test::makeSphere(3), Type::Solid);
    std::vector<Point3> out;
    ASSERT_EQ(host.object().getGripPoints(entity, &out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].samePoint({0, 0, 0}));
}

TEST_P(Requests, GripsOfABoxAreItsCorners) {
    Host host(GetParam());
    CDbAcisEntityData entity = host.record(shiftedBlock(), Type::Solid);
    std::vector<Point3> out;
    ASSERT_EQ(host.object().getGripPoints(entity, &out), 1);
    // Eight corners and no centres: straight edges and flat faces contribute nothing more.
    ASSERT_EQ(out.size(), 8u);
    for (const Point3& p : out)
        EXPECT_GE(p.x, 10 - 1e-9) << "in model coordinates";
}

INSTANTIATE_TEST_SUITE_P(Objects, Requests, ::testing::Values(Object::Viewer, Object::Modeler),
                         [](const auto& info) {
                             std::ostringstream name;
                             name << info.param;
                             return name.str();
                         });

// low and high bound the range, and t is the parameter to test. A period of 0 means that t may not
// be shifted.
struct RangeCase {
    const char* name;
    double low, high, t, period;
    bool inside;
};

std::ostream& operator<<(std::ostream& os, const RangeCase& c) {
    return os << c.name;
}

class ParamInRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ParamInRange, Answers) {
    const RangeCase& c = GetParam();
    EXPECT_EQ(isParamInRange(c.low, c.high, c.t, c.period), c.inside);
}

const double eps = SPAresabs;
const double nan = std::numeric_limits<double>::quiet_NaN();

// Some cases traced: -1 + 2 pi is about 5.28 and falls in [0, 2 pi]; 7 pi / 2 - 2 pi = 3 pi / 2
// falls in [pi, 2 pi]; 3 and 3 - 2 pi, about -3.28, both miss [0, 1]. The ends are widened by less
// than 2 * eps. A period below eps counts as none, since steps that small would otherwise bring
// 1.5 into [0, 1].
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamInRange,
    ::testing::Values(RangeCase{"inside", 0, 1, 0.5, 0, true},
                      RangeCase{"below_unshifted", 0, 2 * pi, -1, 0, false},
                      RangeCase{"below_shifted_up", 0, 2 * pi, -1, 2 * pi, true},
                      RangeCase{"above_shifted_down", pi, 2 * pi, 7 * pi / 2, 2 * pi, true},
                      RangeCase{"shift_misses_a_short_range", 0, 1, 3, 2 * pi, false},
                      RangeCase{"end_within_resabs", 0, 1, 1 + eps / 2, 0, true},
                      RangeCase{"end_at_resabs_is_outside", 0, 1, 1 + 2 * eps, 0, false},
                      RangeCase{"period_below_resabs_is_none", 0, 1, 1.5, eps / 2, false},
                      RangeCase{"far_off_by_many_periods", 0, 2 * pi, 1e9 + 0.5, 2 * pi, true},
                      RangeCase{"not_a_number", 0, 1, nan, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The interval form must give the same answers: -pi / 2 is inside [0, 2 pi] as 3 pi / 2 and
// outside without a period. A default interval has no bounds and accepts 1e30, while one bounded
// below at 3 rejects 2.
TEST(ParamInInterval, UsesTheIntervalsEnds) {
    EXPECT_TRUE(paramInInterval(SPAinterval(0, 2 * pi), -pi / 2, 2 * pi));
    EXPECT_FALSE(paramInInterval(SPAinterval(0, 2 * pi), -pi / 2, 0));
    EXPECT_TRUE(paramInInterval(SPAinterval(), 1e30, 0));
    EXPECT_FALSE(paramInInterval(SPAinterval::bounded_below(3), 2, 0));
}

} // namespace
