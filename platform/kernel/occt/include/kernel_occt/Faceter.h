// The faceter: planar polygons approximating the faces of a body, for shaded
// displays and meshes. Faceting settings come from a refinement attached to
// the body, else from the default refinement. The output goes to the mesh
// manager in force; when none is installed the faceter keeps each face's
// polygons, which api_get_face_mesh hands out. Every call returns an outcome
// and lets no exception out.
//
// Polygons are triangles. They run counter-clockwise seen from the side the
// face's normal points to.
#pragma once
#include "kernel/Allocator.h"
#include "kernel/Math.h"
#include "kernel/Outcome.h"

#include <vector>

namespace kernel {

class ENTITY;
class FACE;

// Six faceting settings. The faceter reads the first two: the angle (in
// degrees) that neighbouring facets of a curved surface may turn against each
// other is the second, bounded by the first and raised to at least one
// degree; each facet then stays within extent x (1 - cos(angle / 2)) of its
// surface, where extent is the size of its face or edge. The four integers
// are kept for the caller and change nothing here.
class REFINEMENT : public ACIS_OBJECT {
public:
    void set_normal_angle(double degrees) { m_normalAngle = degrees; }
    void set_surface_angle(double degrees) { m_surfaceAngle = degrees; }
    void set_grid_mode(int mode) { m_gridMode = mode; }
    void set_adjust_mode(int mode) { m_adjustMode = mode; }
    void set_triangle_mode(int mode) { m_triangleMode = mode; }
    void set_max_grid_lines(int lines) { m_maxGridLines = lines; }
    double normal_angle() const { return m_normalAngle; }
    double surface_angle() const { return m_surfaceAngle; }
    int grid_mode() const { return m_gridMode; }
    int adjust_mode() const { return m_adjustMode; }
    int triangle_mode() const { return m_triangleMode; }
    int max_grid_lines() const { return m_maxGridLines; }

    // The angle the faceter works with, in degrees.
    double facet_angle() const;

    // Gives up one reference: the creator's, or one taken by an attachment
    // or the default. The last one deletes the refinement.
    void lose();
    void add_reference() { ++m_references; }

private:
    friend outcome api_create_refinement(REFINEMENT*& out);
    REFINEMENT() = default;
    ~REFINEMENT() = default;

    double m_normalAngle = 60;
    double m_surfaceAngle = 15;
    int m_gridMode = 1;
    int m_adjustMode = 0;
    int m_triangleMode = 3;
    int m_maxGridLines = 50;
    int m_references = 1;
};

// A new refinement with one reference, the caller's.
outcome api_create_refinement(REFINEMENT*& out);
// Attaches the refinement to a body (taking a reference and giving up the
// one to a refinement attached before); null detaches.
outcome api_attach_refinement(ENTITY* body, REFINEMENT* refinement);
// The refinement attached to the body, or null.
REFINEMENT* attached_refinement(const ENTITY* body);
// Makes the refinement the one for bodies without their own; it stays until
// replaced. Null goes back to the settings of a new refinement.
outcome api_set_default_refinement(REFINEMENT* refinement);
REFINEMENT* default_refinement();

// The receiver of faceter output. For each face: begin_mesh_output, then,
// when need_indexed_polygons answers true, every node once through
// announce_indexed_node and every polygon as start_indexed_polygon, one
// add_indexed_polygon_node_ex per corner in order and end_indexed_polygon;
// then end_mesh_output. The identifier that announce_indexed_node returns
// comes back with each corner at that node. Positions of a body with a
// transform of its own are given before that transform.
class MESH_MANAGER : public ACIS_OBJECT {
public:
    MESH_MANAGER() = default;
    MESH_MANAGER(const MESH_MANAGER&) = delete;
    MESH_MANAGER& operator=(const MESH_MANAGER&) = delete;
    virtual ~MESH_MANAGER();

    virtual void begin_mesh_output(ENTITY* face, ENTITY* application, ENTITY* format);
    virtual bool need_indexed_polygons();
    virtual void* announce_indexed_node(int index, const SPAunit_vector& normal, const SPAposition& position,
                                        ENTITY* face);
    virtual void start_indexed_polygon(int polygon, int corners, int shared);
    // The default passes face, polygon, corner and node to the short form.
    virtual void add_indexed_polygon_node_ex(ENTITY* face, int polygon, int corner, void* node, int index,
                                             const SPAposition& position, const SPAunit_vector& normal,
                                             int corners);
    virtual void add_indexed_polygon_node(ENTITY* face, int polygon, int corner, void* node);
    virtual void end_indexed_polygon(int polygon);
    virtual void end_mesh_output(ENTITY* face);
};

// The manager that receives faceter output (not owned), or null when the
// faceter keeps the polygons of the faces itself.
outcome api_get_mesh_manager(MESH_MANAGER*& out);
outcome api_set_mesh_manager(MESH_MANAGER* manager);

// Facets every face of the body. Polygons kept for the faces replace those
// of an earlier faceting.
outcome api_facet_entity(ENTITY* body);

// The polygons of one face, owned by whoever asks for them.
class POLYGON_POINT_MESH : public ACIS_OBJECT {
public:
    struct Node {
        SPAposition position;
        SPAunit_vector normal;
    };
    using Polygon = std::vector<Node>;

    int polygon_count() const { return static_cast<int>(m_polygons.size()); }
    const Polygon& polygon(int i) const { return m_polygons[static_cast<std::size_t>(i)]; }
    void add(Polygon polygon) { m_polygons.push_back(std::move(polygon)); }

private:
    std::vector<Polygon> m_polygons;
};

// A copy of the polygons kept for the face by the last faceting of its body,
// placed as the body's wireframe is (its own transform applied); out is null
// when the face has none.
outcome api_get_face_mesh(FACE* face, POLYGON_POINT_MESH*& out);

} // namespace kernel
