// Snap and grip points as the drafting host gets them: the bridge loaded with
// dlopen, bodies from other programs' SAT files, both exported objects.
#include "BridgeLoader.h"

#include <host/CModeler.h>
#include <host/HostRecords.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Loads the bridge library for each test, creates a modeler or a viewer from it according to the
// test parameter, and asks that object for grip and snap points of bodies read from SAT fixtures.
// The same expectations run against both objects, so the two have to answer alike. A failed ASSERT
// in SetUp keeps the test body from running, which is why the tests use m_object without checking
// it.
class SnapHost : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_bridge.loaded()) << m_bridge.error();
        m_object = GetParam() ? m_bridge.createModeler() : m_bridge.createViewer();
        ASSERT_NE(m_object, nullptr);
    }
    static CDbAcisEntityData fixture(const char* name) {
        return CDbAcisEntityData(fixtureText(name), CDbAcisEntityData::Solid);
    }
    static bool holds(const std::vector<Point3>& points, const Point3& p) {
        return std::any_of(points.begin(), points.end(), [&](const Point3& q) { return q.samePoint(p); });
    }

    BridgeLoader m_bridge;
    CModeler* m_object = nullptr;
};

// Radius 10 from z = -10 to z = 10.
TEST_P(SnapHost, CylinderGripsAreItsVerticesAndCapCentres) {
    std::vector<Point3> out = {{1, 2, 3}};
    ASSERT_EQ(m_object->getGripPoints(fixture("sat/dagmc_cylinder_v1900.sat"), &out), 1);
    // One entry was there before the call and four are new: the vertices (10, 0, -10) and (10, 0,
    // 10) and the two cap centres on the axis. The order of the new ones is left open here.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_TRUE(out[0].samePoint({1, 2, 3})) << "appended";
    for (const Point3& p : {Point3{10, 0, -10}, Point3{10, 0, 10}, Point3{0, 0, -10}, Point3{0, 0, 10}})
        EXPECT_TRUE(holds(out, p)) << p.x << " " << p.y << " " << p.z;
}

TEST_P(SnapHost, CylinderCentresAndQuadrantsPerCircle) {
    std::vector<SnapPoint> out;
    Point3 none;
    ASSERT_EQ(m_object->getSnapPoints(fixture("sat/dagmc_cylinder_v1900.sat"), SnapCenter | SnapQuadrant,
                                      &none, &none, &none, &out),
              1);
    ASSERT_EQ(out.size(), 10u);
    // Per edge: its centre first, then its four quadrant points on its own plane.
    for (std::size_t edge = 0; edge < 2; ++edge) {
        // With five candidates per circle, indices 0 and 5 are the centres, 1 to 4 and 6 to 9 the
        // quadrants.
        const SnapPoint& centre = out[edge * 5];
        EXPECT_EQ(centre.type, SnapCenter);
        for (std::size_t i = 1; i < 5; ++i) {
            const SnapPoint& q = out[edge * 5 + i];
            EXPECT_EQ(q.type, SnapQuadrant);
            EXPECT_NEAR(q.z, centre.z, 1e-9);
            // The circles have radius 10 about the z axis, so x * x + y * y is 100.
            EXPECT_NEAR(q.x * q.x + q.y * q.y, 100, 1e-9);
        }
    }
}

TEST_P(SnapHost, WholeSphereGripIsItsCentre) {
    std::vector<Point3> out;
    ASSERT_EQ(m_object->getGripPoints(fixture("sat/meshkit_sphere_v1600.sat"), &out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].samePoint({0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Objects, SnapHost, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "modeler" : "viewer"; });

} // namespace
