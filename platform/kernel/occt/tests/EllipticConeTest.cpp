// Cones and cylinders over ellipses, and cones that end in an apex: the
// engine sees the right solid, booleans work on it, and the faces come back on
// the very cone records they started on.
#include "OcctConvert.h"
#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/TestBodies.h"
#include "testing/Fixtures.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <Geom_ConicalSurface.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

using namespace kernel;
using namespace kernel_test;

namespace {

const double pi = M_PI;

struct ConeCase {
    const char* name;
    std::function<BODY*()> make;
    double volume;
    friend std::ostream& operator<<(std::ostream& os, const ConeCase& c) { return os << c.name; }
};

// Frustum of an elliptic cone: pi a b h (1 + t + t^2) / 3.
double frustum(double a, double b, double t, double h) {
    return pi * a * b * h * (1 + t + t * t) / 3;
}

const ConeCase kConeCases[] = {
    {"elliptic_cylinder", [] { return makeEllipticCone(2, 0.5, 1, 3); }, pi * 2 * 1 * 3},
    {"elliptic_cylinder_minor_longer", [] { return makeEllipticCone(1, 2.5, 1, 2); }, pi * 1 * 2.5 * 2},
    {"elliptic_frustum", [] { return makeEllipticCone(2, 0.5, 0.5, 3); }, frustum(2, 1, 0.5, 3)},
    {"elliptic_frustum_minor_longer", [] { return makeEllipticCone(1, 2, 0.25, 2); }, frustum(1, 2, 0.25, 2)},
    {"widening_elliptic_frustum", [] { return makeEllipticCone(1, 0.5, 2, 1); }, frustum(1, 0.5, 2, 1)},
    {"elliptic_cone_with_apex", [] { return makeEllipticCone(2, 0.5, 0, 3); }, pi * 2 * 1 * 3 / 3},
    {"circular_cone_with_apex", [] { return makeEllipticCone(2, 1, 0, 3); }, pi * 4 * 3 / 3},
};

class EllipticConeTest : public ::testing::TestWithParam<ConeCase> {};

std::vector<SURFACE*> surfacesOf(BODY* b) {
    ENTITY_LIST faces;
    api_get_faces(b, faces);
    std::vector<SURFACE*> out;
    for (ENTITY* f : faces)
        out.push_back(static_cast<FACE*>(f)->geometry());
    return out;
}

TEST_P(EllipticConeTest, VolumeAndTheSameRecordsBack) {
    BODY* body = GetParam().make();
    double volume = 0, area = 0;
    {
        outcome o = api_body_mass(body, volume, area);
        ASSERT_TRUE(o.ok()) << o.message();
    }
    EXPECT_NEAR(volume, GetParam().volume, 1e-6 * GetParam().volume);
    occt::ShapeMap map;
    TopoDS_Shape shape = occt::toShape(body, map);
    occt::ResultMap made;
    BODY* back = occt::fromShape(shape, &map, made);
    const std::vector<SURFACE*> before = surfacesOf(body);
    for (SURFACE* s : surfacesOf(back))
        EXPECT_NE(std::find(before.begin(), before.end(), s), before.end()) << s->type_name();
    api_del_entity(back);
    api_del_entity(body);
}

TEST_P(EllipticConeTest, HalfCutAwayByABox) {
    // The body is symmetric about x = 0: a box over x > 0 takes half of it.
    BODY* body = GetParam().make();
    SURFACE* cone = nullptr;
    for (SURFACE* s : surfacesOf(body))
        if (is_CONE(s))
            cone = s;
    ASSERT_TRUE(cone);
    const outcome o = api_boolean(makeBlock(0, -10, -1, 10, 10, 10), body, BoolOp::Subtract);
    ASSERT_TRUE(o.ok()) << o.message();
    double volume = 0, area = 0;
    ASSERT_TRUE(api_body_mass(body, volume, area).ok());
    EXPECT_NEAR(volume, GetParam().volume / 2, 1e-6 * GetParam().volume);
    const std::vector<SURFACE*> after = surfacesOf(body);
    EXPECT_NE(std::find(after.begin(), after.end(), cone), after.end()) << "the cone record is kept";
    ENTITY_LIST problems;
    EXPECT_TRUE(api_check_entity(body, &problems).ok());
    EXPECT_EQ(problems.count(), 0);
    ENTITY_LIST restored;
    ASSERT_TRUE(restoreText(saveText(body), restored).ok());
    ASSERT_EQ(restored.count(), 1);
    double again = 0;
    ASSERT_TRUE(api_body_mass(static_cast<BODY*>(restored[0]), again, area).ok());
    EXPECT_NEAR(again, GetParam().volume / 2, 1e-6 * GetParam().volume);
    deleteAll(restored);
    api_del_entity(body);
}

INSTANTIATE_TEST_SUITE_P(Cones, EllipticConeTest, ::testing::ValuesIn(kConeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BoxCase {
    BoolOp op;
    double volume;
};

// An elliptic cylinder of semi-axes 2 and 1 and height 3 with the box
// x in [-4, 0], |y| < 1/2, z in [1, 2]; the box holds sqrt(3)/2 + pi/3 of
// the ellipse's area.
const double kInside = std::sqrt(0.75) + pi / 3;
const BoxCase kBoxCases[] = {
    {BoolOp::Unite, pi * 2 * 1 * 3 + 4 - kInside},
    {BoolOp::Intersect, kInside},
    {BoolOp::Subtract, pi * 2 * 1 * 3 - kInside},
};

class EllipticCylinderBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(EllipticCylinderBoxTest, VolumeAgainstTheClosedForm) {
    BODY* body = makeEllipticCone(2, 0.5, 1, 3);
    ASSERT_TRUE(api_boolean(makeBlock(-4, -0.5, 1, 0, 0.5, 2), body, GetParam().op).ok());
    double volume = 0, area = 0;
    ASSERT_TRUE(api_body_mass(body, volume, area).ok());
    EXPECT_NEAR(volume, GetParam().volume, 1e-6 * GetParam().volume);
    api_del_entity(body);
}

INSTANTIATE_TEST_SUITE_P(Ops, EllipticCylinderBoxTest, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.op)); });

TEST(ConeAtApexTest, EngineConeBasedAtItsApexComesBackAsACone) {
    // The strip 1 <= v <= 2 of a cone whose reference circle is its apex.
    const double angle = pi / 6;
    Handle(Geom_ConicalSurface) s =
        new Geom_ConicalSurface(gp_Ax3(gp_Pnt(1, 2, 3), gp_Dir(0, 0, 1)), angle, 0);
    TopoDS_Face strip = BRepBuilderAPI_MakeFace(s, 0, 2 * pi, 1, 2, 1e-7).Face();
    occt::ResultMap made;
    BODY* body = occt::fromShape(strip, nullptr, made);
    ASSERT_TRUE(body->lump());
    auto* cone = dynamic_cast<CONE*>(body->lump()->shell()->face()->geometry());
    ASSERT_TRUE(cone);
    // Based on the strip's far rim: radius 2 sin a, at height 2 cos a.
    EXPECT_NEAR(cone->major_axis().len(), 2 * std::sin(angle), 1e-12);
    EXPECT_NEAR(cone->root_point().z(), 3 + 2 * std::cos(angle), 1e-12);
    EXPECT_NEAR(cone->sine_angle(), std::sin(angle), 1e-12);
    double volume = 0, area = 0;
    ASSERT_TRUE(api_body_mass(body, volume, area).ok());
    // Lateral area of the frustum strip: pi (r1 + r2) times the slant length 1.
    EXPECT_NEAR(area, pi * (std::sin(angle) + 2 * std::sin(angle)) * 1, 1e-9);
    api_del_entity(body);
}

std::string fixtureText(const char* relative) {
    std::ifstream in(testing_support::fixture(relative), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ConeFixtureTest, ConeEndingInAnApexPointUnitesWithABox) {
    // A cone of base radius 0.25 at x = -1 with its apex at the origin; the
    // apex is a loop of one coedge on an edge without a curve.
    ENTITY_LIST list;
    ASSERT_TRUE(restoreText(fixtureText("sat/ezdxf_3dsolids0_cone_v700_fromdxf.sat"), list).ok());
    BODY* cone = nullptr;
    for (ENTITY* e : list)
        if (is_BODY(e))
            cone = static_cast<BODY*>(e);
    ASSERT_TRUE(cone);
    const double expected = pi * 0.25 * 0.25 * 1 / 3;
    double volume = 0, area = 0;
    {
        outcome o = api_body_mass(cone, volume, area);
        ASSERT_TRUE(o.ok()) << o.message();
    }
    EXPECT_NEAR(volume, expected, 1e-9);
    EXPECT_NEAR(area, pi * 0.25 * 0.25 + pi * 0.25 * std::sqrt(1 + 0.25 * 0.25), 1e-9);
    {
        outcome o = api_boolean(makeBlock(2, 2, 2, 3, 3, 3), cone, BoolOp::Unite);
        ASSERT_TRUE(o.ok()) << o.message();
    }
    ASSERT_TRUE(api_body_mass(cone, volume, area).ok());
    EXPECT_NEAR(volume, expected + 1, 1e-9);
    ENTITY_LIST restored;
    ASSERT_TRUE(restoreText(saveText(cone), restored).ok());
    ASSERT_EQ(restored.count(), 1);
    ASSERT_TRUE(api_body_mass(static_cast<BODY*>(restored[0]), volume, area).ok());
    EXPECT_NEAR(volume, expected + 1, 1e-9);
    deleteAll(restored);
    deleteAll(list);
}

} // namespace
