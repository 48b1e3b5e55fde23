// The unifier is skipped where the check finds nothing it could merge; over
// seeded pairs of blocks and cylinders, many of them touching, flush or
// coaxial, the results must be those of the unifier run every time.
#include "UnifyNeed.h"

#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Ax2.hxx>
#include <gtest/gtest.h>

#include <memory>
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
            algo->SimplifyResult(Standard_True, Standard_True);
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

} // namespace
