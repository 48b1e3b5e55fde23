// Bodies of every surface kind through the engine and back: the engine sees
// the right solid (volume and area against closed forms), and what comes back
// is again a clean body of ours with the same faces.
#include "OcctConvert.h"
#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/TestBodies.h"
#include "testing/Fixtures.h"

#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <gp_Trsf.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

using namespace kernel;
using namespace kernel_test;

namespace {

// Checks that a kernel body survives the trip into an engine shape and back. A table of bodies
// with closed-form sizes drives two parameterised tests: one measures volume and area, the other
// runs occt::toShape and then occt::fromShape, handing the ShapeMap filled by the first call to
// the second. Single tests cover a sheet, a wire, a scaled body, a shifted shape and the mass of
// an open sheet, and a last set measures how far edges read from spline files stray from their
// surfaces.
struct ConvertCase {
    const char* name;
    // A factory instead of a body: the table outlives any one test, so each test calls it for a
    // fresh body and deletes that body itself.
    std::function<BODY*()> make;
    double volume;
    double area;
    int faces;
    // GoogleTest prints a failing parameter through this operator; without it the struct would
    // appear as raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const ConvertCase& c) { return os << c.name; }
};

const double pi = M_PI;

// The cylinder of radius 2 and height 5 holds 20 pi, with two discs of 4 pi and a side of 20 pi.
// The frustum with radii 2 and 1 and height 3 holds 7 pi; its slant length is sqrt(1 + 9), from a
// radius change of 1 over a height of 3.
const ConvertCase kConvertCases[] = {
    {"block", [] { return makeBlock(0, 0, 0, 2, 3, 4); }, 24, 2 * (6 + 8 + 12), 6},
    {"seamless_cylinder", [] { return makeCylinder(2, 5); }, pi * 4 * 5, 2 * pi * 4 + 2 * pi * 2 * 5, 3},
    {"cone_frustum", [] { return makeCone(2, 1, 3); }, pi * 3 / 3 * (4 + 2 + 1),
     pi * 4 + pi * 1 + pi*(2 + 1) * std::sqrt(1 + 9), 3},
    {"sphere_without_loops", [] { return makeSphere(3); }, 4.0 / 3 * pi * 27, 4 * pi * 9, 1},
    {"torus_without_loops", [] { return makeTorus(5, 1); }, 2 * pi* pi * 5 * 1, 4 * pi* pi * 5 * 1, 1},
};

class ConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTest, EngineSeesTheSolid) {
    BODY* body = GetParam().make();
    double volume = 0, area = 0;
    {
        outcome o = api_body_mass(body, volume, area);
        ASSERT_TRUE(o.ok()) << o.message();
    }
    // The tolerance is relative, so the same factor fits every case: for the block it allows 24 *
    // 1e-6 = 2.4e-5.
    EXPECT_NEAR(volume, GetParam().volume, 1e-6 * GetParam().volume);
    EXPECT_NEAR(area, GetParam().area, 1e-6 * GetParam().area);
    api_del_entity(body);
}

TEST_P(ConvertTest, RoundTripGivesTheSameCleanBody) {
    BODY* body = GetParam().make();
    occt::ShapeMap map;
    TopoDS_Shape shape = occt::toShape(body, map);
    occt::ResultMap made;
    BODY* back = occt::fromShape(shape, &map, made);
    EXPECT_EQ(countOf(back, api_get_faces), GetParam().faces);
    // Compared with the source body, not a fixed number: a seam edge that the engine puts on a
    // closed face would show up here as an extra edge.
    EXPECT_EQ(countOf(back, api_get_edges), countOf(body, api_get_edges));
    ENTITY_LIST problems;
    EXPECT_TRUE(api_check_entity(back, &problems).ok());
    EXPECT_EQ(problems.count(), 0);
    // The engine reused our geometry, so the records come back themselves.
    ENTITY_LIST oldFaces, newFaces;
    api_get_faces(body, oldFaces);
    api_get_faces(back, newFaces);
    // Records are compared by address, so an equal copy of a surface would fail. The face count
    // above ensures that this loop is not run over an empty list.
    for (ENTITY* f : newFaces) {
        bool found = false;
        for (ENTITY* g : oldFaces)
            found = found || static_cast<FACE*>(f)->geometry() == static_cast<FACE*>(g)->geometry();
        EXPECT_TRUE(found) << static_cast<FACE*>(f)->geometry()->type_name();
    }
    double v0 = 0, a0 = 0, v1 = 0, a1 = 0;
    api_body_mass(body, v0, a0);
    api_body_mass(back, v1, a1);
    EXPECT_NEAR(v1, v0, 1e-6 * v0);
    api_del_entity(back);
    api_del_entity(body);
}

// The case name becomes part of the test name, so names must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bodies, ConvertTest, ::testing::ValuesIn(kConvertCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertSheetTest, DoubleSidedSheetStaysASheet) {
    BODY* sheet = makeSplineSheet();
    occt::ShapeMap map;
    TopoDS_Shape shape = occt::toShape(sheet, map);
    occt::ResultMap made;
    BODY* back = occt::fromShape(shape, &map, made);
    ASSERT_TRUE(back->lump());
    FACE* f = back->lump()->shell()->face();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->sides(), DOUBLE_SIDED);
    api_del_entity(back);
    api_del_entity(sheet);
}

TEST(ConvertWireTest, WireBodyKeepsItsEdges) {
    BODY* wire = makeWireBody();
    occt::ShapeMap map;
    TopoDS_Shape shape = occt::toShape(wire, map);
    occt::ResultMap made;
    BODY* back = occt::fromShape(shape, &map, made);
    EXPECT_TRUE(body_has_wire(back));
    EXPECT_FALSE(body_has_lump(back));
    EXPECT_EQ(countOf(back, api_get_edges), countOf(wire, api_get_edges));
    api_del_entity(back);
    api_del_entity(wire);
}

TEST(ConvertTransformTest, BodyTransformIsApplied) {
    BODY* block = makeBlock(0, 0, 0, 1, 1, 1);
    // Scaling lengths by 2 multiplies the unit cube's volume by 2 * 2 * 2 = 8; a result of 1 would
    // mean the body's transform was ignored.
    ASSERT_TRUE(api_change_body_trans(block, new TRANSFORM(scale_transf(2))).ok());
    double volume = 0, area = 0;
    ASSERT_TRUE(api_body_mass(block, volume, area).ok());
    EXPECT_NEAR(volume, 8, 1e-9);
    api_del_entity(block);
}

} // namespace

// Located engine shapes hand out transformed copies of their curves and
// surfaces, one short-lived copy per query; each edge and face must still
// come back on its own geometry.
TEST(ConvertLocatedTest, LocatedShapesComeBackWhereTheyAre) {
    BODY* block = makeBlock(0, 0, 0, 4, 3, 2);
    occt::ShapeMap map;
    const TopoDS_Shape shape = occt::toShape(block, map);
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(10, 20, 30));
    const TopoDS_Shape moved = shape.Moved(TopLoc_Location(shift));
    occt::ResultMap made;
    // No ShapeMap is passed, so the faces and edges have to be built from the engine's own shifted
    // geometry and not looked up among the block's records.
    BODY* back = occt::fromShape(moved, nullptr, made);
    ENTITY_LIST problems;
    EXPECT_TRUE(api_check_entity(back, &problems).ok());
    EXPECT_TRUE(problems.empty());
    double volume = 0, area = 0;
    ASSERT_TRUE(api_body_mass(back, volume, area).ok());
    EXPECT_NEAR(volume, 24, 1e-9);
    EXPECT_NEAR(area, 2 * (12 + 8 + 6), 1e-9);
    api_del_entity(back);
    api_del_entity(block);
}

TEST(SheetMassTest, AnOpenSheetHasAreaButNoVolume) {
    BODY* sheet = makeSplineSheet();
    // Starts at -1 so that the zero expected below has to be written by the call.
    double volume = -1, area = 0;
    ASSERT_TRUE(api_body_mass(sheet, volume, area).ok());
    EXPECT_EQ(volume, 0);
    // z = u/2 + v/4 - 3uv/4 over the unit square, integrated numerically.
    double expected = 0;
    const int n = 400;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Midpoint rule over 400 * 400 cells: the sample sits at the cell's centre, and zu and
            // zv are the partial derivatives of z there. At u = v = 0.5 they are 0.125 and -0.125,
            // giving an area factor of sqrt(1.03125), about 1.0155.
            const double u = (i + 0.5) / n, v = (j + 0.5) / n;
            const double zu = 0.5 - 0.75 * v, zv = 0.25 - 0.75 * u;
            expected += std::sqrt(1 + zu * zu + zv * zv) / (n * n);
        }
    EXPECT_NEAR(area, expected, 1e-5);
    api_del_entity(sheet);
}

// Spline surfaces of other programs: their edges lie on them as the engine
// reads the control points.
class SplineFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SplineFileTest, EdgesLieOnTheirSurfaces) {
    std::ifstream in(testing_support::fixture(GetParam()), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ENTITY_LIST list;
    ASSERT_TRUE(restoreText(text.str(), list).ok());
    ASSERT_TRUE(is_BODY(list[0]));
    occt::ShapeMap map;
    const TopoDS_Shape shape = occt::toShape(static_cast<BODY*>(list[0]), map);
    int checked = 0;
    for (TopExp_Explorer fx(shape, TopAbs_FACE); fx.More(); fx.Next()) {
        Handle(Geom_Surface) surface = BRep_Tool::Surface(TopoDS::Face(fx.Current()));
        // The explorer starts from the face, so an edge shared by two faces is visited from both
        // and measured against both surfaces.
        for (TopExp_Explorer ex(fx.Current(), TopAbs_EDGE); ex.More(); ex.Next()) {
            double f = 0, l = 0;
            Handle(Geom_Curve) curve = BRep_Tool::Curve(TopoDS::Edge(ex.Current()), f, l);
            // A degenerated edge, such as one at a pole, has no 3D curve to sample.
            if (curve.IsNull())
                continue;
            for (int i = 0; i <= 8; ++i) {
                GeomAPI_ProjectPointOnSurf onto(curve->Value(f + (l - f) * i / 8), surface);
                // Must come before LowerDistance, which throws when the projection found no point.
                ASSERT_GT(onto.NbPoints(), 0);
                EXPECT_LT(onto.LowerDistance(), 1e-6);
                ++checked;
            }
        }
    }
    // Without this a shape with no faces, or with no curves on its edges, would pass unmeasured.
    EXPECT_GT(checked, 0);
    deleteAll(list);
}

INSTANTIATE_TEST_SUITE_P(Files, SplineFileTest,
                         ::testing::Values("sat/adapy_3_plates_ellipse_v2000.sat",
                                           "sat/adapy_bsplinesurfacewithknots_v3000.sat",
                                           "sat/libredwg_Surface2004dxf_1_spline_v20800_fromdxf.sat"));
