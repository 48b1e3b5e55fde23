// Faceted bodies for the host: the faceting settings derived from a display
// resolution, and the indexed mesh of a whole body (de-duplicated vertices,
// faces of up to four vertices whose negative entries hide an edge).
#pragma once
#include "ACIS/AsConstructor.h"

#include <host/Point3.h>
#include <kernel_occt/Faceter.h>

#include <unordered_map>
#include <vector>

namespace kernel {
class BODY;
class SPAtransf;
} // namespace kernel
class CAsObj;

// The second faceting setting for a display resolution r: 40 at 0.01, 15 at
// 0.5, 5 at 10, linear between and beyond (the kernel bounds what it uses).
double shadedSurfaceAngle(double r);
// Sets the six settings of the refinement for the resolution, in their order.
void setRefinementSettings(kernel::REFINEMENT* refinement, double r);

struct MeshVertex {
    Point3 position;
    std::vector<int> faces; // zero-based numbers of the records that list the vertex
};

// Collects one faceting run as an indexed mesh. Polygons of more than four
// vertices become fans of records around their first vertex, the diagonals
// hidden on both sides.
class CAsSimpleIndexedMeshManager : public kernel::MESH_MANAGER {
public:
    CAsSimpleIndexedMeshManager() = default;
    ~CAsSimpleIndexedMeshManager() override;

    void begin_mesh_output(kernel::ENTITY*, kernel::ENTITY*, kernel::ENTITY*) override {}
    bool need_indexed_polygons() override { return true; }
    void* announce_indexed_node(int index, const kernel::SPAunit_vector& normal,
                                const kernel::SPAposition& position, kernel::ENTITY* face) override;
    void start_indexed_polygon(int polygon, int corners, int shared) override;
    void add_indexed_polygon_node_ex(kernel::ENTITY* face, int polygon, int corner, void* node, int index,
                                     const kernel::SPAposition& position,
                                     const kernel::SPAunit_vector& normal, int corners) override;
    void add_indexed_polygon_node(kernel::ENTITY* face, int polygon, int corner, void* node) override;

    // The one-based number of the first vertex within 1e-6 per coordinate
    // of the position, appended when there is none.
    int addVertex(const Point3& position);
    void startPolygon();
    // The vertex (a number from addVertex, in node) joins the current polygon.
    void addPolygonVertex(int polygon, int corner, void* node);

    std::vector<MeshVertex> vertices;
    std::vector<MeshFace> faces;
    bool newPolygon = true;
    int polygonFirst = 0;

private:
    struct CellHash {
        std::size_t operator()(const Point3& cell) const noexcept;
    };
    struct CellEqual {
        bool operator()(const Point3& a, const Point3& b) const noexcept {
            return a.x == b.x && a.y == b.y && a.z == b.z;
        }
    };
    // Vertex numbers by grid cell of the tolerance's size, so that the first
    // match is found among a position's neighbours rather than all vertices.
    std::unordered_map<Point3, std::vector<int>, CellHash, CellEqual> m_cells;
};

void transformVertices(const kernel::SPAtransf& t, std::vector<MeshVertex>& vertices);
// Hides the second copy of every edge that two records share.
void hideSharedEdges(std::vector<MeshVertex>& vertices, std::vector<MeshFace>& faces);
// Attaches a refinement with the resolution's settings to the body.
int setBodyRefinement(kernel::BODY* body, double resolution);
// The indexed mesh of the object's body: 1 with the outputs replaced, or 0
// with them untouched when faceting gave nothing; failures throw, and the
// kernel's mesh manager and the body's refinement are as before either way.
int meshEntity(CAsObj* object, double resolution, std::vector<Point3>* vertices, std::vector<int>* faces);
