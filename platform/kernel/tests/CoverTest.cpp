// Planar wires: the plane test, the two wire checks, the cover and turning a
// face over, on polygons and a circle.
#include "kernel/Cover.h"
#include "kernel/Kernel.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace kernel;
using namespace kernel_test;

namespace {

// Deletes the body at the end of the scope, also when a failed ASSERT leaves the test early. A
// body that is already gone is skipped.
struct BodyGuard {
    BODY* body;
    explicit BodyGuard(BODY* b) : body(b) {}
    ~BodyGuard() {
        if (is_alive(body))
            api_del_entity(body);
    }
};

const std::vector<SPAposition> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// One wire and what three calls must say of it; an expected error of 0 means success. The stream
// operator lets a failing case print its name.
struct WireCase {
    const char* name;
    std::function<BODY*()> make;
    bool planar;
    SPAvector normal; // when planar; zero when either way will do
    int closedError;  // of the closed check
    int crossError;   // of the self-intersection check
    friend std::ostream& operator<<(std::ostream& os, const WireCase& c) { return os << c.name; }
};

const WireCase kWireCases[] = {
    {"SquareCounterClockwise", [] { return makePolygonWire(kSquare); }, true, {0, 0, 1}, 0, 0},
    {"SquareClockwise",
     [] {
         // The same corners the other way round: the normal follows the wire's direction and turns
         // to -z.
         return makePolygonWire({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
     },
     true,
     {0, 0, -1},
     0,
     0},
    {"SquareInPlaneXEquals2",
     [] {
         // Runs along +y, then +z, so the normal is y cross z, which is +x.
         return makePolygonWire({{2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 0, 1}});
     },
     true,
     {1, 0, 0},
     0,
     0},
    {"CornerRaised",
     [] {
         // A corner 0.1 off the plane of the other three is too far; the 2e-7 of the next case
         // still counts as flat.
         return makePolygonWire({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.1}, {0, 1, 0}});
     },
     false,
     {},
     0,
     0},
    {"CornerRaisedBelowResabs",
     [] {
         return makePolygonWire({{0, 0, 0}, {1, 0, 0}, {1, 1, 2e-7}, {0, 1, 0}});
     },
     true,
     {0, 0, 1},
     0,
     0},
    {"Collinear",
     [] {
         // Points on one line lie in many planes and fix none, so the answer is not planar.
         return makePolygonWire({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, false);
     },
     false,
     {},
     err::WireNotClosed,
     0},
    {"OpenSquare", [] { return makePolygonWire(kSquare, false); }, true, {0, 0, 1}, err::WireNotClosed, 0},
    {"Circle", [] { return makeCircleWire(2, 5); }, true, {0, 0, 1}, 0, 0},
    {"BowTie",
     [] {
         // The first and third edges cross at (0.5, 0.5). The two halves turn opposite ways and
         // their areas cancel, so no normal is expected.
         return makePolygonWire({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}});
     },
     true,
     {},
     0,
     err::WireSelfIntersects},
    {"VertexTouchesOppositeEdge",
     [] {
         // The fourth corner, (1, 0, 0), lies inside the first edge, from (0, 0, 0) to (2, 0, 0).
         // Touching counts as an intersection.
         return makePolygonWire({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 0, 0}, {0, 2, 0}});
     },
     true,
     {0, 0, 1},
     0,
     err::WireSelfIntersects},
    {"DoublesBack",
     [] {
         // The third edge goes back over the second, from y = 1 to y = 0.5 at x = 2, so neighbours
         // that share a corner can intersect too.
         return makePolygonWire({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 0.5, 0}, {0, 1, 0}});
     },
     true,
     {0, 0, 1},
     0,
     err::WireSelfIntersects},
};

class WireCases : public ::testing::TestWithParam<WireCase> {};

WIRE* wireOf(BODY* b) {
    return b->wire();
}

TEST_P(WireCases, PlaneAndChecks) {
    const WireCase& c = GetParam();
    BodyGuard g(c.make());
    // Starts as the wrong answer, so a call that leaves it unset fails the test.
    bool planar = !c.planar;
    SPAposition root;
    SPAunit_vector normal;
    ASSERT_TRUE(api_planar_wire(wireOf(g.body), planar, &root, &normal).ok());
    EXPECT_EQ(planar, c.planar);
    if (planar && !c.normal.is_zero()) {
        EXPECT_NEAR(normal.x(), c.normal.x(), 1e-6);
        EXPECT_NEAR(normal.y(), c.normal.y(), 1e-6);
        EXPECT_NEAR(normal.z(), c.normal.z(), 1e-6);
    }
    EXPECT_EQ(api_check_wire_closed(wireOf(g.body)).error_number(), c.closedError);
    EXPECT_EQ(api_check_wire_self_intersect(wireOf(g.body)).error_number(), c.crossError);
}

// The case names become test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Kernel, WireCases, ::testing::ValuesIn(kWireCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlanarWire, RootIsOnThePlaneAndNullIsRefused) {
    BodyGuard g(makePolygonWire({{0, 0, 3}, {4, 0, 3}, {4, 2, 3}, {0, 2, 3}}));
    bool planar = false;
    SPAposition root;
    ASSERT_TRUE(api_planar_wire(g.body->wire(), planar, &root).ok());
    EXPECT_TRUE(planar);
    EXPECT_NEAR(root.z(), 3, 1e-12);
    EXPECT_EQ(api_planar_wire(nullptr, planar).error_number(), err::NullArgument);
    EXPECT_EQ(api_check_wire_closed(nullptr).error_number(), err::NullArgument);
}

// The loop of a covered wire: its coedges in ring order with their starts.
std::vector<SPAposition> loopStarts(FACE* f) {
    std::vector<SPAposition> out;
    // The walk ends at the start, at a null link or after 100 coedges, so a damaged ring cannot
    // hang the test.
    COEDGE* c = f->loop()->start();
    do {
        out.push_back(c->start_pos());
        c = c->next();
    } while (c && c != f->loop()->start() && out.size() < 100);
    return out;
}

TEST(CoverPlanarWire, BodyWireBecomesAFaceInANewLumpAndShell) {
    BodyGuard g(makePolygonWire(kSquare, true));
    WIRE* wire = g.body->wire();
    FACE* face = nullptr;
    ASSERT_TRUE(api_cover_planar_wire(wire, face).ok());
    // Covering uses up the wire but keeps its edges: the pointer is dead afterwards, while the
    // body still counts four edges below.
    EXPECT_FALSE(is_alive(wire));
    EXPECT_EQ(g.body->wire(), nullptr);
    ASSERT_NE(g.body->lump(), nullptr);
    EXPECT_EQ(g.body->lump()->shell()->face(), face);
    EXPECT_EQ(face->shell(), g.body->lump()->shell());
    EXPECT_EQ(face->sense(), FORWARD);
    ASSERT_TRUE(is_PLANE(face->geometry()));
    EXPECT_NEAR(static_cast<PLANE*>(face->geometry())->normal().z(), 1, 1e-12);
    EXPECT_EQ(loopStarts(face).size(), 4u);
    EXPECT_EQ(countOf(g.body, api_get_edges), 4);
    ENTITY_LIST problems;
    ASSERT_TRUE(api_check_entity(g.body, &problems).ok());
    EXPECT_TRUE(problems.empty());
}

TEST(CoverPlanarWire, OpenChainIsClosedIntoARingAndCircleIsCovered) {
    // A chain whose last vertex is the first one's, linked open.
    BodyGuard open(makePolygonWire({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, false));
    FACE* face = nullptr;
    ASSERT_TRUE(api_cover_planar_wire(open.body->wire(), face).ok());
    // Four points make three edges, and the ends meet in position though each point has a vertex
    // of its own.
    EXPECT_EQ(loopStarts(face).size(), 3u);
    // Holds only if the last coedge links on to the first and the first back to it.
    EXPECT_EQ(face->loop()->start()->previous()->next(), face->loop()->start());

    BodyGuard circle(makeCircleWire(1));
    ASSERT_TRUE(api_cover_planar_wire(circle.body->wire(), face).ok());
    EXPECT_EQ(face->loop()->start()->next(), face->loop()->start());
    ENTITY_LIST problems;
    ASSERT_TRUE(api_check_entity(circle.body, &problems).ok());
    EXPECT_TRUE(problems.empty());
}

TEST(CoverPlanarWire, WireInAShellJoinsTheShellsFaces) {
    BodyGuard g(makePolygonWire(kSquare, true));
    WIRE* wire = g.body->wire();
    // The wire moves from the body to a shell, so both sides change: the body lets go of it and
    // the wire names the shell as its owner.
    g.body->set_wire(nullptr);
    auto* shell = new SHELL();
    shell->set_wire(wire);
    wire->set_owner(shell);
    auto* lump = new LUMP(shell);
    g.body->set_lump(lump);
    lump->set_body(g.body);
    FACE* face = nullptr;
    ASSERT_TRUE(api_cover_planar_wire(wire, face).ok());
    EXPECT_EQ(shell->wire(), nullptr);
    EXPECT_EQ(shell->face(), face);
    EXPECT_EQ(g.body->lump(), lump);
    EXPECT_EQ(lump->next(), nullptr);
}

TEST(CoverPlanarWire, RefusedWireIsLeftAsItWas) {
    BodyGuard g(makePolygonWire(kSquare, false));
    // Both are taken before the call: the object count shows what it left behind, the text what it
    // changed.
    const std::size_t live = kernelLiveObjects();
    const std::string before = saveText(g.body);
    FACE* face = nullptr;
    EXPECT_EQ(api_cover_planar_wire(g.body->wire(), face).error_number(), err::WireNotClosed);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(kernelLiveObjects(), live);
    EXPECT_EQ(saveText(g.body), before);

    // Closed, but with one corner raised by 1, so it passes the closed test and fails on the
    // plane.
    BodyGuard bent(makePolygonWire({{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}}));
    EXPECT_EQ(api_cover_planar_wire(bent.body->wire(), face).error_number(), err::NotPlanar);
    EXPECT_EQ(api_cover_planar_wire(nullptr, face).error_number(), err::NullArgument);
}

TEST(ReverseFace, FlipsSenseAndRunsTheLoopTheOtherWay) {
    BodyGuard g(makePolygonWire(kSquare, true));
    FACE* face = nullptr;
    ASSERT_TRUE(api_cover_planar_wire(g.body->wire(), face).ok());
    const std::vector<SPAposition> before = loopStarts(face);
    ASSERT_TRUE(api_reverse_face(face).ok());
    EXPECT_EQ(face->sense(), REVERSED);
    const std::vector<SPAposition> after = loopStarts(face);
    ASSERT_EQ(after.size(), 4u);
    // The start coedge stays first and now runs from its old end.
    EXPECT_TRUE(same_point(after[0], before[1]));
    // With corners 0, 1, 2, 3 before, the starts are now 1, 0, 3, 2: the first coedge runs 1 to 0
    // and the old last one follows, from 0 to 3.
    EXPECT_TRUE(same_point(after[1], before[0]));
    EXPECT_TRUE(same_point(after[2], before[3]));
    ENTITY_LIST problems;
    ASSERT_TRUE(api_check_entity(g.body, &problems).ok());
    EXPECT_TRUE(problems.empty());
    // A second turn restores the sense and the starts, in the same order.
    ASSERT_TRUE(api_reverse_face(face).ok());
    EXPECT_EQ(face->sense(), FORWARD);
    const std::vector<SPAposition> again = loopStarts(face);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(same_point(again[i], before[i]));
    EXPECT_EQ(api_reverse_face(nullptr).error_number(), err::NullArgument);
}

} // namespace
