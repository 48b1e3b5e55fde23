// The engine's measures: refused inputs, edge lengths of curved edges, and
// bodies combined without a boolean.
#include "kernel_occt/MassProperties.h"
#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

using namespace kernel;
using namespace kernel_test;

namespace {

struct RefusedCase {
    // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // Gets a sound block and one of its edges; each row uses what it needs and returns the outcome
    // of its call.
    std::function<outcome(BODY* body, EDGE* edge)> call;
    friend std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }
};

// Each row spoils one argument and keeps the others valid, so the refusal can only come from that
// one.
const RefusedCase kRefusedCases[] = {
    {"mass_of_null",
     [](BODY*, EDGE*) {
         MassProperties p;
         return api_body_mass_props(nullptr, 1e-3, 0, p);
     }},
    {"mass_at_no_accuracy",
     [](BODY* b, EDGE*) {
         MassProperties p;
         return api_body_mass_props(b, 0, 0, p);
     }},
    {"mass_of_negative_plates",
     [](BODY* b, EDGE*) {
         MassProperties p;
         return api_body_mass_props(b, 1e-3, -1, p);
     }},
    {"box_of_an_edge",
     [](BODY*, EDGE* e) {
         SPAbox box;
         // The cast changes only the static type, so the call has to look at the entity itself to
         // find out that it is no body.
         return api_body_box(reinterpret_cast<BODY*>(e), box);
     }},
    {"area_of_an_edge",
     [](BODY*, EDGE* e) {
         double a, r;
         return api_ent_area(e, 0.01, a, r);
     }},
    {"length_of_a_body",
     [](BODY* b, EDGE*) {
         double l;
         return api_edge_length(reinterpret_cast<EDGE*>(b), l);
     }},
    {"combine_into_itself", [](BODY* b, EDGE*) { return api_combine_body(b, b); }},
};

class MeasuresRefuse : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MeasuresRefuse, WithAnOutcome) {
    BODY* block = makeBlock(0, 0, 0, 1, 1, 1);
    ENTITY_LIST edges;
    ASSERT_TRUE(api_get_edges(block, edges).ok());
    EXPECT_FALSE(GetParam().call(block, static_cast<EDGE*>(edges[0])).ok());
    // A refused call must leave the block as it was. This matters most for combine_into_itself,
    // where moving the lumps and then deleting the source would destroy the target too.
    double volume = 0, area = 0;
    ASSERT_TRUE(api_body_mass(block, volume, area).ok());
    EXPECT_NEAR(volume, 1, 1e-9);
    api_del_entity(block);
}

INSTANTIATE_TEST_SUITE_P(Inputs, MeasuresRefuse, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EdgeLength, OfACircleIsItsCircumference) {
    BODY* wire = makeCircleWire(3);
    ENTITY_LIST edges;
    ASSERT_TRUE(api_get_edges(wire, edges).ok());
    ASSERT_EQ(edges.count(), 1);
    double length = 0;
    ASSERT_TRUE(api_edge_length(static_cast<EDGE*>(edges[0]), length).ok());
    // Radius 3 gives 2 pi * 3 = 6 pi, held to a tolerance that a length summed over coarse chords
    // would miss.
    EXPECT_NEAR(length, 6 * M_PI, 1e-9);
    api_del_entity(wire);
}

TEST(CombineBody, MovesTheLumpsAndMeasuresThemTogether) {
    BODY* into = makeBlock(0, 0, 0, 1, 1, 1);
    // Lies 8 above the first block, so the two lumps never touch.
    BODY* from = makeBlock(0, 0, 9, 1, 1, 10);
    ASSERT_TRUE(api_combine_body(from, into).ok());
    // The source is used up by the call, which leaves only the target to delete.
    EXPECT_FALSE(is_alive(from));
    MassProperties p;
    ASSERT_TRUE(api_body_mass_props(into, 1e-6, 0, p).ok());
    EXPECT_NEAR(p.volume, 2, 1e-9);
    // Equal volumes with centres at z = 0.5 and 9.5 average to 5, a point in the gap between the
    // blocks.
    EXPECT_NEAR(p.centroid.z(), 5, 1e-9);
    api_del_entity(into);
}

} // namespace
