// Primitive solids and sheets through the modeler's interface: each member's
// body measured against hand values from its SAT text restored afresh, its
// type, its colour on every face and edge, a clean check; the numbers each
// member refuses before any kernel call, and those the kernel refuses.
#include "ACIS/AsColors.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/CAsModeler.h"

#include <host/HostMatrix.h>
#include <kernel/Api.h>
#include <kernel/Primitives.h>
#include <kernel/Topology.h>
#include <kernel_occt/Boolean.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

using Type = CDbAcisEntityData::EType;

namespace {

const double pi = M_PI;
const HostMatrix kIdentity;
// One colour for all cases; the tests look for it on the faces and edges of the body read back
// from the text.
constexpr int kColour = 3;

using Member = std::function<int(CAsModeler&, const HostMatrix*, int, CDbAcisEntityData*)>;

// gtest builds a new fixture for each test, so every case has its own modeler and neither a cached
// body nor an error number comes over from the case before.
class Primitives : public ::testing::Test {
protected:
    void SetUp() override { acis_bridge::startModelerKernel(); }
    void TearDown() override {
        // Has to come before the kernel stops: the modeler itself is destroyed only after
        // TearDown, and its cached bodies can't wait that long.
        modeler.cache().clear();
        acis_bridge::stopModelerKernel();
    }

    // The body of the record's text, read back as the host would find it.
    std::unique_ptr<CAsObj> restored(const CDbAcisEntityData& e) {
        // The caller owns the returned object. Held in a local of the test, it goes before
        // TearDown, while the kernel is still running. Reading the text instead of the cache tests
        // what the record really carries.
        return std::unique_ptr<CAsObj>(CAsViewer::restoreFromSat(e));
    }

    CAsModeler modeler;
};

// One call of a modeler member with the body it should give. The name also ends the gtest name, so
// it has to be unique and free of spaces.
struct MadeCase {
    const char* name;
    Member make;
    Type type;
    // Zero for sheets, which enclose nothing.
    double volume;
    double area; // negative: no closed form, not compared
    friend std::ostream& operator<<(std::ostream& os, const MadeCase& c) { return os << c.name; }
};

// Without arguments it gives the origin, which also fills the places of points that a polyhedron
// kind does not use.
Point3 P(double x = 0, double y = 0, double z = 0) {
    return {x, y, z};
}

const MadeCase kMadeCases[] = {
    {"box",
     [](CAsModeler& a, auto m, int c, auto out) {
         // Neither corner is the lowest in all axes: from p to q x falls, y rises and z falls. The
         // extents are 2, 3 and 4, so the volume is 24 and the area 2 * (6 + 8 + 12) = 52.
         const Point3 p = P(2, 0, 4), q = P(0, 3, 0);
         return a.createBox(&p, &q, m, c, out);
     },
     Type::Solid, 24, 52},
    {"sphere",
     [](CAsModeler& a, auto m, int c, auto out) {
         const Point3 p = P(1, 1, 1);
         // Radius 2: volume 4/3 * pi * 8 and area 4 * pi * 4.
         return a.createSphere(&p, 2, m, c, out);
     },
     Type::Solid, 32 * pi / 3, 16 * pi},
    {"torus",
     [](CAsModeler& a, auto m, int c, auto out) {
         const Point3 p = P(0, 0, 0);
         // Major radius 5, minor 1: volume 2 * pi^2 * 5 * 1 and area 4 * pi^2 * 5 * 1.
         return a.createTorus(&p, 5, 1, m, c, out);
     },
     Type::Solid, 10 * pi* pi, 20 * pi* pi},
    // Raised over its side at x = 0: half of a 4 x 2 x 3 box.
    {"wedge",
     [](CAsModeler& a, auto m, int c, auto out) {
         // Area 4 * 2 for the base, 2 * 3 for the upright side, 6 for each of the two triangles
         // and 5 * 2 for the slope, whose length comes from the 3-4-5 triangle.
         const Point3 p = P(0, 0, 0), q = P(4, 2, 0);
         return a.createWedge(&p, &q, 3, m, c, out);
     },
     Type::Solid, 12, 8 + 6 + 12 + 10},
    {"elliptic_cone",
     [](CAsModeler& a, auto m, int c, auto out) {
         // The length of the axis is one half-axis of the base and the ratio gives the other: 3
         // and 3 * 0.5 = 1.5. The volume is a third of pi * 3 * 1.5 times the height 2.
         const Point3 base = P(0, 0, 0), axis = P(3, 0, 0), apex = P(0, 0, 2);
         return a.createEllipticCone(&base, &axis, 0.5, &apex, m, c, out);
     },
     Type::Solid, pi * 3 * 1.5 * 2 / 3, -1},
    {"elliptic_cone_of_ratio_one_is_circular",
     [](CAsModeler& a, auto m, int c, auto out) {
         // Equal half-axes of 2 with height 3 make a round cone of slant sqrt(4 + 9), so here the
         // area has a closed form: 4 * pi for the base and pi * 2 * sqrt(13) for the side.
         const Point3 base = P(0, 0, 0), axis = P(0, 2, 0), apex = P(0, 0, 3);
         return a.createEllipticCone(&base, &axis, 1, &apex, m, c, out);
     },
     Type::Solid, 4 * pi, 4 * pi + 2 * pi* std::sqrt(13)},
    {"elliptic_cone_ratio_above_one",
     [](CAsModeler& a, auto m, int c, auto out) {
         // The ratio may exceed one: half-axes 1 and 2, height 3, volume pi * 1 * 2 * 3 / 3.
         const Point3 base = P(0, 0, 0), axis = P(1, 0, 0), apex = P(0, 0, 3);
         return a.createEllipticCone(&base, &axis, 2, &apex, m, c, out);
     },
     Type::Solid, 2 * pi, -1},
    {"pointed_cone",
     [](CAsModeler& a, auto m, int c, auto out) {
         // A top radius of zero is allowed and gives a point. Radius 3 and height 4 have slant 5,
         // so the area is 9 * pi + 15 * pi.
         const Point3 base = P(0, 0, 0), top = P(0, 0, 4);
         return a.createCone(&base, 3, &top, 0, m, c, out);
     },
     Type::Solid, 12 * pi, 24 * pi},
    {"frustum_widening_upwards",
     [](CAsModeler& a, auto m, int c, auto out) {
         // Volume pi * 3 / 3 * (1 + 2 + 4) = 7 * pi; the slant is sqrt(1 + 9), the two discs add
         // pi + 4 * pi, and the side is pi * (1 + 2) * slant.
         const Point3 base = P(0, 0, 0), top = P(0, 0, 3);
         return a.createCone(&base, 1, &top, 2, m, c, out);
     },
     Type::Solid, 7 * pi, 5 * pi + 3 * pi* std::sqrt(10)},
    {"elliptic_cylinder",
     [](CAsModeler& a, auto m, int c, auto out) {
         // With the base away from the origin this shows that the axis is a vector and the top a
         // point: half-axes 3 and 1.5 with height 2 give 9 * pi. Taken as a point, the axis would
         // be only sqrt(5) long.
         const Point3 base = P(1, 1, 0), axis = P(3, 0, 0), top = P(1, 1, 2);
         return a.createEllipticCylinder(&base, &axis, 0.5, &top, m, c, out);
     },
     Type::Solid, 9 * pi, -1},
    {"cylinder_on_a_slant_axis",
     [](CAsModeler& a, auto m, int c, auto out) {
         // The height is the distance between the centres, sqrt(9 + 16) = 5, not the rise of 4:
         // volume 4 * pi * 5, area 2 * 4 * pi + 4 * pi * 5.
         const Point3 base = P(0, 0, 0), top = P(3, 0, 4);
         return a.createCylinder(&base, 2, &top, m, c, out);
     },
     Type::Solid, 20 * pi, 28 * pi},
    {"dish",
     [](CAsModeler& a, auto m, int c, auto out) {
         // An open half sphere of radius 2 has area 2 * pi * 4 and no flat disc to close it. The
         // dome's values are the same; which side each lies on is tested further down.
         const Point3 p = P(0, 0, 1);
         return a.createDish(&p, 2, m, c, out);
     },
     Type::Sheet, 0, 8 * pi},
    {"dome",
     [](CAsModeler& a, auto m, int c, auto out) {
         const Point3 p = P(0, 0, 1);
         return a.createDome(&p, 2, m, c, out);
     },
     Type::Sheet, 0, 8 * pi},
    {"hexahedron",
     [](CAsModeler& a, auto m, int c, auto out) {
         // Four base corners, then the top corners in the same order. The number after the points
         // selects the kind: 0 hexahedron, 1 pyramid, 2 tetrahedron, 3 prism.
         const Point3 p[8] = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0),
                              P(0, 0, 1), P(1, 0, 1), P(1, 1, 1), P(0, 1, 1)};
         return a.createPolyhedron(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7], 0, m, c, out);
     },
     Type::Solid, 1, 6},
    {"pyramid_with_apex",
     [](CAsModeler& a, auto m, int c, auto out) {
         // The apex is given twice, as both ends of a ridge of no length. Volume 4 * 3 / 3; each
         // side triangle has base 2 and slant sqrt(1 + 9), so the four add 4 * sqrt(10).
         const Point3 p[8] = {P(0, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0),
                              P(1, 1, 3), P(1, 1, 3), P(),        P()};
         return a.createPolyhedron(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7], 1, m, c, out);
     },
     Type::Solid, 4, 4 + 4 * std::sqrt(10)},
    // The fourth point is not the apex: the fifth is.
    {"tetrahedron_takes_the_fifth_point",
     [](CAsModeler& a, auto m, int c, auto out) {
         const Point3 p[8] = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(9, 9, 9), P(0, 0, 1), P(), P(), P()};
         return a.createPolyhedron(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7], 2, m, c, out);
     },
     Type::Solid, 1.0 / 6, 1.5 + std::sqrt(3) / 2},
    {"prism",
     [](CAsModeler& a, auto m, int c, auto out) {
         // The fourth point is skipped here too, so the top starts at the fifth. A far-off value
         // there would spoil the volume if it were used.
         const Point3 p[8] = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(9, 9, 9),
                              P(0, 0, 2), P(1, 0, 2), P(0, 1, 2), P()};
         return a.createPolyhedron(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7], 3, m, c, out);
     },
     Type::Solid, 1, 1 + 4 + 2 * std::sqrt(2)},
};

class MadePrimitive : public Primitives, public ::testing::WithParamInterface<MadeCase> {};

TEST_P(MadePrimitive, BodyOfTheHandValuesColouredAndClean) {
    const MadeCase& c = GetParam();
    CDbAcisEntityData out;
    // The members return 1 for success and 0 for failure. The last error goes into the message, as
    // the result itself does not say why a call failed.
    ASSERT_EQ(c.make(modeler, &kIdentity, kColour, &out), 1) << "error " << modeler.lastError();
    EXPECT_EQ(out.getType(), c.type);
    auto obj = restored(out);
    ASSERT_NE(obj, nullptr);
    kernel::BODY* body = obj->getBody();
    kernel::ENTITY_LIST problems;
    EXPECT_TRUE(kernel::api_check_entity(body, &problems).ok());
    EXPECT_EQ(problems.count(), 0);
    // Started at -1 so that a call which wrote nothing can't pass for the zero volume of a sheet.
    double volume = -1, area = -1;
    const kernel::outcome o = kernel::api_body_mass(body, volume, area);
    ASSERT_TRUE(o.ok()) << o.message();
    // The limit is relative but has a floor of 1e-6: with the volume 0 of a sheet a purely
    // relative one would shrink to nothing.
    EXPECT_NEAR(volume, c.volume, 1e-6 * std::fmax(1.0, c.volume));
    if (c.area > 0) {
        EXPECT_NEAR(area, c.area, 1e-6 * c.area);
    }
    kernel::ENTITY_LIST faces, edges;
    kernel::api_get_faces(body, faces);
    kernel::api_get_edges(body, edges);
    // Without a face the colour loop below would run zero times and pass.
    EXPECT_GT(faces.count(), 0);
    for (kernel::ENTITY* e : faces)
        EXPECT_EQ(getEntityColor(e), kColour);
    for (kernel::ENTITY* e : edges)
        EXPECT_EQ(getEntityColor(e), kColour);
    // The cache holds the body under the record.
    EXPECT_NE(modeler.cache().getObject(out), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Members, MadePrimitive, ::testing::ValuesIn(kMadeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A call that has to fail. Numbers that the member turns down itself leave the last error at 0;
// only a refusal by the kernel puts a number there.
struct RefusedCase {
    const char* name;
    Member make;
    bool kernelSays; // the kernel refuses it, and its number is the last error
    friend std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }
};

// These makers copy their arguments into the closure, because it is kept in a static table and
// called long after the arguments are gone.
Member box(Point3 p, Point3 q) {
    return [=](CAsModeler& a, auto m, int c, auto out) { return a.createBox(&p, &q, m, c, out); };
}
Member sphere(double r) {
    return [=](CAsModeler& a, auto m, int c, auto out) {
        const Point3 p;
        return a.createSphere(&p, r, m, c, out);
    };
}
Member torus(double major, double minor) {
    return [=](CAsModeler& a, auto m, int c, auto out) {
        const Point3 p;
        return a.createTorus(&p, major, minor, m, c, out);
    };
}
Member wedge(Point3 p, Point3 q, double h) {
    return [=](CAsModeler& a, auto m, int c, auto out) { return a.createWedge(&p, &q, h, m, c, out); };
}
Member ellipticCone(Point3 axis, double ratio, Point3 apex) {
    return [=](CAsModeler& a, auto m, int c, auto out) {
        const Point3 base;
        return a.createEllipticCone(&base, &axis, ratio, &apex, m, c, out);
    };
}
Member ellipticCylinder(Point3 axis, double ratio, Point3 top) {
    return [=](CAsModeler& a, auto m, int c, auto out) {
        const Point3 base;
        return a.createEllipticCylinder(&base, &axis, ratio, &top, m, c, out);
    };
}
Member cone(double r, Point3 top, double topRadius) {
    return [=](CAsModeler& a, auto m, int c, auto out) {
        const Point3 base;
        return a.createCone(&base, r, &top, topRadius, m, c, out);
    };
}
Member cylinder(double r, Point3 top) {
    return [=](CAsModeler& a, auto m, int c, auto out) {
        const Point3 base;
        return a.createCylinder(&base, r, &top, m, c, out);
    };
}
Member dish(double r) {
    return [=](CAsModeler& a, auto m, int c, auto out) {
        const Point3 p;
        return a.createDish(&p, r, m, c, out);
    };
}
Member dome(double r) {
    return [=](CAsModeler& a, auto m, int c, auto out) {
        const Point3 p;
        return a.createDome(&p, r, m, c, out);
    };
}
// The unit square as base and one point in all four top places, so with kind 1 it is a pyramid
// with a single apex.
Member polyhedron(unsigned kind, Point3 apex = P(0, 0, 1)) {
    return [=](CAsModeler& a, auto m, int c, auto out) {
        const Point3 p[8] = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0), apex, apex, apex, apex};
        return a.createPolyhedron(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7], kind, m, c, out);
    };
}

// Lengths up to the 9e-7 used here count as zero, for axes and heights alike. Not every flat input
// is caught early: box corners sharing z are refused by the member, those sharing x only by the
// kernel, as is a torus whose minor radius exceeds the major. A cone may end in a point at its top
// but not at its base. A kind of -1 arrives as the largest unsigned value, so an upper bound is
// enough to stop it.
const RefusedCase kRefusedCases[] = {
    {"box_corners_share_z", box(P(0, 0, 1), P(2, 2, 1 + 1e-9)), false},
    {"box_corners_same_point", box(P(1, 1, 1), P(1, 1, 1 + 1e-7)), false},
    {"box_corners_share_x", box(P(1, 0, 0), P(1, 2, 2)), true},
    {"sphere_radius_within_tolerance", sphere(1e-9), false},
    {"sphere_negative", sphere(-1), false},
    {"torus_major_zero", torus(0, 1), false},
    {"torus_minor_zero", torus(3, 0), false},
    {"torus_major_negative", torus(-3, 1), false},
    {"torus_minor_negative", torus(3, -1), false},
    {"torus_minor_above_major", torus(1, 2), true},
    {"wedge_no_height", wedge(P(0, 0, 0), P(1, 1, 0), 0), false},
    {"wedge_same_points", wedge(P(1, 1, 0), P(1, 1, 0), 2), false},
    {"wedge_corners_share_x", wedge(P(1, 0, 0), P(1, 2, 0), 2), false},
    {"elliptic_cone_ratio_zero", ellipticCone(P(1, 0, 0), 0, P(0, 0, 1)), false},
    {"elliptic_cone_ratio_negative", ellipticCone(P(1, 0, 0), -0.5, P(0, 0, 1)), false},
    {"elliptic_cone_apex_on_base", ellipticCone(P(1, 0, 0), 0.5, P(0, 0, 1e-7)), false},
    {"elliptic_cone_short_axis", ellipticCone(P(9e-7, 0, 0), 0.5, P(0, 0, 1)), false},
    {"elliptic_cylinder_short_axis", ellipticCylinder(P(0, 9e-7, 0), 0.5, P(0, 0, 1)), false},
    {"elliptic_cylinder_no_height", ellipticCylinder(P(1, 0, 0), 0.5, P(0, 0, 0)), false},
    {"cone_base_radius_zero", cone(0, P(0, 0, 1), 1), false},
    {"cone_top_radius_negative", cone(1, P(0, 0, 1), -0.5), false},
    {"cone_no_height", cone(1, P(0, 0, 0), 0.5), false},
    {"cylinder_radius_negative", cylinder(-1, P(0, 0, 1)), false},
    {"cylinder_no_height", cylinder(1, P(5e-7, 0, 0)), false},
    {"dish_radius_zero", dish(0), false},
    {"dome_radius_negative", dome(-2), false},
    {"polyhedron_kind_four", polyhedron(4), false},
    {"polyhedron_kind_negative_as_signed", polyhedron(static_cast<unsigned>(-1)), false},
    {"polyhedron_apex_on_base", polyhedron(1, P(0.5, 0.5, 0)), false},
};

class RefusedPrimitive : public Primitives, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPrimitive, NoBodyAndTheRecordAsItWas) {
    // Filled with a text and a type that none of the successful cases produce, so any write to the
    // record before the refusal would show.
    CDbAcisEntityData out("earlier text", Type::Region);
    EXPECT_EQ(GetParam().make(modeler, &kIdentity, kColour, &out), 0);
    EXPECT_EQ(out.getSat(), "earlier text");
    EXPECT_EQ(out.getType(), Type::Region);
    // The return value is 0 in both cases, so the last error is the only way to tell which side
    // refused.
    if (GetParam().kernelSays)
        EXPECT_NE(modeler.lastError(), 0);
    else
        EXPECT_EQ(modeler.lastError(), 0);
}

INSTANTIATE_TEST_SUITE_P(Members, RefusedPrimitive, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The matrix places the body only when its identity flag is false.
TEST_F(Primitives, MatrixAppliedOnlyWithoutTheIdentityFlag) {
    // Both passes use the same shift of 10 along x and differ only in the flag, so the lowest x of
    // the box, 10 or 0, shows whether the matrix was applied.
    HostMatrix moved;
    moved.O = P(10, 0, 0);
    for (bool identity : {false, true}) {
        // Set in both passes, so the test does not depend on the flag's default.
        moved.identity = identity;
        const Point3 p = P(0, 0, 0), q = P(1, 1, 1);
        CDbAcisEntityData out;
        ASSERT_EQ(modeler.createBox(&p, &q, &moved, kColour, &out), 1);
        auto obj = restored(out);
        ASSERT_NE(obj, nullptr);
        kernel::SPAbox box;
        ASSERT_TRUE(kernel::api_get_entity_box(obj->getBody(), box).ok());
        EXPECT_NEAR(box.low().x(), identity ? 0 : 10, 1e-9);
    }
}

// The dome rises above its centre and the dish hangs below: only the dome
// meets a small block round the upper pole.
TEST_F(Primitives, DomeAndDishLieOnTheirSides) {
    const Point3 centre = P(0, 0, 0);
    for (bool isDome : {true, false}) {
        CDbAcisEntityData out;
        ASSERT_EQ(isDome ? modeler.createDome(&centre, 2, &kIdentity, kColour, &out)
                         : modeler.createDish(&centre, 2, &kIdentity, kColour, &out),
                  1);
        auto obj = restored(out);
        ASSERT_NE(obj, nullptr);
        kernel::BODY* nearTop = nullptr;
        // The block surrounds the pole (0, 0, 2) by 0.2 on each side. Over its corners the sphere
        // is still at sqrt(4 - 0.08), about 1.98, so the dome passes right through it, while the
        // dish stays at or below z = 0.
        ASSERT_TRUE(kernel::api_make_cuboid({-0.2, -0.2, 1.8}, {0.2, 0.2, 2.2}, nearTop).ok());
        bool touch = false;
        ASSERT_TRUE(kernel::api_entity_entity_touch(obj->getBody(), nearTop, touch).ok());
        EXPECT_EQ(touch, isDome);
        // The block came from the kernel as a plain pointer that nothing else holds, so the test
        // deletes it before the next pass makes another.
        kernel::api_del_entity(nearTop);
    }
}

} // namespace
