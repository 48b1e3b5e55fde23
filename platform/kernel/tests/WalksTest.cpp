// The bounded walks: where a ring or chain ends, and that a damaged cycle
// is cut at the limit and says so.

#include "kernel/Walks.h"
#include "kernel/Kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kernel;

namespace {

struct WalkCase {
    const char* name;
    std::vector<int> next; // the next of each coedge by index, -1 for none
    int start;
    bool ring;               // ringFrom, else chainFrom
    std::vector<int> visits; // the first coedges visited
    long long count;         // how many visits in all
    bool cut;
};

class Walks : public testing::TestWithParam<WalkCase> {};

TEST_P(Walks, EndWhereTheChainEnds) {
    const WalkCase& w = GetParam();
    std::vector<COEDGE*> coedges;
    for (std::size_t i = 0; i < w.next.size(); ++i)
        coedges.push_back(new COEDGE());
    for (std::size_t i = 0; i < w.next.size(); ++i)
        coedges[i]->set_next(w.next[i] < 0 ? nullptr : coedges[w.next[i]]);
    auto index = [&](COEDGE* c) {
        return static_cast<int>(std::find(coedges.begin(), coedges.end(), c) - coedges.begin());
    };

    std::vector<int> visits;
    long long count = 0;
    auto visit = [&](COEDGE* c) {
        if (visits.size() < w.visits.size() + 2)
            visits.push_back(index(c));
        ++count;
    };
    bool cut = false;
    COEDGE* start = w.start < 0 ? nullptr : coedges[w.start];
    if (w.ring) {
        auto walk = ringFrom(start);
        for (COEDGE* c : walk)
            visit(c);
        cut = walk.cut();
    } else {
        auto walk = chainFrom(start);
        for (COEDGE* c : walk)
            visit(c);
        cut = walk.cut();
    }
    if (visits.size() > w.visits.size())
        visits.resize(w.visits.size());
    EXPECT_EQ(visits, w.visits);
    EXPECT_EQ(count, w.count);
    EXPECT_EQ(cut, w.cut);
    for (COEDGE* c : coedges)
        api_del_entity(c);
}

INSTANTIATE_TEST_SUITE_P(
    RingsAndChains, Walks,
    testing::Values(WalkCase{"ring_closed", {1, 2, 0}, 0, true, {0, 1, 2}, 3, false},
                    WalkCase{"ring_from_the_middle", {1, 2, 0}, 1, true, {1, 2, 0}, 3, false},
                    WalkCase{"ring_of_one", {0}, 0, true, {0}, 1, false},
                    WalkCase{"ring_open_ending_at_itself", {1, 2, 2}, 0, true, {0, 1, 2}, 3, false},
                    WalkCase{"ring_open_ending_at_null", {1, -1}, 0, true, {0, 1}, 2, false},
                    WalkCase{"ring_empty", {}, -1, true, {}, 0, false},
                    // A cycle that misses the start never comes back to it.
                    WalkCase{
                        "ring_cycle_past_the_start", {1, 2, 1}, 0, true, {0, 1, 2, 1}, kChainLimit, true},
                    WalkCase{"chain_to_null", {1, 2, -1}, 0, false, {0, 1, 2}, 3, false},
                    WalkCase{"chain_empty", {}, -1, false, {}, 0, false},
                    // A chain does not stop at its start: a cycle is damage.
                    WalkCase{"chain_cycle", {1, 0}, 0, false, {0, 1, 0, 1}, kChainLimit, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
