// Polyhedron meshes from corner points: each kind becomes a clean solid of
// the hand-computed volume and area whatever the order of its base corners;
// corner sets that give no solid are refused before anything is written.
#include "ACIS/AsPolyhedra.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "kernel_testing/TestBodies.h"

#include <kernel/Api.h>
#include <kernel/Topology.h>
#include <kernel_occt/Boolean.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

using Type = CDbAcisEntityData::EType;
using Vertices = std::vector<Point3>;
using Faces = std::vector<MeshFace>;
using Builder = std::function<bool(Vertices&, Faces&)>;

namespace {

// A NaN compares false with any number, so a check that refuses what is too small lets it pass;
// the cases using it hold the builders to refusing it.
const double nan = std::numeric_limits<double>::quiet_NaN();

// Counter-clockwise seen from +z, so the right-hand normal of the corners in this order points to
// +z. Under a top raised to +z the base face has to run the other way round to look out of the
// solid.
const std::array<Point3, 4> kSquare = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
// The same corners from the same start in the opposite order, so the normal flips to -z while the
// shape stays the same.
const std::array<Point3, 4> kSquareTurned = {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}};
const std::array<Point3, 3> kTriangle = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
const std::array<Point3, 3> kTriangleTurned = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}};

// The arguments are captured by value because the case tables are filled during static
// initialisation; the mesh is built only when a test calls the builder, after SetUp has started
// the kernel.
Builder wedge(Point3 p1, Point3 p2, double h) {
    return [=](Vertices& v, Faces& f) { return makeWedgeMesh(p1, p2, h, v, f); };
}
// Two top points that coincide give one apex, hence 5 vertices; two distinct ones give a ridge,
// hence 6. The same argument therefore covers both shapes.
Builder pyramid(std::array<Point3, 4> base, std::array<Point3, 2> top) {
    return [=](Vertices& v, Faces& f) { return makePyramidMesh(base, top, v, f); };
}
// Corner i of the top belongs to corner i of the base, so a case that turns the base has to turn
// the top as well.
Builder hexahedron(std::array<Point3, 4> base, std::array<Point3, 4> top) {
    return [=](Vertices& v, Faces& f) { return makeHexahedronMesh(base, top, v, f); };
}
Builder prism(std::array<Point3, 3> base, std::array<Point3, 3> top) {
    return [=](Vertices& v, Faces& f) { return makePrismMesh(base, top, v, f); };
}
Builder tetrahedron(std::array<Point3, 3> base, Point3 apex) {
    return [=](Vertices& v, Faces& f) { return makeTetrahedronMesh(base, apex, v, f); };
}

// The normal of the first three vertices of a record, made unit.
kernel::SPAvector normalOf(const MeshFace& face, const Vertices& v) {
    // Slots count vertices from 1, with 0 for an empty slot, hence the subtraction. Only slots 0
    // to 2 are read, so triangles work too; an empty slot among them would index far outside the
    // vector.
    auto p = [&](int i) {
        const Point3& q = v[static_cast<std::size_t>(face.slot[i] - 1)];
        return kernel::SPAposition(q.x, q.y, q.z);
    };
    // Between two vectors the kernel's star is the cross product. For corners (0,0,0), (0,1,0),
    // (1,1,0) the edges are (0,1,0) and (1,0,0), giving (0,0,-1). Corners in one line would give
    // length zero and no direction to divide out.
    const kernel::SPAvector n = (p(1) - p(0)) * (p(2) - p(1));
    return n / n.len();
}

// Starts and stops the kernel round each test, so bodies have to be gone by the end of the test
// body or be held by the modeler's cache.
class Polyhedra : public ::testing::Test {
protected:
    void SetUp() override {
        acis_bridge::startModelerKernel();
        // The error number is global and keeps its value between tests; one test below sets it on
        // purpose.
        lastErrorCode = 0;
    }
    void TearDown() override {
        // The modeler is a member and is destroyed only after TearDown returns, so bodies left in
        // its cache would outlast the kernel they belong to.
        modeler.cache().clear();
        acis_bridge::stopModelerKernel();
    }
    CAsModeler modeler;
};

// The name is both what gtest prints for a failing case and the suffix of the test's name, so it
// has to be unique in its table and made of letters, digits and underscores.
struct SolidCase {
    const char* name;
    Builder build;
    int vertices, edges, faces;
    // Both values have to be positive, because the allowed error is a fraction of them; a zero
    // would demand an exact match.
    double volume, area;
    friend std::ostream& operator<<(std::ostream& os, const SolidCase& c) { return os << c.name; }
};

// Slant height of a side whose top lies 0.5 inwards and 1 up: sqrt(0.25 + 1). The four side
// triangles of the unit pyramid then have area 4 * s125 / 2 = 2 * s125.
const double s125 = std::sqrt(1.25);

// Wedge: volume 2 * 1 * 3 / 2 = 3; area 2 for the base, 3 for the upright side, 3 for each
// triangle and sqrt(4 + 9) for the slope. Frustum: volume (4 + 1 + 2) / 3; area 4 + 1 plus four
// trapezia of mean width 1.5 and height s125. Slanted hexahedron: four faces of area 1 and two of
// sqrt(2), while the volume stays that of the cube.
const SolidCase kSolids[] = {
    // Base 2 x 1, upright side of 3 at x = 0, sloping to the base at x = 2.
    {"WedgeUp", wedge({0, 0, 0}, {2, 1, 0}, 3), 6, 9, 5, 3, 11 + std::sqrt(13.0)},
    {"WedgeDown", wedge({0, 0, 0}, {2, 1, 0}, -3), 6, 9, 5, 3, 11 + std::sqrt(13.0)},
    {"WedgeToNegativeX", wedge({0, 0, 0}, {-2, 1, 0}, 3), 6, 9, 5, 3, 11 + std::sqrt(13.0)},
    {"WedgeBothNegative", wedge({5, 5, 1}, {3, 4, 1}, -3), 6, 9, 5, 3, 11 + std::sqrt(13.0)},
    {"ApexPyramid", pyramid(kSquare, {{{0.5, 0.5, 1}, {0.5, 0.5, 1}}}), 5, 8, 5, 1.0 / 3, 1 + 2 * s125},
    {"ApexPyramidTurnedBase", pyramid(kSquareTurned, {{{0.5, 0.5, 1}, {0.5, 0.5, 1}}}), 5, 8, 5, 1.0 / 3,
     1 + 2 * s125},
    {"ApexPyramidBelow", pyramid(kSquare, {{{0.5, 0.5, -1}, {0.5, 0.5, -1}}}), 5, 8, 5, 1.0 / 3,
     1 + 2 * s125},
    {"ApexWithinSamePointTolerance", pyramid(kSquare, {{{0.5, 0.5, 1}, {0.5, 0.5, 1 + 5e-7}}}), 5, 8, 5,
     1.0 / 3, 1 + 2 * s125},
    // Five centimetres in metres: the size of the base does not weigh on
    // the side test.
    {"SmallApexPyramid",
     pyramid({{{0, 0, 0}, {0.05, 0, 0}, {0.05, 0.05, 0}, {0, 0.05, 0}}},
             {{{0.025, 0.025, 0.05}, {0.025, 0.025, 0.05}}}),
     5, 8, 5, 0.05 * 0.05 * 0.05 / 3, 0.0025 + 0.0025 * 2 * s125},
    // A lying triangular prism: triangle of base 1 and height 1, length 1.
    {"RidgePyramid", pyramid(kSquare, {{{0, 0.5, 1}, {1, 0.5, 1}}}), 6, 9, 5, 0.5, 2 + 2 * s125},
    {"RidgePyramidTurnedBase", pyramid(kSquareTurned, {{{0.5, 0, 1}, {0.5, 1, 1}}}), 6, 9, 5, 0.5,
     2 + 2 * s125},
    {"Cube", hexahedron(kSquare, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}}), 8, 12, 6, 1, 6},
    {"CubeTurnedBase", hexahedron(kSquareTurned, {{{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}}}), 8, 12, 6, 1,
     6},
    {"SlantedHexahedron", hexahedron(kSquare, {{{1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {1, 1, 1}}}), 8, 12, 6, 1,
     4 + 2 * std::sqrt(2.0)},
    {"Frustum",
     hexahedron({{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
                {{{0.5, 0.5, 1}, {1.5, 0.5, 1}, {1.5, 1.5, 1}, {0.5, 1.5, 1}}}),
     8, 12, 6, 7.0 / 3, 5 + 6 * s125},
    // A metre cube in millimetres, turned and away from the origin: rounding
    // makes the triple product of a face's corners far larger than 1e-10.
    {"TurnedCubeInMillimetres",
     hexahedron({{{12345.6, 23456.7, 3456.8},
                  {13300.936489125606, 23682.726321249625, 3647.1793440673728},
                  {13005.416282464266, 24413.407971185137, 4262.624007625646},
                  {12050.07979333866, 24187.381649935513, 4072.2446635582737}}},
                {{{12345.6, 22812.48231276231, 4221.6421872844885},
                  {13300.936489125606, 23038.508634011934, 4412.021531351861},
                  {13005.416282464266, 23769.190283947446, 5027.4661949101355},
                  {12050.07979333866, 23543.16396269782, 4837.086850842762}}}),
     8, 12, 6, 1e9, 6e6},
    {"Prism", prism(kTriangle, {{{0, 0, 2}, {1, 0, 2}, {0, 1, 2}}}), 6, 9, 5, 1, 5 + 2 * std::sqrt(2.0)},
    {"PrismTurnedBaseBelow", prism(kTriangleTurned, {{{0, 0, -2}, {0, 1, -2}, {1, 0, -2}}}), 6, 9, 5, 1,
     5 + 2 * std::sqrt(2.0)},
    {"Tetrahedron", tetrahedron(kTriangle, {0, 0, 1}), 4, 6, 4, 1.0 / 6, 1.5 + std::sqrt(3.0) / 2},
    {"TetrahedronBelow", tetrahedron(kTriangle, {0, 0, -1}), 4, 6, 4, 1.0 / 6, 1.5 + std::sqrt(3.0) / 2},
};

// Joining the plain fixture with the parameter interface lets TEST_P and TEST_F cases share one
// SetUp and TearDown.
class PolyhedronSolids : public Polyhedra, public ::testing::WithParamInterface<SolidCase> {};

TEST_P(PolyhedronSolids, MeshMakesACleanSolidOfTheHandVolumeAndArea) {
    const SolidCase& c = GetParam();
    // Both outputs start with more entries than any case yields, at most 8 vertices and 6 faces,
    // so the exact size checks also show that the builder replaces old content and does not append
    // to it.
    Vertices vertices(12, Point3{9, 9, 9});
    Faces faces(9);
    ASSERT_TRUE(c.build(vertices, faces));
    EXPECT_EQ(vertices.size(), static_cast<std::size_t>(c.vertices));
    EXPECT_EQ(faces.size(), static_cast<std::size_t>(c.faces));

    // The holder deletes the body when the test body ends, also when an ASSERT returns early, and
    // so before TearDown stops the kernel.
    THolder<kernel::BODY, CDeleteEntity> body(makePolyfaceBody(vertices, faces));
    // The counts show that neighbouring faces share their edges and corners: six loose squares
    // would have 24 edges where the cube has 12. Each row also satisfies vertices - edges + faces
    // = 2, a quick test for a new one.
    EXPECT_EQ(kernel_test::countOf(body.get(), kernel::api_get_vertices), c.vertices);
    EXPECT_EQ(kernel_test::countOf(body.get(), kernel::api_get_edges), c.edges);
    EXPECT_EQ(kernel_test::countOf(body.get(), kernel::api_get_faces), c.faces);
    kernel::ENTITY_LIST problems;
    // The outcome tells only whether the check ran; what it found is in the list, so both have to
    // be looked at.
    ASSERT_TRUE(kernel::api_check_entity(body.get(), &problems).ok());
    EXPECT_TRUE(problems.empty());
    double volume = 0, area = 0;
    ASSERT_TRUE(kernel::api_body_mass(body.get(), volume, area).ok());
    // A face turned inward would count its part of the volume negatively.
    EXPECT_NEAR(volume, c.volume, 1e-9 * c.volume);
    // The limits are relative because the cases differ widely in size: 1e-9 of the millimetre
    // cube's volume is 1, of the five-centimetre pyramid's about 4e-14.
    EXPECT_NEAR(area, c.area, 1e-9 * c.area);
}

INSTANTIATE_TEST_SUITE_P(Polyhedra, PolyhedronSolids, ::testing::ValuesIn(kSolids),
                         [](const auto& info) { return std::string(info.param.name); });

// A wedge given by two opposite base corners and a signed height, with the six vertices expected
// in exact order, since the face records refer to them by position.
struct WedgeCase {
    const char* name;
    Point3 p1, p2;
    double height;
    Vertices expected;
    // Points away from the raise: -1 when the wedge rises, 1 when it hangs down. It is compared
    // only if both corners have the same z.
    double baseNormalZ;
    friend std::ostream& operator<<(std::ostream& os, const WedgeCase& c) { return os << c.name; }
};

// In OrderA the base runs from p1 along x to p2 and back; in OrderB it starts at (p1.x, p2.y) and
// runs the other way. Among these rows the second order goes with a negative product of x extent,
// y extent and height: 2 * 1 * -3 or -2 * 1 * 3, against 2 * 1 * 3 for the first. The last two
// vertices are the raised ones over x = p1.x.
const WedgeCase kWedges[] = {
    {"OrderA",
     {0, 0, 0},
     {2, 1, 0},
     3,
     {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 3}, {0, 1, 3}},
     -1},
    {"OrderBForNegativeHeight",
     {0, 0, 0},
     {2, 1, 0},
     -3,
     {{0, 1, 0}, {2, 1, 0}, {2, 0, 0}, {0, 0, 0}, {0, 1, -3}, {0, 0, -3}},
     1},
    {"OrderBForCornersAcross",
     {0, 0, 0},
     {-2, 1, 0},
     3,
     {{0, 1, 0}, {-2, 1, 0}, {-2, 0, 0}, {0, 0, 0}, {0, 1, 3}, {0, 0, 3}},
     -1},
    // Only the x and y of the far corner reach the other corners.
    {"FarCornerKeepsItsOwnZ",
     {0, 0, 1},
     {2, 1, 4},
     3,
     {{0, 0, 1}, {2, 0, 1}, {2, 1, 4}, {0, 1, 1}, {0, 0, 4}, {0, 1, 4}},
     -1},
};

class WedgeCorners : public Polyhedra, public ::testing::WithParamInterface<WedgeCase> {};

TEST_P(WedgeCorners, CornersComeInTheOrderThatTurnsTheBaseAwayFromTheRaise) {
    const WedgeCase& c = GetParam();
    Vertices v;
    Faces f;
    ASSERT_TRUE(makeWedgeMesh(c.p1, c.p2, c.height, v, f));
    // Has to stop the test on a mismatch, because the loop indexes both lists by the size of one.
    ASSERT_EQ(v.size(), c.expected.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_DOUBLE_EQ(v[i].x, c.expected[i].x) << i;
        EXPECT_DOUBLE_EQ(v[i].y, c.expected[i].y) << i;
        EXPECT_DOUBLE_EQ(v[i].z, c.expected[i].z) << i;
    }
    // With corners at different heights the base is not flat: three of its points lie at z = 1 and
    // the far one at z = 4, so no single normal describes it.
    if (c.p1.z == c.p2.z) {
        EXPECT_NEAR(normalOf(f[0], v).z(), c.baseNormalZ, 1e-12);
    }
    // The upright face stands at x = p1.x.
    for (int slot : f[1].slot)
        EXPECT_EQ(v[static_cast<std::size_t>(slot - 1)].x, c.p1.x);
}

INSTANTIATE_TEST_SUITE_P(Polyhedra, WedgeCorners, ::testing::ValuesIn(kWedges),
                         [](const auto& info) { return std::string(info.param.name); });

// A wedge reports bad input by returning false, whereas the other shapes throw, so a caller has to
// test the result.
TEST_F(Polyhedra, WedgeWithoutABaseAreaOrWithBadNumbersIsRefusedUntouched) {
    const Vertices before(2, Point3{7, 7, 7});
    Vertices v = before;
    Faces f(1);
    // No extent in x, then none in y; a height alone does not make a solid. The two calls after
    // these have sound extents and fail on the NaN alone.
    EXPECT_FALSE(makeWedgeMesh({0, 0, 0}, {0, 1, 0}, 3, v, f));
    EXPECT_FALSE(makeWedgeMesh({0, 0, 0}, {2, 0, 0}, 3, v, f));
    EXPECT_FALSE(makeWedgeMesh({0, 0, 0}, {2, 1, 0}, nan, v, f));
    EXPECT_FALSE(makeWedgeMesh({nan, 0, 0}, {2, 1, 0}, 3, v, f));
    EXPECT_EQ(v.size(), before.size());
    EXPECT_EQ(v[0].x, 7);
    EXPECT_EQ(f.size(), 1u);
}

struct RefusedCase {
    const char* name;
    Builder build;
    friend std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }
};

// Most rows break one rule of an otherwise good shape. For RidgePyramidSideNotFlat, the side
// through the edge y = 0 and the ridge end (0, 0.5, 1) is the plane z = 2y, which at y = 0.8 needs
// z = 1.6 and not 1. Raising or lowering one top corner of the cube leaves its walls flat and
// bends only the top. An apex 5e-7 above the base still counts as lying on it.
const RefusedCase kRefused[] = {
    {"PyramidTopAboveAndBelow", pyramid(kSquare, {{{0, 0.5, 1}, {1, 0.5, -1}}})},
    {"PyramidApexOnTheBasePlane", pyramid(kSquare, {{{0.5, 0.5, 0}, {0.5, 0.5, 0}}})},
    {"PyramidApexWithinResabsOfTheBase", pyramid(kSquare, {{{0.5, 0.5, 5e-7}, {0.5, 0.5, 5e-7}}})},
    {"PyramidOneRidgeEndOnTheBasePlane", pyramid(kSquare, {{{0, 0.5, 1}, {1, 0.5, 0}}})},
    {"PyramidBaseCornersCoincide",
     pyramid({{{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, {{{0.5, 0.5, 1}, {0.5, 0.5, 1}}})},
    {"PyramidBaseNotFlat",
     pyramid({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5}}}, {{{0.5, 0.5, 1}, {0.5, 0.5, 1}}})},
    {"RidgePyramidSideNotFlat", pyramid(kSquare, {{{0, 0.5, 1}, {1, 0.8, 1}}})},
    {"HexahedronTopRaisedAtOneCorner", hexahedron(kSquare, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1.5}, {0, 1, 1}}})},
    {"HexahedronTopLoweredAtOneCorner",
     hexahedron(kSquare, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 0.5}, {0, 1, 1}}})},
    {"HexahedronTopCornerOnTheBasePlane",
     hexahedron(kSquare, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 1}}})},
    {"HexahedronTwisted", hexahedron(kSquare, {{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}})},
    {"PrismTopOnTheBasePlane", prism(kTriangle, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}})},
    {"PrismBaseInALine", prism({{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}, {{{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}})},
    {"PrismTopTurned", prism(kTriangle, {{{0, 0, 1}, {1, 0.2, 1}, {0, 1, 1}}})},
    {"PrismCornerNotFinite", prism(kTriangle, {{{0, 0, 1}, {1, 0, nan}, {0, 1, 1}}})},
    {"TetrahedronApexNotFinite", tetrahedron(kTriangle, {nan, 0, 1})},
};

class RefusedCorners : public Polyhedra, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedCorners, BuilderThrowsWithTheErrorNumberUnchanged) {
    Vertices v;
    Faces f;
    // A mark that differs from the 0 set by SetUp, so a builder that cleared the number would be
    // noticed just like one that stored its own.
    lastErrorCode = 77;
    EXPECT_THROW(GetParam().build(v, f), std::exception);
    EXPECT_EQ(lastErrorCode, 77);
}

INSTANTIATE_TEST_SUITE_P(Polyhedra, RefusedCorners, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// The second call has one top corner on the base plane and the others above it. Both calls share
// the outputs, so a write by either of them shows in the checks at the end.
TEST_F(Polyhedra, TopOnTheWrongSidesIsRefusedBeforeTheOutputsAreWritten) {
    Vertices v(1, Point3{7, 7, 7});
    Faces f(1);
    EXPECT_THROW(pyramid(kSquare, {{{0, 0.5, 1}, {1, 0.5, -1}}})(v, f), std::exception);
    EXPECT_THROW(prism(kTriangle, {{{0, 0, 1}, {1, 0, 0}, {0, 1, 1}}})(v, f), std::exception);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].z, 7);
    EXPECT_EQ(f.size(), 1u);
}

TEST_F(Polyhedra, TurnedBaseIsReversedSoTheBaseFaceStillLooksDown) {
    Vertices v;
    Faces f;
    ASSERT_TRUE(makePyramidMesh(kSquareTurned, std::array<Point3, 2>{{{0.5, 0.5, 1}, {0.5, 0.5, 1}}}, v, f));
    // The unturned base record is 1, 4, 3, 2; reversed it reads 2, 3, 4, 1. On the turned corners
    // that runs (0,1,0), (1,1,0), (1,0,0), whose normal is again -z.
    EXPECT_EQ(f[0].slot[0], 2);
    EXPECT_EQ(f[0].slot[3], 1);
    // The side faces are triangles, and their empty slot has to stay last after the reversal.
    EXPECT_EQ(f[1].slot[3], 0);
    EXPECT_NEAR(normalOf(f[0], v).z(), -1, 1e-12);

    // Reuses the filled outputs, so the records of the turned base must not survive into this
    // mesh.
    ASSERT_TRUE(makePyramidMesh(kSquare, std::array<Point3, 2>{{{0.5, 0.5, 1}, {0.5, 0.5, 1}}}, v, f));
    EXPECT_EQ(f[0].slot[0], 1);
    EXPECT_EQ(f[0].slot[1], 4);
}

// The tetrahedron builder has no test for the side of the apex: one lying in the base plane is
// accepted, unlike with a pyramid or prism. Callers can't take a true result as proof of a volume.
TEST_F(Polyhedra, FlatTetrahedronIsMeshedAsGiven) {
    Vertices v;
    Faces f;
    ASSERT_TRUE(makeTetrahedronMesh(kTriangle, {0.25, 0.25, 0}, v, f));
    EXPECT_EQ(f[0].slot[0], 1);
    EXPECT_EQ(f[0].slot[1], 3);
    EXPECT_EQ(f[0].slot[3], 0);
}

TEST_F(Polyhedra, TetrahedronApexOnACornerGivesNoBodyAndLeavesNothing) {
    Vertices v;
    Faces f;
    // The apex equals the second base corner, which the mesh builder also lets through; the
    // refusal comes when the body is made.
    ASSERT_TRUE(makeTetrahedronMesh(kTriangle, {1, 0, 0}, v, f));
    // Counted after meshing and just before the body is made, so a difference can only come from
    // objects that the failed call left behind.
    const std::size_t live = kernel::kernelLiveObjects();
    EXPECT_THROW(makePolyfaceBody(v, f), std::exception);
    EXPECT_EQ(kernel::kernelLiveObjects(), live);
}

TEST_F(Polyhedra, ReverseKeepsEmptySlotsLast) {
    // A quad, a triangle and an empty record. Reversing all four slots of the triangle would give
    // 0, 2, 3, 1 and put the empty slot first; only the used ones may change places.
    Faces f = {{{1, 4, 3, 2}}, {{1, 3, 2, 0}}, {{0, 0, 0, 0}}};
    reverseFaces(f);
    // The extra parentheses keep the macro from taking the commas inside the braces as its own
    // argument separators.
    EXPECT_EQ((std::array{f[0].slot[0], f[0].slot[1], f[0].slot[2], f[0].slot[3]}), (std::array{2, 3, 4, 1}));
    EXPECT_EQ((std::array{f[1].slot[0], f[1].slot[1], f[1].slot[2], f[1].slot[3]}), (std::array{2, 3, 1, 0}));
    EXPECT_EQ(f[2].slot[0], 0);
}

TEST_F(Polyhedra, SideTestWantsEveryPointStrictlyOnOneSide) {
    // The plane is z = 0, so the sign of each point's z is its side. All below is as good as all
    // above, and a single point on the plane, such as (3, 3, 0), is enough to fail.
    const std::array<Point3, 3> plane = kTriangle;
    EXPECT_TRUE(twoPointsOnOneSide(std::array<Point3, 2>{{{0, 0, 1}, {5, 5, 2}}}, plane));
    EXPECT_TRUE(twoPointsOnOneSide(std::array<Point3, 2>{{{0, 0, -1}, {5, 5, -2}}}, plane));
    EXPECT_FALSE(twoPointsOnOneSide(std::array<Point3, 2>{{{0, 0, 1}, {5, 5, -2}}}, plane));
    EXPECT_FALSE(threePointsOnOneSide(std::array<Point3, 3>{{{0, 0, 1}, {1, 0, 1}, {3, 3, 0}}}, plane));
    EXPECT_TRUE(
        fourPointsOnOneSide(std::array<Point3, 4>{{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 3}}}, plane));
    EXPECT_FALSE(
        fourPointsOnOneSide(std::array<Point3, 4>{{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, -3}}}, plane));
}

TEST_F(Polyhedra, WedgeUnitesWithABoxThroughTheModeler) {
    Vertices v;
    Faces f;
    ASSERT_TRUE(makeWedgeMesh({0, 0, 0}, {2, 1, 0}, 3, v, f));
    THolder<kernel::BODY, CDeleteEntity> wedgeBody(makePolyfaceBody(v, f));
    // Spans z from -1 to 1 under and into the wedge, 2 * 1 * 2 = 4 in volume. The wedge part above
    // z = 1 is a copy scaled by 2/3, so 3 * 4/9 = 4/3 of its volume 3 lies outside the box and 5/3
    // inside.
    THolder<kernel::BODY, CDeleteEntity> box(kernel_test::makeBlock(0, 0, -1, 2, 1, 1));
    std::vector<CDbAcisEntityData> in(2);
    // Puts each body in the cache and fills its record; the union then works from the records
    // alone, as a call from the host would.
    deliverCreatedBody(modeler.cache(), wedgeBody, Type::Solid, &in[0]);
    deliverCreatedBody(modeler.cache(), box, Type::Solid, &in[1]);
    CDbAcisEntityData out;
    ASSERT_EQ(modeler.unite(&in, &out), 1);
    CAsObj* united = modeler.cache().getObject(out);
    ASSERT_NE(united, nullptr);
    double volume = 0, area = 0;
    ASSERT_TRUE(kernel::api_body_mass(united->getBody(), volume, area).ok());
    // The box holds the wedge's lowest third of height: 5/3 of its volume.
    EXPECT_NEAR(volume, 3 + 4 - 5.0 / 3, 1e-9);
}

} // namespace
