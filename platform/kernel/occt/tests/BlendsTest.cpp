// Fillets and chamfers: volumes against hand-computed values, attributes
// staying on the faces they were on, and refused inputs changing nothing.
#include "kernel_occt/Blends.h"
#include "kernel/Api.h"
#include "kernel/Attrib.h"
#include "kernel/Topology.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/Marks.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kernel;
using namespace kernel_test;

namespace {

// The first edge of the block parallel to the z axis.
EDGE* zEdge(BODY* body) {
    ENTITY_LIST edges;
    api_get_edges(body, edges);
    for (ENTITY* e : edges) {
        auto* edge = static_cast<EDGE*>(e);
        const SPAposition s = edge->start_pos(), t = edge->end_pos();
        // An edge whose two ends agree in x and y within 1e-9 runs along z, so its length is the
        // block's height.
        if (std::abs(s.x() - t.x()) < 1e-9 && std::abs(s.y() - t.y()) < 1e-9)
            return edge;
    }
    return nullptr;
}

// A failed measurement is recorded as a test failure but does not stop the test, so the caller
// still gets a number back.
double volumeOf(BODY* b) {
    double volume = 0, area = 0;
    EXPECT_TRUE(api_body_mass(b, volume, area).ok());
    return volume;
}

const double kBox = 2.0 * 3.0 * 4.0; // edges along z are 4 long

TEST(BlendsTest, FilletRemovesTheCornerOfTheEdge) {
    BODY* body = makeBlock(0, 0, 0, 2, 3, 4);
    ENTITY_LIST faces;
    api_get_faces(body, faces);
    // The marks go on before the fillet, so a face without one afterwards must have been made by
    // it.
    for (ENTITY* f : faces)
        new MarkAttrib(f);
    ENTITY_LIST edges;
    edges.add(zEdge(body));
    const double r = 0.5;
    ASSERT_TRUE(api_fillet_edges(body, edges, r).ok());
    // The fillet takes away an r by r square less a quarter disc, along the whole edge: (1 -
    // 0.7854) * 0.25 * 4 is about 0.2146, leaving 23.7854 of the 24.
    EXPECT_NEAR(volumeOf(body), kBox - (1 - M_PI / 4) * r * r * 4.0, 1e-6);
    ENTITY_LIST after;
    api_get_faces(body, after);
    // The block's six faces and the blend.
    ASSERT_EQ(after.count(), 7);
    int unmarked = 0;
    for (ENTITY* f : after)
        unmarked += marked(f) ? 0 : 1;
    EXPECT_EQ(unmarked, 1); // only the new blend face
    api_del_entity(body);
}

TEST(BlendsTest, ChamferWithEqualDistancesCutsATriangularPrism) {
    BODY* body = makeBlock(0, 0, 0, 2, 3, 4);
    ENTITY_LIST edges;
    edges.add(zEdge(body));
    const double d = 0.5;
    ASSERT_TRUE(api_chamfer_edges(body, edges, d, d).ok());
    // The prism's section is half of a 0.5 by 0.5 square, 0.125, so 0.5 goes over the length of 4
    // and 23.5 stays.
    EXPECT_NEAR(volumeOf(body), kBox - d * d * 4.0 / 2, 1e-6);
    api_del_entity(body);
}

TEST(BlendsTest, ChamferWithTwoDistancesCutsTheirTriangle) {
    BODY* body = makeBlock(0, 0, 0, 2, 3, 4);
    ENTITY_LIST edges;
    edges.add(zEdge(body));
    ASSERT_TRUE(api_chamfer_edges(body, edges, 0.5, 1.0).ok());
    // Half of 0.5 by 1.0 over the length of 4 is 1, leaving 23. The volume is the same whichever
    // face takes the longer distance.
    EXPECT_NEAR(volumeOf(body), kBox - 0.5 * 1.0 * 4.0 / 2, 1e-6);
    api_del_entity(body);
}

// With noEdges set the list stays empty and foreignEdge is not looked at. The radius also serves
// as both chamfer distances.
struct RefusedCase {
    const char* name;
    bool foreignEdge;
    bool noEdges;
    double radius;
};

class BlendsRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(BlendsRefusedTest, LeavesTheBodyAsItWas) {
    const RefusedCase& c = GetParam();
    BODY* body = makeBlock(0, 0, 0, 2, 3, 4);
    BODY* other = makeBlock(5, 5, 5, 6, 6, 6);
    ENTITY_LIST edges;
    if (!c.noEdges)
        edges.add(zEdge(c.foreignEdge ? other : body));
    // Comparing the saved text catches a changed face, edge or point even where the volume would
    // come out the same. Both refusals run on the same body, so neither may leave a trace.
    const std::string before = saveText(body);
    EXPECT_FALSE(api_fillet_edges(body, edges, c.radius).ok());
    EXPECT_FALSE(api_chamfer_edges(body, edges, c.radius, c.radius).ok());
    EXPECT_EQ(saveText(body), before);
    api_del_entity(body);
    api_del_entity(other);
}

// The too_large radius of 5 exceeds each side of the 2 by 3 by 4 block.
INSTANTIATE_TEST_SUITE_P(Refused, BlendsRefusedTest,
                         ::testing::Values(RefusedCase{"no_edges", false, true, 0.5},
                                           RefusedCase{"foreign_edge", true, false, 0.5},
                                           RefusedCase{"too_large", false, false, 5.0},
                                           RefusedCase{"zero", false, false, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
