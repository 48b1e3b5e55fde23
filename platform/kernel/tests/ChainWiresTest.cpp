// Wire bodies of edges that chain in either direction: the sense each coedge
// takes, rings and open chains, and the chains refused.
#include "kernel/ChainWires.h"

#include "kernel/Allocator.h"
#include "kernel/Api.h"
#include "kernel/EdgeMakers.h"
#include "kernel/Topology.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

using namespace kernel;

namespace {

using Segment = std::pair<SPAposition, SPAposition>;

// Makes one free line edge per segment. Neighbouring edges meet only by position here; sharing
// vertices is left to the wire call. The check is an EXPECT because a gtest ASSERT cannot be used
// in a function that returns a value.
std::vector<EDGE*> makeEdges(const std::vector<Segment>& segments) {
    std::vector<EDGE*> edges;
    for (const Segment& s : segments) {
        EDGE* e = nullptr;
        EXPECT_TRUE(api_make_line_edge(s.first, s.second, e).ok());
        edges.push_back(e);
    }
    return edges;
}

// Deletes the edges that no coedge uses. is_alive has to be asked before coedge(), since an edge
// may already have gone together with a wire body.
void deleteFree(std::vector<EDGE*>& edges) {
    for (EDGE* e : edges)
        if (e && is_alive(e) && !e->coedge())
            api_del_entity(e);
}

struct ChainCase {
    const char* name;
    std::vector<Segment> segments;
    int error; // 0 when the wire is made
    // One sense per edge in the given order, FORWARD where the chain runs from the edge's start to
    // its end. Empty for refused chains.
    std::vector<REVBIT> senses;
    bool ring = false;
    friend std::ostream& operator<<(std::ostream& os, const ChainCase& c) { return os << c.name; }
};

const SPAposition A{0, 0, 0}, B{1, 0, 0}, C{1, 1, 0}, D{0, 1, 0};

// In MixedSenses the chain runs A, B, C, D, A; the second edge was made from C to B and the fourth
// from A to D, so both are REVERSED. In FirstAgainst the second edge meets the first at B, so the
// first must run from A to B, against its own direction. In GapAfterATurn the chain has reached C,
// and the third edge has no end there.
const ChainCase kChains[] = {
    {"AllAlong", {{A, B}, {B, C}, {C, D}, {D, A}}, 0, {FORWARD, FORWARD, FORWARD, FORWARD}, true},
    {"MixedSenses", {{A, B}, {C, B}, {C, D}, {A, D}}, 0, {FORWARD, REVERSED, FORWARD, REVERSED}, true},
    {"FirstAgainst", {{B, A}, {B, C}, {C, A}}, 0, {REVERSED, FORWARD, FORWARD}, true},
    {"EndsWithinResabs",
     {{A, B}, {SPAposition(1, 0, 5e-7), C}, {C, SPAposition(0, 0, 5e-7)}},
     0,
     {FORWARD, FORWARD, FORWARD},
     true},
    {"OpenChain", {{A, B}, {C, B}, {C, D}}, 0, {FORWARD, REVERSED, FORWARD}, false},
    {"SingleEdge", {{A, B}}, 0, {FORWARD}, false},
    {"Gap", {{A, B}, {C, D}}, err::BadTopology, {}},
    {"GapAfterATurn", {{A, B}, {C, B}, {A, D}}, err::BadTopology, {}},
};

class ChainWire : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainWire, SensesFollowTheChain) {
    const ChainCase& c = GetParam();
    std::vector<EDGE*> edges = makeEdges(c.segments);
    // The vertices before the call, to compare with after a refusal.
    std::vector<std::pair<VERTEX*, VERTEX*>> ends;
    for (EDGE* e : edges)
        ends.emplace_back(e->start(), e->end());
    BODY* body = nullptr;
    const outcome result = api_make_chain_wire_body(static_cast<int>(edges.size()), edges.data(), body);
    EXPECT_EQ(result.error_number(), c.error);
    if (c.error) {
        EXPECT_EQ(body, nullptr);
        // Vertices merged before the gap was found are split again.
        for (std::size_t i = 0; i < edges.size(); ++i) {
            EXPECT_EQ(edges[i]->coedge(), nullptr);
            EXPECT_EQ(edges[i]->start(), ends[i].first) << i;
            EXPECT_EQ(edges[i]->end(), ends[i].second) << i;
        }
        deleteFree(edges);
        return;
    }
    ASSERT_NE(body, nullptr);
    COEDGE* first = body->wire()->coedge();
    COEDGE* c0 = first;
    for (std::size_t i = 0; i < c.senses.size(); ++i) {
        ASSERT_EQ(c0->edge(), edges[i]) << i;
        EXPECT_EQ(c0->sense(), c.senses[i]) << i;
        if (i + 1 < c.senses.size()) {
            // Compares vertex pointers, so ends that merely coincide in position would fail.
            EXPECT_EQ(c0->end(), c0->next()->start()) << i;
            c0 = c0->next();
        }
    }
    // c0 is now the last coedge.
    EXPECT_EQ(c0->end() == first->start(), c.ring);
    if (c.ring) {
        EXPECT_EQ(c0->next(), first);
        EXPECT_EQ(first->previous(), c0);
    } else {
        // The ends of an open chain link to themselves, not to null.
        EXPECT_EQ(c0->next(), c0);
        EXPECT_EQ(first->previous(), first);
    }
    ENTITY_LIST problems;
    ASSERT_TRUE(api_check_entity(body, &problems).ok());
    EXPECT_TRUE(problems.empty());
    ENTITY_LIST vertices;
    ASSERT_TRUE(api_get_vertices(body, vertices).ok());
    // A ring has as many vertices as edges, an open chain one more: three open edges give 4, where
    // unmerged ends would give 6.
    EXPECT_EQ(vertices.count(), static_cast<int>(c.segments.size()) + (c.ring ? 0 : 1));
    api_del_entity(body);
}

INSTANTIATE_TEST_SUITE_P(ChainWires, ChainWire, ::testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChainWires, RefusesNoEdgesNullAndUsedEdges) {
    BODY* body = nullptr;
    EXPECT_EQ(api_make_chain_wire_body(0, nullptr, body).error_number(), err::NullArgument);
    std::vector<EDGE*> edges = makeEdges({{A, B}, {B, C}});
    EDGE* withNull[] = {edges[0], nullptr};
    EXPECT_EQ(api_make_chain_wire_body(2, withNull, body).error_number(), err::NullArgument);
    BODY* used = nullptr;
    ASSERT_TRUE(api_make_chain_wire_body(1, &edges[1], used).ok());
    // The second edge now belongs to the other wire, so the whole list is refused although the
    // first edge is free.
    EXPECT_EQ(api_make_chain_wire_body(2, edges.data(), body).error_number(), err::BadTopology);
    EXPECT_EQ(body, nullptr);
    api_del_entity(used);
    deleteFree(edges);
}

} // namespace
