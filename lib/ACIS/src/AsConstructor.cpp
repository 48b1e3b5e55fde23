#include "ACIS/AsConstructor.h"
#include "ACIS/AsError.h"

#include <kernel/Api.h>
#include <kernel/ApiBlock.h>
#include <kernel/Cover.h>
#include <kernel/EntityList.h>
#include <kernel/Topology.h>
#include <kernel/Walks.h>

#include <cstdlib>
#include <stdexcept>

namespace {

kernel::SPAposition toPosition(const Point3& p) {
    return {p.x, p.y, p.z};
}

// The number of used slots; refuses what would make a vertex of a 0, an
// index outside the vertices, or a loop too small for a plane.
int usedSlots(const MeshFace& face, std::size_t vertexCount) {
    int used = 0;
    while (used < 4 && face.slot[used] != 0)
        ++used;
    for (int k = used; k < 4; ++k)
        if (face.slot[k] != 0)
            throw std::invalid_argument("mesh face has an empty slot before a used one");
    if (used != 0 && used < 3)
        throw std::invalid_argument("mesh face has fewer than three vertices");
    for (int k = 0; k < used; ++k)
        if (std::llabs(static_cast<long long>(face.slot[k])) > static_cast<long long>(vertexCount))
            throw std::invalid_argument("mesh face names a vertex that does not exist");
    return used;
}

kernel::VERTEX* slotVertex(const std::vector<kernel::VERTEX*>& vertices, std::int32_t slot) {
    kernel::VERTEX* v = vertices[static_cast<std::size_t>(std::llabs(static_cast<long long>(slot))) - 1];
    if (!v)
        throw std::invalid_argument("mesh vertex is missing");
    return v;
}

void edgesAt(const kernel::VERTEX* v, kernel::ENTITY_LIST& out) {
    for (kernel::EDGE* e : v->edges())
        out.add(e);
}

// The coedge of the face running from a to b: on a new edge, or on the one
// edge that already joins them, as the partner of that edge's coedge.
kernel::COEDGE* coedgeBetween(kernel::VERTEX* a, kernel::VERTEX* b) {
    if (a == b)
        throw std::invalid_argument("mesh face names one vertex twice in a row");
    kernel::ENTITY_LIST atA, atB, common;
    edgesAt(a, atA);
    edgesAt(b, atB);
    commonEdges(atA, atB, common);
    if (common.count() == 0)
        return new kernel::COEDGE(makeStraightEdge(a, b), kernel::FORWARD);
    if (common.count() > 1)
        throw std::runtime_error("more than one edge joins two vertices of a mesh face");
    auto* edge = static_cast<kernel::EDGE*>(common[0]);
    kernel::COEDGE* existing = edge->coedge();
    if (existing && existing->partner())
        throw std::runtime_error("a third mesh face shares an edge");
    // Reversed in a consistently ordered mesh; a face ordered against its
    // neighbour still gets a loop that runs from vertex to vertex.
    auto* coedge = new kernel::COEDGE(edge, edge->start() == a ? kernel::FORWARD : kernel::REVERSED);
    if (existing) {
        coedge->set_partner(existing);
        existing->set_partner(coedge);
    }
    return coedge;
}

} // namespace

void makeVertices(const std::vector<Point3>& points, std::vector<kernel::VERTEX*>& out) {
    out.reserve(out.size() + points.size());
    for (const Point3& p : points)
        out.push_back(new kernel::VERTEX(new kernel::APOINT(toPosition(p))));
}

kernel::EDGE* makeStraightEdge(kernel::VERTEX* start, kernel::VERTEX* end) {
    kernel::EDGE* edge = nullptr;
    API_BEGIN
    if (!start || !end || !start->geometry() || !end->geometry())
        kernel::sys_error(kernel::err::NullArgument, "straight edge without two vertices");
    const kernel::SPAposition a = start->geometry()->coords(), b = end->geometry()->coords();
    if (kernel::same_point(a, b))
        kernel::sys_error(kernel::err::CoincidentPoints);
    // Equal parameters make the kernel take the default range, [0, |b - a|].
    edge = new kernel::EDGE(start, end, new kernel::STRAIGHT(a, kernel::normalise(b - a)), kernel::FORWARD);
    API_END
    checkOutcome(result);
    return edge;
}

kernel::PLANE* makeLoopPlane(kernel::LOOP* loop) {
    kernel::PLANE* plane = nullptr;
    API_BEGIN
    kernel::COEDGE* first = loop ? loop->start() : nullptr;
    if (!first || !first->next())
        kernel::sys_error(kernel::err::NullArgument, "plane of a loop without two coedges");
    const kernel::SPAposition p1 = first->next()->start_pos();
    // The right-hand normal of the whole ring (Newell's method); for a convex
    // face it is the direction of (p2 - p1) x (p0 - p1), and it stays right
    // when the second vertex is a reflex corner.
    kernel::SPAvector normal;
    for (kernel::COEDGE* c : kernel::ringFrom(first))
        normal += (c->start_pos() - p1) * (c->end_pos() - p1);
    if (normal.len() <= kernel::SPAresabs * kernel::SPAresabs)
        kernel::sys_error(kernel::err::ZeroVector, "the loop encloses no area");
    plane = new kernel::PLANE(p1, kernel::normalise(normal));
    API_END
    checkOutcome(result);
    return plane;
}

bool commonEdges(const kernel::ENTITY_LIST& a, const kernel::ENTITY_LIST& b, kernel::ENTITY_LIST& out) {
    for (kernel::ENTITY* x : a)
        for (kernel::ENTITY* y : b)
            if (x == y)
                out.add(x);
    return out.count() > 0;
}

kernel::FACE* makePolyfaceFace(std::vector<kernel::VERTEX*>& vertices, const MeshFace& record) {
    kernel::FACE* face = nullptr;
    API_BEGIN
    const int n = vertices.empty() ? 0 : usedSlots(record, vertices.size());
    if (n > 0) {
        kernel::COEDGE* first = nullptr;
        kernel::COEDGE* previous = nullptr;
        for (int k = 0; k < n; ++k) {
            kernel::COEDGE* c = coedgeBetween(slotVertex(vertices, record.slot[k]),
                                              slotVertex(vertices, record.slot[(k + 1) % n]));
            if (previous) {
                previous->set_next(c);
                c->set_previous(previous);
            } else {
                first = c;
            }
            previous = c;
        }
        previous->set_next(first);
        first->set_previous(previous);
        auto* loop = new kernel::LOOP(first);
        face = new kernel::FACE(loop, nullptr, makeLoopPlane(loop), kernel::FORWARD);
    }
    API_END
    checkOutcome(result);
    return face;
}

kernel::BODY* makePolyfaceBody(const std::vector<Point3>& points, const std::vector<MeshFace>& faces) {
    kernel::BODY* body = nullptr;
    API_BEGIN
    std::vector<kernel::VERTEX*> vertices;
    makeVertices(points, vertices);
    std::vector<kernel::FACE*> made(faces.size(), nullptr);
    kernel::FACE* last = nullptr;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        made[i] = makePolyfaceFace(vertices, faces[i]);
        if (!made[i])
            continue; // an empty record: nothing to chain
        if (last)
            last->set_next(made[i]);
        last = made[i];
    }
    kernel::FACE* first = nullptr;
    for (kernel::FACE* f : made)
        if ((first = f))
            break;
    if (!first)
        throw std::invalid_argument("polyface mesh without a face");
    body = new kernel::BODY(new kernel::LUMP(new kernel::SHELL(first)));
    // A point that no face uses would stay behind as a vertex of nothing.
    for (kernel::VERTEX* v : vertices)
        if (v->edges().empty())
            v->lose();
    API_END
    checkOutcome(result);
    return body;
}

kernel::BODY* wrapInBody(kernel::ENTITY* entity) {
    kernel::BODY* body = nullptr;
    API_BEGIN
    if (kernel::is_BODY(entity)) {
        body = static_cast<kernel::BODY*>(entity);
    } else if (kernel::is_LUMP(entity)) {
        body = new kernel::BODY(static_cast<kernel::LUMP*>(entity));
    } else if (kernel::is_SHELL(entity)) {
        body = new kernel::BODY(new kernel::LUMP(static_cast<kernel::SHELL*>(entity)));
    } else if (kernel::is_WIRE(entity)) {
        auto* wire = static_cast<kernel::WIRE*>(entity);
        auto* shell = new kernel::SHELL();
        shell->set_wire(wire);
        // Every wire of the chain belongs to the shell, as faces do below.
        for (kernel::WIRE* w : kernel::chainFrom(wire))
            w->set_owner(shell);
        body = new kernel::BODY(new kernel::LUMP(shell));
    } else if (kernel::is_FACE(entity)) {
        // The constructor links every face of the chain back to the shell.
        body = new kernel::BODY(new kernel::LUMP(new kernel::SHELL(static_cast<kernel::FACE*>(entity))));
    } else {
        kernel::sys_error(kernel::err::ApiFailed, "no body can be made around this entity");
    }
    API_END
    checkOutcome(result);
    return body;
}

int coverPlanarWire(kernel::BODY* body, const Point3* direction) {
    if (!body)
        return CoverNothing;
    kernel::ENTITY_LIST wires;
    checkOutcome(kernel::api_get_wires(body, wires));
    if (wires.empty())
        return CoverNothing;
    auto* wire = static_cast<kernel::WIRE*>(wires[0]);
    bool planar = false;
    if (!kernel::api_planar_wire(wire, planar).ok() || !planar)
        return CoverNotPlanar;
    if (!kernel::api_check_wire_closed(wire).ok())
        return CoverFirstCheckFailed;
    if (!kernel::api_check_wire_self_intersect(wire).ok())
        return CoverSecondCheckFailed;
    kernel::FACE* face = nullptr;
    if (!kernel::api_cover_planar_wire(wire, face).ok())
        return CoverNothing;
    if (direction) {
        kernel::SPAvector normal = static_cast<kernel::PLANE*>(face->geometry())->normal();
        // The direction is the host's; the plane lies in the body's own frame.
        if (const kernel::TRANSFORM* t = body->transform())
            normal = normal * t->transform();
        const double d = normal % kernel::SPAvector(direction->x, direction->y, direction->z);
        const kernel::REVBIT wanted = d > 0 ? kernel::FORWARD : kernel::REVERSED;
        if (face->sense() != wanted)
            checkOutcome(kernel::api_reverse_face(face));
    } else {
        face->set_sides(kernel::DOUBLE_SIDED);
        face->set_cont(kernel::BOTH_OUTSIDE);
    }
    return CoverDone;
}

void copyFreeEdges(kernel::BODY* body, std::vector<kernel::EDGE*>& out) {
    kernel::ENTITY_LIST edges;
    checkOutcome(kernel::api_get_edges(body, edges));
    const std::size_t kept = out.size();
    API_BEGIN
    for (kernel::ENTITY* x : edges) {
        auto* e = static_cast<kernel::EDGE*>(x);
        // Cut the edge off for the copy: no coedge above it, and vertices
        // that lead to it alone, so the copy takes e, its vertices and curve.
        kernel::COEDGE* coedge = e->coedge();
        e->set_coedge(nullptr);
        kernel::VERTEX* start = e->start();
        kernel::VERTEX* end = e->end();
        kernel::EDGE* startEdge = start ? start->edge() : nullptr;
        kernel::EDGE* endEdge = end ? end->edge() : nullptr;
        if (start)
            start->set_edge(e);
        if (end)
            end->set_edge(e);
        kernel::ENTITY* copy = nullptr;
        checkOutcome(kernel::api_copy_entity(e, copy));
        out.push_back(static_cast<kernel::EDGE*>(copy));
        if (end)
            end->set_edge(endEdge);
        if (start)
            start->set_edge(startEdge);
        e->set_coedge(coedge);
    }
    API_END
    if (!result.ok())
        out.resize(kept); // the block took the copies back
    checkOutcome(result);
}

void deleteEntity(kernel::ENTITY* entity) {
    if (entity)
        checkOutcome(kernel::api_del_entity(entity));
}
