// Sections and slices through the modeler's interface: the host curves of a
// plane section, cross-section regions with their colour, the parts of a
// slice with their volumes, and the cache after each.
#include "ACIS/AsColors.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "ACIS/CAsViewer.h"
#include "kernel_testing/TestBodies.h"

#include <host/geodata.h>
#include <kernel/Api.h>
#include <kernel/Topology.h>
#include <kernel_occt/Boolean.h>

#include <kernel/Options.h>

#include <gtest/gtest.h>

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

// Square root of the sum of squares, so it takes a difference of two points as well as a free
// vector; {3, 4, 0} gives 5.
double length(const Point3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// googletest builds a new fixture for each test, so each one starts with an empty cache and no
// curves. Tests append to curves and leave the freeing to TearDown.
class Sectioning : public ::testing::Test {
protected:
    // The kernel must be running before a test makes its first body, so this comes ahead of any
    // call to record().
    void SetUp() override {
        acis_bridge::startModelerKernel();
        // A part that is the whole body keeps its text only within one second.
        kernel::set_save_date("Sat Dec 19 12:00:00 2026");
    }
    // The order matters. The modeler is a member and is destroyed after this method returns, so
    // its cached bodies are dropped here, while the kernel is still running.
    void TearDown() override {
        // The fixed save date is kernel state, not part of the fixture; null takes it back so that
        // it does not carry over into later tests.
        kernel::set_save_date(nullptr);
        // The curves that sectionCurves appends belong to the caller, as does the line that one
        // test puts in itself. Both are deleted here.
        for (geodata::curve* c : curves)
            delete c;
        modeler.cache().clear();
        acis_bridge::stopModelerKernel();
    }

    // Takes over the body: the holder deletes it unless deliverCreatedBody takes it. The body ends
    // up in the modeler's cache under the text written to the returned record, which is why tests
    // can expect the input to be cached from the start.
    CDbAcisEntityData record(kernel::BODY* body, Type type = Type::Solid) {
        THolder<kernel::BODY, CDeleteEntity> held(body);
        CDbAcisEntityData out;
        deliverCreatedBody(modeler.cache(), held, type, &out);
        return out;
    }

    // The -1 defaults are values no measurement gives, so a record that fails to restore also
    // fails the volume and area checks that follow.
    struct Mass {
        double volume = -1, area = -1;
    };

    // Measured on the record's text afresh.
    Mass massOf(const CDbAcisEntityData& e) {
        // Restoring from the text gives a body separate from the cached one, so the measurement
        // shows what the host would get from the record.
        std::unique_ptr<CAsObj> obj(CAsViewer::restoreFromSat(e));
        EXPECT_NE(obj, nullptr);
        if (!obj)
            return {};
        Mass m;
        EXPECT_TRUE(kernel::api_body_mass(obj->getBody(), m.volume, m.area).ok());
        return m;
    }

    CAsModeler modeler;
    std::vector<geodata::curve*> curves;
};

// One plane against one body. The counts and the total length describe what sectionCurves should
// append, not what the vector holds in all.
struct CurveCase {
    const char* name;
    // A factory and not a body, because the table is initialised before main, when the kernel has
    // not been started; the test calls it after SetUp.
    std::function<kernel::BODY*()> body;
    Point3 point, normal;
    int lines, ellipses;
    double length; // of all curves together
    friend std::ostream& operator<<(std::ostream& os, const CurveCase& c) { return os << c.name; }
};

// The lengths follow from the shapes. The plane z = 3 cuts the 2 by 4 by 6 box in a rectangle of 2
// * (2 + 4) = 12, and x = 11 cuts the moved box in 2 * (4 + 6) = 20. A sphere of radius 5 cut at z
// = 3 gives a circle of radius 4, length 8 pi. Some normals are not of unit length or point
// downwards, which must not change the result.
const CurveCase kCurveCases[] = {
    {"box_through_centre", [] { return makeBlock(0, 0, 0, 2, 4, 6); }, {1, 2, 3}, {0, 0, 2}, 4, 0, 12},
    {"box_missed", [] { return makeBlock(0, 0, 0, 2, 4, 6); }, {0, 0, 7}, {0, 0, 1}, 0, 0, 0},
    // The plane misses the box unless the body's transform is applied.
    {"moved_box",
     [] {
         // Unmoved, the box spans x from 0 to 2; the translation by 10 takes it to 10 to 12,
         // around the plane x = 11.
         kernel::BODY* b = makeBlock(0, 0, 0, 2, 4, 6);
         kernel::api_apply_transf(b, kernel::translate_transf(kernel::SPAvector(10, 0, 0)));
         return b;
     },
     {11, 0, 0},
     {1, 0, 0},
     4,
     0,
     20},
    {"cylinder_across_axis", [] { return makeCylinder(2, 5); }, {0, 0, 1}, {0, 0, -1}, 0, 1, 4 * pi},
    {"sphere_off_centre", [] { return makeSphere(5); }, {0, 0, 3}, {0, 0, 1}, 0, 1, 8 * pi},
};

class SectionCurves : public Sectioning, public ::testing::WithParamInterface<CurveCase> {};

// Counts the appended curves by kind and adds up their lengths, so a missing, doubled or badly
// trimmed curve shows even where the edge order is unknown.
TEST_P(SectionCurves, AppendOneHostCurvePerEdge) {
    const CurveCase& c = GetParam();
    const CDbAcisEntityData in = record(c.body());
    curves.push_back(new geodata::line()); // the host's own, kept
    // A plane that misses the body is still a success: box_missed expects 1 here and no new curve.
    ASSERT_EQ(modeler.sectionCurves(in, &curves, &c.point, &c.normal), 1);
    ASSERT_EQ(static_cast<int>(curves.size()), 1 + c.lines + c.ellipses);
    int lines = 0, ellipses = 0;
    double total = 0;
    // Starts at 1 to pass over the line pushed before the call, which must still be first.
    for (std::size_t i = 1; i < curves.size(); ++i) {
        if (auto* l = dynamic_cast<geodata::line*>(curves[i])) {
            ++lines;
            total += length({l->end.x - l->start.x, l->end.y - l->start.y, l->end.z - l->start.z});
        } else if (auto* e = dynamic_cast<geodata::ellipse*>(curves[i])) {
            ++ellipses;
            EXPECT_DOUBLE_EQ(e->ratio, 1.0);
            // Radius times swept angle, which is an arc's length only for a circle; the ratio
            // check just above ensures that. Radius 4 over 2 pi gives 8 pi.
            total += length(e->majorAxis) * std::abs(e->endParam - e->startParam);
        }
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(ellipses, c.ellipses);
    EXPECT_NEAR(total, c.length, 1e-7);
    EXPECT_TRUE(modeler.cache().contains(in));
}

// The engine gives the oblique section of a torus as splines; each host
// spline lies in the plane, says so, and ends where its edge ends, so that
// together they close up.
TEST_F(Sectioning, SplineSectionsArePlanarAndCutToTheirEdges) {
    const CDbAcisEntityData in = record(kernel_test::makeTorus(3, 1));
    // The normal leans towards x, so the plane is neither across the torus axis nor along it, and
    // the section is not made of circles.
    const Point3 point{0, 0, 0.2}, normal{0.2, 0, 1};
    ASSERT_EQ(modeler.sectionCurves(in, &curves, &point, &normal), 1);
    ASSERT_EQ(curves.size(), 4u);
    // The normal is not of unit length (the square root of 1.04, about 1.02), so the dot products
    // below are divided by this to give a cosine and true distances.
    const double n = length(normal);
    std::vector<Point3> ends;
    for (geodata::curve* c : curves) {
        auto* s = dynamic_cast<geodata::aspline*>(c);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->flags & geodata::SplinePlanar);
        const Point3 m = s->planeNormal;
        // The absolute value accepts a plane normal pointing either way; a result of 1 also needs
        // the spline's own normal to be a unit vector.
        EXPECT_NEAR(std::abs(m.x * normal.x + m.y * normal.y + m.z * normal.z) / n, 1.0, 1e-9);
        // A spline stays within the convex hull of its control points, so control points in the
        // plane put the whole curve there.
        for (const Point3& p : s->controlPoints)
            EXPECT_NEAR((p.x - point.x) * normal.x / n + (p.y - point.y) * normal.y / n +
                            (p.z - point.z) * normal.z / n,
                        0, 1e-6);
        Point3 a, b;
        ASSERT_TRUE(s->startPoint(a));
        ASSERT_TRUE(s->endPoint(b));
        ends.push_back(a);
        ends.push_back(b);
    }
    // Each end also counts itself. A loose end therefore gives 1 and fails, while two ends that
    // meet give 2. A spline closed on itself passes too, since its start and end coincide.
    for (const Point3& p : ends) {
        int meeting = 0;
        for (const Point3& q : ends)
            if (length({p.x - q.x, p.y - q.y, p.z - q.z}) < 1e-6)
                ++meeting;
        EXPECT_EQ(meeting % 2, 0);
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Plane, SectionCurves, ::testing::ValuesIn(kCurveCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RegionCase {
    const char* name;
    std::function<kernel::BODY*()> body;
    Point3 point, normal;
    double area;
    friend std::ostream& operator<<(std::ostream& os, const RegionCase& c) { return os << c.name; }
};

// Areas by hand: x = 1 cuts the box in 4 * 6 = 24, the cylinder of radius 2 gives pi * 4, and the
// sphere of radius 5 cut at z = -3 gives a circle of radius 4, so 16 pi.
const RegionCase kRegionCases[] = {
    {"box_through_centre", [] { return makeBlock(0, 0, 0, 2, 4, 6); }, {1, 2, 3}, {1, 0, 0}, 24},
    {"cylinder_across_axis", [] { return makeCylinder(2, 5); }, {0, 0, 2}, {0, 0, 1}, 4 * pi},
    {"sphere_off_centre", [] { return makeSphere(5); }, {0, 0, -3}, {0, 0, 1}, 16 * pi},
};

class SectionRegions : public Sectioning, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(SectionRegions, GiveAColouredRegionOfTheCrossSection) {
    const RegionCase& c = GetParam();
    const CDbAcisEntityData in = record(c.body());
    CDbAcisEntityData out;
    // The last argument is the colour that the faces and edges of the region are checked for
    // below.
    ASSERT_EQ(modeler.sectionRegion(in, &out, &c.point, &c.normal, 5), 1);
    EXPECT_EQ(out.getType(), Type::Region);
    const Mass m = massOf(out);
    // A region is a flat sheet, so it has area but encloses no volume.
    EXPECT_NEAR(m.volume, 0, 1e-9);
    EXPECT_NEAR(m.area, c.area, 1e-6);
    EXPECT_TRUE(modeler.cache().contains(in));
    EXPECT_TRUE(modeler.cache().contains(out));
    // Colours are read from the cached body, whereas the mass above was measured on one restored
    // from the text.
    kernel::BODY* region = modeler.cache().getObject(out)->getBody();
    kernel::ENTITY_LIST faces, edges;
    ASSERT_TRUE(kernel::api_get_faces(region, faces).ok());
    ASSERT_TRUE(kernel::api_get_edges(region, edges).ok());
    // Without this check a region with no faces would pass the colour loop unnoticed.
    EXPECT_GT(faces.count(), 0);
    for (kernel::ENTITY* f : faces)
        EXPECT_EQ(getEntityColor(f), 5);
    for (kernel::ENTITY* e : edges)
        EXPECT_EQ(getEntityColor(e), 5);
}

INSTANTIATE_TEST_SUITE_P(Plane, SectionRegions, ::testing::ValuesIn(kRegionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty region would be cached under an empty text; it is refused.
TEST_F(Sectioning, RegionOfAMissingPlaneIsRefused) {
    const CDbAcisEntityData in = record(makeBlock(0, 0, 0, 2, 2, 2));
    // The text and type stand for an earlier result, so that a write to the record on refusal
    // would show.
    CDbAcisEntityData out("kept", Type::Solid);
    const Point3 point{0, 0, 5}, normal{0, 0, 1};
    EXPECT_EQ(modeler.sectionRegion(in, &out, &point, &normal, 5), 0);
    // A plane that misses is refused without a kernel error, unlike the zero normal in
    // RefusedInputsLeaveTheCacheAsItWas.
    EXPECT_EQ(modeler.lastError(), 0);
    EXPECT_EQ(out.getSat(), "kept");
    EXPECT_EQ(modeler.cache().size(), 1u);
}

// The volumes come from a box of base 2 * 4 = 8. The plane z = 1.5 leaves 8 * 1.5 = 12 below and 8
// * 4.5 = 36 above, 48 together; a plane through the centre leaves 24 on each side.
struct SliceCase {
    const char* name;
    Point3 point, normal;
    // When false, the test passes a null side point, which asks for both parts: first the one
    // behind the normal, then the one ahead of it.
    bool withSide;
    Point3 side;
    int result;
    double first, second; // volumes; -1 for a cleared record
    // Whether the input's text is still in the cache afterwards. That holds when the slice is
    // refused and when a part is the whole body; a real cut drops it.
    bool inputCached;
    friend std::ostream& operator<<(std::ostream& os, const SliceCase& c) { return os << c.name; }
};

// The box runs from 0 to 2, 4 and 6.
const SliceCase kSliceCases[] = {
    {"positive_side", {0, 0, 1.5}, {0, 0, 1}, true, {1, 1, 5}, 1, 36, -1, false},
    {"negative_side", {0, 0, 1.5}, {0, 0, 2}, true, {1, 1, -9}, 1, 12, -1, false},
    {"side_misses_body", {0, 0, 7}, {0, 0, 1}, true, {0, 0, 8}, 1, -1, -1, false},
    // An untouched body comes back under the same text.
    {"side_holds_body", {0, 0, 7}, {0, 0, 1}, true, {0, 0, 1}, 1, 48, -1, true},
    {"side_on_plane", {0, 0, 1.5}, {0, 0, 1}, true, {5, 5, 1.5}, 0, -1, -1, true},
    {"both_parts", {0, 0, 1.5}, {0, 0, 1}, false, {}, 1, 12, 36, false},
    {"both_parts_reversed", {1, 2, 3}, {-1, 0, 0}, false, {}, 1, 24, 24, false},
    {"both_parts_oblique", {1, 2, 3}, {1, 1, 1}, false, {}, 1, 24, 24, false},
    {"both_parts_one_empty", {0, 0, 9}, {0, 0, 1}, false, {}, 1, 48, -1, true},
};

class Slices : public Sectioning, public ::testing::WithParamInterface<SliceCase> {};

TEST_P(Slices, KeepThePartsAsAsked) {
    const SliceCase& c = GetParam();
    // The block is recorded as a sheet although it is solid, so the type check below shows that
    // parts take the input's type and not one derived from their geometry.
    const CDbAcisEntityData in = record(makeBlock(0, 0, 0, 2, 4, 6), Type::Sheet);
    // Both records start filled, so a cleared one can be told from one never touched.
    CDbAcisEntityData out[2] = {CDbAcisEntityData("old", Type::Solid), CDbAcisEntityData("old", Type::Solid)};
    ASSERT_EQ(modeler.slice(in, out, &c.point, &c.normal, c.withSide ? &c.side : nullptr), c.result);
    // Holds for side_on_plane too: a side point that lies on the plane selects no part and returns
    // 0 without a kernel error.
    EXPECT_EQ(modeler.lastError(), 0);
    EXPECT_EQ(modeler.cache().contains(in), c.inputCached);
    // Builds the expected cache size: one for a kept input, then one for each part with a new
    // text. A part equal to the input shares its entry and adds nothing.
    std::size_t cached = c.inputCached ? 1 : 0;
    const double volumes[2] = {c.first, c.second};
    for (int i = 0; i < 2; ++i) {
        if (volumes[i] < 0) {
            EXPECT_TRUE(out[i].getSat().empty()) << i;
            EXPECT_EQ(out[i].getType(), Type::None) << i;
            continue;
        }
        if (out[i].getSat() != in.getSat())
            ++cached;
        EXPECT_EQ(out[i].getType(), Type::Sheet) << i;
        EXPECT_TRUE(modeler.cache().contains(out[i])) << i;
        EXPECT_NEAR(massOf(out[i]).volume, volumes[i], 1e-6) << i;
    }
    // The exact size shows that no intermediate body stays in the cache.
    EXPECT_EQ(modeler.cache().size(), cached);
}

INSTANTIATE_TEST_SUITE_P(Plane, Slices, ::testing::ValuesIn(kSliceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sectioning, SlicedSphereHalvesMakeTheWhole) {
    const CDbAcisEntityData in = record(makeSphere(3));
    CDbAcisEntityData out[2];
    const Point3 point{0, 0, 1}, normal{0, 0, 1};
    ASSERT_EQ(modeler.slice(in, out, &point, &normal, nullptr), 1);
    // With no side point the part behind the normal comes first, so for a normal along +z the
    // first record is the lower part.
    const double below = massOf(out[0]).volume, above = massOf(out[1]).volume;
    EXPECT_NEAR(above, pi * 4 * 7 / 3.0, 1e-6); // pi h^2 (3r - h) / 3, h = 2
    EXPECT_NEAR(below + above, 4 * pi * 27 / 3.0, 1e-6);
}

// Refused requests treat outputs differently: curves and the region's record stay as they were,
// while slice empties its records even when it fails.
TEST_F(Sectioning, RefusedInputsLeaveTheCacheAsItWas) {
    const CDbAcisEntityData in = record(makeBlock(0, 0, 0, 2, 2, 2));
    const Point3 point{1, 1, 1}, zero{0, 0, 0}, up{0, 0, 1};
    CDbAcisEntityData out[2] = {CDbAcisEntityData("old", Type::Solid), CDbAcisEntityData("old", Type::Solid)};

    // A zero normal fails in the kernel, with its number.
    EXPECT_EQ(modeler.sectionCurves(in, &curves, &point, &zero), 0);
    EXPECT_EQ(modeler.lastError(), kernel::err::ZeroVector);
    EXPECT_TRUE(curves.empty());
    EXPECT_EQ(modeler.sectionRegion(in, &out[0], &point, &zero, 1), 0);
    EXPECT_EQ(modeler.lastError(), kernel::err::ZeroVector);
    EXPECT_EQ(out[0].getSat(), "old");
    EXPECT_EQ(modeler.slice(in, out, &point, &zero, &up), 0);
    EXPECT_EQ(modeler.lastError(), kernel::err::ZeroVector);
    // The same record still read "old" after the failed region request; slice clears it before
    // failing.
    EXPECT_TRUE(out[0].getSat().empty());
    EXPECT_EQ(modeler.slice(in, out, &point, &zero, nullptr), 0);
    EXPECT_TRUE(modeler.cache().contains(in));

    // Null pointers.
    EXPECT_EQ(modeler.sectionCurves(in, nullptr, &point, &up), 0);
    EXPECT_EQ(modeler.sectionCurves(in, &curves, nullptr, &up), 0);
    EXPECT_EQ(modeler.sectionRegion(in, nullptr, &point, &up, 1), 0);
    EXPECT_EQ(modeler.sectionRegion(in, &out[0], &point, nullptr, 1), 0);
    EXPECT_EQ(modeler.slice(in, nullptr, &point, &up, nullptr), 0);
    EXPECT_EQ(modeler.slice(in, out, nullptr, &up, nullptr), 0);

    EXPECT_TRUE(curves.empty());
    EXPECT_EQ(modeler.cache().size(), 1u);
    EXPECT_TRUE(modeler.cache().contains(in));

    // An entity that does not restore.
    const CDbAcisEntityData junk("not a body", Type::Solid);
    EXPECT_EQ(modeler.sectionCurves(junk, &curves, &point, &up), 0);
    EXPECT_EQ(modeler.sectionRegion(junk, &out[0], &point, &up, 1), 0);
    // The earlier slices have cleared the records, so this one is filled again to make the
    // emptiness check below mean something.
    out[1] = CDbAcisEntityData("old", Type::Solid);
    EXPECT_EQ(modeler.slice(junk, out, &point, &up, nullptr), 0);
    EXPECT_TRUE(out[1].getSat().empty());
    EXPECT_TRUE(curves.empty());
    EXPECT_TRUE(modeler.cache().contains(in));
}

} // namespace
