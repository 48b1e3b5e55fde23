// Picking and topology queries as the drafting host makes them: the bridge
// loaded with dlopen, a body from another program's SAT file, both exported
// objects (the viewer answers none of them).
#include "BridgeLoader.h"

#include <host/CModeler.h>
#include <host/HostMatrix.h>
#include <host/geodata.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

class PickingHost : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_bridge.loaded()) << m_bridge.error();
        m_object = GetParam() ? m_bridge.createModeler() : m_bridge.createViewer();
        ASSERT_NE(m_object, nullptr);
    }
    bool modeler() const { return GetParam(); }
    // Radius 10 from z = -10 to z = 10.
    static CDbAcisEntityData cylinder() {
        return CDbAcisEntityData(fixtureText("sat/dagmc_cylinder_v1900.sat"), CDbAcisEntityData::Solid);
    }

    BridgeLoader m_bridge;
    CModeler* m_object = nullptr;
};

TEST_P(PickingHost, PicksTheCapUnderTheCursorAndListsItsEdges) {
    const CDbAcisEntityData e = cylinder();
    const Point3 point{3, 0, 0}, up{0, 0, 1};
    CModeler::Handles faces, edges;
    ASSERT_EQ(m_object->pickFaces(e, &point, &up, 0.01, 0, &faces), modeler() ? 1 : 0);
    if (!modeler()) {
        EXPECT_TRUE(faces.empty());
        return;
    }
    ASSERT_EQ(faces.size(), 1u);
    ASSERT_EQ(m_object->getEdgesOf(faces[0], &edges), 1);
    EXPECT_EQ(edges.size(), 1u);
    int count = 0;
    ASSERT_EQ(m_object->getFaceCount(e, &count), 1);
    EXPECT_EQ(count, 3);
}

TEST_P(PickingHost, EdgeCurvesBelongToTheHost) {
    CModeler::Curves curves;
    const int result = m_object->getEdgeCurves(cylinder(), &curves);
    ASSERT_EQ(result, modeler() ? 1 : 0);
    if (modeler()) {
        EXPECT_FALSE(curves.empty());
    }
    for (geodata::curve* c : curves) {
        Point3 start;
        EXPECT_TRUE(c->startPoint(start));
        delete c;
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, PickingHost, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "modeler" : "viewer"; });

} // namespace
