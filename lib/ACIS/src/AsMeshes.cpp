/*
 * Turns the facets the kernel makes of a body into a vertex table and face records of four slots.
 * meshEntity installs the mesh manager, the kernel calls it back with nodes and polygons, and
 * afterwards the vertices are moved by the body's transform and shared edges are marked. Vertex
 * numbers start at 1; a slot of 0 is unused, and a negative number hides the edge from that vertex
 * to the next. The edge search runs on the face lists of the vertices, which are filled while
 * polygons are built.
 */
#include "ACIS/AsMeshes.h"

#include "ACIS/AsError.h"
#include "ACIS/AsObject.h"
#include "ACIS/AsTools.h"

#include <kernel/Math.h>
#include <kernel/Outcome.h>
#include <kernel/Topology.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace {

// Cells twice the tolerance wide: two positions that match lie in the same
// or neighbouring cells, whatever the rounding.
constexpr double cellsPerUnit = 0.5e6;

Point3 cellOf(const Point3& p) {
    // Cell numbers stay doubles, since a coordinate of 10000 already gives 5e9, too much for a
    // 32-bit int. Positions 1.9e-6 and 2.1e-6 fall into cells 0 and 1, which are neighbours.
    return {std::floor(p.x * cellsPerUnit), std::floor(p.y * cellsPerUnit), std::floor(p.z * cellsPerUnit)};
}

int usedEntries(const MeshFace& face) {
    int used = 0;
    while (used < 4 && face.slot[used] != 0)
        ++used;
    return used;
}

} // namespace

// Two straight lines that meet at 15 degrees: r from 0.01 to 0.5 takes the angle from 40 down to
// 15, r from 0.5 to 10 on down to 5. For example, 0.255 gives 40 - 0.245 * 25 / 0.49 = 27.5.
double shadedSurfaceAngle(double r) {
    if (r == 0.5)
        return 15;
    if (r < 0.5)
        return 40 - (r - 0.01) * 25 / 0.49;
    return 15 - (r - 0.5) * 10 / 9.5;
}

void setRefinementSettings(kernel::REFINEMENT* refinement, double r) {
    refinement->set_normal_angle(60.0);
    refinement->set_surface_angle(shadedSurfaceAngle(r));
    refinement->set_grid_mode(1);
    refinement->set_adjust_mode(0);
    refinement->set_triangle_mode(3);
    refinement->set_max_grid_lines(50);
}

CAsSimpleIndexedMeshManager::~CAsSimpleIndexedMeshManager() = default;

std::size_t CAsSimpleIndexedMeshManager::CellHash::operator()(const Point3& cell) const noexcept {
    const std::hash<double> h;
    std::size_t seed = h(cell.x);
    seed ^= h(cell.y) + 0x9e3779b97f4a7c15u + (seed << 6) + (seed >> 2);
    seed ^= h(cell.z) + 0x9e3779b97f4a7c15u + (seed << 6) + (seed >> 2);
    return seed;
}

int CAsSimpleIndexedMeshManager::addVertex(const Point3& position) {
    const Point3 cell = cellOf(position);
    // Of all matching vertices the lowest number wins, so the result does not depend on the order
    // in which the 27 cells are visited.
    int found = std::numeric_limits<int>::max();
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
                auto it = m_cells.find({cell.x + dx, cell.y + dy, cell.z + dz});
                if (it == m_cells.end())
                    continue;
                for (int number : it->second)
                    if (number < found &&
                        vertices[static_cast<std::size_t>(number - 1)].position.samePoint(position))
                        found = number;
            }
    if (found != std::numeric_limits<int>::max())
        return found;
    vertices.push_back({position, {}});
    const int number = static_cast<int>(vertices.size());
    m_cells[cell].push_back(number);
    return number;
}

void CAsSimpleIndexedMeshManager::startPolygon() {
    faces.push_back(MeshFace{});
    newPolygon = true;
}

void CAsSimpleIndexedMeshManager::addPolygonVertex(int, int, void* node) {
    const int v = static_cast<int>(reinterpret_cast<std::intptr_t>(node));
    if (faces.empty() || v < 1 || static_cast<std::size_t>(v) > vertices.size())
        failBridgeCheck();
    int used = usedEntries(faces.back());
    // A fifth corner splits the polygon into a fan around its first one. Corners 1 to 5 become 1,
    // 2, 3, -4 and -1, 4, 5: both sides of the cut between 4 and 1 are hidden. A seventh corner
    // cuts again after 6, giving -1, 4, 5, -6 and -1, 6, 7.
    if (used == 4) {
        MeshFace& full = faces.back();
        full.slot[3] = -full.slot[3];
        if (newPolygon) {
            polygonFirst = full.slot[0];
            newPolygon = false;
        }
        // Copied before push_back, which may move the faces and leave full dangling.
        const int fourth = std::abs(full.slot[3]);
        // The size before the push is the index of the coming face. Its first vertex must list it,
        // or a neighbour walking the closing edge from there would not find it.
        vertices[static_cast<std::size_t>(polygonFirst - 1)].faces.push_back(static_cast<int>(faces.size()));
        MeshFace next;
        next.slot[0] = -polygonFirst;
        next.slot[1] = fourth;
        faces.push_back(next);
        used = 2;
    }
    faces.back().slot[used] = v;
    vertices[static_cast<std::size_t>(v - 1)].faces.push_back(static_cast<int>(faces.size()) - 1);
}

void* CAsSimpleIndexedMeshManager::announce_indexed_node(int, const kernel::SPAunit_vector&,
                                                         const kernel::SPAposition& position,
                                                         kernel::ENTITY*) {
    const int number = addVertex({position.x(), position.y(), position.z()});
    // The number travels through the kernel as the node pointer and comes back in
    // addPolygonVertex; starting at 1, it is never null.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(number));
}

void CAsSimpleIndexedMeshManager::start_indexed_polygon(int, int, int) {
    startPolygon();
}

void CAsSimpleIndexedMeshManager::add_indexed_polygon_node_ex(kernel::ENTITY*, int polygon, int corner,
                                                              void* node, int, const kernel::SPAposition&,
                                                              const kernel::SPAunit_vector&, int) {
    addPolygonVertex(polygon, corner, node);
}

void CAsSimpleIndexedMeshManager::add_indexed_polygon_node(kernel::ENTITY*, int polygon, int corner,
                                                           void* node) {
    addPolygonVertex(polygon, corner, node);
}

// The cells are not updated, so addVertex must not be called on the manager afterwards.
void transformVertices(const kernel::SPAtransf& t, std::vector<MeshVertex>& vertices) {
    for (MeshVertex& v : vertices) {
        const kernel::SPAposition p = t.apply(kernel::SPAposition(v.position.x, v.position.y, v.position.z));
        v.position = {p.x(), p.y(), p.z()};
    }
}

// Marks the neighbour's side of an edge and leaves its own, so an edge shared by two faces stays
// visible once. Faces 1, 2, 3 and 1, 3, 4 share the edge 3-1: the first face turns the second into
// -1, 3, 4, whose marked edge is then skipped. Edges with no neighbour stay visible.
void hideSharedEdges(std::vector<MeshVertex>& vertices, std::vector<MeshFace>& faces) {
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const int used = usedEntries(faces[i]);
        for (int j = 0; j < used; ++j) {
            const int c = faces[i].slot[j];
            if (c < 0)
                continue;
            const int d = std::abs(faces[i].slot[(j + 1) % used]);
            if (c < 1 || static_cast<std::size_t>(c) > vertices.size())
                continue;
            bool hidden = false;
            for (int k : vertices[static_cast<std::size_t>(c - 1)].faces) {
                if (static_cast<std::size_t>(k) == i || k < 0 || static_cast<std::size_t>(k) >= faces.size())
                    continue;
                MeshFace& other = faces[static_cast<std::size_t>(k)];
                const int n = usedEntries(other);
                for (int h = 0; h < n; ++h) {
                    const int a = std::abs(other.slot[h]), b = std::abs(other.slot[(h + 1) % n]);
                    if ((a == c && b == d) || (a == d && b == c)) {
                        other.slot[h] = -a;
                        hidden = true;
                        break;
                    }
                }
                if (hidden)
                    break;
            }
        }
    }
}

int setBodyRefinement(kernel::BODY* body, double resolution) {
    THolder<kernel::REFINEMENT, TLose<kernel::REFINEMENT>> refinement;
    checkOutcome(kernel::api_create_refinement(*refinement.receive()));
    setRefinementSettings(refinement.get(), resolution);
    checkOutcome(kernel::api_attach_refinement(body, refinement.get()));
    refinement.reset(); // the body keeps its own reference
    return 1;
}

int meshEntity(CAsObj* object, double resolution, std::vector<Point3>* vertices, std::vector<int>* faces) {
    kernel::BODY* body = object ? object->getBody() : nullptr;
    if (!body || !vertices || !faces)
        failBridgeCheck();
    kernel::MESH_MANAGER* previous = nullptr;
    checkOutcome(kernel::api_get_mesh_manager(previous));
    // Must outlive the kernel's use of it; it is deleted when the function is left, after the
    // previous manager has been put back.
    THolder<CAsSimpleIndexedMeshManager, TDelete<CAsSimpleIndexedMeshManager>> manager(
        new CAsSimpleIndexedMeshManager());
    checkOutcome(kernel::api_set_mesh_manager(manager.get()));

    std::vector<Point3> points;
    std::vector<int> records;
    try {
        setBodyRefinement(body, resolution);
        checkOutcome(kernel::api_facet_entity(body));
        if (kernel::TRANSFORM* t = body->transform(); t && !t->transform().identity())
            transformVertices(t->transform(), manager->vertices);
        hideSharedEdges(manager->vertices, manager->faces);
        if (!manager->faces.empty() && !manager->vertices.empty()) {
            points.reserve(manager->vertices.size());
            for (const MeshVertex& v : manager->vertices)
                points.push_back(v.position);
            records.reserve(manager->faces.size() * 4);
            for (const MeshFace& f : manager->faces)
                records.insert(records.end(), f.slot, f.slot + 4);
        }
    } catch (...) {
        // The first failure is the one reported.
        (void)kernel::api_set_mesh_manager(previous);
        (void)kernel::api_attach_refinement(body, nullptr);
        throw;
    }
    // Both calls are made before either is checked, so a failed restore does not keep the
    // refinement from being detached.
    const kernel::outcome restored = kernel::api_set_mesh_manager(previous);
    const kernel::outcome detached = kernel::api_attach_refinement(body, nullptr);
    checkOutcome(restored);
    checkOutcome(detached);
    // A body without facets gives 0 and leaves the caller's vectors as they were.
    if (records.empty())
        return 0;
    // Handed over only once nothing can fail any more.
    vertices->swap(points);
    faces->swap(records);
    return 1;
}
