// Polyface builders: a mesh cube is a valid solid that measures and unites
// like any other; face records of every shape the mesh rules allow, and the
// ones they do not, which are refused with nothing left behind.
#include "ACIS/AsConstructor.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "kernel_testing/TestBodies.h"

#include <kernel/Api.h>
#include <kernel/Topology.h>
#include <kernel_occt/Boolean.h>

#include <gtest/gtest.h>

#include <climits>
#include <exception>
#include <ostream>

using Type = CDbAcisEntityData::EType;

namespace {

// Points 1 to 4 run round the bottom at z = 0, and 5 to 8 lie directly above them. Faces refer to
// them by one-based number, since zero marks an unused slot.
const std::vector<Point3> kCubePoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                         {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Counter-clockwise seen from outside.
const std::vector<MeshFace> kCubeFaces = {{{1, 4, 3, 2}}, {{5, 6, 7, 8}}, {{1, 2, 6, 5}},
                                          {{2, 3, 7, 6}}, {{3, 4, 8, 7}}, {{4, 1, 5, 8}}};

// The error code is global, so SetUp resets it to keep one test's failure out of the next. The
// modeler is a direct member and outlives TearDown, so its cache has to be emptied by hand before
// the kernel stops.
class Polyface : public ::testing::Test {
protected:
    void SetUp() override {
        acis_bridge::startModelerKernel();
        lastErrorCode = 0;
    }
    void TearDown() override {
        modeler.cache().clear();
        acis_bridge::stopModelerKernel();
    }

    double volumeOf(kernel::BODY* body) {
        // Starting at -1 keeps a failed measurement from passing for a real volume.
        double volume = -1, area = -1;
        const kernel::outcome o = kernel::api_body_mass(body, volume, area);
        EXPECT_TRUE(o.ok()) << o.message();
        return volume;
    }

    CAsModeler modeler;
};

// The check can succeed as a call and still report problems, so both the outcome and the list are
// tested.
void expectClean(kernel::BODY* body) {
    kernel::ENTITY_LIST problems;
    ASSERT_TRUE(kernel::api_check_entity(body, &problems).ok());
    EXPECT_TRUE(problems.empty());
}

TEST_F(Polyface, CubeIsAClosedSolidOfVolumeOne) {
    kernel::BODY* body = makePolyfaceBody(kCubePoints, kCubeFaces);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(kernel_test::countOf(body, kernel::api_get_lumps), 1);
    EXPECT_EQ(kernel_test::countOf(body, kernel::api_get_shells), 1);
    EXPECT_EQ(kernel_test::countOf(body, kernel::api_get_faces), 6);
    EXPECT_EQ(kernel_test::countOf(body, kernel::api_get_vertices), 8);
    kernel::ENTITY_LIST edges;
    ASSERT_TRUE(kernel::api_get_edges(body, edges).ok());
    EXPECT_EQ(edges.count(), 12);
    for (kernel::ENTITY* e : edges) {
        // An edge of a closed solid has exactly two coedges, each the other's partner. Because the
        // cube's faces all run counter-clockwise seen from outside, neighbours pass their common
        // edge in opposite directions: one forward, one reversed.
        kernel::COEDGE* c = static_cast<kernel::EDGE*>(e)->coedge();
        ASSERT_NE(c->partner(), nullptr);
        EXPECT_EQ(c->partner()->partner(), c);
        EXPECT_EQ(c->sense(), kernel::FORWARD);
        EXPECT_EQ(c->partner()->sense(), kernel::REVERSED);
    }
    expectClean(body);
    double volume = 0, area = 0;
    ASSERT_TRUE(kernel::api_body_mass(body, volume, area).ok());
    EXPECT_NEAR(volume, 1, 1e-9);
    EXPECT_NEAR(area, 6, 1e-9);
    kernel::api_del_entity(body);
}

TEST_F(Polyface, CubeUnitesWithABox) {
    THolder<kernel::BODY, CDeleteEntity> cube(makePolyfaceBody(kCubePoints, kCubeFaces));
    THolder<kernel::BODY, CDeleteEntity> box(kernel_test::makeBlock(0.5, 0.5, 0.5, 2, 2, 2));
    std::vector<CDbAcisEntityData> in(2);
    deliverCreatedBody(modeler.cache(), cube, Type::Solid, &in[0]);
    deliverCreatedBody(modeler.cache(), box, Type::Solid, &in[1]);
    CDbAcisEntityData out;
    ASSERT_EQ(modeler.unite(&in, &out), 1);
    CAsObj* united = modeler.cache().getObject(out);
    ASSERT_NE(united, nullptr);
    // The cube has volume 1, the box 1.5 cubed = 3.375, and they overlap in a cube of side 0.5,
    // which is 0.125 and must not be counted twice. The result is 4.25.
    EXPECT_NEAR(volumeOf(united->getBody()), 1 + 3.375 - 0.125, 1e-9);
}

// The ninth point gets no face. Its vertex must not show up in the body, and the live count shows
// that it is not left over in the kernel either.
TEST_F(Polyface, PointsNoFaceUsesAreNotKept) {
    const std::size_t live = kernel::kernelLiveObjects();
    std::vector<Point3> points = kCubePoints;
    points.push_back({5, 5, 5});
    kernel::BODY* body = makePolyfaceBody(points, kCubeFaces);
    EXPECT_EQ(kernel_test::countOf(body, kernel::api_get_vertices), 8);
    kernel::api_del_entity(body);
    EXPECT_EQ(kernel::kernelLiveObjects(), live);
}

TEST_F(Polyface, AllZeroRecordsGiveNoFaceAndAreNotChained) {
    std::vector<MeshFace> faces = kCubeFaces;
    // One empty record sits between real faces and another at the end, so both positions are
    // covered.
    faces.insert(faces.begin() + 2, MeshFace{});
    faces.push_back(MeshFace{});
    kernel::BODY* body = makePolyfaceBody(kCubePoints, faces);
    EXPECT_EQ(kernel_test::countOf(body, kernel::api_get_faces), 6);
    expectClean(body);
    kernel::api_del_entity(body);
}

// The start positions of a face's loop, in ring order.
std::vector<kernel::SPAposition> loopPoints(kernel::FACE* f) {
    std::vector<kernel::SPAposition> out;
    kernel::COEDGE* c = f->loop()->start();
    // The coedges form a ring, so the walk ends on returning to the start. The limit of 10 keeps a
    // wrongly linked ring from looping forever; the size check in the test then reports it.
    do {
        out.push_back(c->start_pos());
        c = c->next();
    } while (c != f->loop()->start() && out.size() < 10);
    return out;
}

struct RecordCase {
    const char* name;
    MeshFace record;
    std::vector<int> loop; // one-based points the loop runs through; empty: no face
    friend std::ostream& operator<<(std::ostream& os, const RecordCase& c) { return os << c.name; }
};

// A square, a point above its middle and one in line with its first side.
const std::vector<Point3> kSquarePoints = {{0, 0, 0}, {1, 0, 0},     {1, 1, 0},
                                           {0, 1, 0}, {0.5, 0.5, 1}, {2, 0, 0}};

// A negative number only hides an edge when drawing, so {-1, 2, -3, 4} must give the same face as
// {1, 2, 3, 4}. A record of four zeros is valid and gives a null face, not an error.
const RecordCase kRecordCases[] = {
    {"Quad", {{1, 2, 3, 4}}, {1, 2, 3, 4}},
    {"Triangle", {{1, 2, 3, 0}}, {1, 2, 3}},
    {"HiddenEdgesAreTheSameFace", {{-1, 2, -3, 4}}, {1, 2, 3, 4}},
    {"AllZero", {{0, 0, 0, 0}}, {}},
};

class Records : public Polyface, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(Records, FaceRunsThroughTheRecordsVertices) {
    const RecordCase& c = GetParam();
    std::vector<kernel::VERTEX*> vertices;
    makeVertices(kSquarePoints, vertices);
    kernel::FACE* face = makePolyfaceFace(vertices, c.record);
    if (c.loop.empty()) {
        EXPECT_EQ(face, nullptr);
    } else {
        ASSERT_NE(face, nullptr);
        const std::vector<kernel::SPAposition> got = loopPoints(face);
        ASSERT_EQ(got.size(), c.loop.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Point3& p = kSquarePoints[static_cast<std::size_t>(c.loop[i] - 1)];
            EXPECT_TRUE(kernel::same_point(got[i], {p.x, p.y, p.z})) << i;
        }
        auto* plane = static_cast<kernel::PLANE*>(face->geometry());
        EXPECT_NEAR(plane->normal().z(), 1, 1e-12);
        // The plane is rooted at the loop's second point, not its first.
        EXPECT_TRUE(kernel::same_point(plane->root_point(), got[1]));
        EXPECT_EQ(face->sense(), kernel::FORWARD);
        // The face is wrapped so that it can be checked and deleted as a whole body. The vertices
        // it used go with the body, while the unused ones remain, which is why the loop below asks
        // is_alive first.
        kernel::BODY* body = wrapInBody(face);
        expectClean(body);
        kernel::api_del_entity(body);
    }
    for (kernel::VERTEX* v : vertices)
        if (kernel::is_alive(v))
            kernel::api_del_entity(v);
}

INSTANTIATE_TEST_SUITE_P(Polyface, Records, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Point 7 is one past the six available. INT_MIN has no positive counterpart in an int, so simply
// dropping its sign would overflow. Repeating vertex 2 would need an edge of no length, and points
// 1, 2 and 6 lie at x = 0, 1 and 2 on one line, which gives no normal.
const RecordCase kRefusedCases[] = {
    {"ZeroBeforeAUsedSlot", {{1, 0, 3, 4}}, {}},   {"TwoSlots", {{1, 2, 0, 0}}, {}},
    {"IndexPastTheLastPoint", {{1, 2, 7, 0}}, {}}, {"MostNegativeIndex", {{1, 2, INT_MIN, 0}}, {}},
    {"OneVertexTwiceInARow", {{1, 2, 2, 3}}, {}},  {"ThreePointsOnALine", {{1, 2, 6, 0}}, {}},
};

class Refused : public Polyface, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(Refused, FaceAndBodyFailWithTheGenericErrorAndLeaveNothing) {
    std::vector<kernel::VERTEX*> vertices;
    makeVertices(kSquarePoints, vertices);
    // Counted after the vertices exist: a failed face must remove the edges it had begun but leave
    // the caller's vertices alone. They are deleted below without an is_alive test for that
    // reason.
    const std::size_t live = kernel::kernelLiveObjects();
    EXPECT_THROW(makePolyfaceFace(vertices, GetParam().record), std::exception);
    EXPECT_EQ(lastErrorCode, kernel::err::ApiFailed);
    EXPECT_EQ(kernel::kernelLiveObjects(), live);
    for (kernel::VERTEX* v : vertices)
        kernel::api_del_entity(v);

    // A good face first, so the failure has something to undo.
    const std::vector<MeshFace> faces = {{{3, 4, 5, 0}}, GetParam().record};
    const std::size_t before = kernel::kernelLiveObjects();
    // Reset so that the code left by the first failure cannot satisfy the second check.
    lastErrorCode = 0;
    EXPECT_THROW(makePolyfaceBody(kSquarePoints, faces), std::exception);
    EXPECT_EQ(lastErrorCode, kernel::err::ApiFailed);
    EXPECT_EQ(kernel::kernelLiveObjects(), before);
}

INSTANTIATE_TEST_SUITE_P(Polyface, Refused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two edges already join vertices 1 and 2, so the record's first side has two candidates. The
// refusal must keep both of these edges, which the caller made, and leave nothing attached to
// vertex 3.
TEST_F(Polyface, TwoEdgesBetweenConsecutiveVerticesAreRefused) {
    std::vector<kernel::VERTEX*> vertices;
    makeVertices(kSquarePoints, vertices);
    makeStraightEdge(vertices[0], vertices[1]);
    makeStraightEdge(vertices[1], vertices[0]);
    const std::size_t live = kernel::kernelLiveObjects();
    EXPECT_THROW(makePolyfaceFace(vertices, MeshFace{{1, 2, 3, 0}}), std::exception);
    EXPECT_EQ(lastErrorCode, kernel::err::ApiFailed);
    EXPECT_EQ(kernel::kernelLiveObjects(), live);
    EXPECT_EQ(vertices[2]->edges().size(), 0u);
    kernel::api_del_entity(vertices[0]->edges()[0]);
    // The first deletion takes the edge out of the vertex's list, so index 0 now names the other
    // one. Vertex 0 is still there to ask because that second edge uses it.
    kernel::api_del_entity(vertices[0]->edges()[0]);
    for (kernel::VERTEX* v : vertices)
        if (kernel::is_alive(v))
            kernel::api_del_entity(v);
}

// The edge between points 1 and 2 can serve two faces. The triangles to points 5 and 3 take both
// places, so the one to point 4 fails and the two finished faces have to be undone with it.
TEST_F(Polyface, ThirdFaceOnAnEdgeIsRefused) {
    const std::vector<MeshFace> fan = {{{1, 2, 5, 0}}, {{2, 1, 3, 0}}, {{1, 2, 4, 0}}};
    const std::size_t live = kernel::kernelLiveObjects();
    EXPECT_THROW(makePolyfaceBody(kSquarePoints, fan), std::exception);
    EXPECT_EQ(kernel::kernelLiveObjects(), live);
}

TEST_F(Polyface, FaceOrderedAgainstItsNeighbourStillRunsVertexToVertex) {
    // Both triangles run 1 -> 2 along their shared edge.
    const std::vector<MeshFace> faces = {{{1, 2, 3, 0}}, {{1, 2, 5, 0}}};
    kernel::BODY* body = makePolyfaceBody(kSquarePoints, faces);
    // Two triangles have six sides, and the shared one counts once, leaving five edges. Matching
    // therefore goes by the two vertices and not by the direction in which the face passes them.
    EXPECT_EQ(kernel_test::countOf(body, kernel::api_get_edges), 5);
    expectClean(body);
    kernel::api_del_entity(body);
}

// The first two sides, (2, 1) and (2, -1), have the cross product -4 and would give a normal of
// -z. Over the whole outline the terms 0 - 4 + 12 + 0 add up to 8, so the area is 4 about +z. The
// normal must come from the whole outline, not from one corner.
TEST_F(Polyface, ConcaveQuadKeepsTheNormalOfItsVertexOrder) {
    // Counter-clockwise about +z, with a reflex corner at the second vertex.
    const std::vector<Point3> dart = {{0, 0, 0}, {2, 1, 0}, {4, 0, 0}, {2, 3, 0}};
    std::vector<kernel::VERTEX*> vertices;
    makeVertices(dart, vertices);
    kernel::FACE* face = makePolyfaceFace(vertices, MeshFace{{1, 2, 3, 4}});
    EXPECT_NEAR(static_cast<kernel::PLANE*>(face->geometry())->normal().z(), 1, 1e-12);
    kernel::api_del_entity(wrapInBody(face));
}

// A list holding nothing but zero records is as empty as no list at all, since such records give
// no face.
TEST_F(Polyface, EmptyFaceListIsRefused) {
    EXPECT_THROW(makePolyfaceBody(kCubePoints, {}), std::exception);
    EXPECT_THROW(makePolyfaceBody(kCubePoints, {MeshFace{}}), std::exception);
    EXPECT_EQ(lastErrorCode, kernel::err::ApiFailed);
}

TEST_F(Polyface, StraightEdgeRunsFromStartToEnd) {
    std::vector<kernel::VERTEX*> v;
    // From the first point to the second is (0, 3, 4), of length 5, so the parameter runs from 0
    // to 5 and the direction has z = 4 / 5 = 0.8. The third point lies 1e-7 from the second, close
    // enough to count as the same place and make an edge between them fail.
    makeVertices({{1, 1, 1}, {1, 4, 5}, {1, 4, 5.0000001}}, v);
    kernel::EDGE* e = makeStraightEdge(v[0], v[1]);
    EXPECT_EQ(e->start(), v[0]);
    EXPECT_EQ(e->end(), v[1]);
    EXPECT_EQ(e->sense(), kernel::FORWARD);
    EXPECT_DOUBLE_EQ(e->start_param(), 0);
    EXPECT_DOUBLE_EQ(e->end_param(), 5);
    ASSERT_TRUE(kernel::is_STRAIGHT(e->geometry()));
    EXPECT_NEAR(static_cast<kernel::STRAIGHT*>(e->geometry())->direction().z(), 0.8, 1e-15);
    EXPECT_TRUE(kernel::same_point(e->mid_pos(), {1, 2.5, 3}));

    EXPECT_THROW(makeStraightEdge(v[1], v[2]), std::exception);
    EXPECT_EQ(lastErrorCode, kernel::err::CoincidentPoints);
    EXPECT_THROW(makeStraightEdge(v[1], nullptr), std::exception);
    kernel::api_del_entity(e);
    // No edge was ever made on this vertex, so deleting the edge above does not reach it and it
    // has to be deleted separately.
    kernel::api_del_entity(v[2]);
}

} // namespace
