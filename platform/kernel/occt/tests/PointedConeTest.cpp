// Booleans that keep the apex of a pointed cone inside its side face: the
// face's loops wind once round the axis and no edge closes it at the apex.
// The result must convert back to the engine whole (not only the strip its
// loops span), have the right volume, and mesh watertight and outward.
#include "BooleanProperties.h"
#include "MeshChecks.h"

#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_occt/BodyCheck.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

using namespace kernel;
using namespace kernel_test;

namespace {

const double pi = M_PI;

BODY* movedBy(BODY* b, double x, double y, double z) {
    api_apply_transf(b, translate_transf(SPAvector(x, y, z)));
    api_change_body_trans(b, nullptr);
    return b;
}

BODY* turned(BODY* b, double angle, const SPAvector& axis) {
    api_apply_transf(b, rotate_transf(angle, axis));
    api_change_body_trans(b, nullptr);
    return b;
}

struct ApexCase {
    const char* name;
    std::function<BODY*()> blank;
    std::function<BODY*()> tool;
    BoolOp op;
    double volume;
    friend std::ostream& operator<<(std::ostream& os, const ApexCase& c) { return os << c.name; }
};

// The cone of radius 1 and height 2 has volume 2 pi / 3; what is cut off
// above z is the similar cone of height 2 - z.
double coneAbove(double z) {
    const double h = 2 - z;
    return pi * (h / 2) * (h / 2) * h / 3;
}

// What a plane parallel to the axis at distance d cuts off that cone (the
// segments of its circles, integrated over their radius).
double coneBeyond(double d) {
    const double r = 1, h = 2, s = std::sqrt(r * r - d * d);
    return h / r *
           (r * r * r * std::acos(d / r) / 3 - 2.0 / 3 * d * r * s + d * d * d / 3 * std::log((r + s) / d));
}

// What of that cone a block x >= x0, |y| <= a, z0 <= z <= z1 takes, where
// every section of the block reaches past the cone: the circle's chord strip
// less the part nearer the axis than x0, summed over z.
double coneInBlock(double x0, double a, double z0, double z1) {
    auto section = [&](double z) {
        const double r = 1 - z / 2;
        return a * std::sqrt(r * r - a * a) + r * r * std::asin(a / r) - 2 * a * x0;
    };
    const int n = 200; // Simpson's rule; the section is smooth on the range
    double sum = section(z0) + section(z1);
    for (int i = 1; i < n; ++i)
        sum += (i % 2 ? 4 : 2) * section(z0 + (z1 - z0) * i / n);
    return sum * (z1 - z0) / n / 3;
}

const ApexCase kApexCases[] = {
    // A block through the side across its seam leaves a hole in the side
    // face that the seam runs through, besides the rim.
    {"cut_a_slot_across_the_seam", [] { return pointedCone(1, 2); },
     [] { return makeBlock(0.3, -0.2, 0.3, 2, 0.2, 0.6); }, BoolOp::Subtract,
     2 * pi / 3 - coneInBlock(0.3, 0.2, 0.3, 0.6)},
    {"unite_a_bar_across_the_seam", [] { return pointedCone(1, 2); },
     [] { return makeBlock(0.3, -0.2, 0.3, 2, 0.2, 0.6); }, BoolOp::Unite,
     1.7 * 0.4 * 0.3 + 2 * pi / 3 - coneInBlock(0.3, 0.2, 0.3, 0.6)},
    // A plane across the side face's seam and its rim leaves one loop that
    // winds round the axis in several edges.
    {"cut_off_across_the_seam", [] { return pointedCone(1, 2); },
     [] { return makeBlock(0.6, -2, -1, 2, 2, 3); }, BoolOp::Subtract, 2 * pi / 3 - coneBeyond(0.6)},
    {"unite_a_block_across_the_seam", [] { return pointedCone(1, 2); },
     [] { return makeBlock(0.6, -2, -1, 2, 2, 3); }, BoolOp::Unite,
     1.4 * 4 * 4 + 2 * pi / 3 - coneBeyond(0.6)},
    {"cut_off_away_from_the_seam", [] { return pointedCone(1, 2); },
     [] { return makeBlock(-2, 0.3, -1, 2, 2, 3); }, BoolOp::Subtract, 2 * pi / 3 - coneBeyond(0.3)},
    {"common_with_a_block_across_the_seam", [] { return pointedCone(1, 2); },
     [] { return makeBlock(-2, -2, -1, 0.6, 2, 3); }, BoolOp::Intersect, 2 * pi / 3 - coneBeyond(0.6)},
    {"cut_below_a_plane", [] { return pointedCone(1, 2); }, [] { return makeBlock(-2, -2, -1, 2, 2, 0.5); },
     BoolOp::Subtract, coneAbove(0.5)},
    {"unite_a_plate_under_the_base", [] { return pointedCone(1, 2); },
     [] { return makeBlock(-2, -2, -1, 2, 2, 0); }, BoolOp::Unite, 16 + 2 * pi / 3},
    {"drill_a_blind_hole_from_the_base", [] { return pointedCone(1, 2); },
     [] { return movedBy(makeCylinder(0.3, 1.5), 0, 0, -1); }, BoolOp::Subtract,
     2 * pi / 3 - pi * 0.09 * 0.5},
    // The apex side of a cone turned off the axes, cut square by a turned block.
    {"turned_cut_below_a_plane", [] { return turned(pointedCone(1, 2), 0.7, SPAvector(1, 2, 0.5)); },
     [] { return turned(makeBlock(-2, -2, -1, 2, 2, 1.2), 0.7, SPAvector(1, 2, 0.5)); }, BoolOp::Subtract,
     coneAbove(1.2)},
};

class PointedConeTest : public ::testing::TestWithParam<ApexCase> {};

TEST_P(PointedConeTest, ResultKeepsTheApexAndMeshesClosed) {
    const ApexCase& c = GetParam();
    BODY* blank = c.blank();
    BODY* tool = c.tool();
    const outcome o = api_boolean(tool, blank, c.op);
    ASSERT_TRUE(o.ok()) << o.message();
    double volume = 0, area = 0;
    ASSERT_TRUE(api_body_mass(blank, volume, area).ok());
    EXPECT_NEAR(volume, c.volume, 1e-6 * (1 + c.volume));
    std::vector<BodyProblem> problems;
    EXPECT_TRUE(api_check_body_geometry(blank, problems, BodyCheckLevel::Quick).ok());
    EXPECT_TRUE(problems.empty()) << problems.front().text;
    const MeshSummary m = summarizeMesh(blank);
    ASSERT_TRUE(m.faceted);
    EXPECT_EQ(m.openEdges, 0);
    EXPECT_EQ(m.sameWayEdges, 0);
    EXPECT_NEAR(m.signedVolume, c.volume, 0.05 * c.volume);
    api_del_entity(blank);
}

INSTANTIATE_TEST_SUITE_P(Cases, PointedConeTest, ::testing::ValuesIn(kApexCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
