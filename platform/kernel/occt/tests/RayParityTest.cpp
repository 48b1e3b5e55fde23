// Ray parity skips the faces whose boxes a ray misses and shares face
// set-ups between classifiers; over seeded points in and around solids with
// curved faces bulging beyond their edges, its states must be the engine's.
#include "RayParity.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <Bnd_Box.hxx>
#include <gp_Ax2.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>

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

} // namespace
