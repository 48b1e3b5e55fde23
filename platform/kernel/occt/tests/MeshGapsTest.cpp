// Closing a face's mesh against its boundary where the engine left it bare.
#include "MeshGaps.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

using kernel::occt::gapFillers;

namespace {

using Triangles = std::vector<std::array<int, 3>>;
using Segments = std::vector<std::pair<int, int>>;
using Places = std::vector<std::array<double, 2>>;

struct GapCase {
    const char* name;
    Triangles triangles;
    Segments boundary;
    Places at;
    std::size_t fillers;
    friend std::ostream& operator<<(std::ostream& os, const GapCase& c) { return os << c.name; }
};

const Places kSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Segments kSquareLoop{{0, 1}, {1, 2}, {2, 3}, {3, 0}};

// A sliver of a cone face as the engine meshed it: the polygons of its two
// edges (0 1 2 3 and 0 4 5 6 3) cross in the parameter plane, and only the
// two triangles at its far end were made.
const Places kSliver{{5.577370753, -0.218671991}, {5.706813948, -0.134221760}, {5.841414526, -0.073977833},
                     {5.980203396, -0.033243298}, {5.653242584, -0.169056967}, {5.737456387, -0.123963287},
                     {5.853605037, -0.074521650}};
const Segments kSliverLoop{{3, 2}, {2, 1}, {1, 0}, {0, 4}, {4, 5}, {5, 6}, {6, 3}};

const GapCase kGapCases[] = {
    {"meshed_whole", {{0, 1, 2}, {0, 2, 3}}, kSquareLoop, kSquare, 0},
    {"bare", {}, kSquareLoop, kSquare, 2},
    {"sliver_covered_at_one_end", {{2, 1, 6}, {2, 6, 3}}, kSliverLoop, kSliver, 3},
    // Nothing is mended where the mesh does not fit the boundary.
    {"triangle_turned_the_other_way", {{0, 2, 1}}, kSquareLoop, kSquare, 0},
    {"boundary_not_closed", {}, {{0, 1}, {1, 2}, {2, 3}}, kSquare, 0},
};

class MeshGaps : public ::testing::TestWithParam<GapCase> {};

TEST_P(MeshGaps, FillersCloseTheMeshAgainstItsBoundary) {
    const GapCase& c = GetParam();
    const Triangles fillers = gapFillers(c.triangles, c.boundary, c.at);
    ASSERT_EQ(fillers.size(), c.fillers);
    if (fillers.empty())
        return;
    // Each boundary segment once, the way it runs; every other triangle
    // edge against its neighbour's.
    std::map<std::pair<int, int>, int> used;
    Triangles all = c.triangles;
    all.insert(all.end(), fillers.begin(), fillers.end());
    for (const auto& t : all)
        for (int j = 0; j < 3; ++j)
            ++used[{t[j], t[(j + 1) % 3]}];
    for (const auto& s : c.boundary) {
        EXPECT_EQ(used[s], 1) << s.first << "-" << s.second;
        EXPECT_EQ(used.count({s.second, s.first}), 0u) << s.first << "-" << s.second;
        used.erase(s);
    }
    for (const auto& [e, count] : used) {
        EXPECT_EQ(count, 1) << e.first << "-" << e.second;
        auto back = used.find({e.second, e.first});
        EXPECT_TRUE(back != used.end() && back->second == 1) << e.first << "-" << e.second;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshGaps, ::testing::ValuesIn(kGapCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
