// Solids swept from regions through the modeler's interface: volumes against
// hand values, the path placed on the region's plane, marked faces, and the
// inputs refused with the cached body left as it was.
#include "ACIS/AsSweeps.h"
#include "ACIS/AsAttrib.h"
#include "ACIS/AsColors.h"
#include "ACIS/AsCurveChains.h"
#include "ACIS/AsCurves.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsObject.h"
#include "ACIS/CAsModeler.h"
#include "ACIS/CAsViewer.h"
#include "TestBodies.h"
#include "kernel_testing/TestBodies.h"

#include <host/geodata.h>

#include <kernel/Allocator.h>
#include <kernel/Api.h>
#include <kernel/Geometry.h>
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
constexpr int kUntouched = 4242;

using CurvePtr = std::shared_ptr<geodata::curve>;

CurvePtr line(Point3 a, Point3 b) {
    return std::make_shared<geodata::line>(a, b);
}

CurvePtr square(double side) {
    auto p = std::make_shared<geodata::polyline>();
    p->points = {{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}};
    // One bulge for each corner, all 0 for straight sides. The closed flag adds the last side, so
    // the first corner is not repeated.
    p->bulges.assign(4, 0.0);
    p->flags = geodata::PolylineStraight | geodata::PolylineClosed;
    return p;
}

CurvePtr rectangle(double x0, double y0, double x1, double y1) {
    auto p = std::make_shared<geodata::polyline>();
    p->points = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    p->bulges.assign(4, 0.0);
    p->flags = geodata::PolylineStraight | geodata::PolylineClosed;
    return p;
}

// An arc of the circle about centre in the plane of normal, from angle s to e.
CurvePtr arc(Point3 centre, double radius, double s, double e, Point3 normal = {0, 0, 1},
             Point3 major = {1, 0, 0}) {
    auto c = std::make_shared<geodata::ellipse>();
    c->centre = centre;
    c->planeNormal = normal;
    // The axis is scaled to the radius, so major has to be a unit vector.
    c->majorAxis = {major.x * radius, major.y * radius, major.z * radius};
    c->ratio = 1;
    c->startParam = s;
    c->endParam = e;
    return c;
}

CurvePtr circle(Point3 centre, double radius) {
    return arc(centre, radius, 0, 2 * pi);
}

// The volume of a frustum between parallel ends of areas a and b.
double frustum(double h, double a, double b) {
    // For h = 1, a = 4 and b = 3.2376, the square tapered by 0.1, the root is 3.5987 and the
    // volume 10.8363 / 3 = 3.6121.
    return h / 3 * (a + b + std::sqrt(a * b));
}

// Starts and stops the kernel round every test and holds the checks that the sweep tests share. A
// test fails if kernel objects outlive it, so bodies must be held by owners that end with the
// test.
class Sweeps : public ::testing::Test {
protected:
    void SetUp() override {
        acis_bridge::startModelerKernel();
        m_live = kernel::kernelLiveObjects();
    }
    void TearDown() override {
        // The cache belongs to a member that outlives TearDown, so it has to be emptied before the
        // count and before the kernel stops.
        modeler.cache().clear();
        EXPECT_EQ(kernel::kernelLiveObjects(), m_live) << "kernel objects left behind";
        acis_bridge::stopModelerKernel();
    }

    // Makes the input of a sweep and leaves its body in the modeler's cache. The colour is 2 while
    // the sweeps pass 3, so a face that kept the region's colour shows up in volume().
    CDbAcisEntityData region(const CurvePtr& outline) {
        CDbAcisEntityData r;
        EXPECT_EQ(modeler.createRegion(outline.get(), 2, &r), 1);
        // Set after the region is made, so that the code seen later comes from the sweep and not
        // from createRegion.
        lastErrorCode = kUntouched;
        return r;
    }

    // The volume of a record's body, read back from its SAT text; every face
    // must carry colour 3.
    double volume(const CDbAcisEntityData& e) {
        std::unique_ptr<CAsObj> obj(CAsViewer::restoreFromSat(e));
        EXPECT_NE(obj, nullptr);
        if (!obj)
            return -1;
        // No sound solid has this volume, so a failed mass call also fails the comparison with the
        // hand value.
        double v = -1, a = -1;
        EXPECT_TRUE(kernel::api_body_mass(obj->getBody(), v, a).ok());
        for (kernel::FACE* f : kernel_test::facesOf(obj->getBody()))
            EXPECT_EQ(getEntityColor(f), 3);
        return v;
    }

    // The swept record is a solid of the hand volume, cached under its own text.
    void expectSolid(const CDbAcisEntityData& out, double expected) {
        EXPECT_EQ(out.getType(), Type::Solid);
        EXPECT_EQ(lastErrorCode, 0);
        // One entry, not two: the region's body becomes the solid, and its cache entry goes with
        // it.
        EXPECT_EQ(modeler.cache().size(), 1u) << "the region's entry moved under the solid";
        // Relative for volumes above 1, and a flat 1e-5 below that, so that small volumes do not
        // ask for too much precision.
        EXPECT_NEAR(volume(out), expected, 1e-5 * std::fmax(1.0, expected));
        // The solid must be found by the new record, the one the caller holds from now on.
        EXPECT_NE(modeler.cache().getObject(out), nullptr);
    }

    // A refused sweep leaves out as it was.
    void expectRefused(const CDbAcisEntityData& out) { EXPECT_TRUE(out.getSat().empty()); }

    CAsModeler modeler;

private:
    std::size_t m_live = 0;
};

struct ExtrudeCase {
    const char* name;
    CurvePtr outline;
    double height;
    // In radians. A positive taper narrows the solid away from the region, a negative one widens
    // it.
    double taper;
    double volume; // negative: refused
    friend std::ostream& operator<<(std::ostream& os, const ExtrudeCase& c) { return os << c.name; }
};

// Each side moves by height * tan(taper), about 0.1003 at height 1. Defined ahead of the table
// because its rows use the value while they are initialised, and that runs in the order of
// definition.
const double kTan = std::tan(0.1);

CurvePtr ellipse21() {
    // The cast holds because arc always makes a geodata::ellipse. The long half axis is 2, and the
    // ratio of 0.5 makes the short one 1.
    auto c = std::static_pointer_cast<geodata::ellipse>(arc({0, 0, 0}, 2, 0, 2 * pi));
    c->ratio = 0.5;
    return c;
}

// A height of -3 still gives the positive volume 12. Tapers of 2 * pi + 0.1 and 0.1 - 4 * pi both
// come down to 0.1. In the last row the sides would move in by 10 * tan(0.5), about 5.5, but they
// meet after 1, half the side of the square.
const ExtrudeCase kExtrudeCases[] = {
    {"Square", square(2), 3, 0, 12},
    {"SquareDownwards", square(2), -3, 0, 12},
    {"Circle", circle({0, 0, 0}, 1), 2, 0, 2 * pi},
    {"SquareTapered", square(2), 1, 0.1, frustum(1, 4, std::pow(2 - 2 * kTan, 2))},
    {"TaperReducedByWholeTurns", square(2), 1, 2 * pi + 0.1, frustum(1, 4, std::pow(2 - 2 * kTan, 2))},
    {"TaperReducedFromBelow", square(2), 1, 0.1 - 4 * pi, frustum(1, 4, std::pow(2 - 2 * kTan, 2))},
    {"SquareWidening", square(2), 1, -0.1, frustum(1, 4, std::pow(2 + 2 * kTan, 2))},
    {"CircleTapered", circle({0, 0, 0}, 1), 1, 0.1, frustum(1, pi, pi* std::pow(1 - kTan, 2))},
    // The side faces of an ellipse lie on an unbounded extrusion surface,
    // which the kernel does not take back: refused cleanly, region kept.
    {"EllipseIsRefused", ellipse21(), 2, 0, -1},
    // The engine drafts only the side faces of lines and circles.
    {"EllipseTaperedIsRefused", ellipse21(), 1, 0.1, -1},
    {"ZeroHeight", square(2), 0, 0, -1},
    {"TaperPastTheApex", square(2), 10, 0.5, -1},
};

class Extrude : public Sweeps, public ::testing::WithParamInterface<ExtrudeCase> {};

TEST_P(Extrude, GivesTheHandVolume) {
    const ExtrudeCase& c = GetParam();
    const CDbAcisEntityData in = region(c.outline);
    CDbAcisEntityData out;
    const int result = modeler.extrude(in, &out, c.height, c.taper, 3);
    if (c.volume < 0) {
        EXPECT_EQ(result, 0);
        expectRefused(out);
        // A refused sweep must not use up its input: the caller still holds the region's record
        // and may try again.
        EXPECT_NE(modeler.cache().getObject(in), nullptr) << "the region stays cached";
        return;
    }
    ASSERT_EQ(result, 1) << "error " << lastErrorCode;
    expectSolid(out, c.volume);
}

INSTANTIATE_TEST_SUITE_P(Region, Extrude, ::testing::ValuesIn(kExtrudeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RevolveCase {
    const char* name;
    CurvePtr outline;
    // A point on the axis; neither it nor the direction has to lie in the plane of the region.
    Point3 point;
    Point3 direction;
    double angle;
    double volume; // negative: refused
    friend std::ostream& operator<<(std::ostream& os, const RevolveCase& c) { return os << c.name; }
};

// Each volume is area times the path of the centroid: the rectangle has area 3 and centroid radius
// 1.5, so a full turn gives 2 * pi * 1.5 * 3 = 9 * pi. The point at z = 5 and the direction (0, 1,
// 4) give the same tube, as only their parts in the region's plane count. A direction along the
// normal has no such part and is refused.
const RevolveCase kRevolveCases[] = {
    {"RectangleIntoTube", rectangle(1, 0, 2, 3), {0, 0, 0}, {0, 1, 0}, 2 * pi, 9 * pi},
    {"HalfTurn", rectangle(1, 0, 2, 3), {0, 0, 0}, {0, 1, 0}, pi, 4.5 * pi},
    {"NegativeQuarter", rectangle(1, 0, 2, 3), {0, 0, 0}, {0, 1, 0}, -pi / 2, 2.25 * pi},
    // More than a turn is a full turn, never the remainder.
    {"ThreeHalfTurnsIsOneTurn", rectangle(1, 0, 2, 3), {0, 0, 0}, {0, 1, 0}, 3 * pi, 9 * pi},
    {"MinusThreeHalfTurnsIsOneTurn", rectangle(1, 0, 2, 3), {0, 0, 0}, {0, 1, 0}, -3 * pi, 9 * pi},
    {"EdgeOnTheAxisIntoCylinder", rectangle(0, 0, 2, 3), {0, 0, 0}, {0, 1, 0}, 2 * pi, 12 * pi},
    {"AxisPointOffThePlane", rectangle(1, 0, 2, 3), {0, 0, 5}, {0, 1, 0}, 2 * pi, 9 * pi},
    {"AxisDirectionOutOfThePlane", rectangle(1, 0, 2, 3), {0, 0, 0}, {0, 1, 4}, 2 * pi, 9 * pi},
    {"CircleIntoTorus", circle({2, 0, 0}, 0.5), {0, 0, 0}, {0, 1, 0}, 2 * pi, 2 * pi* pi * 2 * 0.25},
    {"AxisAlongTheNormal", rectangle(1, 0, 2, 3), {0, 0, 0}, {0, 0, 1}, 2 * pi, -1},
    {"AxisCrossingTheRegion", rectangle(1, 0, 2, 3), {1.5, 0, 0}, {0, 1, 0}, 2 * pi, -1},
    {"ZeroAngle", rectangle(1, 0, 2, 3), {0, 0, 0}, {0, 1, 0}, 0, -1},
};

class Revolve : public Sweeps, public ::testing::WithParamInterface<RevolveCase> {};

TEST_P(Revolve, GivesTheHandVolume) {
    const RevolveCase& c = GetParam();
    const CDbAcisEntityData in = region(c.outline);
    CDbAcisEntityData out;
    const int result = modeler.revolve(in, &out, &c.point, &c.direction, c.angle, 3);
    if (c.volume < 0) {
        EXPECT_EQ(result, 0);
        expectRefused(out);
        // The region has to survive the refusal in the cache, as for extrude.
        EXPECT_NE(modeler.cache().getObject(in), nullptr);
        return;
    }
    ASSERT_EQ(result, 1) << "error " << lastErrorCode;
    expectSolid(out, c.volume);
}

INSTANTIATE_TEST_SUITE_P(Region, Revolve, ::testing::ValuesIn(kRevolveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sweeps, RevolveOfASolidIsRefusedWithoutAnError) {
    // The axis passes clear of the box at x = 5, so only the kind of the body can be the ground
    // for refusal.
    const Point3 a{0, 0, 0}, b{1, 1, 1}, p{5, 0, 0}, d{0, 1, 0};
    CDbAcisEntityData box, out;
    ASSERT_EQ(modeler.createBox(&a, &b, nullptr, 2, &box), 1);
    lastErrorCode = kUntouched;
    EXPECT_EQ(modeler.revolve(box, &out, &p, &d, pi, 3), 0);
    // A body of the wrong kind is refused with the code set to 0, unlike a sweep that the kernel
    // fails to build.
    EXPECT_EQ(lastErrorCode, 0);
    expectRefused(out);
}

struct PathCase {
    const char* name;
    CurvePtr path;
    // Area of the unit circle times the length of the path, so pi * length.
    double volume;
    friend std::ostream& operator<<(std::ostream& os, const PathCase& c) { return os << c.name; }
};

// The line from z = 2 to z = 7 has the same length 5 as the one from the plane and must give the
// same solid. The arc starts at the origin, leaves along z, square to the circle, and is 5 * pi /
// 2 long.
const PathCase kPathCases[] = {
    {"StraightFromThePlane", line({0, 0, 0}, {0, 0, 5}), 5 * pi},
    {"StraightStartingAbove", line({0, 0, 2}, {0, 0, 7}), 5 * pi},
    {"QuarterArc", arc({5, 0, 0}, 5, 0, pi / 2, {0, 1, 0}, {-1, 0, 0}), pi * 2.5 * pi},
};

class AlongPath : public Sweeps, public ::testing::WithParamInterface<PathCase> {};

TEST_P(AlongPath, SweepsACircleToTheHandVolume) {
    const PathCase& c = GetParam();
    // A unit circle about the origin, which is where the straight paths meet its plane and where
    // the arc starts.
    const CDbAcisEntityData in = region(circle({0, 0, 0}, 1));
    CDbAcisEntityData out;
    ASSERT_EQ(modeler.extrudeAlongPath(in, &out, c.path.get(), 3), 1) << "error " << lastErrorCode;
    expectSolid(out, c.volume);
}

INSTANTIATE_TEST_SUITE_P(Region, AlongPath, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sweeps, AlongANullPathIsRefused) {
    const CDbAcisEntityData in = region(square(1));
    CDbAcisEntityData out;
    EXPECT_EQ(modeler.extrudeAlongPath(in, &out, nullptr, 3), 0);
    expectRefused(out);
}

TEST_F(Sweeps, TheViewerServesNoSweeps) {
    // A second object beside the modeler, which made the region. Both calls on it have to give 0
    // although their arguments would suit the modeler.
    CAsViewer viewer;
    const CDbAcisEntityData in = region(square(1));
    CDbAcisEntityData out;
    const Point3 p{5, 0, 0}, d{0, 1, 0};
    EXPECT_EQ(viewer.extrude(in, &out, 1, 0, 3), 0);
    EXPECT_EQ(viewer.revolve(in, &out, &p, &d, pi, 3), 0);
    expectRefused(out);
}

struct PlaceCase {
    const char* name;
    Point3 start, end;
    // Expected ends after the move. The whole path shifts along the normal by one vector, so its
    // length and direction stay.
    kernel::SPAposition placedStart, placedEnd;
    friend std::ostream& operator<<(std::ostream& os, const PlaceCase& c) { return os << c.name; }
};

// The nearer end decides the shift, by distance and not by sign. In the last row z = 1 is nearer
// than z = -4, so the path moves down by 1 and starts at -5; a signed comparison would have picked
// the start. On a tie the start goes onto the plane.
const PlaceCase kPlaceCases[] = {
    {"EndFartherMovesTheStart", {0, 0, 2}, {0, 0, 7}, {0, 0, 0}, {0, 0, 5}},
    {"StartFartherMovesTheEnd", {0, 0, 7}, {1, 0, 2}, {0, 0, 5}, {1, 0, 0}},
    {"EqualDistancesMoveTheEnd", {0, 0, 3}, {1, 0, 3}, {0, 0, 0}, {1, 0, 0}},
    {"BelowThePlaneByDistance", {0, 0, -4}, {0, 0, 1}, {0, 0, -5}, {0, 0, 0}},
};

class PlacePath : public Sweeps, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlacePath, MovesTheNearerEndOntoThePlane) {
    const PlaceCase& c = GetParam();
    const CurvePtr path = line(c.start, c.end);
    THolder<kernel::BODY, CDeleteEntity> wire(curveToWire(path.get()));
    THolder<kernel::BODY, CDeleteEntity> sheet(makeTestBody(1));
    kernel::BODY* copy = nullptr;
    // The face lends only its plane, here z = 0. The moved path comes back as a new body through
    // the last argument.
    ASSERT_EQ(placePathOnPlane(wire.get(), kernel_test::facesOf(sheet.get())[0]->geometry(), &copy), 1);
    // The copy belongs to the caller; without a holder it would be left over in the count of
    // TearDown.
    THolder<kernel::BODY, CDeleteEntity> placed(copy);
    EXPECT_LT(kernel::distance(wireStartPoint(copy), c.placedStart), 1e-9);
    EXPECT_LT(kernel::distance(wireEndPoint(copy), c.placedEnd), 1e-9);
    // The move has to be made on the copy, so the wire passed in still starts where the host's
    // curve does.
    EXPECT_LT(kernel::distance(wireStartPoint(wire.get()), {c.start.x, c.start.y, c.start.z}), 1e-9)
        << "the path itself stays";
}

INSTANTIATE_TEST_SUITE_P(Wire, PlacePath, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sweeps, MarkAllButLastMarksTheOthersAndHandsBackTheLast) {
    // None, one and several: with 0 there is no last face and null comes back, with 1 the only
    // face comes back and nothing is marked.
    for (int count : {0, 1, 3}) {
        THolder<kernel::BODY, CDeleteEntity> body(makeTestBody(3));
        const std::vector<kernel::FACE*> faces = kernel_test::facesOf(body.get());
        // Needs a body of at least three faces, since the range takes the first count of them.
        std::vector<kernel::ENTITY*> v(faces.begin(), faces.begin() + count);
        kernel::ENTITY* last = markAllButLast(v);
        EXPECT_EQ(last, count ? faces[count - 1] : nullptr) << count;
        // The test for empty goes first because count - 1 is -1 for no faces and would turn into a
        // huge size. With 3 faces, 2 stay in the vector.
        EXPECT_TRUE(v.empty() || v.size() == std::size_t(count - 1)) << count;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(findMarker(faces[i]) != nullptr, i < count - 1) << count << " face " << i;
    }
}

} // namespace

namespace {

// A tube thicker than its path is tight folds over itself on the inside of
// the bend: a solid that encloses some space twice.
TEST_F(Sweeps, AlongAPathTighterThanTheProfileIsRefused) {
    const CDbAcisEntityData in = region(circle({0, 0, 0}, 3));
    CDbAcisEntityData out;
    // The path bends with radius 2 and the profile has radius 3, so the tube reaches 1 past the
    // centre of the bend. The arc starts at the origin and runs three quarters of a turn.
    const CurvePtr path = arc({2, 0, 0}, 2, 0, 1.5 * pi, {0, 1, 0}, {-1, 0, 0});
    lastErrorCode = kUntouched;
    EXPECT_EQ(modeler.extrudeAlongPath(in, &out, path.get(), 3), 0);
    // Here the sweep fails with an error number of its own, where the refused box gives 0.
    EXPECT_NE(lastErrorCode, 0);
    EXPECT_NE(lastErrorCode, kUntouched);
    expectRefused(out);
}

} // namespace
