// Free edges and wire bodies from plain data: what each maker refuses, how
// polylines drop repeated points and close, which way bulges turn.
#include "kernel/EdgeMakers.h"

#include "kernel/Allocator.h"
#include "kernel/Api.h"
#include "kernel/Geometry.h"
#include "kernel/Topology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

using namespace kernel;

namespace {

constexpr double kPi = 3.141592653589793;

// Deletes the entity at the end of a test, also after a failed ASSERT. It is filled through the
// maker's output argument, so it stays null when the maker refuses, and it skips what has already
// been deleted.
template <typename T> struct Guard {
    T* entity = nullptr;
    ~Guard() {
        if (entity && is_alive(entity))
            api_del_entity(entity);
    }
};

std::vector<EDGE*> wireEdges(BODY* body) {
    ENTITY_LIST list;
    EXPECT_TRUE(api_get_edges(body, list).ok());
    std::vector<EDGE*> edges;
    // The list holds plain ENTITY pointers; the cast is valid because api_get_edges filled it.
    for (ENTITY* e : list)
        edges.push_back(static_cast<EDGE*>(e));
    return edges;
}

// Tells a closed chain from an open one by the first coedge's predecessor, which an open chain
// lacks. A coedge that is its own predecessor counts as open, so this suits wires of two or more
// edges.
bool isRing(BODY* body) {
    COEDGE* first = body->wire()->coedge();
    return first->previous() && first->previous() != first;
}

struct PolylineCase {
    const char* name;
    std::vector<SPAposition> points;
    // Zero means success. For a refused case the edge count and the ring flag are not read.
    int error;
    int edges;
    bool ring;
    friend std::ostream& operator<<(std::ostream& os, const PolylineCase& c) { return os << c.name; }
};

// A repeated point adds no edge: four points with one repeat give two edges. When the last point
// lies on the first it closes the wire, so four points give three edges in a ring. Two points that
// coincide leave no edge at all, which is an error of its own.
const PolylineCase kPolylines[] = {
    {"Open", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0, 2, false},
    {"RepeatedPointPassedOver", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0, 2, false},
    {"LastOnFirstCloses", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, 0, 3, true},
    {"TwoPointsOnEachOther", {{0, 0, 0}, {0, 0, 0}}, err::CoincidentPoints, 0, false},
    {"OnePoint", {{0, 0, 0}}, err::InvalidArgument, 0, false},
    {"NotANumber", {{0, 0, 0}, {NAN, 0, 0}, {1, 1, 0}}, err::InvalidArgument, 0, false},
};

class PolylineWire : public ::testing::TestWithParam<PolylineCase> {};

TEST_P(PolylineWire, EdgesAndRefusals) {
    const PolylineCase& c = GetParam();
    // Counted before the maker runs, so that a refusal can be shown to leave no half-built
    // vertices or edges behind.
    const std::size_t live = kernelLiveObjects();
    Guard<BODY> body;
    outcome r = api_make_polyline_wire(static_cast<int>(c.points.size()), c.points.data(), body.entity);
    // Must be an ASSERT: after an unexpected refusal the checks below would go through a null
    // body.
    ASSERT_EQ(r.error_number(), c.error) << r.message();
    if (c.error) {
        // A refusal leaves the output pointer null as well as the object count unchanged.
        EXPECT_EQ(body.entity, nullptr);
        EXPECT_EQ(kernelLiveObjects(), live);
        return;
    }
    EXPECT_EQ(wireEdges(body.entity).size(), static_cast<std::size_t>(c.edges));
    EXPECT_EQ(isRing(body.entity), c.ring);
    EXPECT_TRUE(api_check_entity(body.entity).ok());
}

INSTANTIATE_TEST_SUITE_P(EdgeMakers, PolylineWire, ::testing::ValuesIn(kPolylines),
                         [](const auto& info) { return std::string(info.param.name); });

// The bulge is the tangent of a quarter of the arc's angle; its sign gives the turn about the
// normal, positive for counter-clockwise.
struct BulgeCase {
    const char* name;
    // The arc rises above its chord by the bulge times half the chord. The chord here runs from x
    // = 1 to x = -1, so half of it is 1 and the middle lies at y = bulge.
    double bulge;
    SPAposition middle; // the mid-point of the one segment
};

const BulgeCase kBulges[] = {
    {"CounterClockwiseHalfTurn", 1.0, {0, 1, 0}},
    {"ClockwiseHalfTurn", -1.0, {0, -1, 0}},
    {"Straight", 0.0, {0, 0, 0}},
    // tan(22.5 deg): a quarter turn of radius 1/sin(45 deg) about (0, -1).
    {"QuarterTurn", std::tan(kPi / 8), {0, std::sqrt(2.0) - 1, 0}},
};

class BulgeWire : public ::testing::TestWithParam<BulgeCase> {};

TEST_P(BulgeWire, ArcPassesThroughItsMiddle) {
    const BulgeCase& c = GetParam();
    const SPAposition points[] = {{1, 0, 0}, {-1, 0, 0}};
    const double bulges[] = {c.bulge};
    Guard<BODY> body;
    // The normal has length 2, so this also checks that only its direction counts.
    ASSERT_TRUE(api_make_bulge_wire({0, 0, 2}, 2, points, 1, bulges, body.entity).ok());
    std::vector<EDGE*> edges = wireEdges(body.entity);
    ASSERT_EQ(edges.size(), 1u);
    // The edge must keep the order of the points; swapped ends would turn the same bulge to the
    // other side.
    EXPECT_TRUE(same_point(edges[0]->start_pos(), points[0]));
    EXPECT_TRUE(same_point(edges[0]->end_pos(), points[1]));
    EXPECT_TRUE(same_point(edges[0]->mid_pos(), c.middle));
    EXPECT_TRUE(api_check_entity(body.entity).ok());
}

INSTANTIATE_TEST_SUITE_P(EdgeMakers, BulgeWire, ::testing::ValuesIn(kBulges),
                         [](const auto& info) { return std::string(info.param.name); });

// Dropping a segment without length must drop its bulge too. If the 0.0 were used for the
// remaining segment, the edge would be straight with its middle at (0, 0, 0) instead of (0, 1, 0).
TEST(EdgeMakers, RepeatedPointHandsOnTheBulgeOfTheSegmentLeavingIt) {
    const SPAposition points[] = {{1, 0, 0}, {1, 0, 0}, {-1, 0, 0}};
    const double bulges[] = {0.0, 1.0}; // the first segment has no length
    Guard<BODY> body;
    ASSERT_TRUE(api_make_bulge_wire({0, 0, 1}, 3, points, 2, bulges, body.entity).ok());
    std::vector<EDGE*> edges = wireEdges(body.entity);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_TRUE(same_point(edges[0]->mid_pos(), {0, 1, 0}));
}

TEST(EdgeMakers, BulgeWireNeedsABulgePerSegment) {
    const SPAposition points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    // Three points make two segments, so one bulge is too few; it is refused, not filled up with a
    // straight segment.
    const double bulges[] = {0.5};
    BODY* body = nullptr;
    EXPECT_EQ(api_make_bulge_wire({0, 0, 1}, 3, points, 1, bulges, body).error_number(),
              err::InvalidArgument);
    EXPECT_EQ(body, nullptr);
}

struct EllipseCase {
    const char* name;
    SPAvector normal, major;
    double ratio, start, end;
    int error;
    bool closed;
    friend std::ostream& operator<<(std::ostream& os, const EllipseCase& c) { return os << c.name; }
};

// Equal start and end angles mean a full turn, not an empty arc. The major axis must be
// perpendicular to the normal and the ratio must not exceed 1. The normal may have any length but
// zero, as the one of length 3 shows.
const EllipseCase kEllipses[] = {
    {"Arc", {0, 0, 3}, {2, 0, 0}, 0.5, 0, kPi / 2, 0, false},
    {"FullTurn", {0, 0, 1}, {2, 0, 0}, 0.5, -1, -1 + 2 * kPi, 0, true},
    {"NoSpanIsFull", {0, 0, 1}, {2, 0, 0}, 1, 0.3, 0.3, 0, true},
    {"StartAboveEnd", {0, 0, 1}, {2, 0, 0}, 1, 1, 0, err::InvalidArgument, false},
    {"ZeroNormal", {0, 0, 0}, {2, 0, 0}, 1, 0, 1, err::ZeroVector, false},
    {"MajorOutOfPlane", {0, 0, 1}, {1, 0, 1}, 1, 0, 1, err::DegenerateEllipse, false},
    {"RatioAboveOne", {0, 0, 1}, {1, 0, 0}, 2, 0, 1, err::DegenerateEllipse, false},
};

class EllipseEdge : public ::testing::TestWithParam<EllipseCase> {};

TEST_P(EllipseEdge, RangeVerticesAndRefusals) {
    const EllipseCase& c = GetParam();
    Guard<EDGE> edge;
    outcome r = api_make_ellipse_edge({1, 1, 1}, c.normal, c.major, c.ratio, c.start, c.end, edge.entity);
    ASSERT_EQ(r.error_number(), c.error) << r.message();
    if (c.error)
        return;
    EXPECT_EQ(edge.entity->closed(), c.closed);
    EXPECT_DOUBLE_EQ(edge.entity->start_param(), c.start);
    // A full turn ends 2 pi after its start whatever end was passed: for 0.3 to 0.3 the edge ends
    // at about 6.583.
    EXPECT_NEAR(edge.entity->end_param(), c.closed ? c.start + 2 * kPi : c.end, 1e-12);
    // The start vertex is placed separately from the curve, so the two are compared here.
    EXPECT_TRUE(same_point(edge.entity->start_pos(), edge.entity->geometry()->eval(c.start)));
}

INSTANTIATE_TEST_SUITE_P(EdgeMakers, EllipseEdge, ::testing::ValuesIn(kEllipses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EdgeMakers, LineEdgeRefusesOnePoint) {
    EDGE* edge = nullptr;
    EXPECT_EQ(api_make_line_edge({1, 2, 3}, {1, 2, 3}, edge).error_number(), err::CoincidentPoints);
    EXPECT_EQ(edge, nullptr);
}

// Each line edge comes with its own two vertices. Joining merges those that meet, so the checks
// compare vertex pointers, not positions, and six vertices become three.
TEST(EdgeMakers, WireBodyJoinsEdgesThatMeet) {
    EDGE* a = nullptr;
    EDGE* b = nullptr;
    EDGE* c = nullptr;
    ASSERT_TRUE(api_make_line_edge({0, 0, 0}, {1, 0, 0}, a).ok());
    ASSERT_TRUE(api_make_line_edge({1, 0, 0}, {0, 1, 0}, b).ok());
    ASSERT_TRUE(api_make_line_edge({0, 1, 0}, {0, 0, 0}, c).ok());
    EDGE* edges[] = {a, b, c};
    // One guard is enough: once the body is made, deleting it deletes the three edges.
    Guard<BODY> body;
    ASSERT_TRUE(api_make_wire_body(3, edges, body.entity).ok());
    EXPECT_TRUE(isRing(body.entity));
    EXPECT_EQ(a->end(), b->start());
    EXPECT_EQ(c->end(), a->start());
    ENTITY_LIST vertices;
    ASSERT_TRUE(api_get_vertices(body.entity, vertices).ok());
    EXPECT_EQ(vertices.count(), 3);
    EXPECT_TRUE(api_check_entity(body.entity).ok());
}

// The refusals run first on the same two edges that are used afterwards, so a failed call that had
// already linked or merged something would show up.
TEST(EdgeMakers, WireBodyRefusesNullGapsAndUsedEdges) {
    Guard<EDGE> a, b;
    ASSERT_TRUE(api_make_line_edge({0, 0, 0}, {1, 0, 0}, a.entity).ok());
    ASSERT_TRUE(api_make_line_edge({2, 0, 0}, {3, 0, 0}, b.entity).ok());
    BODY* body = nullptr;
    EDGE* withNull[] = {a.entity, nullptr};
    EXPECT_EQ(api_make_wire_body(2, withNull, body).error_number(), err::NullArgument);
    // The first edge ends at x = 1 and the second starts at x = 2, so they can't share a vertex.
    EDGE* withGap[] = {a.entity, b.entity};
    EXPECT_EQ(api_make_wire_body(2, withGap, body).error_number(), err::BadTopology);
    EXPECT_EQ(body, nullptr);
    // The failed call left both edges free and whole.
    EXPECT_EQ(a.entity->coedge(), nullptr);
    EXPECT_EQ(b.entity->coedge(), nullptr);
    Guard<BODY> one;
    EDGE* single[] = {a.entity};
    ASSERT_TRUE(api_make_wire_body(1, single, one.entity).ok());
    a.entity = nullptr; // the body has it now
    // An edge that already has a coedge in a wire can't be put into a second body.
    EDGE* again[] = {one.entity->wire()->coedge()->edge()};
    EXPECT_EQ(api_make_wire_body(1, again, body).error_number(), err::BadTopology);
}

} // namespace
