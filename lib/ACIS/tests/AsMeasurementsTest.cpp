// Measures through the modeler's interface: boxes with and without a host
// matrix, perimeters and areas, and the mass properties of solids and plane
// regions against the formulas of the shapes.
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "kernel_testing/TestBodies.h"

#include <host/HostMatrix.h>
#include <host/HostRecords.h>
#include <host/geodata.h>
#include <kernel/Math.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

using kernel_test::makeBlock;
using kernel_test::makeCylinder;
using kernel_test::makeSphere;
using Type = CDbAcisEntityData::EType;

namespace {

const double pi = M_PI;
// Marks slots that a call must leave alone. 7.5 is exact in binary, so EXPECT_EQ can compare it
// without a tolerance.
constexpr double kUntouched = 7.5;

class Measuring : public ::testing::Test {
protected:
    void SetUp() override { acis_bridge::startModelerKernel(); }
    // The modeler is a member and is destroyed only after TearDown, so its cache is emptied by
    // hand first, while the kernel is still running.
    void TearDown() override {
        modeler.cache().clear();
        acis_bridge::stopModelerKernel();
    }

    // Takes over the body: the holder owns it from the first line, so callers pass a fresh one and
    // do not use it again. The type is what the caller says, not something worked out from the
    // body.
    CDbAcisEntityData record(kernel::BODY* body, Type type = Type::Solid) {
        THolder<kernel::BODY, CDeleteEntity> held(body);
        CDbAcisEntityData out;
        deliverCreatedBody(modeler.cache(), held, type, &out);
        return out;
    }

    // The cross-section of a block or cylinder as a region.
    CDbAcisEntityData region(kernel::BODY* body, Point3 point, Point3 normal) {
        // The body becomes a solid record first, because the section works on records. The checks
        // are EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one; after a failure the caller goes on with whatever is in out.
        const CDbAcisEntityData solid = record(body);
        CDbAcisEntityData out;
        EXPECT_EQ(modeler.sectionRegion(solid, &out, &point, &normal, 1), 1);
        EXPECT_EQ(out.getType(), Type::Region);
        return out;
    }

    CAsModeler modeler;
};

// Prefills a whole result record, so that a test can tell a slot that was written from one that
// was skipped. R needs an array member named values.
template <typename R> R untouchedRecord() {
    R r;
    std::fill(std::begin(r.values), std::end(r.values), kUntouched);
    return r;
}

std::vector<double> sorted(const double* v, int n) {
    std::vector<double> out(v, v + n);
    std::sort(out.begin(), out.end());
    return out;
}

// The moments take mass equal to volume, that is, a density of 1. The body is a function because
// the table exists before the kernel is started.
struct SolidCase {
    const char* name;
    std::function<kernel::BODY*()> body;
    double volume;
    Point3 centroid;
    double ixx, iyy, izz; // about the centroid
    friend std::ostream& operator<<(std::ostream& os, const SolidCase& c) { return os << c.name; }
};

const double cylinderVolume = pi * 4 * 5;
const double sphereVolume = 4.0 / 3.0 * pi * 125;
// Box: V(b² + c²)/12 with sides 2, 4, 6 gives the factors 16 + 36 = 52, 4 + 36 = 40 and 4 + 16 =
// 20, so 208, 160 and 80. Cylinder, r = 2 and h = 5: V(3r² + h²)/12 gives 37/12 across the axis
// and r²/2 = 2 along it. Sphere, r = 5: 2r²/5 = 10.
const SolidCase kSolidCases[] = {
    {"box",
     [] { return makeBlock(0, 0, 0, 2, 4, 6); },
     48,
     {1, 2, 3},
     48 * 52 / 12.0,
     48 * 40 / 12.0,
     48 * 20 / 12.0},
    {"cylinder",
     [] { return makeCylinder(2, 5); },
     cylinderVolume,
     {0, 0, 2.5},
     cylinderVolume * 37 / 12,
     cylinderVolume * 37 / 12,
     cylinderVolume * 2},
    {"sphere",
     [] { return makeSphere(5); },
     sphereVolume,
     {0, 0, 0},
     sphereVolume * 10,
     sphereVolume * 10,
     sphereVolume * 10},
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one Measuring already has.
class SolidMass : public Measuring, public ::testing::WithParamInterface<SolidCase> {};

TEST_P(SolidMass, MatchesTheFormulasOfTheShape) {
    const SolidCase& c = GetParam();
    const std::vector<CDbAcisEntityData> in{record(c.body())};
    const HostMatrix identity;
    // Both records are prefilled, since the test also checks what a run with solids alone does to
    // the region record.
    SolidMassProperties solids = untouchedRecord<SolidMassProperties>();
    RegionMassProperties regions = untouchedRecord<RegionMassProperties>();
    ASSERT_EQ(modeler.getMassProperties(&in, &identity, &solids, &regions), MassSolidsFilled);
    const double* v = solids.values;
    // A relative bound, because the volumes run from 48 to about 524: it allows 0.096 on the box
    // and about 1.05 on the sphere.
    const double rel = 2e-3;
    EXPECT_NEAR(v[6], c.volume, c.volume * rel);
    EXPECT_NEAR(v[7], c.centroid.x, 1e-3);
    EXPECT_NEAR(v[8], c.centroid.y, 1e-3);
    EXPECT_NEAR(v[9], c.centroid.z, 1e-3);
    EXPECT_NEAR(v[10], c.ixx, c.ixx * rel);
    EXPECT_NEAR(v[11], c.iyy, c.iyy * rel);
    EXPECT_NEAR(v[12], c.izz, c.izz * rel);
    // The products of inertia are zero for these symmetric, axis-aligned bodies. A bound relative
    // to zero would allow nothing, so it is scaled by izz instead.
    for (int i = 13; i < 16; ++i)
        EXPECT_NEAR(v[i], 0, c.izz * rel) << i;
    // Gyration radii are sqrt(I / V) with the centroidal moments: for the box sqrt(208 / 48),
    // about 2.08, and sqrt(80 / 48), about 1.29.
    EXPECT_NEAR(v[16], std::sqrt(c.ixx / c.volume), 1e-2);
    EXPECT_NEAR(v[18], std::sqrt(c.izz / c.volume), 1e-2);
    // With zero products of inertia the principal moments equal the three diagonal ones, though
    // perhaps in another order, so both sides are sorted: 80, 160, 208 for the box. The expected
    // side comes from the measured slots 10 to 12, which were checked above.
    const std::vector<double> principal = sorted(v + 19, 3), expected = sorted(&v[10], 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(principal[i], expected[i], expected[i] * rel) << i;
    // Slots 22 to 30 hold three axes of three doubles. Only their length is checked, because equal
    // moments, as in the cylinder and the sphere, leave the directions free.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(std::hypot(v[22 + 3 * axis], v[23 + 3 * axis], v[24 + 3 * axis]), 1, 1e-9);
    // Area and perimeter of the region record are set to zero even when no region was measured;
    // slot 8, the first after them, shows that the centroid is left alone.
    EXPECT_EQ(regions.values[6], 0);
    EXPECT_EQ(regions.values[7], 0);
    EXPECT_EQ(regions.values[8], kUntouched);
}

INSTANTIATE_TEST_SUITE_P(Solids, SolidMass, ::testing::ValuesIn(kSolidCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Measuring, SolidsAreMeasuredInTheFrameOfTheMatrix) {
    const std::vector<CDbAcisEntityData> in{record(makeBlock(0, 0, 0, 2, 4, 6))};
    HostMatrix shifted;
    // Only the origin is set and the identity flag stays as constructed. The block spans x from 0
    // to 2, so its box must run from 10 to 12 and its centroid move from 1 to 11.
    shifted.O = {10, 0, 0};
    SolidMassProperties solids;
    RegionMassProperties regions;
    ASSERT_EQ(modeler.getMassProperties(&in, &shifted, &solids, &regions), MassSolidsFilled);
    EXPECT_NEAR(solids.values[0], 10, 1e-6);
    EXPECT_NEAR(solids.values[3], 12, 1e-6);
    EXPECT_NEAR(solids.values[7], 11, 1e-6);
}

TEST_F(Measuring, ASolidsOwnTransformIsKept) {
    kernel::BODY* block = makeBlock(0, 0, 0, 2, 4, 6);
    // The lifted block spans z from 10 to 16 with its centroid at 13, the other has its centroid
    // at 3. Equal volumes of 48 give (13 + 3) / 2 = 8 and a top of 16; were the transform lost,
    // these would read 3 and 6.
    block->set_transform(new kernel::TRANSFORM(kernel::translate_transf({0, 0, 10})));
    const std::vector<CDbAcisEntityData> in{record(block), record(makeBlock(0, 0, 0, 2, 4, 6))};
    const HostMatrix identity;
    SolidMassProperties solids;
    RegionMassProperties regions;
    ASSERT_EQ(modeler.getMassProperties(&in, &identity, &solids, &regions), MassSolidsFilled);
    EXPECT_NEAR(solids.values[6], 96, 1e-6);
    EXPECT_NEAR(solids.values[9], 8, 1e-6);
    EXPECT_NEAR(solids.values[5], 16, 1e-6);
}

TEST_F(Measuring, ASheetIsMeasuredWithTheSolidsAndKeepsTheGyrationRadii) {
    const std::vector<CDbAcisEntityData> in{record(kernel_test::makeSplineSheet(), Type::Sheet)};
    const HostMatrix identity;
    SolidMassProperties solids = untouchedRecord<SolidMassProperties>();
    RegionMassProperties regions;
    ASSERT_EQ(modeler.getMassProperties(&in, &identity, &solids, &regions), MassSolidsFilled);
    // A sheet has no volume, so a radius sqrt(I / V) would divide by zero. Slots 16 to 18
    // therefore keep their old contents, although the call still reports the solid record as
    // filled.
    EXPECT_NEAR(solids.values[6], 0, 1e-12);
    for (int i = 16; i < 19; ++i)
        EXPECT_EQ(solids.values[i], kUntouched) << i;
}

TEST_F(Measuring, AnEmptyInputFillsOnlyAreaAndPerimeter) {
    const std::vector<CDbAcisEntityData> in;
    const HostMatrix identity;
    SolidMassProperties solids = untouchedRecord<SolidMassProperties>();
    RegionMassProperties regions = untouchedRecord<RegionMassProperties>();
    EXPECT_EQ(modeler.getMassProperties(&in, &identity, &solids, &regions), 0);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(solids.values[i], kUntouched) << i;
    // The comparison binds tighter than the conditional, so this reads (i == 6 || i == 7) ? 0 :
    // kUntouched: a return of 0 does not mean that the region record is unchanged.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(regions.values[i], i == 6 || i == 7 ? 0 : kUntouched) << i;
}

// The point fixes the height of the cut through the body, whose normal is +z in the test, so the
// centroid's z equals the point's z.
struct RegionCase {
    const char* name;
    std::function<kernel::BODY*()> body;
    Point3 point;
    double area, perimeter;
    Point3 centroid;
    double ixx, iyy; // area moments about the centroid
    friend std::ostream& operator<<(std::ostream& os, const RegionCase& c) { return os << c.name; }
};

// The 2 x 4 plate has bh³/12 = 2 * 64 / 12 about x and 4 * 8 / 12 about y. For the circle with r =
// 2, the area πr², the perimeter 2πr and the moment πr⁴/4 all come to 4π, so this case cannot show
// up a mix-up among them.
const RegionCase kRegionCases[] = {
    {"square",
     [] { return makeBlock(0, 0, 0, 2, 4, 6); },
     {1, 2, 1},
     8,
     12,
     {1, 2, 1},
     2 * 64 / 12.0,
     4 * 8 / 12.0},
    {"circle", [] { return makeCylinder(2, 5); }, {0, 0, 1}, 4 * pi, 4 * pi, {0, 0, 1}, 4 * pi, 4 * pi},
};

class RegionMass : public Measuring, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(RegionMass, GivesAreaMomentsOfThePlate) {
    const RegionCase& c = GetParam();
    const std::vector<CDbAcisEntityData> in{region(c.body(), c.point, {0, 0, 1})};
    const HostMatrix identity;
    SolidMassProperties solids = untouchedRecord<SolidMassProperties>();
    RegionMassProperties regions;
    ASSERT_EQ(modeler.getMassProperties(&in, &identity, &solids, &regions), MassRegionsFilled);
    const double* v = regions.values;
    EXPECT_NEAR(v[6], c.area, 1e-4);
    EXPECT_NEAR(v[7], c.perimeter, 1e-6);
    EXPECT_NEAR(v[8], c.centroid.x, 1e-6);
    EXPECT_NEAR(v[9], c.centroid.y, 1e-6);
    // Both cases cut at z = 1, which is why the literal 1 fits. A case at another height would
    // need its own value here.
    for (int i : {2, 5, 10, 20, 23})
        EXPECT_NEAR(v[i], 1, 1e-9) << i; // the plane offset
    EXPECT_NEAR(v[11], c.ixx, c.ixx * 1e-4);
    EXPECT_NEAR(v[12], c.iyy, c.iyy * 1e-4);
    EXPECT_NEAR(v[13], 0, 1e-6);
    EXPECT_NEAR(v[14], std::sqrt(c.ixx / c.area), 1e-4);
    EXPECT_NEAR(v[15], std::sqrt(c.iyy / c.area), 1e-4);
    // With regions alone the solid record is not written at all, unlike the region record, whose
    // slots 6 and 7 are zeroed when there are only solids.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(solids.values[i], kUntouched) << i;
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionMass, ::testing::ValuesIn(kRegionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The two regions are passed in this order, and the order matters: the first one facing along the
// measuring axis sets the plane.
struct PlaneCase {
    const char* name;
    Point3 firstPoint, firstNormal, secondPoint, secondNormal;
    double area;   // measured in total
    double offset; // of the measuring plane
    friend std::ostream& operator<<(std::ostream& os, const PlaneCase& c) { return os << c.name; }
};

// Sections of a 2 x 4 block, each of area 8.
const PlaneCase kPlaneCases[] = {
    {"same_plane_both", {1, 2, 1}, {0, 0, 1}, {1, 2, 1}, {0, 0, 1}, 16, 1},
    {"other_offset_skipped", {1, 2, 1}, {0, 0, 1}, {1, 2, 3}, {0, 0, 1}, 8, 1},
    {"opposite_later_skipped", {1, 2, 1}, {0, 0, 1}, {1, 2, 1}, {0, 0, -1}, 8, 1},
    {"opposite_first_measured_no_reference", {1, 2, 1}, {0, 0, -1}, {1, 2, 3}, {0, 0, 1}, 16, 3},
};

class RegionPlanes : public Measuring, public ::testing::WithParamInterface<PlaneCase> {};

// A later region at another offset, or facing the other way, is skipped, leaving area 8. A first
// region facing -z is still measured but sets no plane, so the second one at z = 3 does: the area
// is 8 + 8 = 16 and the offset 3.
TEST_P(RegionPlanes, KeepToTheFirstPlaneAlongTheMeasuringAxis) {
    const PlaneCase& c = GetParam();
    const std::vector<CDbAcisEntityData> in{
        region(makeBlock(0, 0, 0, 2, 4, 6), c.firstPoint, c.firstNormal),
        region(makeBlock(0, 0, 0, 2, 4, 6), c.secondPoint, c.secondNormal)};
    const HostMatrix identity;
    SolidMassProperties solids;
    RegionMassProperties regions;
    ASSERT_EQ(modeler.getMassProperties(&in, &identity, &solids, &regions), MassRegionsFilled);
    EXPECT_NEAR(regions.values[6], c.area, 1e-4);
    EXPECT_NEAR(regions.values[2], c.offset, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Planes, RegionPlanes, ::testing::ValuesIn(kPlaneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Measuring, TheMeasuringPlaneFollowsTheMatrix) {
    // A quarter turn about x: the measuring z axis is the world's y axis.
    HostMatrix turn;
    // X keeps its default, so a point maps to x * X + y * Y + z * Z: the section's centre (1, 2,
    // 3) goes to (1, -3, 2). That gives the offset 2 and the centroid (1, -3) below.
    turn.Y = {0, 0, 1};
    turn.Z = {0, -1, 0};
    turn.identity = false;
    const std::vector<CDbAcisEntityData> in{region(makeBlock(0, 0, 0, 2, 4, 6), {1, 2, 3}, {0, 1, 0})};
    SolidMassProperties solids;
    RegionMassProperties regions;
    ASSERT_EQ(modeler.getMassProperties(&in, &turn, &solids, &regions), MassRegionsFilled);
    const double* v = regions.values;
    EXPECT_NEAR(v[2], 2, 1e-9);
    EXPECT_NEAR(v[6], 12, 1e-4);
    EXPECT_NEAR(v[8], 1, 1e-6);
    EXPECT_NEAR(v[9], -3, 1e-6);
    // The cut at y = 2 is 2 wide and 6 high: area 12, 2 * 216 / 12 = 36 and 6 * 8 / 12 = 4. The
    // bounds are 1e-4 of each moment.
    EXPECT_NEAR(v[11], 36, 36e-4);
    EXPECT_NEAR(v[12], 4, 4e-4);
}

TEST_F(Measuring, SolidsAndRegionsTogetherFillBothRecords) {
    const std::vector<CDbAcisEntityData> in{record(makeSphere(1)),
                                            region(makeBlock(0, 0, 0, 2, 4, 6), {1, 2, 1}, {0, 0, 1})};
    const HostMatrix identity;
    SolidMassProperties solids;
    RegionMassProperties regions;
    // The result is a set of bits, one for each record filled. Each kind goes to its own record:
    // the sphere does not add to the region's area, nor the plate to the volume.
    EXPECT_EQ(modeler.getMassProperties(&in, &identity, &solids, &regions),
              MassSolidsFilled | MassRegionsFilled);
    EXPECT_NEAR(solids.values[6], 4.0 / 3.0 * pi, 1e-2);
    EXPECT_NEAR(regions.values[6], 8, 1e-4);
}

struct BoxCase {
    const char* name;
    HostMatrix matrix;
    Point3 min, max;
    friend std::ostream& operator<<(std::ostream& os, const BoxCase& c) { return os << c.name; }
};

// The flag contradicts the origin on purpose: the expected box is moved by (10, 20, 30), so a
// shortcut that trusts the flag would fail.
HostMatrix shiftedButFlaggedIdentity() {
    HostMatrix m;
    m.O = {10, 20, 30};
    m.identity = true;
    return m;
}

// Turns about z, taking (x, y) to (-y, x). The block's y range 0 to 4 becomes x from -4 to 0, so
// the new minimum is not the image of the old one; the box has to be formed after the turn.
HostMatrix quarterTurn() {
    HostMatrix m;
    m.X = {0, 1, 0};
    m.Y = {-1, 0, 0};
    m.identity = false;
    return m;
}

const BoxCase kBoxCases[] = {
    {"identity", HostMatrix{}, {0, 0, 0}, {2, 4, 6}},
    {"identity_flag_with_translation", shiftedButFlaggedIdentity(), {10, 20, 30}, {12, 24, 36}},
    {"quarter_turn", quarterTurn(), {-4, 0, 0}, {0, 2, 6}},
};

class BoundingBoxes : public Measuring, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoundingBoxes, FollowTheMatrixDoubles) {
    const BoxCase& c = GetParam();
    const CDbAcisEntityData e = record(makeBlock(0, 0, 0, 2, 4, 6));
    Point3 min, max;
    ASSERT_EQ(modeler.getBoundingBox(e, &min, &max, &c.matrix), 1);
    EXPECT_NEAR(min.x, c.min.x, 1e-6);
    EXPECT_NEAR(min.y, c.min.y, 1e-6);
    EXPECT_NEAR(min.z, c.min.z, 1e-6);
    EXPECT_NEAR(max.x, c.max.x, 1e-6);
    EXPECT_NEAR(max.y, c.max.y, 1e-6);
    EXPECT_NEAR(max.z, c.max.z, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Matrices, BoundingBoxes, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The extremes lie on a curved face rather than at corners, so the box has to follow the surface
// itself to come within 1e-5 of the radius.
TEST_F(Measuring, TheBoxOfASphereIsTight) {
    const CDbAcisEntityData e = record(makeSphere(5));
    const HostMatrix identity;
    Point3 min, max;
    ASSERT_EQ(modeler.getBoundingBox(e, &min, &max, &identity), 1);
    EXPECT_NEAR(min.x, -5, 1e-5);
    EXPECT_NEAR(max.z, 5, 1e-5);
}

TEST_F(Measuring, PerimeterIsTheFirstFaceEdgeLengthOfARegion) {
    const CDbAcisEntityData square = region(makeBlock(0, 0, 0, 2, 4, 6), {1, 2, 1}, {0, 0, 1});
    // The cut is a 2 x 4 rectangle with one face: 2 * (2 + 4) = 12.
    double out = 0;
    ASSERT_EQ(modeler.getPerimeter(square, &out), 1);
    EXPECT_NEAR(out, 12, 1e-9);
}

TEST_F(Measuring, PerimeterOfASolidIsRefusedWithoutAnError) {
    const CDbAcisEntityData solid = record(makeBlock(0, 0, 0, 2, 4, 6));
    double out = kUntouched;
    // The return value is the sole sign of the refusal: the output keeps its old value and
    // lastError stays 0.
    EXPECT_EQ(modeler.getPerimeter(solid, &out), 0);
    EXPECT_EQ(out, kUntouched);
    EXPECT_EQ(modeler.lastError(), 0);
}

struct AreaCase {
    const char* name;
    std::function<kernel::BODY*()> body;
    double area;
    friend std::ostream& operator<<(std::ostream& os, const AreaCase& c) { return os << c.name; }
};

// The box has 2 * (8 + 12 + 24) = 88 and the sphere 4π * 25 = 100π. A body without faces is a
// success with area 0, not a refusal.
const AreaCase kAreaCases[] = {
    {"box", [] { return makeBlock(0, 0, 0, 2, 4, 6); }, 88},
    {"sphere", [] { return makeSphere(5); }, 100 * pi},
    {"wire_without_faces", [] { return kernel_test::makeWireBody(); }, 0},
};

class Areas : public Measuring, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(Areas, ReachAnAbsoluteAccuracy) {
    const AreaCase& c = GetParam();
    // Each body is recorded as a sheet, even the box and the sphere, so the expected areas do not
    // depend on a Solid type.
    const CDbAcisEntityData e = record(c.body(), Type::Sheet);
    // No area is negative, so the wire case passes only if the call really writes its 0.
    double out = -1;
    ASSERT_EQ(modeler.getArea(e, &out), 1);
    // The bound is the same for all sizes; on the sphere's area of about 314 it amounts to roughly
    // 3e-6 of the value.
    EXPECT_NEAR(out, c.area, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Bodies, Areas, ::testing::ValuesIn(kAreaCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Measuring, MissingOutputsAndMatricesAreRefused) {
    const CDbAcisEntityData e = record(makeBlock(0, 0, 0, 2, 4, 6));
    const std::vector<CDbAcisEntityData> in{e};
    const HostMatrix identity;
    Point3 min, max;
    SolidMassProperties solids;
    RegionMassProperties regions;
    // Each call leaves out one argument and keeps the others valid, so a refusal can be put down
    // to that argument.
    EXPECT_EQ(modeler.getBoundingBox(e, &min, &max, nullptr), 0);
    EXPECT_EQ(modeler.getBoundingBox(e, nullptr, &max, &identity), 0);
    EXPECT_EQ(modeler.getArea(e, nullptr), 0);
    EXPECT_EQ(modeler.getMassProperties(&in, nullptr, &solids, &regions), 0);
    EXPECT_EQ(modeler.getMassProperties(nullptr, &identity, &solids, &regions), 0);
    EXPECT_EQ(modeler.getMassProperties(&in, &identity, nullptr, &regions), 0);
}

TEST_F(Measuring, AnUnknownRecordIsRefused) {
    // The text cannot be read as a body, so the failure comes from the record and not from the
    // arguments, and the output must stay as it was.
    const CDbAcisEntityData broken("not a body", Type::Solid);
    double out = kUntouched;
    EXPECT_EQ(modeler.getArea(broken, &out), 0);
    EXPECT_EQ(out, kUntouched);
}

using Owned = std::vector<std::unique_ptr<geodata::curve>>;

Owned rectangle(double w, double h) {
    Owned out;
    const Point3 p[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    // The index wraps, so the fourth line runs from p[3] back to p[0]. Neighbouring lines share
    // the very same corner values, which closes the loop without a gap.
    for (int i = 0; i < 4; ++i)
        out.push_back(std::make_unique<geodata::line>(p[i], p[(i + 1) % 4]));
    return out;
}

// A full turn from 0 to 2π makes the curve closed. Only the major axis is given, so the round
// shape rests on the defaults of geodata::ellipse.
std::unique_ptr<geodata::curve> circle(Point3 centre, double radius) {
    auto e = std::make_unique<geodata::ellipse>();
    e->centre = centre;
    e->planeNormal = {0, 0, 1};
    e->majorAxis = {radius, 0, 0};
    e->startParam = 0;
    e->endParam = 2 * pi;
    return e;
}

// The result borrows from owned and must not outlive it; passing a temporary would leave dangling
// pointers.
std::vector<geodata::curve*> pointers(const Owned& owned) {
    std::vector<geodata::curve*> out;
    for (const auto& c : owned)
        out.push_back(c.get());
    return out;
}

struct CurveRegionCase {
    const char* name;
    std::function<Owned()> curves;
    double area, perimeter; // of the first face
    Point3 centroid;
    double ixx, iyy; // of all regions, about their centroid
    friend std::ostream& operator<<(std::ostream& os, const CurveRegionCase& c) { return os << c.name; }
};

Owned twoCircles() {
    Owned out;
    out.push_back(circle({0, 0, 0}, 1));
    out.push_back(circle({10, 0, 0}, 1));
    return out;
}

// The unit circles, 10 apart, have their common centroid at x = 5. About it each adds π/4 for ixx,
// and π/4 + π * 5² for iyy by the parallel axis rule, about 158.7 together. Area and perimeter
// stay those of one circle, π and 2π.
const CurveRegionCase kCurveRegionCases[] = {
    {"rectangle", [] { return rectangle(2, 4); }, 8, 12, {1, 2, 0}, 2 * 64 / 12.0, 4 * 8 / 12.0},
    {"two_separate_circles", twoCircles, pi, 2 * pi, {5, 0, 0}, 2 * pi / 4, 2 * (pi / 4 + pi * 25)},
};

class CurveRegions : public Measuring, public ::testing::WithParamInterface<CurveRegionCase> {};

TEST_P(CurveRegions, MeasureAllLoopsButTakeAreaFromTheFirstFace) {
    const CurveRegionCase& c = GetParam();
    // Kept in a named variable because the raw pointers taken from it are used in the call below.
    const Owned owned = c.curves();
    const std::vector<geodata::curve*> in = pointers(owned);
    const HostMatrix identity;
    // The tolerances are globals of the kernel. They are read before the call and compared exactly
    // after it, so a call that changes them has to put them back.
    const double resabs = kernel::SPAresabs, resnor = kernel::SPAresnor;
    RegionMassProperties out;
    // The result is 2 for the single rectangle as well as for the two circles, so it is not a
    // count of regions.
    ASSERT_EQ(modeler.getRegionProperties(in.data(), static_cast<int>(in.size()), &identity, 0, &out), 2);
    EXPECT_EQ(kernel::SPAresabs, resabs);
    EXPECT_EQ(kernel::SPAresnor, resnor);
    EXPECT_NEAR(out.values[6], c.area, 1e-4);
    EXPECT_NEAR(out.values[7], c.perimeter, 1e-6);
    EXPECT_NEAR(out.values[8], c.centroid.x, 1e-6);
    EXPECT_NEAR(out.values[9], c.centroid.y, 1e-6);
    EXPECT_EQ(out.values[10], 0);
    EXPECT_NEAR(out.values[11], c.ixx, c.ixx * 1e-4);
    EXPECT_NEAR(out.values[12], c.iyy, c.iyy * 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Curves, CurveRegions, ::testing::ValuesIn(kCurveRegionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Measuring, RegionPropertiesRefuseCurvesWithoutARegion) {
    const Owned square = rectangle(2, 4);
    std::vector<geodata::curve*> withNull = pointers(square);
    withNull[2] = nullptr;
    // One side of the rectangle encloses nothing, so no region can be made from it.
    const std::vector<geodata::curve*> open{square[0].get()};
    const HostMatrix identity;
    RegionMassProperties out = untouchedRecord<RegionMassProperties>();
    EXPECT_EQ(modeler.getRegionProperties(withNull.data(), 0, &identity, 0, &out), 0);
    EXPECT_EQ(modeler.getRegionProperties(withNull.data(), 4, &identity, 0, &out), 0);
    // This check has to stand before the next call, which uses the same record. A count of 0 or a
    // null curve leaves the record alone, whereas the open curve gets far enough to zero the area
    // but not to write the centroid.
    EXPECT_EQ(out.values[6], kUntouched);
    EXPECT_EQ(modeler.getRegionProperties(open.data(), 1, &identity, 0, &out), 0);
    EXPECT_EQ(out.values[6], 0);
    EXPECT_EQ(out.values[8], kUntouched);
}

} // namespace
