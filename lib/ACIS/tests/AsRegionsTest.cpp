// Plane regions from host curves: the loops found among loose curves, the
// curves each loop used and in what order, the side a single region faces,
// and the refusals that leave the host's records as they were.
#include "ACIS/AsRegions.h"
#include "ACIS/AsColors.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsObject.h"
#include "ACIS/CAsModeler.h"

#include <host/geodata.h>

#include <kernel/Api.h>
#include <kernel/Geometry.h>
#include <kernel/Topology.h>
#include <kernel_occt/Boolean.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using Type = CDbAcisEntityData::EType;

namespace {

// The curves of one case; the tests refer to them by index.
using Owned = std::vector<std::unique_ptr<geodata::curve>>;

std::unique_ptr<geodata::curve> line(Point3 a, Point3 b) {
    return std::make_unique<geodata::line>(a, b);
}

// The major axis lies along x with the radius as its length, so the parameters are angles in
// radians from the x axis.
std::unique_ptr<geodata::curve> arc(Point3 centre, double radius, double start, double end,
                                    Point3 normal = {0, 0, 1}) {
    auto e = std::make_unique<geodata::ellipse>();
    e->centre = centre;
    e->planeNormal = normal;
    e->majorAxis = {radius, 0, 0};
    e->startParam = start;
    e->endParam = end;
    return e;
}

// Its two ends fall on the same point, which makes it a loop without any partner.
std::unique_ptr<geodata::curve> circle(Point3 centre, double radius, Point3 normal = {0, 0, 1}) {
    return arc(centre, radius, 0, 2 * M_PI, normal);
}

// A closed polyline names each corner once, so the closing segment comes from the flag and not
// from a repeated first point. The bulges run parallel to the points, all zero, so the segments
// are straight.
std::unique_ptr<geodata::curve> polyline(std::vector<Point3> points, bool closed) {
    auto p = std::make_unique<geodata::polyline>();
    p->points = std::move(points);
    p->bulges.assign(p->points.size(), 0.0);
    p->flags = geodata::PolylineStraight | (closed ? geodata::PolylineClosed : 0);
    return p;
}

std::unique_ptr<geodata::curve> axis(Point3 p) {
    return std::make_unique<geodata::axis>(p, Point3{0, 0, 1});
}

// A, B, C and D are the corners of a unit square in counterclockwise order seen from above. E lies
// outside it and serves as the end of a line that closes nothing.
const Point3 A{0, 0, 0}, B{1, 0, 0}, C{1, 1, 0}, D{0, 1, 0}, E{3, 3, 0};

class Regions : public ::testing::Test {
protected:
    void SetUp() override {
        acis_bridge::startModelerKernel();
        lastErrorCode = 0;
    }
    void TearDown() override {
        // The cache owns kernel bodies, and the modeler member outlives this function, so the
        // bodies have to go while the kernel is still running.
        modeler.cache().clear();
        acis_bridge::stopModelerKernel();
    }

    kernel::BODY* bodyOf(const CDbAcisEntityData& record) {
        CAsObj* object = modeler.cache().getObject(record);
        return object ? object->getBody() : nullptr;
    }

    // The area of a sheet is counted once whether its face is single or double sided: a circle of
    // radius 1 gives pi in both tables.
    double areaOf(const CDbAcisEntityData& record) {
        double volume = 0, area = 0;
        EXPECT_TRUE(kernel::api_body_mass(bodyOf(record), volume, area).ok());
        return area;
    }

    // Gives null after recording the failure when the count is not one, so callers assert on the
    // result before they use it.
    kernel::FACE* onlyFace(const CDbAcisEntityData& record) {
        kernel::ENTITY_LIST faces;
        EXPECT_TRUE(kernel::api_get_faces(bodyOf(record), faces).ok());
        EXPECT_EQ(faces.count(), 1);
        return faces.count() == 1 ? static_cast<kernel::FACE*>(faces[0]) : nullptr;
    }

    CAsModeler modeler;
};

// The result and the used curves are separate expectations, because a loop can be found and still
// give no region.
struct RegionsCase {
    const char* name;
    std::function<Owned()> curves;
    int result;
    std::vector<double> areas;     // of the regions, in order
    std::vector<std::size_t> used; // indices of the curves in used, in order
    friend std::ostream& operator<<(std::ostream& os, const RegionsCase& c) { return os << c.name; }
};

// The fold pushes the curves from left to right, so an argument's position is its index in the
// case. An initializer list would not do, as unique pointers cannot be moved out of one.
template <typename... T> Owned owned(T&&... curves) {
    Owned out;
    (out.push_back(std::forward<T>(curves)), ...);
    return out;
}

// The order in used shows the walk. In LinesRunningEitherWay the chain starts with curve 0 and
// reaches B, takes 2 to C, then 1 backwards to D and 3 backwards to A, which gives 0, 2, 1, 3.
const RegionsCase kRegionsCases[] = {
    {"SquareOfLooseLines",
     [] { return owned(line(A, B), line(B, C), line(C, D), line(D, A)); },
     1,
     {1},
     {0, 1, 2, 3}},
    {"LinesRunningEitherWay",
     [] { return owned(line(A, B), line(D, C), line(B, C), line(A, D)); },
     1,
     {1},
     {0, 2, 1, 3}},
    {"DanglingLineIsLeftOut",
     [] { return owned(line(A, B), line(B, C), line(C, D), line(D, A), line(C, E)); },
     1,
     {1},
     {0, 1, 2, 3}},
    {"FirstBranchLeadsNowhere",
     [] { return owned(line(A, B), line(B, E), line(B, C), line(C, D), line(D, A)); },
     1,
     {1},
     {0, 2, 3, 4}},
    // The branch to E is tried first and fails; it goes back to the pool and
    // closes the triangle B E F later.
    {"BranchReturnsToThePoolForALaterLoop",
     [] {
         // The square takes 0, 2, 3 and 4. Curve 1, from B to F, then stands behind 5 and 6, so
         // the second loop starts at F to G and is listed as 5, 6, 1. Its corners B, F and G
         // enclose 0.5.
         const Point3 F{2, 0, 0}, G{2, 1, 0};
         return owned(line(A, B), line(B, F), line(B, C), line(C, D), line(D, A), line(F, G), line(G, B));
     },
     1,
     {1, 0.5},
     {0, 2, 3, 4, 5, 6, 1}},
    {"CirclesFirstThenTriangle",
     [] {
         // Curves 1 and 3 close by themselves and come out ahead of the chained loop, although
         // curve 0 stands before them in the input. The triangle A, B, D then adds 0.5.
         return owned(line(A, B), circle({5, 0, 0}, 1), line(B, D), circle({9, 0, 0}, 2), line(D, A));
     },
     1,
     {M_PI, 4 * M_PI, 0.5},
     {1, 3, 0, 2, 4}},
    {"NestedCirclesAreTwoDiscs",
     [] { return owned(circle(A, 2), circle(A, 1)); },
     1,
     {4 * M_PI, M_PI},
     {0, 1}},
    {"TwoTrianglesSharingACorner",
     [] {
         // Both triangles touch only at A. The first walk has to stop as soon as it is back at A
         // with 0, 2 and 4; going on through the corner would merge the two loops into one.
         const Point3 F{-1, 0, 0}, G{0, -1, 0};
         return owned(line(A, B), line(A, F), line(B, D), line(F, G), line(D, A), line(G, A));
     },
     1,
     {0.5, 0.5},
     {0, 2, 4, 1, 3, 5}},
    {"HalfCircles", [] { return owned(arc(A, 1, 0, M_PI), arc(A, 1, M_PI, 2 * M_PI)); }, 1, {M_PI}, {0, 1}},
    {"PolylineAgainstTheChain",
     [] {
         // Both curves start at A and end at B, so the polyline has to be walked from its end back
         // to its start.
         return owned(line(A, B), polyline({A, D, C, B}, false));
     },
     1,
     {1},
     {0, 1}},
    {"CurveWithoutEndIsSkipped",
     [] { return owned(axis(A), line(A, B), axis(B), line(B, C), line(C, D), line(D, A)); },
     1,
     {1},
     {1, 3, 4, 5}},
    {"ClosedPolyline",
     [] {
         return owned(polyline({A, B, C, D}, true));
     },
     1,
     {1},
     {0}},
    {"OpenChainMakesNothing", [] { return owned(line(A, B), line(B, C), line(C, D)); }, 0, {}, {}},
    {"OnlyCurvesWithoutEnds", [] { return owned(axis(A), axis(B)); }, 0, {}, {}},
    // The loop is found, so its curves are used, but it cannot be covered.
    {"LoopThatIsNotPlanar",
     [] {
         // A, B and D fix the plane z = 0, and the remaining corner lies one unit above it.
         return owned(line(A, B), line(B, {1, 1, 1}), line({1, 1, 1}, D), line(D, A));
     },
     0,
     {},
     {0, 1, 2, 3}},
};

// The fixture already derives from Test, so the parameter comes in through the interface class;
// TestWithParam would bring in a second Test base.
class RegionsFromCurves : public Regions, public ::testing::WithParamInterface<RegionsCase> {};

TEST_P(RegionsFromCurves, RegionsAndUsedCurves) {
    const RegionsCase& c = GetParam();
    Owned curves = c.curves();
    std::vector<geodata::curve*> input;
    for (auto& curve : curves)
        input.push_back(curve.get());
    std::vector<CDbAcisEntityData> out;
    // A record already in the output shows that new regions are appended behind it and that it is
    // neither cleared nor changed.
    const CDbAcisEntityData earlier("earlier", Type::Solid);
    out.push_back(earlier);
    std::list<geodata::curve*> used;
    EXPECT_EQ(modeler.createRegions(&input, 3, &out, &used), c.result);
    std::vector<geodata::curve*> expectedUsed;
    for (std::size_t i : c.used)
        expectedUsed.push_back(input[i]);
    // Pointers are compared, so this checks that the host's own curves come back, and in the order
    // of the walk.
    EXPECT_EQ(std::vector<geodata::curve*>(used.begin(), used.end()), expectedUsed);
    // This has to stop the test on a mismatch, since the loop below indexes the output by the
    // expected count.
    ASSERT_EQ(out.size(), c.areas.size() + 1);
    EXPECT_EQ(out[0].getSat(), "earlier");
    // One cached body for each new region; the earlier record must not have been restored into the
    // cache.
    EXPECT_EQ(modeler.cache().size(), c.areas.size());
    for (std::size_t i = 0; i < c.areas.size(); ++i) {
        const CDbAcisEntityData& record = out[i + 1];
        EXPECT_EQ(record.getType(), Type::Region);
        EXPECT_NEAR(areaOf(record), c.areas[i], 1e-6 * c.areas[i]) << i;
        kernel::FACE* face = onlyFace(record);
        ASSERT_NE(face, nullptr);
        // A region from loose curves has no preferred side, unlike the single region below, whose
        // face follows the normal of its curve.
        EXPECT_EQ(face->sides(), kernel::DOUBLE_SIDED);
        EXPECT_EQ(getEntityColor(face), 3);
        kernel::ENTITY_LIST problems;
        ASSERT_TRUE(kernel::api_check_entity(bodyOf(record), &problems).ok());
        EXPECT_TRUE(problems.empty()) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionsFromCurves, ::testing::ValuesIn(kRegionsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each call lacks one thing: the input, any curve in it, the output or the used list. All give 0,
// and neither list nor the cache may gain an entry.
TEST_F(Regions, RegionsRefuseMissingArguments) {
    Owned curves = owned(circle(A, 1));
    std::vector<geodata::curve*> input{curves[0].get()}, none;
    std::vector<CDbAcisEntityData> out;
    std::list<geodata::curve*> used;
    EXPECT_EQ(modeler.createRegions(nullptr, 1, &out, &used), 0);
    EXPECT_EQ(modeler.createRegions(&none, 1, &out, &used), 0);
    EXPECT_EQ(modeler.createRegions(&input, 1, nullptr, &used), 0);
    EXPECT_EQ(modeler.createRegions(&input, 1, &out, nullptr), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(used.empty());
    EXPECT_EQ(modeler.cache().size(), 0u);
}

TEST_F(Regions, SearchKeepsTheCurvesAndLoopsHoldOnlyTheirOwn) {
    Owned curves = owned(line(A, B), line(B, C), line(C, A), line(C, E));
    std::vector<geodata::curve*> input;
    for (auto& c : curves)
        input.push_back(c.get());
    std::vector<AsLoop*> loops;
    buildLoops(input, loops);
    ASSERT_EQ(loops.size(), 1u);
    // The line from C to E closes nothing, so it must not appear in the loop.
    EXPECT_EQ(std::vector<geodata::curve*>(loops[0]->begin(), loops[0]->end()),
              (std::vector<geodata::curve*>{input[0], input[1], input[2]}));
    // The loops belong to the caller, but the curves in them do not belong to the loops. If a loop
    // freed its curves, the vector that owns them would free them again at the end of the test.
    for (AsLoop* loop : loops)
        delete loop;
    Point3 p;
    EXPECT_TRUE(curves[3]->startPoint(p)); // the host's curves are still there
}

// The code is 1 for a region made, 0 for a curve refused and -1 for a closed curve that is not
// planar. The normal and the area are read only when the code is 1.
struct RegionCase {
    const char* name;
    std::function<std::unique_ptr<geodata::curve>()> curve;
    int code;
    Point3 normal{0, 0, 1}; // the face's outward normal, when made
    double area = 0;
    friend std::ostream& operator<<(std::ostream& os, const RegionCase& c) { return os << c.name; }
};

const RegionCase kRegionCases[] = {
    {"CircleUp",
     [] {
         return circle({1, 2, 3}, 1);
     },
     1,
     {0, 0, 1},
     M_PI},
    {"CircleDown",
     [] {
         return circle({1, 2, 3}, 1, {0, 0, -1});
     },
     1,
     {0, 0, -1},
     M_PI},
    {"ClosedPolyline",
     [] {
         return polyline({A, B, C, D}, true);
     },
     1,
     {0, 0, 1},
     1},
    {"ClosedPolylineFacingDown",
     [] {
         // The corners still run counterclockwise seen from above, yet the face has to look down:
         // the polyline's own normal decides the side, not the direction of its points.
         auto p = polyline({A, B, C, D}, true);
         static_cast<geodata::polyline*>(p.get())->planeNormal = {0, 0, -1};
         return p;
     },
     1,
     {0, 0, -1},
     1},
    {"NotPlanar",
     [] {
         return polyline({A, B, {1, 1, 1}, D}, true);
     },
     -1},
    {"OpenCurve", [] { return line(A, B); }, 0},
    {"OpenArc", [] { return arc(A, 1, 0, M_PI); }, 0},
    {"ClosedWithoutNormal",
     [] {
         // The first and last fit points coincide, so the curve is closed, but it is still refused
         // with 0.
         auto s = std::make_unique<geodata::fitspline>();
         s->fitPoints = {A, B, C, A};
         return s;
     },
     0},
    {"NullCurve", [] { return std::unique_ptr<geodata::curve>(); }, 0},
};

class RegionFromCurve : public Regions, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(RegionFromCurve, CodeAndFace) {
    const RegionCase& c = GetParam();
    auto curve = c.curve();
    // A recognisable text and a type other than Region reveal a refusal that writes to the output.
    CDbAcisEntityData out("untouched", Type::Solid);
    EXPECT_EQ(modeler.createRegion(curve.get(), 2, &out), c.code);
    // Even the -1 case reports through its return value alone and leaves the error number at 0.
    EXPECT_EQ(lastErrorCode, 0);
    if (c.code != 1) {
        EXPECT_EQ(out.getSat(), "untouched");
        EXPECT_EQ(out.getType(), Type::Solid);
        EXPECT_EQ(modeler.cache().size(), 0u);
        return;
    }
    EXPECT_EQ(out.getType(), Type::Region);
    EXPECT_NEAR(areaOf(out), c.area, 1e-6 * c.area);
    kernel::FACE* face = onlyFace(out);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->sides(), kernel::SINGLE_SIDED);
    EXPECT_EQ(getEntityColor(face), 2);
    auto* plane = static_cast<const kernel::PLANE*>(face->geometry());
    // The outward normal of a face is its plane's normal, turned round when the face is reversed.
    // Comparing the plane alone would miss a region that gets its side from the sense.
    kernel::SPAvector n(plane->normal());
    if (face->sense() == kernel::REVERSED)
        n = -n;
    // The % operator is the dot product. Both vectors have length one, so 0.99 allows about eight
    // degrees and rejects the opposite side, which gives -1.
    EXPECT_GT(n % kernel::SPAvector(c.normal.x, c.normal.y, c.normal.z), 0.99);
}

INSTANTIATE_TEST_SUITE_P(Region, RegionFromCurve, ::testing::ValuesIn(kRegionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Regions, RegionRefusesMissingOutput) {
    auto c = circle(A, 1);
    EXPECT_EQ(modeler.createRegion(c.get(), 1, nullptr), 0);
    EXPECT_EQ(modeler.cache().size(), 0u);
}

} // namespace
