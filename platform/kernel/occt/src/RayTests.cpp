/*
 * Shoots a ray, optionally with a thickness, at the faces, edges and vertices of a body, tests a
 * half-line against a box, and collects the edges that run smoothly on from a given one. The ray
 * tests and the edge chain first turn the owning body into engine shapes and look up each kernel
 * entity's shapes there. Hits gather in a local list, are sorted by distance along the ray, and
 * reach the caller's lists after the whole block has succeeded. Engine exceptions become kernel
 * errors inside the block, so callers get an outcome.
 */
#include "kernel_occt/RayTests.h"

#include "BodyShapes.h"
#include "EngineTolerances.h"
#include "OcctConvert.h"
#include "OcctPoints.h"
#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/Tolerances.h"
#include "kernel/Topology.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kernel {

namespace {

// Climbs the owner chain until it meets a body. A null entity, or a chain that ends without one,
// raises InvalidArgument, so the result is never null.
BODY* owningBody(ENTITY* e) {
    while (e && !is_BODY(e))
        e = e->owner();
    if (!e)
        sys_error(err::InvalidArgument, "the entity belongs to no body");
    return static_cast<BODY*>(e);
}

using ShapesOf = std::unordered_map<const ENTITY*, const std::vector<TopoDS_Shape>*>;

// The map stores addresses of the vectors inside entries, not copies, so entries must outlive the
// map and must not be changed while it is in use. If an entity is listed twice, emplace keeps its
// first vector.
ShapesOf index(const std::vector<std::pair<ENTITY*, std::vector<TopoDS_Shape>>>& entries) {
    ShapesOf out;
    for (const auto& [entity, shapes] : entries)
        out.emplace(entity, &shapes);
    return out;
}

// The body as engine shapes, with our faces, edges and vertices looked up.
struct Converted {
    // Keeps the converted shape alive, because the three lookups below point into its map.
    std::shared_ptr<const occt::BodyShape> held;
    ShapesOf faces, edges, vertices;
    double reach = 0; // no hit lies farther along a ray than this

    // The farthest point of a box from a given point is one of its corners, so the greatest of the
    // eight corner distances bounds every hit. With the root at the origin and a box from (1,0,0)
    // to (3,4,0), reach is 5. A body without geometry gives a void box and leaves reach at 0.
    Converted(BODY* body, const SPAposition& root) : held(occt::shapeOf(body)) {
        const TopoDS_Shape& shape = held->shape;
        faces = index(held->map.faces);
        edges = index(held->map.edges);
        vertices = index(held->map.vertices);
        Bnd_Box box;
        BRepBndLib::Add(shape, box);
        if (!box.IsVoid()) {
            double x0, y0, z0, x1, y1, z1;
            box.Get(x0, y0, z0, x1, y1, z1);
            const gp_Pnt r = occt::pnt(root);
            for (double x : {x0, x1})
                for (double y : {y0, y1})
                    for (double z : {z0, z1})
                        reach = std::max(reach, r.Distance(gp_Pnt(x, y, z)));
        }
    }
};

class Ray {
public:
    // The length adds the radius and 1 to the reach, so the segment built for the edge test has a
    // positive length even when reach and radius are both 0. A reach of 10 with radius 0.5 gives
    // 11.5.
    Ray(const SPAposition& root, const SPAunit_vector& dir, double radius, double reach)
        : m_root(occt::pnt(root)), m_dir(occt::dir(dir)), m_radius(radius), m_length(reach + radius + 1) {}

    // Intersects the bare centre line with the face; the radius plays no part here. One face can
    // give several hits, such as the entry and exit of a curved face. The direction has unit
    // length, so the line parameter is a distance, and a hit just behind the root within tolerance
    // is reported as 0.
    void faceHits(ENTITY* face, const std::vector<TopoDS_Shape>& shapes, std::vector<ray_hit>& hits) const {
        for (const TopoDS_Shape& s : shapes) {
            IntCurvesFace_Intersector intersector(TopoDS::Face(s), SPAresabs);
            intersector.Perform(gp_Lin(m_root, m_dir), -SPAresabs, m_length);
            for (int i = 1; i <= intersector.NbPnt(); ++i)
                hits.push_back({face, std::max(0.0, intersector.WParameter(i))});
        }
    }

    // Measures the shortest distance between the edge and the ray as a bounded segment, and takes
    // a hit when that distance is within the radius plus tolerance. Each edge shape gives at most
    // one hit.
    void edgeHits(ENTITY* edge, const std::vector<TopoDS_Shape>& shapes, std::vector<ray_hit>& hits) const {
        const TopoDS_Shape segment =
            BRepBuilderAPI_MakeEdge(m_root, m_root.Translated(gp_Vec(m_dir) * m_length)).Edge();
        for (const TopoDS_Shape& s : shapes) {
            BRepExtrema_DistShapeShape distance(s, segment);
            if (!distance.IsDone() || distance.NbSolution() == 0 || distance.Value() > m_radius + SPAresabs)
                continue;
            // Several point pairs can share the same shortest distance, as when an edge runs
            // parallel to the ray. The one closest to the root counts. Shape 2 is the segment, so
            // its points lie on the ray and m_length is a valid upper start value.
            double nearest = m_length;
            for (int i = 1; i <= distance.NbSolution(); ++i)
                nearest = std::min(nearest, along(distance.PointOnShape2(i)));
            hits.push_back({edge, std::max(0.0, nearest)});
        }
    }

    // Projects the vertex onto the ray and compares its sideways distance with the radius. From
    // the origin along x with radius 0.5, a vertex at (3, 0.4, 0) is 0.4 off the line and hits at
    // 3. One that projects behind the root by more than the tolerance is skipped.
    void vertexHits(ENTITY* vertex, const std::vector<TopoDS_Shape>& shapes,
                    std::vector<ray_hit>& hits) const {
        for (const TopoDS_Shape& s : shapes) {
            const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(s));
            const double t = along(p);
            if (t < -SPAresabs)
                continue;
            if (p.Distance(m_root.Translated(gp_Vec(m_dir) * t)) <= m_radius + SPAresabs)
                hits.push_back({vertex, std::max(0.0, t)});
        }
    }

private:
    // Signed distance of p from the root along the ray; negative means behind the root.
    double along(const gp_Pnt& p) const { return gp_Vec(m_root, p).Dot(gp_Vec(m_dir)); }

    gp_Pnt m_root;
    gp_Dir m_dir;
    double m_radius, m_length;
};

// Must run before any engine call. Writing the radius test as a negated comparison also turns away
// a radius that is not a number, while an infinite one passes it and is caught by the loop below.
void requireRay(const SPAposition& root, const SPAunit_vector& dir, double radius) {
    if (dir.is_zero() || !(radius >= 0))
        sys_error(err::InvalidArgument, "a ray needs a direction and a radius of at least 0");
    // The engine's face intersection does not return from a point that is
    // not a number.
    for (double v : {root.x(), root.y(), root.z(), dir.x(), dir.y(), dir.z(), radius})
        if (!std::isfinite(v))
            sys_error(err::InvalidArgument, "a ray needs finite numbers");
}

// Runs the test on each listed entity that has engine shapes and quietly passes over those
// without. Hits are appended in list order, which the later stable sort keeps for equal distances.
template <typename Test>
void testAll(ENTITY_LIST& list, const ShapesOf& shapes, Test&& test, std::vector<ray_hit>& hits) {
    for (ENTITY* e : list)
        if (auto found = shapes.find(e); found != shapes.end())
            test(e, *found->second, hits);
}

// Engine failures come out as kernel errors, so the block can report them.
template <typename Fn> void engineCall(Fn&& fn) {
    // Only engine exceptions are translated; a KernelError raised inside fn passes through with
    // its own number. The engine's message may be null, hence the fallback text.
    try {
        fn();
    } catch (const Standard_Failure& f) {
        throw KernelError(err::EngineFailure, f.GetMessageString() ? f.GetMessageString() : "engine failure");
    }
}

struct EdgeEnds {
    ENTITY* edge = nullptr;
    gp_Pnt points[2];
    gp_Dir away[2]; // the tangent at each end, pointing into the edge
};

// Both directions point into their own edges, so a smooth passage shows as opposite directions at
// a shared point. An edge arriving at the origin along +x has away (-1,0,0) and one leaving along
// +x has (1,0,0), so they match. Edges that double back have equal directions and do not. All four
// pairings of ends are tried, as edges may run either way.
bool meetSmoothly(const EdgeEnds& a, const EdgeEnds& b) {
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (a.points[i].Distance(b.points[j]) <= SPAresabs &&
                a.away[i].IsOpposite(b.away[j], occt::kSmoothAngle))
                return true;
    return false;
}

} // namespace

// Tests the face itself, then its edges and vertices, so a thick ray that misses the face can
// still hit its boundary. On success the sorted hits are appended behind whatever the caller's
// list holds; on failure that list stays as it was. An entity may appear more than once.
outcome api_ray_test_face(const SPAposition& root, const SPAunit_vector& dir, double radius, FACE* face,
                          std::vector<ray_hit>& hits) {
    std::vector<ray_hit> found;
    outcome result;
    try {
        result = runApiBlock(result, [&] {
            require_alive(face);
            if (!is_FACE(face))
                sys_error(err::WrongEntityType);
            requireRay(root, dir, radius);
            engineCall([&] {
                // The whole owning body is converted, not just the face, and the reach is taken
                // from that body's box.
                Converted body(owningBody(face), root);
                const Ray ray(root, dir, radius, body.reach);
                if (auto shapes = body.faces.find(face); shapes != body.faces.end())
                    ray.faceHits(face, *shapes->second, found);
                ENTITY_LIST edges, vertices;
                check_outcome(api_get_edges(face, edges));
                check_outcome(api_get_vertices(face, vertices));
                testAll(
                    edges, body.edges, [&](auto&&... a) { ray.edgeHits(a...); }, found);
                testAll(
                    vertices, body.vertices, [&](auto&&... a) { ray.vertexHits(a...); }, found);
            });
        });
    } catch (...) {
        return outcome(err::ApiFailed);
    }
    if (result.ok()) {
        std::stable_sort(found.begin(), found.end(),
                         [](const ray_hit& a, const ray_hit& b) { return a.param < b.param; });
        hits.insert(hits.end(), found.begin(), found.end());
    }
    return result;
}

// Unlike the face test, this empties both output lists at once, so they are empty after a failure
// too. Entry i of params belongs to entity i of hits.
outcome api_ray_test_body(const SPAposition& root, const SPAunit_vector& dir, double radius, int wanted,
                          BODY* body, ENTITY_LIST& hits, std::vector<double>& params) {
    hits.clear();
    params.clear();
    std::vector<ray_hit> found;
    outcome result;
    try {
        result = runApiBlock(result, [&] {
            require_alive(body);
            if (!is_BODY(body))
                sys_error(err::WrongEntityType);
            requireRay(root, dir, radius);
            engineCall([&] {
                Converted shapes(body, root);
                const Ray ray(root, dir, radius, shapes.reach);
                ENTITY_LIST faces, edges, vertices;
                check_outcome(api_get_faces(body, faces));
                check_outcome(api_get_edges(body, edges));
                check_outcome(api_get_vertices(body, vertices));
                testAll(
                    faces, shapes.faces, [&](auto&&... a) { ray.faceHits(a...); }, found);
                testAll(
                    edges, shapes.edges, [&](auto&&... a) { ray.edgeHits(a...); }, found);
                testAll(
                    vertices, shapes.vertices, [&](auto&&... a) { ray.vertexHits(a...); }, found);
            });
        });
    } catch (...) {
        return outcome(err::ApiFailed);
    }
    if (!result.ok())
        return result;
    // Sorting must come before the loop below: it makes the first hit seen for an entity its
    // nearest. Equal distances keep the order faces, edges, vertices.
    std::stable_sort(found.begin(), found.end(),
                     [](const ray_hit& a, const ray_hit& b) { return a.param < b.param; });
    for (const ray_hit& h : found) {
        // A wanted of 0 or less means no limit. The limit counts distinct entities, not raw hits:
        // a face hit at 2 and 8 takes one place, with parameter 2.
        if (wanted > 0 && hits.count() >= wanted)
            break;
        // The lookup keeps the two lists in step, since a distance is stored only together with a
        // new entity.
        if (hits.lookup(h.entity) < 0) {
            hits.add(h.entity);
            params.push_back(h.param);
        }
    }
    return result;
}

bool ray_hits_box(const SPAposition& root, const SPAunit_vector& dir, const SPAbox& box, double tol) {
    if (box.empty())
        return false;
    // Slabs: the parameter range in which the half-line lies within each
    // widened range of the box.
    double enter = 0, leave = HUGE_VAL;
    const SPAposition lo = box.low(), hi = box.high();
    const double r[3] = {root.x(), root.y(), root.z()}, d[3] = {dir.x(), dir.y(), dir.z()};
    const double l[3] = {lo.x() - tol, lo.y() - tol, lo.z() - tol},
                 h[3] = {hi.x() + tol, hi.y() + tol, hi.z() + tol};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of planes never crosses them, so only the root's own
        // position decides, and the division below is avoided.
        if (std::abs(d[i]) < kTinyDivisor) {
            if (r[i] < l[i] || r[i] > h[i])
                return false;
            continue;
        }
        double t0 = (l[i] - r[i]) / d[i], t1 = (h[i] - r[i]) / d[i];
        // A negative direction component meets the high side first. With root 0, direction -1 and
        // a range of 2 to 4, the values -2 and -4 swap to -4 and -2; leave becomes -2, below
        // enter, and the box is missed.
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

// Appends the given edge and those reached from it through smooth joins, in the order they are
// found rather than the order along the curve. Starting in the middle of a run, both neighbours
// follow the start edge. The caller's list is touched only on success.
outcome api_tangent_chain(EDGE* edge, ENTITY_LIST& chain) {
    ENTITY_LIST found;
    outcome result;
    try {
        result = runApiBlock(result, [&] {
            require_alive(edge);
            if (!is_EDGE(edge))
                sys_error(err::WrongEntityType);
            BODY* body = owningBody(edge);
            engineCall([&] {
                // The root only serves to work out the reach, which is not used here, so a default
                // position will do.
                Converted shapes(body, SPAposition());
                ENTITY_LIST edges;
                check_outcome(api_get_edges(body, edges));
                std::vector<EdgeEnds> ends;
                for (ENTITY* e : edges) {
                    auto s = shapes.edges.find(e);
                    if (s == shapes.edges.end() || s->second->empty())
                        continue;
                    const TopoDS_Edge& shape = TopoDS::Edge(s->second->front());
                    // A degenerated edge has no 3D curve to take end points and tangents from.
                    if (BRep_Tool::Degenerated(shape))
                        continue;
                    BRepAdaptor_Curve curve(shape);
                    EdgeEnds end{e, {}, {}};
                    const double params[2] = {curve.FirstParameter(), curve.LastParameter()};
                    for (int i = 0; i < 2; ++i) {
                        gp_Vec tangent;
                        curve.D1(params[i], end.points[i], tangent);
                        // A direction cannot be built from a vector of zero length, so this has to
                        // be ruled out before the next line.
                        if (tangent.Magnitude() <= SPAresabs)
                            sys_error(err::EngineFailure, "an edge without a tangent at its end");
                        // The derivative points towards rising parameters: into the edge at its
                        // first end, out of it at its last, where it is therefore reversed.
                        end.away[i] = i == 0 ? gp_Dir(tangent) : gp_Dir(tangent.Reversed());
                    }
                    ends.push_back(end);
                }
                found.add(edge);
                // found grows while the loop runs, so each newly added edge is later expanded in
                // turn. Edges already found are not added again, which ends the search on a closed
                // ring.
                for (int i = 0; i < found.count(); ++i) {
                    auto at = std::find_if(ends.begin(), ends.end(),
                                           [&](const EdgeEnds& x) { return x.edge == found[i]; });
                    if (at == ends.end())
                        continue;
                    for (const EdgeEnds& other : ends)
                        if (found.lookup(other.edge) < 0 && meetSmoothly(*at, other))
                            found.add(other.edge);
                }
            });
        });
    } catch (...) {
        return outcome(err::ApiFailed);
    }
    if (result.ok())
        chain.add(found);
    return result;
}

} // namespace kernel
