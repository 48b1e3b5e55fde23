// Ray parity skips the faces whose boxes a ray misses and shares face
// set-ups between classifiers; over seeded points in and around solids with
// curved faces bulging beyond their edges, and beside the sections of unions
// whose curved faces the engine crosses on sampled polyhedra, its states
// must be the engine's.
#include "RayParity.h"
#include "BodyShapes.h"
#include "Crossings.h"
#include "kernel/Api.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/TestBodies.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax2.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using kernel::occt::FaceIntersectors;
using kernel::occt::RayClassifier;

struct Case {
    const char* name;
    TopoDS_Shape (*make)();
};

TopoDS_Shape blockLessCylinder() {
    return BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 10, 8, 4).Shape(),
                           BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 4, -1), gp::DZ()), 2.5, 6).Shape())
        .Shape();
}

TopoDS_Shape blockAndSphere() {
    return BRepAlgoAPI_Fuse(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 6, 6, 2).Shape(),
                            BRepPrimAPI_MakeSphere(gp_Pnt(3, 3, 2), 2.5).Shape())
        .Shape();
}

TopoDS_Shape torus() {
    return BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(1, 2, 3), gp_Dir(1, 1, 0)), 4, 1.5).Shape();
}

TopoDS_Shape coneLessSphere() {
    return BRepAlgoAPI_Cut(BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(0, 0, 0), gp::DZ()), 4, 1, 6).Shape(),
                           BRepPrimAPI_MakeSphere(gp_Pnt(0, 0, 6), 2).Shape())
        .Shape();
}

const Case kCases[] = {
    {"block_less_cylinder", blockLessCylinder},
    {"block_and_sphere", blockAndSphere},
    {"torus", torus},
    {"cone_less_sphere", coneLessSphere},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class RayParity : public ::testing::TestWithParam<Case> {};

TEST_P(RayParity, StatesAreTheEnginesAlsoWithSharedFaces) {
    const TopoDS_Shape solid = GetParam().make();
    Bnd_Box box;
    BRepBndLib::Add(solid, box);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    const double size = std::sqrt(box.SquareExtent()), near = 1e-6 * size;
    FaceIntersectors faces(RayClassifier::faceTolerance(near));
    RayClassifier alone(solid, near), shared(solid, near, &faces), sharing(solid, near, &faces);
    std::mt19937 random(std::hash<std::string>{}(GetParam().name));
    std::uniform_real_distribution<double> unit(-0.1, 1.1);
    int told = 0;
    const int points = 300;
    for (int i = 0; i < points; ++i) {
        const gp_Pnt p(x0 + unit(random) * (x1 - x0), y0 + unit(random) * (y1 - y0),
                       z0 + unit(random) * (z1 - z0));
        BRepClass3d_SolidClassifier engine(solid, p, 1e-3 * size);
        const TopAbs_State want = engine.State();
        // Each classifier sets up what the others may already have.
        RayClassifier* order[3] = {&alone, &shared, &sharing};
        if (i % 2)
            std::swap(order[0], order[2]);
        for (RayClassifier* c : order) {
            const TopAbs_State got = c->state(p);
            if (want == TopAbs_ON || got == TopAbs_ON || got == TopAbs_UNKNOWN)
                continue;
            EXPECT_EQ(got, want) << GetParam().name << " point " << i << " (" << p.X() << ", " << p.Y()
                                 << ", " << p.Z() << ")";
            ++told;
        }
    }
    // Nearly every point is well off the faces: the rays must tell.
    EXPECT_GT(told, 3 * points * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Solids, RayParity, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A block through the side of a cone or cylinder over an ellipse: the side
// is no quadric to the engine.
struct Union {
    const char* name;
    double a, ratio, top, h;       // the elliptic cone, as makeEllipticCone takes it
    double x0, y0, z0, x1, y1, z1; // the block
};

const Union kEllipticCylinderAndBlock = {"elliptic_cylinder_and_block", 2, 0.5, 1, 3, -4, -0.5, 1, 0, 0.5, 2};
const Union kUnions[] = {
    kEllipticCylinderAndBlock,
    {"elliptic_frustum_and_block", 2, 0.5, 0.5, 3, -4, -0.5, 1, 0, 0.5, 2},
    {"elliptic_cylinder_and_block_across", 1, 2.5, 1, 2, -0.5, -4, 0.5, 0.5, 0, 1.5},
};

void PrintTo(const Union& u, std::ostream* out) {
    *out << u.name;
}

// The engine's shapes of the union's operands, converted by the kernel.
struct Operands {
    std::shared_ptr<const kernel::occt::BodyShape> cone, block;
};

Operands operandsOf(const Union& u) {
    kernel::BODY* cone = kernel_test::makeEllipticCone(u.a, u.ratio, u.top, u.h);
    kernel::BODY* block = kernel_test::makeBlock(u.x0, u.y0, u.z0, u.x1, u.y1, u.z1);
    Operands out{kernel::occt::shapeOf(cone), kernel::occt::shapeOf(block)};
    kernel::api_del_entity(cone);
    kernel::api_del_entity(block);
    return out;
}

double sizeOf(const TopoDS_Shape& s) {
    Bnd_Box box;
    BRepBndLib::Add(s, box);
    return std::sqrt(box.SquareExtent());
}

std::string where(const gp_Pnt& p) {
    return "(" + std::to_string(p.X()) + ", " + std::to_string(p.Y()) + ", " + std::to_string(p.Z()) + ")";
}

// A union the engine made of both operands whole holds two solids in one
// another; the material check counts a point in both outside it, as parity
// does, and each solid's crossings still enter and leave in turn.
TEST(RayParity, OverlappingSolidsCountByParity) {
    TopoDS_Compound both;
    BRep_Builder builder;
    builder.MakeCompound(both);
    builder.Add(both, BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 4, 4, 4).Solid());
    builder.Add(both, BRepPrimAPI_MakeBox(gp_Pnt(2, 1, 1), 4, 4, 4).Solid());
    RayClassifier classifier(both, 1e-5);
    const struct {
        gp_Pnt point;
        TopAbs_State want;
    } rows[] = {
        {gp_Pnt(1, 0.5, 0.5), TopAbs_IN},  // in the first only
        {gp_Pnt(5, 4.5, 4.5), TopAbs_IN},  // in the second only
        {gp_Pnt(3, 2.5, 2.5), TopAbs_OUT}, // in both
        {gp_Pnt(7, 7, 7), TopAbs_OUT},
    };
    for (const auto& row : rows)
        EXPECT_EQ(classifier.state(row.point), row.want) << where(row.point);
}

struct UnionPoint {
    const Union* of;
    gp_Pnt point;
};

// Just outside the cylinder, in the block near where its face y = -1/2
// meets the cylinder: a ray leaving the block there clips the cylinder.
const UnionPoint kUnionPoints[] = {
    {&kEllipticCylinderAndBlock, gp_Pnt(-1.77788, -0.482915, 1.5)},
};

// Whichever face some other classifier has set up already, and so whichever
// ray goes first, the state is the engine's or none.
TEST(RayParityInUnions, StatesAreTheEnginesWhateverIsSetUp) {
    for (const UnionPoint& row : kUnionPoints) {
        kernel::BODY* body = kernel_test::makeEllipticCone(row.of->a, row.of->ratio, row.of->top, row.of->h);
        kernel::BODY* block =
            kernel_test::makeBlock(row.of->x0, row.of->y0, row.of->z0, row.of->x1, row.of->y1, row.of->z1);
        ASSERT_TRUE(kernel::api_boolean(block, body, kernel::BoolOp::Unite).ok()) << row.of->name;
        const auto kept = kernel::occt::shapeOf(body);
        const TopoDS_Shape& solid = kept->shape;
        const double size = sizeOf(solid), near = 1e-5 * size;
        const TopAbs_State want = BRepClass3d_SolidClassifier(solid, row.point, 1e-4 * size).State();
        ASSERT_TRUE(want == TopAbs_IN || want == TopAbs_OUT) << row.of->name << " " << where(row.point);
        std::vector<TopoDS_Face> faces{TopoDS_Face()};
        for (TopExp_Explorer ex(solid, TopAbs_FACE); ex.More(); ex.Next())
            faces.push_back(TopoDS::Face(ex.Current()));
        for (std::size_t i = 0; i < faces.size(); ++i) {
            FaceIntersectors shared(RayClassifier::faceTolerance(near));
            if (!faces[i].IsNull())
                shared.of(faces[i]);
            RayClassifier classifier(solid, near, &shared);
            const TopAbs_State got = classifier.state(row.point);
            if (got != TopAbs_UNKNOWN) {
                EXPECT_EQ(got, want) << row.of->name << " " << where(row.point) << " with "
                                     << (i == 0 ? "no face" : "face " + std::to_string(i - 1))
                                     << " set up first";
            }
        }
        kernel::api_del_entity(body);
    }
}

class RayParityBesideSections : public ::testing::TestWithParam<Union> {};

// Points at seeded distances beside the section of the union, classified in
// the operands and the union by classifiers that share their set-ups as the
// boolean's material check has them.
TEST_P(RayParityBesideSections, StatesAreTheEngines) {
    const Operands operands = operandsOf(GetParam());
    BRepAlgoAPI_Fuse fuse(operands.cone->shape, operands.block->shape);
    ASSERT_TRUE(fuse.IsDone()) << GetParam().name;
    const std::vector<kernel::occt::Crossing> crossings = kernel::occt::crossingsOf(fuse, 64);
    ASSERT_FALSE(crossings.empty()) << GetParam().name;
    const TopoDS_Shape* solids[] = {&operands.cone->shape, &operands.block->shape, &fuse.Shape()};
    const double size = sizeOf(fuse.Shape()), near = 1e-5 * size;
    FaceIntersectors faces(RayClassifier::faceTolerance(near));
    RayClassifier cone(*solids[0], near, &faces), block(*solids[1], near, &faces),
        both(*solids[2], near, &faces);
    RayClassifier* classifiers[] = {&cone, &block, &both};
    std::mt19937 random(std::hash<std::string>{}(GetParam().name));
    std::uniform_real_distribution<double> exponent(-2.7, -1), unit(-1, 1);
    int told = 0, asked = 0;
    for (const kernel::occt::Crossing& c : crossings)
        for (int i = 0; i < 24; ++i) {
            gp_Vec off(unit(random), unit(random), unit(random));
            if (off.Magnitude() < 0.1)
                continue;
            off *= size * std::pow(10.0, exponent(random)) / off.Magnitude();
            const gp_Pnt p = c.point.Translated(off);
            std::shuffle(std::begin(classifiers), std::end(classifiers), random);
            for (RayClassifier* classifier : classifiers) {
                const TopoDS_Shape& solid = *solids[classifier == &cone ? 0 : classifier == &block ? 1 : 2];
                const TopAbs_State want = BRepClass3d_SolidClassifier(solid, p, 1e-3 * size).State();
                const TopAbs_State got = classifier->state(p);
                if (want != TopAbs_IN && want != TopAbs_OUT)
                    continue;
                ++asked;
                if (got == TopAbs_ON || got == TopAbs_UNKNOWN)
                    continue;
                EXPECT_EQ(got, want) << GetParam().name << " " << where(p);
                ++told;
            }
        }
    // Distrust must stay the exception, or the checks that ask learn nothing.
    EXPECT_GT(told, asked * 9 / 10) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Unions, RayParityBesideSections, ::testing::ValuesIn(kUnions),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
