// Rays against bodies and faces, box tests and smooth edge chains, on
// blocks and wires with hand-known hits.
#include "kernel_occt/RayTests.h"
#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

using namespace kernel;
using namespace kernel_test;

namespace {

// Fires rays at a ten-unit block, at its single faces and at a plain box, then follows smooth edge
// chains along polygon wires. The body and box rays are tables of cases whose directions are
// normalised before the call, so parameters read as distances from the root. Bodies sit in an
// owning pointer whose deleter hands them back to the kernel, which also covers a test that stops
// at a failed assertion. Entities in the hit lists belong to those bodies and are used only while
// they live.
struct Deleter {
    void operator()(BODY* b) const { api_del_entity(b); }
};
using Body = std::unique_ptr<BODY, Deleter>;

struct RayCase {
    const char* name;
    SPAposition root;
    SPAvector dir;
    double radius;
    // How many hits to return, counted from the root; 0 asks for every hit, as ThroughTwoFaces (0,
    // two hits) and FirstOnly (1, one hit) show on the same ray.
    int wanted;
    std::vector<int> kinds; // 0 face, 1 edge, 2 vertex, in order
    // Distance of each hit from the root, parallel to kinds. From z = 20 downwards the top at z =
    // 10 gives 10 and the bottom at z = 0 gives 20.
    std::vector<double> params;
};

std::ostream& operator<<(std::ostream& os, const RayCase& c) {
    return os << c.name;
}

// Any other entity gives -1, which no case expects, so a stray hit fails the comparison of kinds.
int kindOf(const ENTITY* e) {
    return is_FACE(e) ? 0 : is_EDGE(e) ? 1 : is_VERTEX(e) ? 2 : -1;
}

class BodyRay : public ::testing::TestWithParam<RayCase> {};

TEST_P(BodyRay, HitsInOrderAlongTheRay) {
    const RayCase& c = GetParam();
    Body block(makeBlock(0, 0, 0, 10, 10, 10));
    ENTITY_LIST hits;
    // Starts with a stale value: the call has to replace the contents, or the size check below
    // fails, even for cases without hits.
    std::vector<double> params{99};
    ASSERT_TRUE(
        api_ray_test_body(c.root, normalise(c.dir), c.radius, c.wanted, block.get(), hits, params).ok());
    std::vector<int> kinds;
    for (ENTITY* e : hits)
        kinds.push_back(kindOf(e));
    EXPECT_EQ(kinds, c.kinds);
    // Must stop here on a mismatch, because the loop indexes both lists by the same i.
    ASSERT_EQ(params.size(), c.params.size());
    for (std::size_t i = 0; i < params.size(); ++i)
        EXPECT_NEAR(params[i], c.params[i], 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyRay,
    ::testing::Values(RayCase{"ThroughTwoFaces", {5, 5, 20}, {0, 0, -1}, 0.01, 0, {0, 0}, {10, 20}},
                      RayCase{"FirstOnly", {5, 5, 20}, {0, 0, -1}, 0.01, 1, {0}, {10}},
                      RayCase{"PointingAway", {5, 5, 20}, {0, 0, 1}, 0.01, 0, {}, {}},
                      RayCase{"Beside", {20, 5, 20}, {0, 0, -1}, 0.01, 0, {}, {}},
                      // 0.2 beside the face y = 10: its top and bottom edges along x.
                      RayCase{"BesideTwoEdges", {5, 10.2, 20}, {0, 0, -1}, 0.5, 0, {1, 1}, {10, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaceRay, GivesTheFaceAndItsEdgesNearTheRay) {
    Body block(makeBlock(0, 0, 0, 10, 10, 10));
    ENTITY_LIST faces;
    ASSERT_TRUE(api_get_faces(block.get(), faces).ok());
    int hitFaces = 0, hitEdges = 0;
    for (ENTITY* f : faces) {
        std::vector<ray_hit> hits;
        // The ray runs 0.2 inside the face x = 10, so that face's edges at the top and bottom lie
        // within the radius 0.5, while the face itself is parallel to the ray and is not hit.
        ASSERT_TRUE(api_ray_test_face({9.8, 5, 20}, {0, 0, -1}, 0.5, static_cast<FACE*>(f), hits).ok());
        for (const ray_hit& h : hits) {
            hitFaces += is_FACE(h.entity);
            hitEdges += is_EDGE(h.entity);
        }
    }
    EXPECT_EQ(hitFaces, 2); // top and bottom
    EXPECT_EQ(hitEdges, 4); // x = 10 at the top and bottom, each from two faces
}

TEST(RayTests, RefusedInputs) {
    Body block(makeBlock(0, 0, 0, 1, 1, 1));
    ENTITY_LIST hits;
    std::vector<double> params;
    EXPECT_FALSE(api_ray_test_body({0, 0, 5}, {0, 0, -1}, 0, 0, nullptr, hits, params).ok());
    // Only a negative radius is wrong here; the body and direction are valid.
    EXPECT_FALSE(api_ray_test_body({0, 0, 5}, {0, 0, -1}, -1, 0, block.get(), hits, params).ok());
    std::vector<ray_hit> faceHits;
    EXPECT_FALSE(api_ray_test_face({0, 0, 5}, {0, 0, -1}, 0, nullptr, faceHits).ok());
    ENTITY_LIST chain;
    EXPECT_FALSE(api_tangent_chain(nullptr, chain).ok());
}

struct BoxCase {
    const char* name;
    SPAposition root;
    SPAvector dir;
    bool hit;
};

std::ostream& operator<<(std::ostream& os, const BoxCase& c) {
    return os << c.name;
}

class BoxRay : public ::testing::TestWithParam<BoxCase> {};

// The box is the unit cube. A root inside it counts as a hit, a box wholly behind the root does
// not, and a ray lying in the face y = 1 still touches.
TEST_P(BoxRay, Answers) {
    const BoxCase& c = GetParam();
    EXPECT_EQ(ray_hits_box(c.root, normalise(c.dir), SPAbox({0, 0, 0}, {1, 1, 1}), 1e-6), c.hit);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxRay,
                         ::testing::Values(BoxCase{"Through", {0.5, 0.5, 5}, {0, 0, -1}, true},
                                           BoxCase{"Away", {0.5, 0.5, 5}, {0, 0, 1}, false},
                                           BoxCase{"Inside", {0.5, 0.5, 0.5}, {1, 0, 0}, true},
                                           BoxCase{"Diagonal", {-1, -1, -1}, {1, 1, 1}, true},
                                           BoxCase{"Beside", {2, 0.5, 5}, {0, 0, -1}, false},
                                           BoxCase{"AlongAFace", {0.5, 1, 5}, {0, 0, -1}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TangentChain, FollowsSmoothJoinsOnly) {
    // Straight on across (5, 0, 0) and (10, 0, 0), then a corner.
    Body wire(makePolygonWire({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {15, 0, 0}, {15, 5, 0}}, false));
    ENTITY_LIST edges;
    ASSERT_TRUE(api_get_edges(wire.get(), edges).ok());
    ASSERT_EQ(edges.count(), 4);
    ENTITY_LIST chain;
    // Starts from the middle straight edge, so the chain has to grow in both directions to reach
    // three edges.
    ASSERT_TRUE(api_tangent_chain(static_cast<EDGE*>(edges[1]), chain).ok());
    ASSERT_EQ(chain.count(), 3);
    // The starting edge comes first in the chain, whichever way the chain then grows.
    EXPECT_EQ(chain[0], edges[1]);
    EXPECT_LT(chain.lookup(edges[3]), 0);
    ENTITY_LIST corner;
    ASSERT_TRUE(api_tangent_chain(static_cast<EDGE*>(edges[3]), corner).ok());
    EXPECT_EQ(corner.count(), 1);
}

TEST(TangentChain, TurningBackIsNoSmoothJoin) {
    Body wire(makePolygonWire({{0, 0, 0}, {5, 0, 0}, {2, 0, 0}}, false));
    ENTITY_LIST edges, chain;
    ASSERT_TRUE(api_get_edges(wire.get(), edges).ok());
    // The two edges share the line y = z = 0 but run in opposite directions at (5, 0, 0), so
    // comparing tangent lines without their sense would wrongly join them.
    ASSERT_TRUE(api_tangent_chain(static_cast<EDGE*>(edges[0]), chain).ok());
    EXPECT_EQ(chain.count(), 1);
}

} // namespace
