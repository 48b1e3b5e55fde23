// Indexed meshes: vertex sharing by position, polygons as fans of records,
// shared edges drawn once, the faceting settings of a resolution, and
// getMesh with what it leaves behind in the kernel.
#include "ACIS/AsMeshes.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsObject.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "kernel_testing/TestBodies.h"

#include <kernel/Allocator.h>
#include <kernel/Api.h>
#include <kernel/Topology.h>
#include <kernel_occt/Faceter.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace {

using Slots = std::array<int, 4>;

// Arrays can be compared and printed by EXPECT_EQ, so a mismatch shows the slot values themselves.
std::vector<Slots> slotsOf(const std::vector<MeshFace>& faces) {
    std::vector<Slots> out;
    for (const MeshFace& f : faces)
        out.push_back({f.slot[0], f.slot[1], f.slot[2], f.slot[3]});
    return out;
}

// The manager hands out and takes back vertex numbers in the form of node pointers: vertex 3
// travels as the address 3. Such a pointer must never be dereferenced.
void* node(int vertex) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(vertex));
}

// A manager holding n vertices far apart, numbered 1..n.
void addVertices(CAsSimpleIndexedMeshManager& m, int n) {
    // The points lie 1 apart, far beyond the sharing tolerance, so no two merge and the numbers
    // run 1, 2, 3 without a gap. A failed ASSERT ends only this helper; the calling test goes on.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(m.addVertex({double(i), 0, 0}), i + 1);
}

// The corner count is announced first, then the nodes follow in order. No closing call is made, so
// the manager must have its records complete once the last node is in.
void addPolygon(CAsSimpleIndexedMeshManager& m, const std::vector<int>& vertices) {
    m.start_indexed_polygon(0, static_cast<int>(vertices.size()), 0);
    for (std::size_t i = 0; i < vertices.size(); ++i)
        m.add_indexed_polygon_node(nullptr, 0, static_cast<int>(i), node(vertices[i]));
}

} // namespace

// Positions are added in order, and numbers holds what addVertex must return for each: a repeated
// number means the point was merged into an earlier vertex.
struct VertexCase {
    std::vector<Point3> positions;
    std::vector<int> numbers;
};

TEST(MeshVertices, SharedByPositionWithinTheToleranceFirstMatchWins) {
    // The tolerance of 1e-6 is exclusive: a point exactly 1e-6 away gets its own number. In the
    // third case 0 and 1.5e-6 stay apart, and 0.75e-6 is close to both, so it takes number 1, the
    // earlier one. The fourth case swaps the first two points to show that order decides, not the
    // coordinate. The last one checks that very large coordinates still merge and do not swallow a
    // distant point.
    const VertexCase cases[] = {
        {{{0, 0, 0}, {0.5e-6, 0.5e-6, 0.5e-6}}, {1, 1}},
        {{{0, 0, 0}, {1e-6, 0, 0}}, {1, 2}},
        {{{0, 0, 0}, {1.5e-6, 0, 0}, {0.75e-6, 0, 0}}, {1, 2, 1}},
        {{{1.5e-6, 0, 0}, {0, 0, 0}, {0.75e-6, 0, 0}}, {1, 2, 1}},
        {{{1.9e-6, -1.9e-6, 5}, {2.1e-6, -2.1e-6, 5}}, {1, 1}}, // across grid cells
        {{{1e12, 0, 0}, {1e12, 0, 0}, {-3, 0, 0}}, {1, 1, 2}},
    };
    for (const VertexCase& c : cases) {
        CAsSimpleIndexedMeshManager m;
        std::vector<int> numbers;
        for (const Point3& p : c.positions)
            numbers.push_back(m.addVertex(p));
        EXPECT_EQ(numbers, c.numbers) << c.positions[1].x;
        // No polygon has been started, so a vertex must not list a face yet.
        EXPECT_TRUE(m.vertices.back().faces.empty());
    }
}

TEST(MeshVertices, AnnouncedNodesComeBackAsTheirNumbers) {
    CAsSimpleIndexedMeshManager m;
    EXPECT_TRUE(m.need_indexed_polygons());
    // The two positions differ by 1e-7 in z, within the tolerance, so both announcements give
    // vertex 1 although the node arguments before them differ.
    void* a = m.announce_indexed_node(0, {}, {1, 2, 3}, nullptr);
    void* b = m.announce_indexed_node(1, {}, {1, 2, 3 + 1e-7}, nullptr);
    EXPECT_EQ(a, node(1));
    EXPECT_EQ(b, node(1));
    m.start_indexed_polygon(0, 3, 0);
    // One node of an announced triangle is enough to create the record; the slots not yet filled
    // read zero.
    m.add_indexed_polygon_node_ex(nullptr, 0, 0, a, 0, {}, {}, 3);
    EXPECT_EQ(slotsOf(m.faces), (std::vector<Slots>{{1, 0, 0, 0}}));
}

// A negative slot hides the edge that starts there. Five corners give {1, 2, 3, -4} and {-1, 4, 5,
// 0}: the diagonal between 4 and 1 is hidden once as 4 to 1 and once as 1 to 4. With six corners
// the last slot holds a positive 6, because 6 to 1 belongs to the outline.
struct FanCase {
    int corners;
    std::vector<Slots> records;
    // The fan's first vertex is listed under every record of the fan. The vertex carried over from
    // the record before is not listed again: with five corners, vertex 4 stands in both records
    // but lists only record 0.
    std::map<int, std::vector<int>> faceLists; // vertex -> records listing it
};

TEST(MeshPolygons, BecomeFansAroundTheirFirstVertex) {
    const FanCase cases[] = {
        {3, {{1, 2, 3, 0}}, {{1, {0}}, {3, {0}}}},
        {4, {{1, 2, 3, 4}}, {{4, {0}}}},
        {5, {{1, 2, 3, -4}, {-1, 4, 5, 0}}, {{1, {0, 1}}, {4, {0}}, {5, {1}}}},
        {6, {{1, 2, 3, -4}, {-1, 4, 5, 6}}, {{1, {0, 1}}, {6, {1}}}},
        {7, {{1, 2, 3, -4}, {-1, 4, 5, -6}, {-1, 6, 7, 0}}, {{1, {0, 1, 2}}, {4, {0}}, {6, {1}}, {7, {2}}}},
    };
    for (const FanCase& c : cases) {
        CAsSimpleIndexedMeshManager m;
        addVertices(m, c.corners);
        std::vector<int> polygon;
        for (int i = 1; i <= c.corners; ++i)
            polygon.push_back(i);
        addPolygon(m, polygon);
        EXPECT_EQ(slotsOf(m.faces), c.records) << c.corners;
        for (const auto& [vertex, faces] : c.faceLists)
            EXPECT_EQ(m.vertices[vertex - 1].faces, faces) << c.corners << " vertex " << vertex;
        // The fan's diagonals are hidden on both sides already.
        std::vector<MeshFace> before = m.faces;
        // The pass over shared edges must find nothing to do within a single fan, since a diagonal
        // that is already negative on both sides has to stay so.
        hideSharedEdges(m.vertices, m.faces);
        EXPECT_EQ(slotsOf(m.faces), slotsOf(before)) << c.corners;
    }
}

// The second polygon must forget the first one's centre: its continuation record starts with -6,
// not -1, and it opens a new record although the last one still has a zero slot.
TEST(MeshPolygons, SecondPolygonStartsItsOwnFan) {
    CAsSimpleIndexedMeshManager m;
    addVertices(m, 10);
    addPolygon(m, {1, 2, 3, 4, 5});
    addPolygon(m, {6, 7, 8, 9, 10});
    EXPECT_EQ(slotsOf(m.faces),
              (std::vector<Slots>{{1, 2, 3, -4}, {-1, 4, 5, 0}, {6, 7, 8, -9}, {-6, 9, 10, 0}}));
}

struct SharedCase {
    const char* name;
    std::vector<std::vector<int>> polygons;
    std::vector<Slots> records;
};

// Edges match whatever their direction, and the later record loses the edge. In the last case
// record 2 is {1, 4, 2}: its edge 1 to 4 was drawn by record 1 as 4 to 1, and its closing edge 2
// to 1 by record 0 as 1 to 2. That leaves {-1, 4, -2, 0}, with only 4 to 2 drawn.
TEST(MeshEdges, SharedEdgeStaysVisibleInTheFirstRecordOnly) {
    const SharedCase cases[] = {
        {"opposite directions", {{1, 2, 3}, {3, 2, 4}}, {{1, 2, 3, 0}, {-3, 2, 4, 0}}},
        {"same direction", {{1, 2, 3}, {2, 3, 4}}, {{1, 2, 3, 0}, {-2, 3, 4, 0}}},
        {"nothing shared", {{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3, 0}, {4, 5, 6, 0}}},
        {"closing edge shared", {{1, 2, 3}, {1, 3, 4}}, {{1, 2, 3, 0}, {-1, 3, 4, 0}}},
        {"three faces on a vertex",
         {{1, 2, 3}, {1, 3, 4}, {1, 4, 2}},
         {{1, 2, 3, 0}, {-1, 3, 4, 0}, {-1, 4, -2, 0}}},
    };
    for (const SharedCase& c : cases) {
        CAsSimpleIndexedMeshManager m;
        addVertices(m, 6);
        for (const auto& p : c.polygons)
            addPolygon(m, p);
        hideSharedEdges(m.vertices, m.faces);
        EXPECT_EQ(slotsOf(m.faces), c.records) << c.name;
    }
}

// The face lists hold record indexes, not coordinates, so moving the points by (10, 0, -1) must
// leave them alone.
TEST(MeshVertices, TransformMovesPositionsAndKeepsFaceLists) {
    std::vector<MeshVertex> vertices{{{1, 2, 3}, {0, 4}}};
    transformVertices(kernel::translate_transf({10, 0, -1}), vertices);
    EXPECT_DOUBLE_EQ(vertices[0].position.x, 11);
    EXPECT_DOUBLE_EQ(vertices[0].position.z, 2);
    EXPECT_EQ(vertices[0].faces, (std::vector<int>{0, 4}));
}

// The angle runs linearly between the knots (0.01, 40), (0.5, 15) and (10, 5): 0.255 is halfway
// along the first stretch and gives 27.5. Beyond the outer knots the lines simply continue without
// clamping. At 19.5, another 9.5 past the last knot, the angle drops by 10 more to -5, and at 0 it
// rises slightly above 40.
TEST(MeshSettings, SecondSettingFollowsTheResolution) {
    const std::pair<double, double> cases[] = {
        {0.01, 40}, {0.5, 15}, {10, 5}, {0.255, 27.5}, {5.25, 10}, {19.5, -5}, {0, 40 + 0.01 * 25 / 0.49}};
    for (const auto& [r, s] : cases)
        EXPECT_NEAR(shadedSurfaceAngle(r), s, 1e-12) << r;
    kernel::REFINEMENT* refinement = nullptr;
    ASSERT_TRUE(kernel::api_create_refinement(refinement).ok());
    setRefinementSettings(refinement, 10);
    EXPECT_EQ(refinement->normal_angle(), 60.0);
    EXPECT_EQ(refinement->surface_angle(), 5.0);
    EXPECT_EQ(refinement->grid_mode(), 1);
    EXPECT_EQ(refinement->adjust_mode(), 0);
    EXPECT_EQ(refinement->triangle_mode(), 3);
    EXPECT_EQ(refinement->max_grid_lines(), 50);
    refinement->lose();
}

namespace {

class GetMesh : public ::testing::Test {
protected:
    void SetUp() override { acis_bridge::startModelerKernel(); }
    // The modeler's cache holds kernel bodies, so it has to go while the kernel is still running.
    void TearDown() override {
        m_modeler.reset();
        acis_bridge::stopModelerKernel();
    }

    CDbAcisEntityData cached(kernel::BODY* made) {
        THolder<kernel::BODY, CDeleteEntity> body(made);
        CDbAcisEntityData out;
        deliverCreatedBody(modeler().cache(), body, CDbAcisEntityData::Solid, &out);
        return out;
    }
    // The result of peek is used unchecked, so the entity must already have a cache entry, as
    // those from cached() do. The object itself can still be null.
    CAsObj* objectOf(const CDbAcisEntityData& e) { return modeler().cache().peek(e)->object.get(); }
    CAsModeler& modeler() {
        if (!m_modeler)
            m_modeler = std::make_unique<CAsModeler>();
        return *m_modeler;
    }

    struct Mesh {
        std::vector<Point3> vertices;
        std::vector<int> faces;
    };
    // EXPECT is used because ASSERT needs a function returning void; after a failure the caller
    // gets whatever was written so far.
    Mesh mesh(const CDbAcisEntityData& e, double resolution = 0.5) {
        Mesh m;
        EXPECT_EQ(modeler().getMesh(e, resolution, &m.vertices, &m.faces), 1);
        return m;
    }

private:
    std::unique_ptr<CAsModeler> m_modeler;
};

// Each edge of the mesh as (low, high) with how often it is drawn and how
// often it occurs.
std::map<std::pair<int, int>, std::pair<int, int>> edgeUse(const std::vector<int>& faces) {
    std::map<std::pair<int, int>, std::pair<int, int>> use;
    for (std::size_t r = 0; r + 4 <= faces.size(); r += 4) {
        int used = 0;
        // A zero ends the record, so a triangle has three edges and its last one wraps from slot 2
        // to slot 0. For {-1, 4, -2, 0} the edges 1-4 and 1-2 count as occurring but hidden, and
        // 2-4 as drawn.
        while (used < 4 && faces[r + used] != 0)
            ++used;
        for (int j = 0; j < used; ++j) {
            const int a = std::abs(faces[r + j]), b = std::abs(faces[r + (j + 1) % used]);
            auto& u = use[{std::min(a, b), std::max(a, b)}];
            u.second += 1;
            if (faces[r + j] > 0)
                u.first += 1;
        }
    }
    return use;
}

class Sentinel : public kernel::MESH_MANAGER {};

// Puts a recognisable manager into the kernel, so a test can tell whether getMesh put back the one
// it found. The previous manager is read before it is replaced and restored in the destructor
// body, which runs before the sentinel member is destroyed; the kernel is therefore not left
// pointing at a dead object.
class SentinelInstalled {
public:
    SentinelInstalled() {
        EXPECT_TRUE(kernel::api_get_mesh_manager(m_previous).ok());
        EXPECT_TRUE(kernel::api_set_mesh_manager(&sentinel).ok());
    }
    ~SentinelInstalled() { EXPECT_TRUE(kernel::api_set_mesh_manager(m_previous).ok()); }
    kernel::MESH_MANAGER* current() const {
        kernel::MESH_MANAGER* m = nullptr;
        EXPECT_TRUE(kernel::api_get_mesh_manager(m).ok());
        return m;
    }
    Sentinel sentinel;

private:
    kernel::MESH_MANAGER* m_previous = nullptr;
};

} // namespace

TEST_F(GetMesh, BoxGivesItsCornersOnceAndEveryEdgeDrawnOnce) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 2, 3));
    SentinelInstalled installed;
    // Counted after the box is in the cache, so only what getMesh itself creates can change the
    // number.
    const std::size_t live = kernel::kernelLiveObjects();
    Mesh m = mesh(box);
    EXPECT_EQ(kernel::kernelLiveObjects(), live) << "the collector and the refinement are gone";
    EXPECT_EQ(installed.current(), &installed.sentinel);
    EXPECT_EQ(kernel::attached_refinement(objectOf(box)->getBody()), nullptr);
    ASSERT_EQ(m.vertices.size(), 8u);
    ASSERT_EQ(m.faces.size() % 4, 0u);
    EXPECT_EQ(m.faces.size() / 4, 12u) << "two triangles a side";
    for (std::size_t r = 0; r < m.faces.size(); r += 4) {
        for (int j = 0; j < 3; ++j) {
            const int v = std::abs(m.faces[r + j]);
            EXPECT_TRUE(v >= 1 && v <= 8) << v;
        }
        EXPECT_EQ(m.faces[r + 3], 0);
    }
    // Twelve triangles have 36 sides, which pair up into 18 edges: the box's 12 and one diagonal
    // on each of the 6 sides. The diagonals come from two separate triangles here, so they too are
    // drawn once.
    for (const auto& [edge, use] : edgeUse(m.faces)) {
        EXPECT_EQ(use.second, 2) << edge.first << "-" << edge.second << " closed surface";
        EXPECT_EQ(use.first, 1) << edge.first << "-" << edge.second;
    }
}

TEST_F(GetMesh, BodyWithATransformMeshesAsTheSameBodyMoved) {
    kernel::BODY* placed = kernel_test::makeBlock(0, 0, 0, 1, 2, 3);
    ASSERT_TRUE(
        kernel::api_change_body_trans(placed, new kernel::TRANSFORM(kernel::translate_transf({5, 6, 7})))
            .ok());
    Mesh a = mesh(cached(placed));
    Mesh b = mesh(cached(kernel_test::makeBlock(5, 6, 7, 6, 8, 10)));
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    // Points are compared index by index, so both bodies must be faceted in the same order, not
    // just to the same shape.
    for (std::size_t i = 0; i < a.vertices.size(); ++i)
        EXPECT_TRUE(a.vertices[i].samePoint(b.vertices[i])) << i;
    EXPECT_EQ(a.faces, b.faces);
}

TEST_F(GetMesh, SphereVerticesLieOnTheSphere) {
    CDbAcisEntityData sphere = cached(kernel_test::makeSphere(2));
    for (double r : {0.01, 0.5, 10.0}) {
        Mesh m = mesh(sphere, r);
        EXPECT_GT(m.faces.size(), 0u);
        for (const Point3& p : m.vertices)
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 2, 1e-6);
        for (std::size_t k = 0; k < m.faces.size(); ++k)
            EXPECT_LE(std::abs(m.faces[k]), static_cast<int>(m.vertices.size()));
    }
}

TEST_F(GetMesh, NothingToMeshOrFailedFacetingLeavesOutputsAndTheKernelAsTheyWere) {
    CDbAcisEntityData sheared = cached(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
    // A transform the faceter refuses.
    objectOf(sheared)->getBody()->set_transform(
        new kernel::TRANSFORM(kernel::SPAtransf({1, 0.5, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0})));
    struct Case {
        const char* name;
        CDbAcisEntityData entity;
        bool failed;
    };
    const Case cases[] = {{"wire body", cached(kernel_test::makeWireBody()), false},
                          {"empty body", cached(new kernel::BODY()), false},
                          {"refused faceting", sheared, true}};
    for (const Case& c : cases) {
        SentinelInstalled installed;
        // The outputs start with marker values, so both clearing and appending would show.
        std::vector<Point3> vertices{{9, 9, 9}};
        std::vector<int> faces{7};
        EXPECT_EQ(modeler().getMesh(c.entity, 0.5, &vertices, &faces), 0) << c.name;
        // Having nothing to mesh is not an error: the wire and the empty body give 0 with no error
        // set. The refused body comes last, so its error cannot carry over into the other two
        // cases.
        EXPECT_EQ(modeler().lastError() != 0, c.failed) << c.name;
        EXPECT_EQ(vertices.size(), 1u) << c.name;
        EXPECT_EQ(faces, std::vector<int>{7}) << c.name;
        EXPECT_EQ(installed.current(), &installed.sentinel) << c.name;
        if (CAsObj* object = objectOf(c.entity)) {
            EXPECT_EQ(kernel::attached_refinement(object->getBody()), nullptr) << c.name;
        }
    }
}

TEST_F(GetMesh, MissingOutputsOrEntityGiveZero) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
    std::vector<Point3> vertices;
    std::vector<int> faces;
    EXPECT_EQ(modeler().getMesh(box, 0.5, nullptr, &faces), 0);
    EXPECT_EQ(modeler().getMesh(box, 0.5, &vertices, nullptr), 0);
    // The outputs that were supplied are checked once at the end, so none of the three calls may
    // have written to them.
    EXPECT_EQ(modeler().getMesh(CDbAcisEntityData(), 0.5, &vertices, &faces), 0);
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(faces.empty());
}
