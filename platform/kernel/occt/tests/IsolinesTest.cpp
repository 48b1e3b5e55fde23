// Isolines of faces: where the lines stand, that they stay on the face, and
// which surfaces get them in which directions.
#include "kernel_occt/Isolines.h"
#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kernel;
using namespace kernel_test;

namespace {

// Hands back the first match in the order api_get_faces lists them, or null when the body has no
// such face. The face still belongs to the body, so it is good only until the body is deleted.
FACE* faceOn(BODY* body, bool (*kind)(const ENTITY*)) {
    ENTITY_LIST faces;
    EXPECT_TRUE(api_get_faces(body, faces).ok());
    for (ENTITY* f : faces)
        if (kind(static_cast<FACE*>(f)->geometry()))
            return static_cast<FACE*>(f);
    return nullptr;
}

// Runs the call under test and hands over its edges as a plain vector. A failed outcome is
// recorded without stopping the test, so callers check the size before they index. The edges are
// the caller's to delete, apart from the body.
std::vector<EDGE*> isolines(FACE* face, int nFirst, int nSecond, const SPAtransf& t = {}) {
    ENTITY_LIST out;
    outcome o = api_face_isolines(face, nFirst, nSecond, t, out);
    EXPECT_TRUE(o.ok()) << o.message();
    std::vector<EDGE*> edges;
    for (ENTITY* e : out)
        edges.push_back(static_cast<EDGE*>(e));
    return edges;
}

void deleteEdges(const std::vector<EDGE*>& edges) {
    for (EDGE* e : edges)
        EXPECT_TRUE(api_del_entity(e).ok());
}

TEST(Isolines, CylinderSideGetsLinesAlongTheAxisAQuarterTurnApart) {
    BODY* body = makeCylinder(2, 5);
    // A cylinder's side answers to is_CONE; its two end faces are planes.
    FACE* side = faceOn(body, is_CONE);
    ASSERT_NE(side, nullptr);
    EXPECT_TRUE(surface_has_isolines(side));
    EXPECT_TRUE(surface_isolines_first_only(side));
    // Four lines in the first direction and none in the second, so whatever comes back must run
    // along the axis.
    std::vector<EDGE*> lines = isolines(side, 4, 0);
    ASSERT_EQ(lines.size(), 4u);
    std::vector<double> angles;
    for (EDGE* e : lines) {
        ASSERT_TRUE(is_STRAIGHT(e->geometry()));
        EXPECT_FALSE(e->closed());
        SPAposition a = e->start_pos(), b = e->end_pos();
        // From the bottom circle to the top one, on the cylinder.
        EXPECT_NEAR(std::abs(b.z() - a.z()), 5, 1e-6);
        EXPECT_NEAR(std::hypot(a.x(), a.y()), 2, 1e-6);
        // The middle is measured as well as the start, since a line could touch the cylinder at
        // its ends and still cut through the inside.
        EXPECT_NEAR(std::hypot(e->mid_pos().x(), e->mid_pos().y()), 2, 1e-6);
        EXPECT_NEAR(a.x(), b.x(), 1e-9);
        EXPECT_NEAR(a.y(), b.y(), 1e-9);
        // Both ends share x and y, as just checked, so the start alone gives the line's angle.
        angles.push_back(std::atan2(a.y(), a.x()));
    }
    for (std::size_t i = 1; i < angles.size(); ++i) {
        // The remainder brings the difference into -pi to pi, so a step across the jump of atan2
        // still counts as a quarter turn: from 3pi/4 to -3pi/4 the difference is -3pi/2, which
        // becomes pi/2. The absolute value below leaves the sense of rotation open.
        double step = std::remainder(angles[i] - angles[i - 1], 2 * M_PI);
        EXPECT_NEAR(std::abs(step), M_PI / 2, 1e-9);
    }
    deleteEdges(lines);
    EXPECT_TRUE(api_del_entity(body).ok());
}

TEST(Isolines, SecondDirectionOfACylinderGivesCirclesInside) {
    BODY* body = makeCylinder(2, 5);
    FACE* side = faceOn(body, is_CONE);
    std::vector<EDGE*> rings = isolines(side, 0, 2);
    ASSERT_EQ(rings.size(), 2u);
    std::vector<double> heights;
    for (EDGE* e : rings) {
        ASSERT_TRUE(is_ELLIPSE(e->geometry()));
        EXPECT_TRUE(e->closed());
        // A ring's start point gives its height. The heights are sorted before the comparison, so
        // the order in which the rings come does not matter.
        heights.push_back(e->start_pos().z());
    }
    // Strictly inside the open range [0, 5]: at a third and two thirds.
    std::sort(heights.begin(), heights.end());
    EXPECT_NEAR(heights[0], 5.0 / 3, 1e-6);
    EXPECT_NEAR(heights[1], 10.0 / 3, 1e-6);
    deleteEdges(rings);
    EXPECT_TRUE(api_del_entity(body).ok());
}

TEST(Isolines, LinesAreCutWhereTheFaceEnds) {
    // A sphere's meridians run pole to pole, half a turn each.
    BODY* body = makeSphere(3);
    FACE* face = faceOn(body, is_SPHERE);
    ASSERT_FALSE(surface_isolines_first_only(face));
    std::vector<EDGE*> lines = isolines(face, 3, 0);
    ASSERT_EQ(lines.size(), 3u);
    for (EDGE* e : lines) {
        // The parameter is an angle, so half a turn is pi whatever the radius; the length of the
        // arc would be 3 pi here.
        EXPECT_NEAR(e->param_range().length(), M_PI, 1e-6);
        // Either pole may be the start, hence the absolute value. The middle must lie at distance
        // 3 from the centre, where a straight line between the poles would pass through it.
        EXPECT_NEAR(std::abs(e->start_pos().z()), 3, 1e-6);
        EXPECT_NEAR(distance(e->mid_pos(), SPAposition(0, 0, 0)), 3, 1e-6);
    }
    deleteEdges(lines);
    EXPECT_TRUE(api_del_entity(body).ok());
}

struct CountCase {
    const char* name;
    BODY* (*make)();
    bool (*kind)(const ENTITY*);
    int nFirst, nSecond;
    // Lines of both directions together: the torus row asks for 2 and 2 and expects 4.
    std::size_t edges;
    std::size_t closed; // of them, full turns with one vertex
};

TEST(Isolines, CountsPerSurfaceKind) {
    // Whether a line closes depends on surface and direction. Parallels of a sphere and both
    // directions of a torus come back to their start, while meridians stop at the poles and the
    // lines of a cone or an open sheet stop at its borders.
    const CountCase cases[] = {
        {"cone", [] { return makeCone(3, 1, 4); }, is_CONE, 4, 0, 4, 0},
        {"sphere meridians", [] { return makeSphere(2); }, is_SPHERE, 3, 0, 3, 0},
        {"sphere parallels", [] { return makeSphere(2); }, is_SPHERE, 0, 3, 3, 3},
        {"torus", [] { return makeTorus(5, 1); }, is_TORUS, 2, 2, 4, 4},
        {"spline sheet", [] { return makeSplineSheet(); }, is_SPLINE, 2, 3, 5, 0},
    };
    for (const CountCase& c : cases) {
        BODY* body = c.make();
        FACE* face = faceOn(body, c.kind);
        ASSERT_NE(face, nullptr) << c.name;
        std::vector<EDGE*> lines = isolines(face, c.nFirst, c.nSecond);
        EXPECT_EQ(lines.size(), c.edges) << c.name;
        std::size_t closed = 0;
        for (EDGE* e : lines) {
            if (e->closed())
                ++closed;
            EXPECT_GT(e->param_range().length(), 0) << c.name;
            // The vertices and the curve's parameter range are stored separately, so both ends are
            // evaluated on the curve to show that they agree.
            EXPECT_TRUE(same_point(e->start_pos(), e->geometry()->eval(e->start_param()), 1e-9)) << c.name;
            EXPECT_TRUE(same_point(e->end_pos(), e->geometry()->eval(e->end_param()), 1e-9)) << c.name;
        }
        EXPECT_EQ(closed, c.closed) << c.name;
        deleteEdges(lines);
        EXPECT_TRUE(api_del_entity(body).ok());
    }
}

TEST(Isolines, PlanesHaveNoneAndCountsOfZeroMakeNothing) {
    BODY* body = makeBlock(0, 0, 0, 1, 1, 1);
    FACE* face = faceOn(body, is_PLANE);
    EXPECT_FALSE(surface_has_isolines(face));
    // A null face is answered with false, so callers may ask without checking first.
    EXPECT_FALSE(surface_has_isolines(nullptr));
    EXPECT_TRUE(api_del_entity(body).ok());
    // A cylinder side does have isolines, so an empty result here comes from the two zero counts
    // alone.
    BODY* cylinder = makeCylinder(1, 1);
    EXPECT_TRUE(isolines(faceOn(cylinder, is_CONE), 0, 0).empty());
    EXPECT_TRUE(api_del_entity(cylinder).ok());
}

TEST(Isolines, RefusedArgumentsMakeNothing) {
    ENTITY_LIST out;
    EXPECT_EQ(api_face_isolines(nullptr, 4, 4, {}, out).error_number(), err::NullArgument);
    BODY* body = makeCylinder(1, 1);
    // One negative count is enough for a refusal, even with a valid face. The list is shared with
    // the call above, so the check for emptiness covers both.
    EXPECT_EQ(api_face_isolines(faceOn(body, is_CONE), -1, 0, {}, out).error_number(), err::InvalidArgument);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(api_del_entity(body).ok());
}

TEST(Isolines, ComeInTheFaceGeometrysOwnCoordinatesThenTheGivenTransform) {
    BODY* body = makeCylinder(2, 5);
    // Moves the body by 100 along x through its transform; the geometry of the face stays around
    // the origin. Lines that followed the body would start about 100 away from the axis, not at
    // distance 2 as expected below.
    ASSERT_TRUE(api_change_body_trans(body, new TRANSFORM(translate_transf({100, 0, 0}))).ok());
    FACE* side = faceOn(body, is_CONE);
    std::vector<EDGE*> own = isolines(side, 4, 0);
    ASSERT_EQ(own.size(), 4u);
    for (EDGE* e : own)
        EXPECT_NEAR(std::hypot(e->start_pos().x(), e->start_pos().y()), 2, 1e-6);
    // The side runs from z = 0 to 5, so after the given shift its lower end stands at 10. The
    // smaller z of the two ends is taken because a line may run up or down.
    std::vector<EDGE*> moved = isolines(side, 4, 0, translate_transf({0, 0, 10}));
    ASSERT_EQ(moved.size(), 4u);
    for (EDGE* e : moved)
        EXPECT_NEAR(std::min(e->start_pos().z(), e->end_pos().z()), 10, 1e-6);
    deleteEdges(own);
    deleteEdges(moved);
    EXPECT_TRUE(api_del_entity(body).ok());
}

TEST(Isolines, AScopeConvertsOnceAndGivesTheSameLines) {
    BODY* body = makeCone(3, 1, 4);
    FACE* side = faceOn(body, is_CONE);
    std::vector<EDGE*> alone = isolines(side, 4, 0);
    std::vector<EDGE*> scoped;
    {
        // The scope ends with this block, but the edges made inside it are compared and deleted
        // afterwards, so they must not depend on it.
        IsolineScope scope(body);
        scoped = isolines(side, 4, 0);
        // Asks a second time within the same scope: the first call must not use up what the scope
        // holds.
        std::vector<EDGE*> again = isolines(side, 4, 0);
        EXPECT_EQ(again.size(), scoped.size());
        deleteEdges(again);
    }
    ASSERT_EQ(alone.size(), scoped.size());
    // Lines are compared by index, so the scope must keep their order as well as their places.
    for (std::size_t i = 0; i < alone.size(); ++i)
        EXPECT_TRUE(same_point(alone[i]->start_pos(), scoped[i]->start_pos(), 1e-9));
    deleteEdges(alone);
    deleteEdges(scoped);
    EXPECT_TRUE(api_del_entity(body).ok());
}

} // namespace
