#include "kernel_occt/Faceter.h"
#include "EngineCalls.h"

#include "MeshGaps.h"
#include "OcctConvert.h"
#include "OcctPoints.h"

#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/Entity.h"
#include "kernel/Tolerances.h"
#include "kernel/Topology.h"

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

namespace kernel {

namespace {

// One face's triangles, turned the way our face faces, with a normal per node
// from the facets around it.
struct Facets {
    std::vector<SPAposition> nodes;
    std::vector<SPAunit_vector> normals;
    std::vector<std::array<int, 3>> triangles; // zero-based node numbers
};

// The manager is only borrowed and is not deleted here. Both maps are keyed by plain pointers, so
// an entry can outlast its entity until forgetDeadEntities runs.
struct FaceterState {
    MESH_MANAGER* manager = nullptr;
    REFINEMENT* defaultRefinement = nullptr;
    std::map<const ENTITY*, REFINEMENT*> attached;
    std::map<const FACE*, Facets> kept; // placed as the wireframe is
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
FaceterState& state() {
    static FaceterState s;
    return s;
}

// Entries of entities deleted since they were made; their refinements lose
// the reference the attachment held.
void forgetDeadEntities() {
    FaceterState& s = state();
    for (auto it = s.attached.begin(); it != s.attached.end();) {
        if (is_alive(it->first)) {
            ++it;
            continue;
        }
        it->second->lose();
        it = s.attached.erase(it);
    }
    std::erase_if(s.kept, [](const auto& entry) { return !is_alive(entry.first); });
}

using occt::requireBody;

SPAunit_vector unitOr(const SPAvector& v, const SPAunit_vector& fallback) {
    const double len = std::sqrt(v.x() * v.x() + v.y() * v.y() + v.z() * v.z());
    if (!(len > kTinyDivisor) || !std::isfinite(len))
        return fallback;
    return SPAunit_vector(v.x() / len, v.y() / len, v.z() / len);
}

double lengthOf(const SPAvector& v) {
    return std::sqrt(v.x() * v.x() + v.y() * v.y() + v.z() * v.z());
}

// A triangle of the face's mesh that covers nothing where the surface
// closes at a pole or apex: two of its corners are one point, or, where its
// corners lie on one line through the apex, one sits on the edge between
// the other two, which the triangle across that edge shares whole. That
// triangle is split at the middle corner, or the mesh would gape there.
void splitAcrossSlivers(const std::vector<std::array<int, 3>>& slivers, Facets& out) {
    auto same = [&](int a, int b) {
        return a == b || lengthOf(out.nodes[a] - out.nodes[b]) <= SPAresabs * SPAresabs;
    };
    for (const auto& t : slivers) {
        int longest = 0;
        double reach = -1;
        for (int j = 0; j < 3; ++j) {
            const double d = lengthOf(out.nodes[t[(j + 1) % 3]] - out.nodes[t[j]]);
            if (d <= SPAresabs * SPAresabs)
                longest = -1; // two corners in one point: no edge to split
            if (longest >= 0 && d > reach) {
                reach = d;
                longest = j;
            }
        }
        if (longest < 0)
            continue;
        const int from = t[longest], to = t[(longest + 1) % 3], middle = t[(longest + 2) % 3];
        for (std::size_t k = 0; k < out.triangles.size(); ++k) {
            const std::array<int, 3> n = out.triangles[k];
            for (int j = 0; j < 3; ++j) {
                if (!same(n[j], to) || !same(n[(j + 1) % 3], from))
                    continue;
                const int opposite = n[(j + 2) % 3];
                out.triangles[k] = {n[j], middle, opposite};
                out.triangles.push_back({middle, n[(j + 1) % 3], opposite});
                k = out.triangles.size();
                break;
            }
        }
    }
}

// The polygon of the edge on the face's mesh for this use of the edge. An
// edge where the surface closes has one polygon for each side; which side a
// use is on, its curve in the parameter plane tells.
Handle(Poly_PolygonOnTriangulation)
    polygonOf(const TopoDS_Edge& edge, const TopoDS_Face& face, const Handle(Poly_Triangulation) & mesh,
              const TopLoc_Location& where) {
    Handle(Poly_PolygonOnTriangulation) polygon = BRep_Tool::PolygonOnTriangulation(edge, mesh, where);
    if (polygon.IsNull() || !BRep_Tool::IsClosed(edge, face))
        return polygon;
    Handle(Poly_PolygonOnTriangulation) other =
        BRep_Tool::PolygonOnTriangulation(TopoDS::Edge(edge.Reversed()), mesh, where);
    double first = 0, last = 0;
    Handle(Geom2d_Curve) track = BRep_Tool::CurveOnSurface(edge, face, first, last);
    if (other.IsNull() || track.IsNull())
        return {};
    const gp_Pnt2d start = track->Value(first);
    auto reach = [&](const Handle(Poly_PolygonOnTriangulation) & p) {
        return mesh->UVNode(p->Node(1)).Distance(start);
    };
    return reach(other) < reach(polygon) ? other : polygon;
}

// The segments of the face's edges' polygons, directed as the triangles of
// its mesh run along them (the engine turns those to the surface's own
// normal, whichever way the face is used); empty where an edge has no
// polygon or lies inside the face, so that nothing is mended on a guess.
std::vector<std::pair<int, int>> boundaryOf(const TopoDS_Face& face, const Handle(Poly_Triangulation) & mesh,
                                            const TopLoc_Location& where) {
    const TopoDS_Face forward = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
    std::vector<std::pair<int, int>> segments;
    for (TopExp_Explorer it(forward, TopAbs_EDGE); it.More(); it.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(it.Current());
        const TopAbs_Orientation way = edge.Orientation();
        if (way != TopAbs_FORWARD && way != TopAbs_REVERSED)
            return {};
        Handle(Poly_PolygonOnTriangulation) polygon = polygonOf(edge, forward, mesh, where);
        if (polygon.IsNull())
            return {};
        for (int i = 1; i < polygon->NbNodes(); ++i) {
            const int a = polygon->Node(i) - 1, b = polygon->Node(i + 1) - 1;
            if (way == TopAbs_FORWARD)
                segments.emplace_back(a, b);
            else
                segments.emplace_back(b, a);
        }
    }
    return segments;
}

// Where the engine's mesher left part of the face bare (a sliver whose two
// edges' polygons cross in the parameter plane), its edges' polygons still
// meet the neighbours' meshes; the bare part is closed against them.
void closeGaps(const TopoDS_Face& face, const Handle(Poly_Triangulation) & mesh, const TopLoc_Location& where,
               std::vector<std::array<int, 3>>& triangles) {
    if (!mesh->HasUVNodes())
        return;
    const std::vector<std::pair<int, int>> boundary = boundaryOf(face, mesh, where);
    if (boundary.empty())
        return;
    std::vector<std::array<double, 2>> at;
    at.reserve(static_cast<std::size_t>(mesh->NbNodes()));
    for (int i = 1; i <= mesh->NbNodes(); ++i) {
        const gp_Pnt2d uv = mesh->UVNode(i);
        at.push_back({uv.X(), uv.Y()});
    }
    for (const auto& t : occt::gapFillers(triangles, boundary, at))
        triangles.push_back(t);
}

void addImage(const TopoDS_Face& face, Facets& out) {
    TopLoc_Location where;
    Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, where);
    if (mesh.IsNull())
        return;
    std::vector<std::array<int, 3>> own; // zero-based, turned to the surface's normal
    for (int k = 1; k <= mesh->NbTriangles(); ++k) {
        int a = 0, b = 0, c = 0;
        mesh->Triangle(k).Get(a, b, c);
        own.push_back({a - 1, b - 1, c - 1});
    }
    closeGaps(face, mesh, where, own);
    const gp_Trsf placed = where.Transformation();
    const int first = static_cast<int>(out.nodes.size());
    for (int i = 1; i <= mesh->NbNodes(); ++i)
        out.nodes.push_back(occt::pos(mesh->Node(i).Transformed(placed)));
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    const std::size_t before = out.triangles.size();
    std::vector<std::array<int, 3>> slivers;
    for (auto [a, b, c] : own) {
        if (reversed)
            std::swap(b, c);
        const std::array<int, 3> t{first + a, first + b, first + c};
        const SPAvector n = (out.nodes[t[1]] - out.nodes[t[0]]) * (out.nodes[t[2]] - out.nodes[t[0]]);
        if (lengthOf(n) <= SPAresabs * SPAresabs)
            slivers.push_back(t);
        else
            out.triangles.push_back(t);
    }
    if (!slivers.empty() && out.triangles.size() > before)
        splitAcrossSlivers(slivers, out);
}

// Sums the facet normals at each node without making them unit first, so larger facets weigh more.
// Only one face's triangles take part, so normals are not smoothed across an edge between faces. A
// node no triangle uses gets the default unit vector.
void addNormals(Facets& f) {
    std::vector<SPAvector> sums(f.nodes.size());
    for (const auto& t : f.triangles) {
        const SPAvector n = (f.nodes[t[1]] - f.nodes[t[0]]) * (f.nodes[t[2]] - f.nodes[t[0]]);
        for (int corner : t)
            sums[corner] = sums[corner] + n;
    }
    f.normals.clear();
    for (const SPAvector& s : sums)
        f.normals.push_back(unitOr(s, SPAunit_vector()));
}

// Every node is announced before the first polygon, because the polygons hand back the pointers
// the manager returned for them. A manager that wants no indexed polygons still gets the begin and
// end call for each face.
void sendTo(MESH_MANAGER& manager, FACE* face, const Facets& f, const SPAtransf& back) {
    manager.begin_mesh_output(face, nullptr, nullptr);
    if (manager.need_indexed_polygons()) {
        std::vector<SPAposition> at(f.nodes.size());
        std::vector<SPAunit_vector> normal(f.nodes.size());
        std::vector<void*> ids(f.nodes.size());
        for (std::size_t i = 0; i < f.nodes.size(); ++i) {
            at[i] = back.apply(f.nodes[i]);
            // The transform may change lengths, so the normal is made unit again; if that fails
            // the unmoved one is sent.
            normal[i] = unitOr(back.apply(SPAvector(f.normals[i])), f.normals[i]);
            ids[i] = manager.announce_indexed_node(static_cast<int>(i), normal[i], at[i], face);
        }
        for (std::size_t k = 0; k < f.triangles.size(); ++k) {
            const int polygon = static_cast<int>(k);
            manager.start_indexed_polygon(polygon, 3, 0);
            for (int corner = 0; corner < 3; ++corner) {
                const int node = f.triangles[k][static_cast<std::size_t>(corner)];
                manager.add_indexed_polygon_node_ex(face, polygon, corner, ids[node], node, at[node],
                                                    normal[node], 3);
            }
            manager.end_indexed_polygon(polygon);
        }
    }
    manager.end_mesh_output(face);
}

// Writes every corner out with its position and normal, so shared nodes are repeated: two
// triangles over four nodes give six corners.
std::unique_ptr<POLYGON_POINT_MESH> meshOf(const Facets& f) {
    auto mesh = std::make_unique<POLYGON_POINT_MESH>();
    for (const auto& t : f.triangles) {
        POLYGON_POINT_MESH::Polygon polygon;
        for (int corner : t)
            polygon.push_back({f.nodes[corner], f.normals[corner]});
        mesh->add(std::move(polygon));
    }
    return mesh;
}

// In degrees; a body without settings gets those of a new refinement.
double facetAngleFor(const ENTITY* body) {
    if (const REFINEMENT* own = attached_refinement(body))
        return own->facet_angle();
    if (const REFINEMENT* d = default_refinement())
        return d->facet_angle();
    return 15;
}

} // namespace

// The smaller of the two angles decides, in degrees. A result that is not finite counts as 60, and
// the rest is held to 1 to 60: 0.5 and 20 give 1.
double REFINEMENT::facet_angle() const {
    double angle = std::min(m_surfaceAngle, m_normalAngle);
    if (!std::isfinite(angle))
        angle = 60;
    return std::clamp(angle, 1.0, 60.0);
}

// The object may be gone when this returns, so the caller must not use its pointer afterwards.
void REFINEMENT::lose() {
    if (--m_references <= 0)
        delete this;
}

outcome api_create_refinement(REFINEMENT*& out) {
    outcome result;
    REFINEMENT* made = nullptr;
    result = runApiBlock(result, [&] { made = new REFINEMENT(); });
    if (result.ok())
        out = made;
    return result;
}

outcome api_attach_refinement(ENTITY* body, REFINEMENT* refinement) {
    outcome result;
    return runApiBlock(result, [&] {
        requireBody(body);
        forgetDeadEntities();
        FaceterState& s = state();
        // The new reference is taken before the old one is dropped: attaching the same refinement
        // again could otherwise delete it in between. A null refinement just detaches the old one.
        if (refinement)
            refinement->add_reference();
        auto it = s.attached.find(body);
        if (it != s.attached.end()) {
            REFINEMENT* old = it->second;
            s.attached.erase(it);
            old->lose();
        }
        if (refinement)
            s.attached.emplace(body, refinement);
    });
}

// Lends the pointer without adding a reference. The is_alive test hides entries of deleted bodies
// that have not been cleared out yet.
REFINEMENT* attached_refinement(const ENTITY* body) {
    const FaceterState& s = state();
    auto it = s.attached.find(body);
    return it != s.attached.end() && is_alive(body) ? it->second : nullptr;
}

outcome api_set_default_refinement(REFINEMENT* refinement) {
    outcome result;
    return runApiBlock(result, [&] {
        FaceterState& s = state();
        // Taken before the old default is released, for the same reason as in
        // api_attach_refinement. Null clears the default.
        if (refinement)
            refinement->add_reference();
        REFINEMENT* old = s.defaultRefinement;
        s.defaultRefinement = refinement;
        if (old)
            old->lose();
    });
}

REFINEMENT* default_refinement() {
    return state().defaultRefinement;
}

MESH_MANAGER::~MESH_MANAGER() = default;
// The callbacks do nothing by default, so a manager overrides just those it needs. Unless
// need_indexed_polygons is overridden to return true, no nodes or polygons are sent.
void MESH_MANAGER::begin_mesh_output(ENTITY*, ENTITY*, ENTITY*) {}
bool MESH_MANAGER::need_indexed_polygons() {
    return false;
}
void* MESH_MANAGER::announce_indexed_node(int, const SPAunit_vector&, const SPAposition&, ENTITY*) {
    return nullptr;
}
void MESH_MANAGER::start_indexed_polygon(int, int, int) {}
void MESH_MANAGER::add_indexed_polygon_node_ex(ENTITY* face, int polygon, int corner, void* node, int,
                                               const SPAposition&, const SPAunit_vector&, int) {
    // A manager that overrides only the shorter callback still receives each corner, without the
    // node number, position and normal.
    add_indexed_polygon_node(face, polygon, corner, node);
}
void MESH_MANAGER::add_indexed_polygon_node(ENTITY*, int, int, void*) {}
void MESH_MANAGER::end_indexed_polygon(int) {}
void MESH_MANAGER::end_mesh_output(ENTITY*) {}

outcome api_get_mesh_manager(MESH_MANAGER*& out) {
    out = state().manager;
    return outcome();
}

outcome api_set_mesh_manager(MESH_MANAGER* manager) {
    // Only the pointer is stored, so the manager must live until another one or null is set.
    state().manager = manager;
    return outcome();
}

outcome api_facet_entity(ENTITY* entity) {
    outcome result;
    return runApiBlock(result, [&] {
        requireBody(entity);
        forgetDeadEntities();
        auto* body = static_cast<BODY*>(entity);
        const double angle = facetAngleFor(body) * M_PI / 180;
        FaceterState& s = state();
        try {
            occt::ShapeMap map;
            TopoDS_Shape shape = occt::toShape(body, map);
            // The deflection is relative: the sag of a chord over the angle as a share of the
            // radius, 1 - cos(7.5°) or about 0.0086 for 15 degrees. Both limits thus ask for the
            // same fineness on a circle.
            BRepMesh_IncrementalMesh run(shape, 1 - std::cos(angle / 2), Standard_True, angle,
                                         Standard_False);
            // The converted shape has the body's transform applied. A manager gets the body's own
            // coordinates, so this takes it off again; kept facets stay placed.
            SPAtransf back;
            if (TRANSFORM* t = body->transform(); t && !t->transform().identity())
                back = t->transform().inverse();
            // Made whole before anything is handed on, so that a failure
            // keeps the polygons of the last faceting.
            std::vector<std::pair<FACE*, Facets>> faces;
            for (const auto& [ours, images] : map.faces) {
                Facets f;
                for (const TopoDS_Shape& image : images)
                    if (image.ShapeType() == TopAbs_FACE)
                        addImage(TopoDS::Face(image), f);
                addNormals(f);
                faces.emplace_back(static_cast<FACE*>(ours), std::move(f));
            }
            // With a manager set the facets go only to it, and whatever was kept before stays as
            // it is.
            if (s.manager) {
                for (const auto& [face, f] : faces)
                    sendTo(*s.manager, face, f, back);
                return;
            }
            // A face that now has no triangles loses its old entry, so its earlier polygons are
            // not returned for it. Entries of other bodies are left alone.
            for (auto& [face, f] : faces) {
                if (f.triangles.empty())
                    s.kept.erase(face);
                else
                    s.kept[face] = std::move(f);
            }
        } catch (const Standard_Failure& f) {
            throw KernelError(err::EngineFailure, f.GetMessageString() ? f.GetMessageString() : "faceting");
        }
    });
}

outcome api_get_face_mesh(FACE* face, POLYGON_POINT_MESH*& out) {
    outcome result;
    POLYGON_POINT_MESH* copy = nullptr;
    result = runApiBlock(result, [&] {
        require_alive(face);
        if (!is_FACE(face))
            sys_error(err::WrongEntityType);
        const FaceterState& s = state();
        auto it = s.kept.find(face);
        if (it != s.kept.end())
            copy = meshOf(it->second).release();
    });
    if (result.ok())
        out = copy;
    return result;
}

} // namespace kernel
