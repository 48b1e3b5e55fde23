// The unifier is skipped where the check finds nothing it could merge; over
// seeded pairs of blocks and cylinders, many of them touching, flush or
// coaxial, the results must be those of the unifier run every time.
#include "UnifyNeed.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Ax2.hxx>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>

namespace {

// Coordinates on a coarse grid, so that faces are often flush and cylinders
// often share their axes.
TopoDS_Shape randomSolid(std::mt19937& random) {
    auto grid = [&](int steps) { return 0.5 * double(random() % unsigned(steps)); };
    if (random() % 2) {
        const gp_Pnt a(grid(6), grid(6), grid(6));
        return BRepPrimAPI_MakeBox(
                   a, gp_Pnt(a.X() + 0.5 + grid(5), a.Y() + 0.5 + grid(5), a.Z() + 0.5 + grid(5)))
            .Shape();
    }
    const gp_Dir axes[3] = {gp::DX(), gp::DY(), gp::DZ()};
    return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(grid(6), grid(6), grid(6)), axes[random() % 3]),
                                    0.5 + grid(3), 0.5 + grid(6))
        .Shape();
}

std::unique_ptr<kernel::occt::UnifyingBoolean> algorithm(int op) {
    const BOPAlgo_Operation kinds[] = {BOPAlgo_FUSE, BOPAlgo_CUT, BOPAlgo_COMMON};
    return std::make_unique<kernel::occt::UnifyingBoolean>(kinds[op]);
}

struct Result {
    bool ok = false;
    int faces = 0, edges = 0, vertices = 0;
    double volume = 0, area = 0;
};

// The boolean as the adaptor runs it, then either unifier.
Result run(const TopoDS_Shape& a, const TopoDS_Shape& b, int op, bool always, bool* skipped = nullptr) {
    Result r;
    try {
        auto algo = algorithm(op);
        TopTools_ListOfShape objects, tools;
        objects.Append(a);
        tools.Append(b);
        algo->SetArguments(objects);
        algo->SetTools(tools);
        algo->SetRunParallel(Standard_False);
        algo->SetNonDestructive(Standard_True);
        algo->Build();
        if (algo->HasErrors() || !algo->IsDone())
            return r;
        const TopoDS_Shape before = algo->Shape();
        if (always)
            algo->simplifyKeeping(kernel::occt::edgesOfOverwoundPieces(algo->Shape()));
        else
            kernel::occt::unifyWhereNeeded(*algo);
        if (skipped)
            *skipped = algo->Shape().IsSame(before);
        const TopoDS_Shape& s = algo->Shape();
        TopTools_IndexedMapOfShape faces, edges, vertices;
        TopExp::MapShapes(s, TopAbs_FACE, faces);
        TopExp::MapShapes(s, TopAbs_EDGE, edges);
        TopExp::MapShapes(s, TopAbs_VERTEX, vertices);
        r.faces = faces.Extent();
        r.edges = edges.Extent();
        r.vertices = vertices.Extent();
        GProp_GProps v, f;
        BRepGProp::VolumeProperties(s, v);
        BRepGProp::SurfaceProperties(s, f);
        r.volume = v.Mass();
        r.area = f.Mass();
        r.ok = true;
    } catch (const Standard_Failure&) {
    }
    return r;
}

TEST(UnifyNeed, SkippingTheUnifierChangesNoResult) {
    int skipped = 0, unified = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        const TopoDS_Shape a = randomSolid(random), b = randomSolid(random);
        for (int op = 0; op < 3; ++op) {
            std::ostringstream where;
            where << "seed " << seed << " op " << op;
            bool skip = false;
            const Result always = run(a, b, op, true);
            const Result needed = run(a, b, op, false, &skip);
            ASSERT_EQ(always.ok, needed.ok) << where.str();
            if (!always.ok)
                continue;
            (skip ? skipped : unified) += 1;
            EXPECT_EQ(needed.faces, always.faces) << where.str();
            EXPECT_EQ(needed.edges, always.edges) << where.str();
            EXPECT_EQ(needed.vertices, always.vertices) << where.str();
            EXPECT_NEAR(needed.volume, always.volume, 1e-9 * (1 + always.volume)) << where.str();
            EXPECT_NEAR(needed.area, always.area, 1e-9 * (1 + always.area)) << where.str();
        }
    }
    // Both ways were taken often enough to mean something.
    EXPECT_GT(skipped, 20);
    EXPECT_GT(unified, 20);
}

// Faces of one cone, sphere or torus from two bodies, side by side in a
// union, may merge; faces of two that only meet may not.
struct MeetingCase {
    const char* name;
    std::function<TopoDS_Shape()> a, b;
    bool mayMerge;
    friend std::ostream& operator<<(std::ostream& os, const MeetingCase& c) { return os << c.name; }
};

TopoDS_Shape cone(double z, const gp_Dir& axis, double r1, double r2, double h) {
    return BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(0, 0, z), axis), r1, r2, h).Shape();
}

// The half of a shape on one side of the plane x = 0.
TopoDS_Shape half(const TopoDS_Shape& s, bool positive) {
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(positive ? 0 : -10, -10, -10), 10, 20, 20).Shape();
    return BRepAlgoAPI_Common(s, box).Shape();
}

TopoDS_Shape sphere(double x, double r) {
    return BRepPrimAPI_MakeSphere(gp_Pnt(x, 0, 0), r).Shape();
}

TopoDS_Shape torus(double z, double major, double minor) {
    return BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(0, 0, z), gp::DZ()), major, minor).Shape();
}

const MeetingCase kMeetingCases[] = {
    // Radius 1 to 0.5 over one, then 0.5 to 0 over one: one slope, one apex.
    {"stacked_cones_of_one_apex", [] { return cone(0, gp::DZ(), 1, 0.5, 1); },
     [] { return cone(1, gp::DZ(), 0.5, 0, 1); }, true},
    {"stacked_cones_of_one_apex_one_upside_down", [] { return cone(0, gp::DZ(), 1, 0.5, 1); },
     [] { return cone(2, -gp::DZ(), 0, 0.5, 1); }, true},
    {"stacked_cones_of_two_apexes", [] { return cone(0, gp::DZ(), 1, 0.5, 1); },
     [] { return cone(1, gp::DZ(), 0.5, 0.25, 1); }, false},
    {"halves_of_one_sphere", [] { return half(sphere(0, 1), false); },
     [] { return half(sphere(0, 1), true); }, true},
    {"spheres_apart_that_overlap", [] { return sphere(0, 1); }, [] { return sphere(1, 1); }, false},
    {"halves_of_one_torus", [] { return half(torus(0, 2, 0.5), false); },
     [] { return half(torus(0, 2, 0.5), true); }, true},
};

class FacesMayMerge : public ::testing::TestWithParam<MeetingCase> {};

TEST_P(FacesMayMerge, OnlyFacesOfOneSurface) {
    const MeetingCase& c = GetParam();
    BRepAlgoAPI_Fuse fuse(c.a(), c.b());
    ASSERT_TRUE(fuse.IsDone());
    EXPECT_EQ(kernel::occt::facesMayMerge(fuse.Shape()), c.mayMerge);
}

INSTANTIATE_TEST_SUITE_P(Cases, FacesMayMerge, ::testing::ValuesIn(kMeetingCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
