#include "ACIS/AsConstructor.h"
#include "ACIS/AsError.h"

#include <kernel/Api.h>
#include <kernel/ApiBlock.h>
#include <kernel/Cover.h>
#include <kernel/EntityList.h>
#include <kernel/Topology.h>

#include <cstdlib>
#include <stdexcept>

using namespace kernel;

namespace {

// Bounds the walk along a wire chain that a damaged file could make circular.
constexpr int kChainLimit = 1 << 20;

SPAposition toPosition(const Point3& p) {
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

VERTEX* slotVertex(const std::vector<VERTEX*>& vertices, std::int32_t slot) {
    VERTEX* v = vertices[static_cast<std::size_t>(std::llabs(static_cast<long long>(slot))) - 1];
    if (!v)
        throw std::invalid_argument("mesh vertex is missing");
    return v;
}

void edgesAt(const VERTEX* v, ENTITY_LIST& out) {
    for (EDGE* e : v->edges())
        out.add(e);
}

// The coedge of the face running from a to b: on a new edge, or on the one
// edge that already joins them, as the partner of that edge's coedge.
COEDGE* coedgeBetween(VERTEX* a, VERTEX* b) {
    if (a == b)
        throw std::invalid_argument("mesh face names one vertex twice in a row");
    ENTITY_LIST atA, atB, common;
    edgesAt(a, atA);
    edgesAt(b, atB);
    commonEdges(atA, atB, common);
    if (common.count() == 0)
        return new COEDGE(makeStraightEdge(a, b), FORWARD);
    if (common.count() > 1)
        throw std::runtime_error("more than one edge joins two vertices of a mesh face");
    auto* edge = static_cast<EDGE*>(common[0]);
    COEDGE* existing = edge->coedge();
    if (existing && existing->partner())
        throw std::runtime_error("a third mesh face shares an edge");
    // Reversed in a consistently ordered mesh; a face ordered against its
    // neighbour still gets a loop that runs from vertex to vertex.
    auto* coedge = new COEDGE(edge, edge->start() == a ? FORWARD : REVERSED);
    if (existing) {
        coedge->set_partner(existing);
        existing->set_partner(coedge);
    }
    return coedge;
}

} // namespace

void makeVertices(const std::vector<Point3>& points, std::vector<VERTEX*>& out) {
    out.reserve(out.size() + points.size());
    for (const Point3& p : points)
        out.push_back(new VERTEX(new APOINT(toPosition(p))));
}

EDGE* makeStraightEdge(VERTEX* start, VERTEX* end) {
    EDGE* edge = nullptr;
    API_BEGIN
    if (!start || !end || !start->geometry() || !end->geometry())
        sys_error(err::NullArgument, "straight edge without two vertices");
    const SPAposition a = start->geometry()->coords(), b = end->geometry()->coords();
    if (same_point(a, b))
        sys_error(err::CoincidentPoints);
    // Equal parameters make the kernel take the default range, [0, |b - a|].
    edge = new EDGE(start, end, new STRAIGHT(a, normalise(b - a)), FORWARD);
    API_END
    checkOutcome(result);
    return edge;
}

PLANE* makeLoopPlane(LOOP* loop) {
    PLANE* plane = nullptr;
    API_BEGIN
    COEDGE* first = loop ? loop->start() : nullptr;
    if (!first || !first->next())
        sys_error(err::NullArgument, "plane of a loop without two coedges");
    const SPAposition p1 = first->next()->start_pos();
    // The right-hand normal of the whole ring (Newell's method); for a convex
    // face it is the direction of (p2 - p1) x (p0 - p1), and it stays right
    // when the second vertex is a reflex corner.
    SPAvector normal;
    int guard = 0;
    COEDGE* c = first;
    do {
        normal += (c->start_pos() - p1) * (c->end_pos() - p1);
        c = c->next();
    } while (c && c != first && ++guard < kChainLimit);
    if (normal.len() <= SPAresabs * SPAresabs)
        sys_error(err::ZeroVector, "the loop encloses no area");
    plane = new PLANE(p1, normalise(normal));
    API_END
    checkOutcome(result);
    return plane;
}

bool commonEdges(const ENTITY_LIST& a, const ENTITY_LIST& b, ENTITY_LIST& out) {
    for (ENTITY* x : a)
        for (ENTITY* y : b)
            if (x == y)
                out.add(x);
    return out.count() > 0;
}

FACE* makePolyfaceFace(std::vector<VERTEX*>& vertices, const MeshFace& record) {
    FACE* face = nullptr;
    API_BEGIN
    const int n = vertices.empty() ? 0 : usedSlots(record, vertices.size());
    if (n > 0) {
        COEDGE* first = nullptr;
        COEDGE* previous = nullptr;
        for (int k = 0; k < n; ++k) {
            COEDGE* c = coedgeBetween(slotVertex(vertices, record.slot[k]),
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
        auto* loop = new LOOP(first);
        face = new FACE(loop, nullptr, makeLoopPlane(loop), FORWARD);
    }
    API_END
    checkOutcome(result);
    return face;
}

BODY* makePolyfaceBody(const std::vector<Point3>& points, const std::vector<MeshFace>& faces) {
    BODY* body = nullptr;
    API_BEGIN
    std::vector<VERTEX*> vertices;
    makeVertices(points, vertices);
    std::vector<FACE*> made(faces.size(), nullptr);
    FACE* last = nullptr;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        made[i] = makePolyfaceFace(vertices, faces[i]);
        if (!made[i])
            continue; // an empty record: nothing to chain
        if (last)
            last->set_next(made[i]);
        last = made[i];
    }
    FACE* first = nullptr;
    for (FACE* f : made)
        if ((first = f))
            break;
    if (!first)
        throw std::invalid_argument("polyface mesh without a face");
    body = new BODY(new LUMP(new SHELL(first)));
    // A point that no face uses would stay behind as a vertex of nothing.
    for (VERTEX* v : vertices)
        if (v->edges().empty())
            v->lose();
    API_END
    checkOutcome(result);
    return body;
}

BODY* wrapInBody(ENTITY* entity) {
    BODY* body = nullptr;
    API_BEGIN
    if (is_BODY(entity)) {
        body = static_cast<BODY*>(entity);
    } else if (is_LUMP(entity)) {
        body = new BODY(static_cast<LUMP*>(entity));
    } else if (is_SHELL(entity)) {
        body = new BODY(new LUMP(static_cast<SHELL*>(entity)));
    } else if (is_WIRE(entity)) {
        auto* wire = static_cast<WIRE*>(entity);
        auto* shell = new SHELL();
        shell->set_wire(wire);
        // Every wire of the chain belongs to the shell, as faces do below.
        int guard = 0;
        for (WIRE* w = wire; w && guard++ < kChainLimit; w = w->next())
            w->set_owner(shell);
        body = new BODY(new LUMP(shell));
    } else if (is_FACE(entity)) {
        // The constructor links every face of the chain back to the shell.
        body = new BODY(new LUMP(new SHELL(static_cast<FACE*>(entity))));
    } else {
        sys_error(err::ApiFailed, "no body can be made around this entity");
    }
    API_END
    checkOutcome(result);
    return body;
}

int coverPlanarWire(BODY* body, const Point3* direction) {
    if (!body)
        return CoverNothing;
    ENTITY_LIST wires;
    checkOutcome(api_get_wires(body, wires));
    if (wires.empty())
        return CoverNothing;
    auto* wire = static_cast<WIRE*>(wires[0]);
    bool planar = false;
    if (!api_planar_wire(wire, planar).ok() || !planar)
        return CoverNotPlanar;
    if (!api_check_wire_closed(wire).ok())
        return CoverFirstCheckFailed;
    if (!api_check_wire_self_intersect(wire).ok())
        return CoverSecondCheckFailed;
    FACE* face = nullptr;
    if (!api_cover_planar_wire(wire, face).ok())
        return CoverNothing;
    if (direction) {
        const SPAvector normal = static_cast<PLANE*>(face->geometry())->normal();
        const double d = normal % SPAvector(direction->x, direction->y, direction->z);
        const REVBIT wanted = d > 0 ? FORWARD : REVERSED;
        if (face->sense() != wanted)
            checkOutcome(api_reverse_face(face));
    } else {
        face->set_sides(DOUBLE_SIDED);
        face->set_cont(BOTH_OUTSIDE);
    }
    return CoverDone;
}

void copyFreeEdges(BODY* body, std::vector<EDGE*>& out) {
    ENTITY_LIST edges;
    checkOutcome(api_get_edges(body, edges));
    const std::size_t kept = out.size();
    API_BEGIN
    for (ENTITY* x : edges) {
        auto* e = static_cast<EDGE*>(x);
        // Cut the edge off for the copy: no coedge above it, and vertices
        // that lead to it alone, so the copy takes e, its vertices and curve.
        COEDGE* coedge = e->coedge();
        e->set_coedge(nullptr);
        VERTEX* start = e->start();
        VERTEX* end = e->end();
        EDGE* startEdge = start ? start->edge() : nullptr;
        EDGE* endEdge = end ? end->edge() : nullptr;
        if (start)
            start->set_edge(e);
        if (end)
            end->set_edge(e);
        ENTITY* copy = nullptr;
        checkOutcome(api_copy_entity(e, copy));
        out.push_back(static_cast<EDGE*>(copy));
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

void deleteEntity(ENTITY* entity) {
    if (entity)
        checkOutcome(api_del_entity(entity));
}
