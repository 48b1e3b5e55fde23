// The interface's picking operations and its read-only topology queries:
// faces and edges under a ray, face and edge listings, edges as host
// curves, one point of the display.
#include "ACIS/AsCurves.h"
#include "ACIS/AsEntityLists.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsObject.h"
#include "ACIS/AsTools.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <host/HostMatrix.h>
#include <host/geodata.h>
#include <kernel/Api.h>
#include <kernel/Geometry.h>
#include <kernel/Topology.h>
#include <kernel_occt/RayTests.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Built by makePickRay for pickFaces alone. The root is moved back out of the body, so it is
// generally not the point the caller picked.
struct PickRay {
    kernel::SPAposition root;
    kernel::SPAunit_vector direction;
    double radius = 0;
};

// Turns a missing object or body into a failed operation, so callers can use the result without a
// null test.
kernel::BODY* bodyOf(CAsObj* object) {
    if (!object || !object->getBody())
        failBridgeCheck();
    return object->getBody();
}

// Picks work in world coordinates: the body's transform goes into its
// geometry, and the cached body keeps that shape under its old key.
kernel::BODY* foldedBody(CAsObj* object) {
    kernel::BODY* body = bodyOf(object);
    if (body->transform())
        checkOutcome(kernel::api_change_body_trans(body, nullptr));
    return body;
}

kernel::SPAposition position(const Point3& p) {
    return {p.x, p.y, p.z};
}

// A direction the kernel cannot make unit is refused rather than picked with.
kernel::SPAunit_vector unitDirection(const Point3& d, double sign) {
    // The sign lets a caller aim against the given direction: d = (0, 0, 2) with sign -1 gives v =
    // (0, 0, -2) and the result (0, 0, -1).
    const kernel::SPAvector v(sign * d.x, sign * d.y, sign * d.z);
    // An infinite or NaN component makes the length non-finite too, so testing the length covers
    // all three. The test has to come before normalise, which needs a usable length.
    if (v.is_zero() || !std::isfinite(v.len()))
        checkOutcome(kernel::outcome(kernel::err::InvalidArgument));
    return kernel::normalise(v);
}

// A point or radius that is not a number would reach the engine's face
// intersection, which does not come back from one.
void requireFinitePick(const Point3& point, double radius) {
    // radius needs isfinite as well as the sign test, because a comparison with NaN is false and
    // would let it through. Zero is accepted.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) ||
        !std::isfinite(radius) || radius < 0)
        checkOutcome(kernel::outcome(kernel::err::InvalidArgument, "pick point and radius"));
}

void appendUnlessPresent(kernel::ENTITY* e, std::vector<kernel::ENTITY*>& out) {
    if (std::find(out.begin(), out.end(), e) == out.end())
        out.push_back(e);
}

// Adds every entity of source that target does not hold yet.
void appendList(kernel::ENTITY_LIST& target, const kernel::ENTITY_LIST& source) {
    // lookup gives a negative index for an entity the list lacks. Skipping those already held is
    // what lets the growing walk in collectEdges end.
    for (kernel::ENTITY* e : source)
        if (target.lookup(e) < 0)
            target.add(e);
}

kernel::ENTITY_LIST rayTest(kernel::BODY* body, const Point3& point, const kernel::SPAunit_vector& d,
                            double radius) {
    kernel::ENTITY_LIST hits;
    std::vector<double> params; // the bridge needs only the order
    checkOutcome(kernel::api_ray_test_body(position(point), d, radius, 0, body, hits, params));
    return hits;
}

// One pass of the edge walk over the hit list, forward (the list may grow
// behind the index) or backward.
void collectEdges(kernel::ENTITY_LIST& hits, bool forward, int option, std::vector<kernel::ENTITY*>& out) {
    auto visit = [&](int i) {
        kernel::ENTITY* e = hits[i];
        if (!kernel::is_EDGE(e))
            return;
        if (option == 1) {
            // With option 1 the tangent chain joins the hit list, not out directly. In a forward
            // pass its edges are then visited in turn and bring their own chains: if hits is {A}
            // and A's chain is {A, B}, hits becomes {A, B}, B is visited next, and out gains A,
            // then B.
            kernel::ENTITY_LIST chain;
            checkOutcome(kernel::api_tangent_chain(static_cast<kernel::EDGE*>(e), chain));
            appendList(hits, chain);
        }
        appendUnlessPresent(e, out);
    };
    // count() is read again on each forward step, which is how entries added on the way are
    // reached. The backward pass takes its start index once, from the entries present then.
    if (forward)
        for (int i = 0; i < hits.count(); ++i)
            visit(i);
    else
        for (int i = hits.count() - 1; i >= 0; --i)
            visit(i);
}

// The edges of the loop (or wire) that owns the edge's first coedge.
void appendLoopEdges(kernel::EDGE* edge, std::vector<kernel::ENTITY*>& out) {
    // An edge shared by two faces has a coedge in a loop of each; just the first is followed, so
    // the result is one loop and not both.
    kernel::COEDGE* coedge = edge->coedge();
    if (!coedge || !coedge->owner())
        return;
    kernel::ENTITY_LIST edges;
    checkOutcome(kernel::api_get_edges(coedge->owner(), edges));
    appendListToVector(edges, out);
}

// Starts the ray outside the body, so that a point given inside or beyond it still meets the near
// side first. u must have unit length, since the projection below does not divide by it.
PickRay makePickRay(const kernel::SPAbox& box, const Point3& point, const kernel::SPAunit_vector& u,
                    double radius) {
    const kernel::SPAposition lo = box.low(), hi = box.high();
    const double ex = hi.x() - lo.x(), ey = hi.y() - lo.y(), ez = hi.z() - lo.z();
    // Half the box diagonal is the radius of the sphere around the box. For a box from (0, 0, 0)
    // to (2, 2, 1) the diagonal is 3, h is 1.5 and the centre (1, 1, 0.5).
    const double h = std::sqrt(ex * ex + ey * ey + ez * ez) / 2;
    const kernel::SPAposition centre((lo.x() + hi.x()) / 2, (lo.y() + hi.y()) / 2, (lo.z() + hi.z()) / 2);
    // The extra 1 keeps the plane clear of the sphere. With u = (0, 0, -1) in the same example, q
    // is (1, 1, 3); a pick at p = (0.5, 0.5, 0) gives (p - q) % u = 3 and the root (0.5, 0.5, 3),
    // straight above p.
    const kernel::SPAposition q = centre - (h + 1) * u;
    const kernel::SPAposition p = position(point);
    // The root lies on the plane through q across u, outside the body's
    // bounding sphere, so every face lies ahead along the ray.
    const kernel::SPAposition root = p - ((p - q) % u) * u;
    return {root, u, radius};
}

// Planar faces whose outward side does not face the ray cannot be met from
// the front, and edge-on ones not at all.
bool facesRay(const kernel::FACE* face, const kernel::SPAunit_vector& d) {
    // Curved faces have no single normal that could settle the question, so they pass and the ray
    // test decides.
    const kernel::SURFACE* surface = face->geometry();
    if (!surface || surface->identity() != kernel::EntityType::Plane)
        return true;
    // A reversed face looks against its surface's normal, hence the flipped test. For a ray going
    // (0, 0, -1), a forward face with normal (0, 0, 1) gives s = -1 and is kept, while a reversed
    // face on that plane is dropped. s = 0 fails both tests.
    const double s = static_cast<const kernel::PLANE*>(surface)->normal() % d;
    return face->sense() == kernel::FORWARD ? s < 0 : s > 0;
}

// Hits pile up face by face, so they are not in order along the ray until collectPickedFaces sorts
// them.
bool rayHitFaces(const PickRay& ray, kernel::BODY* body, const kernel::SPAbox& box,
                 std::vector<kernel::ray_hit>& hits) {
    if (!kernel::ray_hits_box(ray.root, ray.direction, box, kernel::SPAresabs))
        return false;
    kernel::ENTITY_LIST faces;
    checkOutcome(kernel::api_get_faces(body, faces));
    for (kernel::ENTITY* e : faces) {
        auto* face = static_cast<kernel::FACE*>(e);
        if (facesRay(face, ray.direction))
            checkOutcome(kernel::api_ray_test_face(ray.root, ray.direction, ray.radius, face, hits));
    }
    return !hits.empty();
}

bool hitParamLess(const kernel::ray_hit& a, const kernel::ray_hit& b) {
    return a.param < b.param;
}

// The faces of the body that hold the edge or vertex, in the body's order.
void appendFacesAround(kernel::BODY* body, kernel::ENTITY* sub, std::vector<kernel::ENTITY*>& out) {
    kernel::ENTITY_LIST faces;
    checkOutcome(kernel::api_get_faces(body, faces));
    for (kernel::ENTITY* face : faces) {
        // Each face is searched for sub, so one edge or vertex hit costs a listing of the parts of
        // every face in the body.
        kernel::ENTITY_LIST parts;
        checkOutcome(kernel::is_EDGE(sub) ? kernel::api_get_edges(face, parts)
                                          : kernel::api_get_vertices(face, parts));
        if (parts.lookup(sub) >= 0)
            appendUnlessPresent(face, out);
    }
}

void collectPickedFaces(kernel::BODY* body, std::vector<kernel::ray_hit>& hits,
                        std::vector<kernel::ENTITY*>& out, int filter) {
    // Sorting puts the nearest hit first, and out keeps that order. std::sort is not stable, so
    // hits with equal parameters may come in either order.
    std::sort(hits.begin(), hits.end(), hitParamLess);
    for (const kernel::ray_hit& hit : hits) {
        if (kernel::is_FACE(hit.entity)) {
            // Filter 1 ignores face and vertex hits and leaves the faces beside the edges that
            // were hit. Other values accept all three kinds.
            if (filter != 1)
                appendUnlessPresent(hit.entity, out);
        } else if (kernel::is_VERTEX(hit.entity)) {
            if (filter != 1)
                appendFacesAround(body, hit.entity, out);
        } else if (kernel::is_EDGE(hit.entity)) {
            appendFacesAround(body, hit.entity, out);
        }
    }
}

// Appends a curve for each edge of the entity that has one.
bool edgesToCurves(kernel::ENTITY* entity, std::vector<geodata::curve*>& curves) {
    kernel::ENTITY_LIST edges;
    checkOutcome(kernel::api_get_edges(entity, edges));
    for (kernel::ENTITY* e : edges) {
        // The unique_ptr owns the curve until push_back has succeeded; released earlier, the curve
        // would leak if the vector failed to grow.
        std::unique_ptr<geodata::curve> curve(edgeToCurve(static_cast<kernel::EDGE*>(e)));
        if (curve) {
            curves.push_back(curve.get());
            curve.release();
        }
    }
    return true;
}

void destroyFrom(std::vector<geodata::curve*>& curves, std::size_t first) {
    for (std::size_t i = first; i < curves.size(); ++i)
        delete curves[i];
    curves.clear();
}

} // namespace

int CAsModeler::getFirstPoint(const CDbAcisEntityData& entity, Point3* out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    return runOperation(cache(), 0, [&] { return cache().getObject(entity)->getFirstPoint(out) ? 1 : 0; });
}

int CAsModeler::getFaceCount(const CDbAcisEntityData& entity, int* out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    return runOperation(
        cache(), 0,
        [&] {
            kernel::ENTITY_LIST faces;
            checkOutcome(kernel::api_get_faces(bodyOf(cache().getObject(entity)), faces));
            *out = faces.count();
            return 1;
        },
        [&] { *out = 0; });
}

int CAsModeler::getFaces(const CDbAcisEntityData& entity, Handles* out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    return runOperation(cache(), 0, [&] {
        kernel::ENTITY_LIST faces;
        checkOutcome(kernel::api_get_faces(bodyOf(cache().getObject(entity)), faces));
        // These are pointers into the cached body, not copies, so they last no longer than it
        // does; getEdgesOf tests a handle for life before using it.
        entityListToVector(faces, *out);
        return 1;
    });
}

int CAsModeler::getEdges(const CDbAcisEntityData& entity, Handles* out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    return runOperation(
        cache(), 0,
        [&] {
            kernel::ENTITY_LIST edges;
            checkOutcome(kernel::api_get_edges(bodyOf(cache().getObject(entity)), edges));
            entityListToVector(edges, *out);
            return 1;
        },
        [&] { out->clear(); });
}

int CAsModeler::getEdgesOf(const ENTITY* sub, Handles* out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    return runOperation(
        cache(), 0,
        [&] {
            // The live-entity registry answers for a stale handle without
            // touching it; the kernel listing refuses it.
            if (!sub || !kernel::is_alive(sub))
                checkOutcome(kernel::outcome(kernel::err::NotAlive));
            kernel::ENTITY_LIST edges;
            checkOutcome(kernel::api_get_edges(const_cast<kernel::ENTITY*>(sub), edges));
            entityListToVector(edges, *out);
            return 1;
        },
        [&] { out->clear(); });
}

int CAsModeler::getEdgeCurves(const CDbAcisEntityData& entity, Curves* out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    return runOperation(
        cache(), 0,
        [&] {
            // The entry leaves the cache and dies with this call, whatever
            // happens; the record restores it on the next lookup.
            CacheEntry entry = cache().take(entity);
            kernel::BODY* body = foldedBody(entry.object.get());
            kernel::ENTITY_LIST faces;
            checkOutcome(kernel::api_get_faces(body, faces));
            // Cleared before the first curve is made, so the catch below deletes this call's
            // curves and no others. The failure callback merely clears, because after an earlier
            // failure out still holds the caller's own pointers.
            out->clear();
            try {
                // Going face by face gives a shared edge once for each face: a cuboid with 12
                // edges yields 24 curves, four for each of its 6 faces.
                for (kernel::ENTITY* face : faces)
                    edgesToCurves(face, *out);
            } catch (...) {
                destroyFrom(*out, 0);
                throw;
            }
            return 1;
        },
        [&] { out->clear(); });
}

int CAsModeler::getCurvesOfEdges(const CDbAcisEntityData& entity, const std::vector<EDGE*>* edges,
                                 Curves* out, const HostMatrix* m) {
    lastErrorCode = 0;
    if (!edges || edges->empty() || !out || !m)
        return 0;
    // Emptied before the operation starts, so that the failure callback may delete whatever out
    // holds: it can only be curves made here.
    out->clear();
    return runOperation(
        cache(), 0,
        [&] {
            kernel::BODY* body = bodyOf(cache().getObject(entity));
            checkHandles(body, *edges);
            for (EDGE* edge : *edges) {
                // The matrix goes onto a copy, so the cached body keeps its edges where they are.
                kernel::ENTITY* copied = nullptr;
                checkOutcome(kernel::api_copy_entity(edge, copied));
                TAutoPtr<kernel::ENTITY, CDeleteEntity> copy(copied);
                if (!m->identity)
                    checkOutcome(kernel::api_apply_transf(copy.get(), toKernelTransform(m)));
                std::unique_ptr<geodata::curve> curve(edgeToCurve(static_cast<kernel::EDGE*>(copy.get())));
                if (curve) {
                    out->push_back(curve.get());
                    curve.release();
                }
                // Deleted by hand on the normal path so that a failed deletion is reported;
                // release keeps the holder from deleting the copy again.
                checkOutcome(kernel::api_del_entity(copy.release()));
            }
            return 1;
        },
        [&] { destroyFrom(*out, 0); });
}

int CAsModeler::pickEdges(const CDbAcisEntityData& entity, const Point3* point, const Point3* direction,
                          double radius, int option, Handles* out) {
    lastErrorCode = 0;
    if (!point || !direction || !out)
        return 0;
    return runOperation(
        cache(), 0,
        [&] {
            requireFinitePick(*point, radius);
            kernel::BODY* body = foldedBody(cache().getObject(entity));
            // The opposite direction is tried just when this ray hits nothing at all; a hit that
            // is not an edge also prevents the second try.
            kernel::ENTITY_LIST hits = rayTest(body, *point, unitDirection(*direction, 1), radius);
            if (!hits.empty()) {
                collectEdges(hits, true, option, *out);
            } else {
                kernel::ENTITY_LIST behind = rayTest(body, *point, unitDirection(*direction, -1), radius);
                collectEdges(behind, false, option, *out);
            }
            return 1;
        },
        [&] { out->clear(); });
}

int CAsModeler::pickLoopEdges(const CDbAcisEntityData& entity, const Point3* point, const Point3* direction,
                              double radius, int, Handles* out) {
    lastErrorCode = 0;
    if (!point || !direction || !out)
        return 0;
    return runOperation(
        cache(), 0,
        [&] {
            requireFinitePick(*point, radius);
            kernel::BODY* body = foldedBody(cache().getObject(entity));
            kernel::ENTITY_LIST hits = rayTest(body, *point, unitDirection(*direction, 1), radius);
            if (!hits.empty()) {
                // Ahead of the point the first edge hit decides and gives one loop; behind it,
                // each edge hit adds its loop.
                for (kernel::ENTITY* e : hits)
                    if (kernel::is_EDGE(e)) {
                        appendLoopEdges(static_cast<kernel::EDGE*>(e), *out);
                        break;
                    }
            } else {
                for (kernel::ENTITY* e : rayTest(body, *point, unitDirection(*direction, -1), radius))
                    if (kernel::is_EDGE(e))
                        appendLoopEdges(static_cast<kernel::EDGE*>(e), *out);
            }
            return 1;
        },
        [&] { out->clear(); });
}

int CAsModeler::pickFaces(const CDbAcisEntityData& entity, const Point3* point, const Point3* direction,
                          double radius, int filter, Handles* out) {
    lastErrorCode = 0;
    if (!point || !direction || !out)
        return 0;
    return runOperation(
        cache(), 0,
        [&] {
            requireFinitePick(*point, radius);
            CAsObj* object = cache().getObject(entity);
            kernel::BODY* body = foldedBody(object);
            // The ray runs against the given direction, opposite to the first try of the edge
            // picks.
            const kernel::SPAunit_vector u = unitDirection(*direction, -1);
            // Taken after the fold, so that box, ray and faces share world coordinates.
            const kernel::SPAbox box = object->getBox();
            const PickRay ray = makePickRay(box, *point, u, radius);
            std::vector<kernel::ray_hit> hits; // released with the vector
            // A miss returns 0, whereas pickEdges and pickLoopEdges return 1 with nothing added.
            if (!rayHitFaces(ray, body, box, hits))
                return 0;
            collectPickedFaces(body, hits, *out, filter);
            return 1;
        },
        [&] { out->clear(); });
}
