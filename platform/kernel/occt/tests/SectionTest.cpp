// Plane sections of bodies as wire bodies, and booleans with faces without
// loops standing for a whole plane or a half-space: curve types and lengths,
// cross-section areas and the volumes of both sides against hand values.
#include "kernel_occt/Section.h"
#include "kernel/Api.h"
#include "kernel/Geometry.h"
#include "kernel/Topology.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

using namespace kernel;
using namespace kernel_test;

namespace {

// Cuts bodies with unbounded planes in two ways and compares the results with hand values. Both
// start from a one-face body without loops: slicing with it yields a separate wire body and leaves
// both inputs alive, while a boolean changes the target in place and uses up the tool. Each case
// stores a function that builds its body, so every run gets a fresh one that the test deletes
// itself. Whether the face is single- or double-sided decides if the boolean keeps a solid part or
// a flat cross-section.
const double pi = M_PI;

// A body of one face without loops on the plane through root with normal n.
BODY* planeBody(const SPAposition& root, const SPAvector& n, SidednessType sides, REVBIT sense = FORWARD) {
    // The normal is made a unit vector here, so cases may give any length, such as (0, 0, 3).
    auto* face = new FACE(nullptr, nullptr, new PLANE(root, SPAunit_vector(n)), sense);
    face->set_sides(sides);
    return new BODY(new LUMP(new SHELL(face)));
}

// Measures straight edges by their end points and circles as radius times swept angle, so a full
// circle of radius 2 gives 2 * 2 pi = 4 pi. Callers pass no other curve type: cases with splines
// or true ellipses set their length to 0 and are never measured.
double edgeLength(const EDGE* e) {
    const CURVE* c = e->geometry();
    if (c->type() == CurveStraight)
        return distance(e->start_pos(), e->end_pos());
    const auto* el = static_cast<const ELLIPSE*>(c);
    // Radius times angle is the arc length only when both axes are equal.
    EXPECT_DOUBLE_EQ(el->radius_ratio(), 1.0) << "only circles are measured here";
    return el->major_axis().len() * std::abs(e->end_param() - e->start_param());
}

struct SectionCase {
    const char* name;
    // A function rather than a body, so nothing is built while the static table is initialised.
    std::function<BODY*()> body;
    SPAposition root;
    SPAvector normal;
    int edges;
    int curveType; // of every edge; 0 when there is none
    double length; // 0: not measured
    friend std::ostream& operator<<(std::ostream& os, const SectionCase& c) { return os << c.name; }
};

// The lengths come from simple figures. The box through its centre gives a 2 by 4 rectangle, 2 *
// (2 + 4) = 12. The diagonal plane x + y = 2 gives a rectangle of height 2 and width sqrt(8). The
// sphere of radius 5 cut at z = 3 gives a circle of radius sqrt(25 - 9) = 4, hence 8 pi.
const SectionCase kSectionCases[] = {
    {"box_through_centre",
     [] { return makeBlock(0, 0, 0, 2, 4, 6); },
     {1, 2, 3},
     {0, 0, 1},
     4,
     CurveStraight,
     12},
    {"box_missed", [] { return makeBlock(0, 0, 0, 2, 2, 2); }, {0, 0, 5}, {0, 0, 1}, 0, 0, 0},
    {"box_diagonal",
     [] { return makeBlock(0, 0, 0, 2, 2, 2); },
     {1, 1, 1},
     {1, 1, 0},
     4,
     CurveStraight,
     4 + 2 * std::sqrt(8.0)},
    {"cylinder_across_axis",
     [] { return makeCylinder(2, 5); },
     {0, 0, 1},
     {0, 0, 3},
     1,
     CurveEllipse,
     4 * pi},
    {"cylinder_oblique", [] { return makeCylinder(2, 10); }, {0, 0, 5}, {1, 0, 1}, 1, CurveEllipse, 0},
    {"sphere_off_centre", [] { return makeSphere(5); }, {0, 0, 3}, {0, 0, -1}, 1, CurveEllipse, 8 * pi},
    {"torus_oblique", [] { return makeTorus(3, 1); }, {0, 0, 0.2}, {0.2, 0, 1}, 4, CurveSpline, 0},
};

class Sections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(Sections, GiveTheCurvesOfThePlane) {
    const SectionCase& c = GetParam();
    BODY* body = c.body();
    BODY* sheet = planeBody(c.root, c.normal, DOUBLE_SIDED);
    BODY* graph = nullptr;
    const outcome o = api_slice(sheet, body, graph);
    ASSERT_TRUE(o.ok()) << o.message();
    // A plane that misses the body is still a success with a graph, only one without edges.
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(is_alive(body));
    EXPECT_TRUE(is_alive(sheet));
    // The graph holds its edges as wires alone, without any lump.
    EXPECT_EQ(graph->lump(), nullptr);
    ENTITY_LIST edges;
    ASSERT_TRUE(api_get_edges(graph, edges).ok());
    ASSERT_EQ(edges.count(), c.edges);
    double length = 0;
    for (ENTITY* e : edges) {
        auto* edge = static_cast<EDGE*>(e);
        // Must stop on null, because the next lines read the curve.
        ASSERT_NE(edge->geometry(), nullptr);
        EXPECT_EQ(edge->geometry()->type(), c.curveType);
        // Every point of a section lies in the plane.
        const SPAunit_vector n(c.normal);
        // The dot product with the unit normal is the signed distance from the plane; it is
        // checked at both ends of each edge.
        EXPECT_NEAR((edge->start_pos() - c.root) % n, 0, 1e-7);
        EXPECT_NEAR((edge->end_pos() - c.root) % n, 0, 1e-7);
        if (c.length > 0)
            length += edgeLength(edge);
    }
    if (c.length > 0) {
        EXPECT_NEAR(length, c.length, 1e-7);
    }
    api_del_entity(graph);
    api_del_entity(sheet);
    api_del_entity(body);
}

INSTANTIATE_TEST_SUITE_P(Plane, Sections, ::testing::ValuesIn(kSectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sections, RefuseANullOrDeadBody) {
    BODY* sheet = planeBody({0, 0, 0}, {0, 0, 1}, DOUBLE_SIDED);
    BODY* graph = nullptr;
    EXPECT_FALSE(api_slice(sheet, nullptr, graph).ok());
    EXPECT_EQ(graph, nullptr);
    // A sheet given in place of the target body is refused too, and the graph stays null as after
    // the null body.
    EXPECT_FALSE(api_slice(sheet, sheet, graph).ok());
    EXPECT_EQ(graph, nullptr);
    api_del_entity(sheet);
}

struct CutCase {
    const char* name;
    std::function<BODY*()> body;
    SPAposition root;
    SPAvector normal;
    SidednessType sides;
    REVBIT sense;
    // An area of -1 means it is not compared. An area of 0 is compared, and stands for an empty
    // result, as in box_missed_half.
    double volume, area; // of the result; the area only for sheets
    friend std::ostream& operator<<(std::ostream& os, const CutCase& c) { return os << c.name; }
};

// Volumes for the 2 by 4 by 6 block cut at z = 1.5 are 8 * 1.5 = 12 below and 8 * 4.5 = 36 above.
// The half cylinder is pi * 1 * 4 / 2 = 2 pi. Cross-sections have no volume: the block at x = 1
// gives 4 * 6 = 24, and the sphere of radius 5 at z = 3 a disc of radius 4, 16 pi.
const CutCase kCutCases[] = {
    // A forward single-sided face keeps the side its normal points away from.
    {"box_below",
     [] { return makeBlock(0, 0, 0, 2, 4, 6); },
     {0, 0, 1.5},
     {0, 0, 1},
     SINGLE_SIDED,
     FORWARD,
     12,
     -1},
    {"box_above",
     [] { return makeBlock(0, 0, 0, 2, 4, 6); },
     {0, 0, 1.5},
     {0, 0, 1},
     SINGLE_SIDED,
     REVERSED,
     36,
     -1},
    {"box_missed_half",
     [] { return makeBlock(0, 0, 0, 2, 2, 2); },
     {0, 0, 5},
     {0, 0, 1},
     SINGLE_SIDED,
     REVERSED,
     0,
     0},
    {"box_whole_half",
     [] { return makeBlock(0, 0, 0, 2, 2, 2); },
     {0, 0, 5},
     {0, 0, 1},
     SINGLE_SIDED,
     FORWARD,
     8,
     -1},
    {"sphere_upper_cap",
     [] { return makeSphere(3); },
     {0, 0, 1},
     {0, 0, 1},
     SINGLE_SIDED,
     REVERSED,
     pi * 4 * 7 / 3.0,
     -1}, // pi h^2 (3r - h) / 3 with h = 2
    {"cylinder_half",
     [] { return makeCylinder(1, 4); },
     {0, 0, 0},
     {0, 1, 0},
     SINGLE_SIDED,
     FORWARD,
     2 * pi,
     -1},
    {"box_cross_section",
     [] { return makeBlock(0, 0, 0, 2, 4, 6); },
     {1, 2, 3},
     {1, 0, 0},
     DOUBLE_SIDED,
     FORWARD,
     0,
     24},
    {"cylinder_cross_section",
     [] { return makeCylinder(2, 5); },
     {0, 0, 2},
     {0, 0, 1},
     DOUBLE_SIDED,
     FORWARD,
     0,
     4 * pi},
    {"sphere_cross_section",
     [] { return makeSphere(5); },
     {0, 0, 3},
     {0, 0, 1},
     DOUBLE_SIDED,
     FORWARD,
     0,
     16 * pi},
};

class PlaneCuts : public ::testing::TestWithParam<CutCase> {};

TEST_P(PlaneCuts, KeepTheMaterialOfTheFace) {
    const CutCase& c = GetParam();
    BODY* body = c.body();
    BODY* tool = planeBody(c.root, c.normal, c.sides, c.sense);
    // The plane is the tool and comes first; the body is the target and holds the result
    // afterwards.
    const outcome o = api_boolean(tool, body, BoolOp::Intersect);
    ASSERT_TRUE(o.ok()) << o.message();
    // A successful boolean consumes the tool, so only the body is deleted at the end.
    EXPECT_FALSE(is_alive(tool));
    // Starting at -1 keeps an output that was never written from passing as an expected 0.
    double volume = -1, area = -1;
    ASSERT_TRUE(api_body_mass(body, volume, area).ok());
    EXPECT_NEAR(volume, c.volume, 1e-6);
    if (c.area >= 0) {
        EXPECT_NEAR(area, c.area, 1e-6);
    }
    // A cross-section has no material on either side, so its faces must stay double-sided like the
    // plane that made them.
    if (c.sides == DOUBLE_SIDED) {
        ENTITY_LIST faces;
        ASSERT_TRUE(api_get_faces(body, faces).ok());
        for (ENTITY* f : faces)
            EXPECT_EQ(static_cast<FACE*>(f)->sides(), DOUBLE_SIDED);
    }
    api_del_entity(body);
}

TEST(PlaneCuts, SubtractKeepsTheOtherSideAndUniteIsRefused) {
    BODY* body = makeBlock(0, 0, 0, 2, 4, 6);
    BODY* half = planeBody({0, 0, 1.5}, {0, 0, 1}, SINGLE_SIDED);
    // The half-space is unbounded, so a union with it is refused. The refusal must leave both
    // bodies usable, because the same pair goes into the subtraction below.
    ASSERT_FALSE(api_boolean(half, body, BoolOp::Unite).ok());
    EXPECT_TRUE(is_alive(half));
    double volume = -1, area = -1;
    ASSERT_TRUE(api_body_mass(body, volume, area).ok());
    // Still the full block, 2 * 4 * 6 = 48.
    EXPECT_NEAR(volume, 48, 1e-9);
    ASSERT_TRUE(api_boolean(half, body, BoolOp::Subtract).ok());
    ASSERT_TRUE(api_body_mass(body, volume, area).ok());
    // Subtracting removes the part below z = 1.5 that intersecting would keep: 48 - 12 = 36.
    EXPECT_NEAR(volume, 36, 1e-6);
    api_del_entity(body);
}

INSTANTIATE_TEST_SUITE_P(Plane, PlaneCuts, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
