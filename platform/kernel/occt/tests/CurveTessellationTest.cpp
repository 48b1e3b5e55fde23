// Polylines of curves: within the tolerance, the buffer protocol, and the
// edge queries that decide what is drawn.
#include "kernel_occt/CurveTessellation.h"
#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace kernel;
using namespace kernel_test;

namespace {

// Measures polylines made by api_tessellate_curve against the curves they stand for, then checks
// the helpers that judge parameter ranges and closed edges. Most tests go through this wrapper,
// which offers a buffer of the given capacity and cuts it to the count the call reports; the count
// starts at -1 and is clamped to zero, so a failed call yields an empty polyline as well as a test
// failure. Tests that create a curve directly take a use on it before the first call and drop that
// use at the end.
std::vector<SPAposition> tessellate(const CURVE* c, SPAinterval range, double tol, int capacity = 100000) {
    std::vector<SPAposition> points(static_cast<std::size_t>(capacity));
    int count = -1;
    outcome o = api_tessellate_curve(c, range, tol, points.data(), capacity, count);
    EXPECT_TRUE(o.ok()) << o.message();
    points.resize(static_cast<std::size_t>(std::max(count, 0)));
    return points;
}

TEST(CurveTessellation, CircleStaysWithinTheTolerance) {
    // A ratio of 1 between the axes makes the ellipse a circle, here with radius 10 about (1, 2,
    // 3).
    ELLIPSE* circle = new ELLIPSE({1, 2, 3}, {0, 0, 1}, {10, 0, 0}, 1);
    circle->add_use();
    for (double tol : {0.5, 0.01, 1e-4}) {
        std::vector<SPAposition> p = tessellate(circle, {0, 2 * M_PI}, tol);
        ASSERT_GE(p.size(), 3u);
        EXPECT_TRUE(same_point(p.front(), circle->eval(0)));
        EXPECT_TRUE(same_point(p.back(), circle->eval(2 * M_PI)));
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            EXPECT_NEAR(distance(p[i], SPAposition(1, 2, 3)), 10, 1e-9);
            // The chord's middle is where it strays farthest from the circle.
            SPAposition mid = p[i] + 0.5 * (p[i + 1] - p[i]);
            // Radius minus the distance from centre to chord middle is the chord's sagitta, the
            // largest gap to the arc. The factor just above 1 absorbs rounding when a chord uses
            // up the whole tolerance.
            EXPECT_LE(10 - distance(mid, SPAposition(1, 2, 3)), tol * (1 + 1e-9)) << tol;
        }
    }
    // Not wastefully fine either: within a factor of the least count.
    std::size_t least = static_cast<std::size_t>(std::ceil(2 * M_PI / (2 * std::acos(1 - 0.01 / 10))));
    // For radius 10 and tolerance 0.01 a chord may span 2 * acos(0.999), about 0.0895 radians, so
    // 71 chords are needed. They have 72 points, ends included, and the limit of 73 leaves one to
    // spare.
    EXPECT_LE(tessellate(circle, {0, 2 * M_PI}, 0.01).size(), least + 2);
    circle->remove_use();
}

TEST(CurveTessellation, FullBufferReportsItsCapacity) {
    ELLIPSE* circle = new ELLIPSE({0, 0, 0}, {0, 0, 1}, {10, 0, 0}, 1);
    circle->add_use();
    std::size_t needed = tessellate(circle, {0, 2 * M_PI}, 0.01).size();
    ASSERT_GT(needed, 10u);
    // A count equal to the capacity means the buffer is full and the polyline may be cut short.
    // The next check gives one place more than needed, so a count below the capacity shows that
    // the polyline is complete.
    EXPECT_EQ(tessellate(circle, {0, 2 * M_PI}, 0.01, 10).size(), 10u);
    EXPECT_EQ(tessellate(circle, {0, 2 * M_PI}, 0.01, static_cast<int>(needed) + 1).size(), needed);
    circle->remove_use();
}

TEST(CurveTessellation, AnyToleranceGivesABoundedCount) {
    ELLIPSE* circle = new ELLIPSE({0, 0, 0}, {0, 0, 1}, {10, 0, 0}, 1);
    circle->add_use();
    // None of these gives a usable step: 1 - 1e-300 / 10 rounds to exactly 1, so the angle a chord
    // may span becomes zero, and NaN fails every ordered comparison.
    for (double tol : {0.0, -1e-9, 1e-300, std::numeric_limits<double>::quiet_NaN()}) {
        // The buffer is larger than the limit, so it is the limit and not the capacity that has to
        // stop the points.
        std::size_t n = tessellate(circle, {0, 2 * M_PI}, tol, tessellation_point_limit + 10).size();
        EXPECT_GT(n, 100u);
        EXPECT_LE(n, static_cast<std::size_t>(tessellation_point_limit));
    }
    circle->remove_use();
}

TEST(CurveTessellation, LinesGiveTheirEndsAndSplinesFollowTheCurve) {
    // The third argument scales the parameter: position is 2 * t along x, so the range 1 to 3 runs
    // from x = 2 to x = 6.
    STRAIGHT* line = new STRAIGHT({0, 0, 0}, {1, 0, 0}, 2.0);
    line->add_use();
    std::vector<SPAposition> p = tessellate(line, {1, 3}, 0.01);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(same_point(p[0], {2, 0, 0}));
    EXPECT_TRUE(same_point(p[1], {6, 0, 0}));
    line->remove_use();

    BODY* wire = makeWireBody();
    ENTITY_LIST edges;
    ASSERT_TRUE(api_get_edges(wire, edges).ok());
    for (ENTITY* e : edges) {
        auto* edge = static_cast<EDGE*>(e);
        if (!is_INTCURVE(edge->geometry()))
            continue;
        SPAinterval r = edge->param_range();
        std::vector<SPAposition> q = tessellate(edge->geometry(), r, 1e-3);
        ASSERT_GE(q.size(), 2u);
        // Every point of the curve lies within the tolerance of the polyline.
        for (int k = 0; k <= 400; ++k) {
            SPAposition p = edge->geometry()->eval(r.start_pt() + r.length() * k / 400);
            double nearest = 1e300;
            for (std::size_t i = 0; i + 1 < q.size(); ++i) {
                SPAvector ab = q[i + 1] - q[i];
                // Projects the point on the segment's line, where % is the dot product, and clamps
                // to the segment's ends. Consecutive polyline points must differ, or this divides
                // by zero.
                double s = std::clamp(((p - q[i]) % ab) / ab.len_sq(), 0.0, 1.0);
                nearest = std::min(nearest, distance(p, q[i] + s * ab));
            }
            EXPECT_LE(nearest, 1e-3 * 1.01);
        }
        EXPECT_TRUE(same_point(q.front(), edge->geometry()->eval(r.start_pt())));
        EXPECT_TRUE(same_point(q.back(), edge->geometry()->eval(r.end_pt())));
    }
    EXPECT_TRUE(api_del_entity(wire).ok());
}

TEST(CurveTessellation, RefusedArguments) {
    ELLIPSE* circle = new ELLIPSE({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1);
    circle->add_use();
    SPAposition buffer[4];
    // An arbitrary start value: the refused calls must leave it alone, which the last check
    // confirms.
    int count = 7;
    EXPECT_EQ(api_tessellate_curve(nullptr, {0, 1}, 0.1, buffer, 4, count).error_number(), err::NullArgument);
    EXPECT_EQ(api_tessellate_curve(circle, {0, 1}, 0.1, buffer, 0, count).error_number(),
              err::InvalidArgument);
    EXPECT_EQ(api_tessellate_curve(circle, {}, 0.1, buffer, 4, count).error_number(), err::InvalidArgument);
    EXPECT_EQ(count, 7);
    circle->remove_use();
}

struct RangeCase {
    SPAinterval range;
    bool usable;
};

TEST(CurveTessellation, UsableRanges) {
    const double inf = std::numeric_limits<double>::infinity();
    // A range is usable when both ends are finite and the start lies strictly below the end.
    // Negative parameters are fine; an empty, half-open, zero-length, reversed or NaN range is
    // not.
    const RangeCase cases[] = {
        {{0, 1}, true},  {{-2, -1}, true}, {{}, false},       {SPAinterval::bounded_below(0), false},
        {{1, 1}, false}, {{2, 1}, false},  {{0, inf}, false}, {{std::nan(""), 1}, false},
    };
    for (const RangeCase& c : cases)
        EXPECT_EQ(usable_param_range(c.range), c.usable) << c.range.start_pt() << " " << c.range.end_pt();
}

TEST(CurveTessellation, ClosedEdgesAndRanges) {
    // The rims are full circles, so they end where they start. A straight seam edge along the side
    // would fail the check.
    BODY* cylinder = makeCylinder(1, 2);
    ENTITY_LIST edges;
    ASSERT_TRUE(api_get_edges(cylinder, edges).ok());
    for (ENTITY* e : edges)
        EXPECT_TRUE(edge_closed(static_cast<EDGE*>(e)));
    EXPECT_TRUE(api_del_entity(cylinder).ok());

    BODY* block = makeBlock(0, 0, 0, 1, 1, 1);
    edges.clear();
    ASSERT_TRUE(api_get_edges(block, edges).ok());
    for (ENTITY* e : edges) {
        auto* edge = static_cast<EDGE*>(e);
        EXPECT_FALSE(edge_closed(edge));
        EXPECT_TRUE(usable_param_range(edge_param_range(edge)));
    }
    EXPECT_TRUE(api_del_entity(block).ok());
    // A null edge is answered and not followed: it is not closed, and its range counts as
    // unusable.
    EXPECT_FALSE(edge_closed(nullptr));
    EXPECT_FALSE(usable_param_range(edge_param_range(nullptr)));
}

} // namespace
