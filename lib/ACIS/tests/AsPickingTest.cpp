// Picking faces and edges with rays and the read-only topology queries, as
// the host calls them on bodies handed across as SAT text.
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "kernel_testing/TestBodies.h"

#include <host/HostMatrix.h>
#include <host/HostRecords.h>
#include <host/geodata.h>
#include <kernel/Api.h>
#include <kernel/Geometry.h>
#include <kernel/Topology.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace kernel;
using Handles = std::vector<ENTITY*>;
using Curves = std::vector<geodata::curve*>;

namespace {

// Curves returned by the modeler belong to the caller. This deletes them even when an ASSERT
// leaves the test early; a null entry does no harm.
struct Owned {
    Curves curves;
    ~Owned() {
        for (geodata::curve* c : curves)
            delete c;
    }
};

// Height of a face (its first vertex) and of an edge (its midpoint).
double heightOf(ENTITY* e) {
    // The mean of the two end heights is the midpoint of a straight edge only. Coordinates are
    // read as stored, without the body's transform, which does not matter for shiftedBlock because
    // it moves along x.
    if (is_EDGE(e)) {
        auto* edge = static_cast<EDGE*>(e);
        return (edge->start()->geometry()->coords().z() + edge->end()->geometry()->coords().z()) / 2;
    }
    // This is the true height only for a horizontal face. An upright side gives the height of
    // whichever vertex is listed first.
    ENTITY_LIST vertices;
    api_get_vertices(e, vertices);
    return static_cast<VERTEX*>(vertices[0])->geometry()->coords().z();
}

std::vector<double> heights(const Handles& hs) {
    std::vector<double> out;
    for (ENTITY* h : hs)
        out.push_back(heightOf(h));
    return out;
}

// A block with a slot cut in from +x: two arms at z 0..2 and 8..10, joined
// at x 0..2, across y 0..10.
BODY* makeSlottedBlock() {
    const double xz[8][2] = {{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 8}, {10, 8}, {10, 10}, {0, 10}};
    std::vector<SPAposition> points;
    for (double y : {0.0, 10.0})
        for (const auto& p : xz)
            points.emplace_back(p[0], y, p[1]);
    // Points 0 to 7 form the outline at y = 0 and 8 to 15 the same outline at y = 10. The two ends
    // run in opposite orders so that both normals point outward.
    std::vector<std::vector<int>> faces{{0, 1, 2, 3, 4, 5, 6, 7}, {15, 14, 13, 12, 11, 10, 9, 8}};
    for (int i = 0; i < 8; ++i) {
        // Each side joins outline points i and j to their copies 8 further on; the last one, i =
        // 7, wraps round to j = 0. Listing j before i turns the normal outward: for i = 0 it
        // points to -z, the underside.
        const int j = (i + 1) % 8;
        faces.push_back({j, i, i + 8, j + 8});
    }
    return kernel::make_polyhedron(points, faces);
}

BODY* block() {
    return kernel_test::makeBlock(0, 0, 0, 10, 10, 10);
}

// The block moved by x + 100 through its transform.
BODY* shiftedBlock() {
    BODY* b = block();
    // The vertices keep their stored coordinates 0 to 10, and only the transform places the block
    // at 100 to 110. A pick at x = 105 must therefore hit and one at x = 5 must miss.
    b->set_transform(new TRANSFORM(translate_transf(SPAvector(100, 0, 0))));
    return b;
}

class Picking : public ::testing::Test {
protected:
    void SetUp() override {
        acis_bridge::startModelerKernel();
        m_modeler = std::make_unique<CAsModeler>();
    }
    // The modeler goes first, in the reverse order of SetUp, because its cache can still hold
    // kernel bodies.
    void TearDown() override {
        m_modeler.reset();
        acis_bridge::stopModelerKernel();
    }
    CAsModeler& modeler() { return *m_modeler; }
    // The host's record of the body; the cache starts empty, so the first
    // request restores it from its text.
    CDbAcisEntityData record(BODY* body) {
        THolder<BODY, CDeleteEntity> held(body);
        CDbAcisEntityData out;
        deliverCreatedBody(modeler().cache(), held, CDbAcisEntityData::Solid, &out);
        modeler().cache().clear();
        return out;
    }

private:
    std::unique_ptr<CAsModeler> m_modeler;
};

// -- pickFaces ----------------------------------------------------------------

struct FaceCase {
    const char* name;
    // A function rather than a body, because the parameters are built when the tests are
    // registered, before SetUp has started the kernel.
    BODY* (*make)();
    Point3 point, direction;
    double radius;
    // With 0 a face counts when the ray goes through it; with 1 it counts only by way of one of
    // its edges lying within the radius of the ray.
    int filter;
    int result;
    std::vector<double> faceHeights; // of the picked faces, in order
};

// Lets the test framework print a failing case by its name.
std::ostream& operator<<(std::ostream& os, const FaceCase& c) {
    return os << c.name;
}

class PickFaces : public Picking, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(PickFaces, AppendsTheFacesFrontToBack) {
    const FaceCase& c = GetParam();
    CDbAcisEntityData e = record(c.make());
    Handles out{nullptr}; // the host's own entry stays first
    EXPECT_EQ(modeler().pickFaces(e, &c.point, &c.direction, c.radius, c.filter, &out), c.result);
    EXPECT_EQ(lastErrorCode, 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), nullptr);
    // The null entry has to be removed before heights(), which needs real entities.
    out.erase(out.begin());
    EXPECT_EQ(heights(out), c.faceHeights);
}

// The direction points towards the viewer, so front means farthest along it: through the slot at x
// = 6 the upper arm's top at 10 comes before the lower arm's top at 2, and the undersides at 8 and
// 0 are skipped. Missing the body gives 0, but hitting it with no edge near enough gives 1 and an
// empty list. In the last case the height 0 belongs to the side at x = 10, whose first vertex lies
// at the bottom.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickFaces,
    ::testing::Values(
        // The bottom faces away and the sides are edge-on: neither is tested.
        FaceCase{"TopOnly", block, {5, 5, 3}, {0, 0, 1}, 0.01, 0, 1, {10}},
        FaceCase{"EdgesOnlyFarFromEdges", block, {5, 5, 3}, {0, 0, 1}, 0.01, 1, 1, {}},
        FaceCase{"FromBelow", block, {5, 5, 3}, {0, 0, -1}, 0.01, 0, 1, {0}},
        FaceCase{"Beside", block, {20, 20, 3}, {0, 0, 1}, 0.01, 0, 0, {}},
        FaceCase{"InWorldCoordinates", shiftedBlock, {105, 5, 3}, {0, 0, 1}, 0.01, 0, 1, {10}},
        FaceCase{"WhereTheStoredBodyWas", shiftedBlock, {5, 5, 3}, {0, 0, 1}, 0.01, 0, 0, {}},
        FaceCase{"ThroughTheSlot", makeSlottedBlock, {6, 5, 0}, {0, 0, 1}, 0.01, 0, 1, {10, 2}},
        // Near the top's edge at x = 10: the faces of that edge.
        FaceCase{"NearAnEdge", block, {9.9, 5, 3}, {0, 0, 1}, 0.5, 1, 1, {10, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// -- pickEdges, pickLoopEdges -------------------------------------------------

struct EdgeCase {
    const char* name;
    Point3 point, direction;
    double radius;
    std::vector<double> edgeHeights;
};

std::ostream& operator<<(std::ostream& os, const EdgeCase& c) {
    return os << c.name;
}

class PickEdges : public Picking, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(PickEdges, AppendsTheEdgesNearTheRay) {
    const EdgeCase& c = GetParam();
    CDbAcisEntityData e = record(kernel_test::makeBlock(0, 0, 0, 10, 10, 10));
    Handles out;
    // Finding no edge still counts as success here, unlike pickFaces, which returns 0 when the ray
    // misses the body.
    EXPECT_EQ(modeler().pickEdges(e, &c.point, &c.direction, c.radius, 0, &out), 1);
    EXPECT_EQ(heights(out), c.edgeHeights);
    for (ENTITY* h : out)
        EXPECT_TRUE(is_EDGE(h));
}

// The ray at x = 5, y = 0 runs down the middle of a side and crosses its top edge at z = 10, then
// its bottom edge at z = 0. Pointing upward from z = 20 both edges lie behind, and the order
// becomes 0, 10. At y = -1 the edges are 1 away, more than the radius of 0.5.
INSTANTIATE_TEST_SUITE_P(Cases, PickEdges,
                         ::testing::Values(EdgeCase{"Along", {5, 0, 20}, {0, 0, -1}, 0.1, {10, 0}},
                                           // Nothing ahead: the ray behind, farthest first.
                                           EdgeCase{"Behind", {5, 0, 20}, {0, 0, 1}, 0.1, {0, 10}},
                                           EdgeCase{"OutsideTheRadius", {5, -1, 20}, {0, 0, -1}, 0.5, {}},
                                           EdgeCase{"Nothing", {20, 20, 20}, {0, 0, 1}, 0.1, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Picking, TangentChainFollowsTheHitEdge) {
    // Two collinear edges, then a corner.
    CDbAcisEntityData e =
        record(kernel_test::makePolygonWire({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 5, 0}}, false));
    const Point3 point{2, 0, 5}, down{0, 0, -1};
    Handles plain, chained;
    ASSERT_EQ(modeler().pickEdges(e, &point, &down, 0.1, 0, &plain), 1);
    // With the flag set, the edge from x = 5 to 10 joins the hit one from 0 to 5, and the chain
    // stops at the right angle. The sum 5 + 10 = 15 identifies the second edge whichever way it
    // runs.
    ASSERT_EQ(modeler().pickEdges(e, &point, &down, 0.1, 1, &chained), 1);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(chained.size(), 2u);
    EXPECT_EQ(chained[0], plain[0]);
    auto* second = static_cast<EDGE*>(chained[1]);
    EXPECT_DOUBLE_EQ(second->end()->geometry()->coords().x() + second->start()->geometry()->coords().x(), 15);
}

TEST_F(Picking, LoopEdgesOfTheHitEdge) {
    CDbAcisEntityData e = record(kernel_test::makeBlock(0, 0, 0, 10, 10, 10));
    const Point3 point{5, 0, 20}, down{0, 0, -1};
    Handles hit, loop;
    ASSERT_EQ(modeler().pickEdges(e, &point, &down, 0.1, 0, &hit), 1);
    ASSERT_EQ(modeler().pickLoopEdges(e, &point, &down, 0.1, 7, &loop), 1);
    ASSERT_EQ(loop.size(), 4u);
    auto* edge = static_cast<EDGE*>(hit.front());
    ENTITY_LIST expected;
    // A box edge lies on two faces. The loop expected is the one owning the edge's own coedge, not
    // that of the neighbouring face.
    api_get_edges(edge->coedge()->owner(), expected);
    for (ENTITY* x : loop)
        EXPECT_GE(expected.lookup(x), 0);
    EXPECT_NE(std::find(loop.begin(), loop.end(), edge), loop.end());
}

// A refused pick clears the list, including entries the host put there, whereas a successful one
// appends. The null entry is put back before the second call so that pickFaces has something to
// clear as well.
TEST_F(Picking, ZeroDirectionIsRefusedAndEmptiesTheOutput) {
    CDbAcisEntityData e = record(kernel_test::makeBlock(0, 0, 0, 10, 10, 10));
    const Point3 point{5, 5, 20}, none{0, 0, 0};
    Handles out{nullptr};
    EXPECT_EQ(modeler().pickEdges(e, &point, &none, 0.1, 0, &out), 0);
    EXPECT_TRUE(out.empty());
    out.push_back(nullptr);
    EXPECT_EQ(modeler().pickFaces(e, &point, &none, 0.1, 0, &out), 0);
    EXPECT_TRUE(out.empty());
}

// Numbers that are not numbers are refused before the engine sees them; on
// curved faces its intersection would not come back.
struct BadPick {
    const char* name;
    Point3 point;
    double radius;
    friend std::ostream& operator<<(std::ostream& os, const BadPick& c) { return os << c.name; }
};

const BadPick kBadPicks[] = {
    {"nan_point", {std::nan(""), 0.5, 20}, 0.1},
    {"infinite_point", {0.5, -HUGE_VAL, 20}, 0.1},
    {"nan_radius", {0.5, 0.5, 20}, std::nan("")},
    {"infinite_radius", {0.5, 0.5, 20}, HUGE_VAL},
};

class BadPicks : public Picking, public ::testing::WithParamInterface<BadPick> {};

TEST_P(BadPicks, AreRefusedByEveryPick) {
    // A cylinder is used because the curved face is where such input would matter; the direction
    // is valid, so the refusal must come from the point or the radius.
    CDbAcisEntityData e = record(kernel_test::makeCylinder(2, 4));
    const Point3 down{0, 0, -1};
    using Pick =
        int (CAsModeler::*)(const CDbAcisEntityData&, const Point3*, const Point3*, double, int, Handles*);
    // The three picks share one signature, so one loop can call them through member pointers.
    for (Pick pick : {&CAsModeler::pickFaces, &CAsModeler::pickEdges, &CAsModeler::pickLoopEdges}) {
        Handles out{nullptr};
        EXPECT_EQ((modeler().*pick)(e, &GetParam().point, &down, GetParam().radius, 0, &out), 0);
        EXPECT_EQ(modeler().lastError(), err::InvalidArgument);
        EXPECT_TRUE(out.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPicks, ::testing::ValuesIn(kBadPicks),
                         [](const auto& info) { return std::string(info.param.name); });

// -- listings -----------------------------------------------------------------

TEST_F(Picking, ListingsAppendWithoutDuplicateTests) {
    // Asking twice gives 6 + 6 faces, and the second half repeats the same handles in the same
    // order. Callers who want a list without repeats must start with an empty one.
    CDbAcisEntityData e = record(kernel_test::makeBlock(0, 0, 0, 10, 10, 10));
    Handles faces, edges, ofFace;
    ASSERT_EQ(modeler().getFaces(e, &faces), 1);
    ASSERT_EQ(modeler().getFaces(e, &faces), 1);
    ASSERT_EQ(faces.size(), 12u);
    EXPECT_TRUE(std::equal(faces.begin(), faces.begin() + 6, faces.begin() + 6));
    ASSERT_EQ(modeler().getEdges(e, &edges), 1);
    EXPECT_EQ(edges.size(), 12u);
    ASSERT_EQ(modeler().getEdgesOf(faces[0], &ofFace), 1);
    EXPECT_EQ(ofFace.size(), 4u);
    int count = -1;
    ASSERT_EQ(modeler().getFaceCount(e, &count), 1);
    EXPECT_EQ(count, 6);
}

// Failure is handled differently by each query: getFaceCount sets the count to 0 without raising
// an error code, getFaces leaves the list as it was, and getEdges clears it. Host code can depend
// on these differences, so they should not be evened out.
TEST_F(Picking, BadRecordsFailAndClearAsTheirOperationSays) {
    CDbAcisEntityData empty("", CDbAcisEntityData::Solid);
    int count = 99;
    EXPECT_EQ(modeler().getFaceCount(empty, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(lastErrorCode, 0);
    Handles kept{nullptr}, cleared{nullptr};
    EXPECT_EQ(modeler().getFaces(empty, &kept), 0);
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(modeler().getEdges(empty, &cleared), 0);
    EXPECT_TRUE(cleared.empty());
    Point3 p{1, 2, 3};
    EXPECT_EQ(modeler().getFirstPoint(empty, &p), 0);
    EXPECT_EQ(modeler().getFaceCount(empty, nullptr), 0);
}

TEST_F(Picking, StaleHandleIsRefused) {
    CDbAcisEntityData e = record(kernel_test::makeBlock(0, 0, 0, 10, 10, 10));
    Handles faces;
    ASSERT_EQ(modeler().getFaces(e, &faces), 1);
    Owned curves;
    // This call succeeds but costs the cached body, so handles fetched earlier must not be used
    // after getEdgeCurves.
    ASSERT_EQ(modeler().getEdgeCurves(e, &curves.curves), 1);
    // The body those handles came from is gone.
    Handles out{nullptr};
    EXPECT_EQ(modeler().getEdgesOf(faces[0], &out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(lastErrorCode, 0);
    EXPECT_EQ(modeler().getEdgesOf(nullptr, &out), 0);
}

// -- edges as host curves -----------------------------------------------------

int countType(const Curves& curves, geodata::CurveType t) {
    // The curve reports its type as a plain int, hence the cast of the enumerator.
    return static_cast<int>(std::count_if(
        curves.begin(), curves.end(), [&](geodata::curve* c) { return c->type() == static_cast<int>(t); }));
}

// Each of the box's 12 edges borders two faces, which gives 24 lines. The cylinder's two rims also
// border two faces each, which gives 4 ellipses, circles being reported under that type. The count
// of 24 rather than 25 shows that the list is replaced, not appended to.
TEST_F(Picking, EdgeCurvesGiveEachEdgeOncePerFace) {
    Owned box, cylinder;
    box.curves.push_back(nullptr); // the host's entry is dropped, not destroyed
    ASSERT_EQ(modeler().getEdgeCurves(record(kernel_test::makeBlock(0, 0, 0, 10, 10, 10)), &box.curves), 1);
    EXPECT_EQ(box.curves.size(), 24u);
    EXPECT_EQ(countType(box.curves, geodata::CurveType::Line), 24);
    ASSERT_EQ(modeler().getEdgeCurves(record(kernel_test::makeCylinder(5, 10)), &cylinder.curves), 1);
    EXPECT_EQ(countType(cylinder.curves, geodata::CurveType::Ellipse), 4);
}

TEST_F(Picking, CurvesOfEdgesInStoredOrMovedCoordinates) {
    CDbAcisEntityData e = record(kernel_test::makeBlock(0, 0, 0, 10, 10, 10));
    Handles edges;
    ASSERT_EQ(modeler().getEdges(e, &edges), 1);
    std::vector<EDGE*> picked{static_cast<EDGE*>(edges[0])};
    // Copied by value before the calls, so the last check can show that the edge still lies where
    // it did.
    const SPAposition start = picked[0]->start()->geometry()->coords();

    Owned untouched;
    untouched.curves.push_back(nullptr);
    HostMatrix identity;
    std::vector<EDGE*> none;
    EXPECT_EQ(modeler().getCurvesOfEdges(e, &none, &untouched.curves, &identity), 0);
    EXPECT_EQ(untouched.curves.size(), 1u);
    untouched.curves.clear();

    Owned stored, moved;
    ASSERT_EQ(modeler().getCurvesOfEdges(e, &picked, &stored.curves, &identity), 1);
    HostMatrix shift;
    shift.O = {0, 0, 100};
    // The flag is a field of its own and is set by hand along with O.
    shift.identity = false;
    ASSERT_EQ(modeler().getCurvesOfEdges(e, &picked, &moved.curves, &shift), 1);
    ASSERT_EQ(stored.curves.size(), 1u);
    ASSERT_EQ(moved.curves.size(), 1u);
    Point3 a, b;
    ASSERT_TRUE(stored.curves[0]->startPoint(a));
    ASSERT_TRUE(moved.curves[0]->startPoint(b));
    EXPECT_DOUBLE_EQ(a.z, start.z());
    EXPECT_DOUBLE_EQ(b.z, start.z() + 100);
    // The body itself is not moved.
    EXPECT_EQ(picked[0]->start()->geometry()->coords().z(), start.z());
}

TEST_F(Picking, CurvesOfForeignEdgesAreRefused) {
    CDbAcisEntityData e = record(kernel_test::makeBlock(0, 0, 0, 10, 10, 10));
    // Both records are made before any handle is fetched, because record() clears the cache and
    // would take away the body an edge belongs to. The foreign edge is thus a live one, refused
    // because it belongs to another body.
    CDbAcisEntityData other = record(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
    Handles edges;
    ASSERT_EQ(modeler().getEdges(other, &edges), 1);
    std::vector<EDGE*> foreign{static_cast<EDGE*>(edges[0])};
    Owned out;
    HostMatrix identity;
    EXPECT_EQ(modeler().getCurvesOfEdges(e, &foreign, &out.curves, &identity), 0);
    EXPECT_TRUE(out.curves.empty());
    EXPECT_NE(lastErrorCode, 0);
}

// -- first display point ------------------------------------------------------

TEST_F(Picking, FirstPointNeedsARequestedDisplay) {
    // Without an earlier getDisplay there is no point to give, and the caller's value stays
    // untouched.
    CDbAcisEntityData e = record(kernel_test::makeBlock(0, 0, 0, 10, 10, 10));
    Point3 p{-1, -1, -1};
    EXPECT_EQ(modeler().getFirstPoint(e, &p), 0);
    EXPECT_EQ(p.x, -1);
    HostDisplayRecord* first = nullptr;
    ASSERT_EQ(modeler().getDisplay(e, 0, 0.1, &first), 1);
    // The records and their point arrays come from the modeler's allocator and go back to it. The
    // link is read before its record is freed. getFirstPoint is called after this, so its answer
    // must not depend on the host's copy.
    while (first) {
        HostDisplayRecord* next = first->next;
        modeler().freeMemory(first->points);
        modeler().freeMemory(first);
        first = next;
    }
    ASSERT_EQ(modeler().getFirstPoint(e, &p), 1);
    for (double c : {p.x, p.y, p.z}) {
        EXPECT_GE(c, -1e-9);
        EXPECT_LE(c, 10 + 1e-9);
    }
}

} // namespace
