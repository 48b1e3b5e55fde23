/*
 * Implements the topology entities and keeps the links between them consistent, from body through
 * lump, shell, face, loop and coedge down to edge and vertex, with wires and subshells beside
 * them. Each entity holds its state in m; setters call backup() before changing it, and snapshot()
 * returns a closure that puts the saved copy back. Constructors write their own m directly and
 * claim the children reachable at that moment. The loseChildren methods go the other way, losing
 * what lies below and then clearing the links, while geometry and transforms are shared and
 * released by use count.
 */
#include "kernel/Topology.h"

#include "../entity/Journal.h"
#include "Discard.h"

#include "kernel/Outcome.h"
#include "kernel/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kernel {
namespace {

// Joins two undo steps into one callable that restores the base class first. Because std::function
// needs a copyable target, everything captured, including each saved m, must be copyable.
template <typename F> std::function<void()> chain(std::function<void()> base, F&& restore) {
    return [base = std::move(base), restore = std::forward<F>(restore)] {
        base();
        restore();
    };
}

// Repoints a counted reference. The new object is counted before the old one is released, and the
// slot is already updated by then, so nothing run by the release can find the old pointer in it.
// Callers back up first, since the slot is part of m.
template <typename T> void swapUse(T*& slot, T* next) {
    if (slot == next)
        return;
    if (next)
        next->add_use();
    T* old = slot;
    slot = next;
    if (old)
        old->remove_use();
}

// Loses every entity of a next-chain; a damaged chain (a cycle, a dead link)
// ends the walk instead of spinning or touching freed memory.
template <typename T> void loseChain(T* first) {
    int guard = 0;
    for (T* e = first; e && is_alive(e) && guard++ < kChainLimit;) {
        // Read before lose(), which may clear or invalidate the link.
        T* next = e->next();
        e->lose();
        e = next;
    }
}

} // namespace

// ---- TRANSFORM

TRANSFORM::TRANSFORM(const SPAtransf& t) {
    set_transform(t);
}

TRANSFORM::TRANSFORM(const SPAvector unitRows[3], const SPAvector& translation, double scale) {
    // The matrix rows carry the scale while unitRows keep the caller's rows exactly, with no
    // division: row (1, 0, 0) with scale 2 is stored as (2, 0, 0) in m.t.
    m.t = SPAtransf(scale * unitRows[0], scale * unitRows[1], scale * unitRows[2], translation);
    for (int i = 0; i < 3; ++i)
        m.unitRows[i] = unitRows[i];
    m.scale = scale;
}

// Copies the values only; the new entity starts with its own identity and use count.
TRANSFORM* TRANSFORM::make_copy() const {
    auto* copy = new TRANSFORM();
    copy->m = m;
    return copy;
}

void TRANSFORM::set_transform(const SPAtransf& t) {
    backup();
    m.t = t;
    m.scale = t.scaling();
    // Takes the scale back out of each row, so the scaling must not be zero: (2, 0, 0) with scale
    // 2 gives (1, 0, 0).
    for (int i = 0; i < 3; ++i)
        m.unitRows[i] = t.row(i) / m.scale;
}

std::function<void()> TRANSFORM::snapshot() {
    return chain(SharedEntity::snapshot(), [this, saved = m] { m = saved; });
}

// ---- BODY

BODY::BODY(LUMP* lump) {
    m.lump = lump;
    // The set stops the walk when a lump repeats, so a cyclic chain ends too. The other
    // constructors here use the same pattern.
    std::unordered_set<ENTITY*> seen;
    for (LUMP* l = lump; l && seen.insert(l).second; l = l->next())
        l->set_body(this);
}

void BODY::set_lump(LUMP* l) {
    backup();
    m.lump = l;
}

void BODY::set_wire(WIRE* w) {
    backup();
    m.wire = w;
}

void BODY::set_transform(TRANSFORM* t) {
    backup();
    swapUse(m.transform, t);
}

std::function<void()> BODY::snapshot() {
    return chain(ENTITY::snapshot(), [this, saved = m] { m = saved; });
}

// Lumps and wires belong to the body and are lost; the transform is counted, so clearing the link
// merely gives up this body's use.
void BODY::loseChildren() {
    loseChain(m.lump);
    loseChain(m.wire);
    set_lump(nullptr);
    set_wire(nullptr);
    set_transform(nullptr);
}

// ---- LUMP

LUMP::LUMP(SHELL* shell, LUMP* next) {
    m.shell = shell;
    m.next = next;
    // Lumps further along next are siblings and are left alone; only this lump's shells are
    // claimed.
    std::unordered_set<ENTITY*> seen;
    for (SHELL* s = shell; s && seen.insert(s).second; s = s->next())
        s->set_lump(this);
}

ENTITY* LUMP::owner() const {
    return m.body;
}

void LUMP::set_next(LUMP* l) {
    backup();
    m.next = l;
}

void LUMP::set_shell(SHELL* s) {
    backup();
    m.shell = s;
}

void LUMP::set_body(BODY* b) {
    backup();
    m.body = b;
}

std::function<void()> LUMP::snapshot() {
    return chain(ENTITY::snapshot(), [this, saved = m] { m = saved; });
}

void LUMP::loseChildren() {
    loseChain(m.shell);
    set_shell(nullptr);
}

// ---- SHELL

SHELL::SHELL(FACE* face, SUBSHELL* subshell, SHELL* next) {
    m.face = face;
    m.subshell = subshell;
    m.next = next;
    // Claims the faces held directly. Faces inside a subshell are reached through the subshell and
    // do not get this pointer.
    std::unordered_set<ENTITY*> seen;
    for (FACE* f = face; f && seen.insert(f).second; f = f->next())
        f->set_shell(this);
    if (subshell)
        subshell->set_parent(this);
}

ENTITY* SHELL::owner() const {
    return m.lump;
}

// Direct faces come first, then the face of the top subshell. Its children and siblings are not
// searched, so null does not prove that the shell has no faces.
FACE* SHELL::first_face() const {
    if (m.face)
        return m.face;
    return m.subshell ? m.subshell->face() : nullptr;
}

void SHELL::set_next(SHELL* s) {
    backup();
    m.next = s;
}

void SHELL::set_subshell(SUBSHELL* s) {
    backup();
    m.subshell = s;
}

void SHELL::set_face(FACE* f) {
    backup();
    m.face = f;
}

void SHELL::set_wire(WIRE* w) {
    backup();
    m.wire = w;
}

void SHELL::set_lump(LUMP* l) {
    backup();
    m.lump = l;
}

std::function<void()> SHELL::snapshot() {
    return chain(ENTITY::snapshot(), [this, saved = m] { m = saved; });
}

void SHELL::loseChildren() {
    loseChain(m.face);
    loseChain(m.wire);
    // Losing the top one is enough, as SUBSHELL::loseChildren passes the loss on to child and
    // sibling.
    if (m.subshell)
        m.subshell->lose();
    set_face(nullptr);
    set_wire(nullptr);
    set_subshell(nullptr);
}

// ---- SUBSHELL

void SUBSHELL::set_parent(ENTITY* p) {
    backup();
    m.parent = p;
}
void SUBSHELL::set_sibling(SUBSHELL* s) {
    backup();
    m.sibling = s;
}
void SUBSHELL::set_child(SUBSHELL* s) {
    backup();
    m.child = s;
}
void SUBSHELL::set_face(FACE* f) {
    backup();
    m.face = f;
}
void SUBSHELL::set_wire(WIRE* w) {
    backup();
    m.wire = w;
}

std::function<void()> SUBSHELL::snapshot() {
    return chain(ENTITY::snapshot(), [this, saved = m] { m = saved; });
}

// Child and sibling are single links to further subshells, so the tree is taken down by recursion
// and not by a chain walk.
void SUBSHELL::loseChildren() {
    loseChain(m.face);
    loseChain(m.wire);
    if (m.child)
        m.child->lose();
    if (m.sibling)
        m.sibling->lose();
    set_face(nullptr);
    set_wire(nullptr);
    set_child(nullptr);
    set_sibling(nullptr);
}

// ---- FACE

FACE::FACE(LOOP* loop, FACE* next, SURFACE* geometry, REVBIT sense) {
    m.loop = loop;
    m.next = next;
    m.sense = sense;
    // The constructor counts its use of the surface by hand; later changes go through
    // set_geometry, which counts for itself.
    if (geometry) {
        geometry->add_use();
        m.geometry = geometry;
    }
    std::unordered_set<ENTITY*> seen;
    for (LOOP* l = loop; l && seen.insert(l).second; l = l->next())
        l->set_face(this);
}

// A face hangs from a shell or a subshell, and the shell wins if both are set. Null means the face
// is free, which api_sheet_from_faces requires.
ENTITY* FACE::owner() const {
    if (m.shell)
        return m.shell;
    return m.subshell;
}

void FACE::set_next(FACE* f) {
    backup();
    m.next = f;
}
void FACE::set_loop(LOOP* l) {
    backup();
    m.loop = l;
}
void FACE::set_shell(SHELL* s) {
    backup();
    m.shell = s;
}
void FACE::set_subshell(SUBSHELL* s) {
    backup();
    m.subshell = s;
}
void FACE::set_geometry(SURFACE* s) {
    backup();
    swapUse(m.geometry, s);
}
void FACE::set_sense(REVBIT s) {
    backup();
    m.sense = s;
}
void FACE::set_sides(SidednessType s) {
    backup();
    m.sides = s;
}
void FACE::set_cont(ContainmentType c) {
    backup();
    m.cont = c;
}

std::function<void()> FACE::snapshot() {
    return chain(ENTITY::snapshot(), [this, saved = m] { m = saved; });
}

// Loops are lost with the face, but the surface may serve other faces and is only released.
void FACE::loseChildren() {
    loseChain(m.loop);
    set_loop(nullptr);
    set_geometry(nullptr);
}

// ---- LOOP

LOOP::LOOP(COEDGE* start, LOOP* next) {
    m.start = start;
    m.next = next;
    if (!start)
        return;
    // Rings close on the start; open wire ends point at themselves.
    std::unordered_set<COEDGE*> seen;
    for (COEDGE* c = start; c && seen.insert(c).second; c = c->next())
        c->set_owner(this);
}

ENTITY* LOOP::owner() const {
    return m.face;
}

void LOOP::set_next(LOOP* l) {
    backup();
    m.next = l;
}
void LOOP::set_start(COEDGE* c) {
    backup();
    m.start = c;
}
void LOOP::set_face(FACE* f) {
    backup();
    m.face = f;
}

std::function<void()> LOOP::snapshot() {
    return chain(ENTITY::snapshot(), [this, saved = m] { m = saved; });
}

namespace {

// Deletes a coedge ring (loop or wire) with the edges that no other coedge
// uses any more; partner rings are closed around the removed coedges.
void loseCoedgeRing(COEDGE* start) {
    // Gathers the whole ring first, because losing coedges while following next would cut the
    // path.
    std::vector<COEDGE*> ring;
    std::unordered_set<COEDGE*> seen;
    for (COEDGE* c = start; c && seen.insert(c).second && ring.size() < static_cast<std::size_t>(kChainLimit);
         c = c->next())
        ring.push_back(c);
    for (COEDGE* c : ring) {
        if (!is_alive(c))
            continue;
        EDGE* e = c->edge();
        // Unhook c from its partner ring.
        COEDGE* partner = c->partner();
        if (partner && partner != c) {
            // A damaged ring may never come back to c: stop at the first repeat.
            COEDGE* before = partner;
            std::unordered_set<COEDGE*> visited{c};
            // Looks for the coedge whose partner is c, the one link that must be bent round it.
            while (before->partner() && before->partner() != c && visited.insert(before).second)
                before = before->partner();
            // With partners c, p, q the link from q moves on to p, leaving a ring of two. With
            // only c and p, p ends with no partner rather than pointing at itself.
            if (before->partner() == c)
                before->set_partner(partner == before ? nullptr : partner);
        }
        if (e && is_alive(e)) {
            // An edge names one coedge as its entry point. If that was c, a living partner takes
            // over, so the edge survives for the neighbouring face.
            if (e->coedge() == c)
                e->set_coedge(partner && partner != c && is_alive(partner) ? partner : nullptr);
            // No coedge is left to reach the edge. When one loop uses both sides of an edge, the
            // first coedge hands it to the second, and the edge goes with the second.
            if (!e->coedge())
                e->lose();
        }
        // Partner and edge are cleared only now, since the steps above still needed them.
        c->set_partner(nullptr);
        c->set_edge(nullptr);
        c->lose();
    }
}

} // namespace

void LOOP::loseChildren() {
    loseCoedgeRing(m.start);
    set_start(nullptr);
}

// ---- COEDGE

COEDGE::COEDGE(EDGE* edge, REVBIT sense, COEDGE* previous, COEDGE* next) {
    m.edge = edge;
    m.sense = sense;
    m.previous = previous;
    m.next = next;
    // Sets the matching back-link in each neighbour, so a chain can be built by passing just the
    // previous coedge.
    if (previous)
        previous->set_next(this);
    if (next)
        next->set_previous(this);
    // Only the first coedge becomes the edge's entry point; later ones must be joined to it
    // through the partner ring to be found.
    if (edge && !edge->coedge())
        edge->set_coedge(this);
}

// The owner is either a loop or a wire, so its type is tested before the cast, and at most one of
// loop() and wire() is non-null.
LOOP* COEDGE::loop() const {
    return is_LOOP(m.owner) ? static_cast<LOOP*>(m.owner) : nullptr;
}
WIRE* COEDGE::wire() const {
    return is_WIRE(m.owner) ? static_cast<WIRE*>(m.owner) : nullptr;
}

// Start and end follow the coedge's direction: on an edge from A to B a REVERSED coedge starts at
// B. The position methods below flip in the same way, and without an edge they return a default
// position.
VERTEX* COEDGE::start() const {
    if (!m.edge)
        return nullptr;
    return m.sense == FORWARD ? m.edge->start() : m.edge->end();
}

VERTEX* COEDGE::end() const {
    if (!m.edge)
        return nullptr;
    return m.sense == FORWARD ? m.edge->end() : m.edge->start();
}

SPAposition COEDGE::start_pos() const {
    if (!m.edge)
        return {};
    return m.sense == FORWARD ? m.edge->start_pos() : m.edge->end_pos();
}

SPAposition COEDGE::end_pos() const {
    if (!m.edge)
        return {};
    return m.sense == FORWARD ? m.edge->end_pos() : m.edge->start_pos();
}

void COEDGE::set_next(COEDGE* c) {
    backup();
    m.next = c;
}
void COEDGE::set_previous(COEDGE* c) {
    backup();
    m.previous = c;
}
void COEDGE::set_partner(COEDGE* c) {
    backup();
    m.partner = c;
}
void COEDGE::set_edge(EDGE* e) {
    backup();
    m.edge = e;
}
void COEDGE::set_sense(REVBIT s) {
    backup();
    m.sense = s;
}
void COEDGE::set_owner(ENTITY* o) {
    backup();
    m.owner = o;
}
void COEDGE::set_geometry(PCURVE* p) {
    backup();
    swapUse(m.pcurve, p);
}

std::function<void()> COEDGE::snapshot() {
    return chain(ENTITY::snapshot(), [this, saved = m] { m = saved; });
}

// ---- EDGE

namespace {

// Parameter of p on the curve, in the curve's own parametrisation.
double paramOf(const CURVE* c, const SPAposition& p) {
    if (is_STRAIGHT(c)) {
        auto* s = static_cast<const STRAIGHT*>(c);
        // Distance along the line from the root, divided by the parameter scale, where a scale of
        // 0 counts as 1. Root x = 1, p at x = 7 and scale 2 give 3.
        return ((p - s->root_point()) % s->direction()) / (s->param_scale() != 0 ? s->param_scale() : 1.0);
    }
    if (is_ELLIPSE(c)) {
        auto* e = static_cast<const ELLIPSE*>(c);
        SPAvector d = p - e->centre();
        SPAvector major = e->major_axis();
        SPAvector minor = e->radius_ratio() * (SPAvector(e->normal()) * major);
        // Dividing by the squared lengths maps the ellipse to a unit circle, so the angle is the
        // ellipse parameter and not the geometric angle. Major axis (4, 0, 0), ratio 0.5 and p two
        // units along the minor axis give x = 0, y = 1 and so pi/2.
        double x = (d % major) / major.len_sq();
        double y = minor.len_sq() > 0 ? (d % minor) / minor.len_sq() : 0;
        // The result lies between -pi and pi, so the caller must put the two ends of an edge in
        // order.
        return std::atan2(y, x);
    }
    if (is_INTCURVE(c)) {
        // Nearest of a fine sampling, refined by bisection of the neighbourhood.
        SPAinterval r = c->param_range();
        const int n = 200;
        double best = r.start_pt(), bestD = 1e300;
        for (int i = 0; i <= n; ++i) {
            double t = r.start_pt() + r.length() * i / n;
            double d = distance(c->eval(t), p);
            // The strict comparison keeps the earlier parameter on a tie, so a closed curve
            // normally reports its seam at the start of the range.
            if (d < bestD) {
                bestD = d;
                best = t;
            }
        }
        double h = r.length() / n;
        // Starts one sample step wide, moves to a neighbour that is nearer and halves the step
        // only when neither is. It settles on the minimum close to the best sample and never
        // leaves the curve's range.
        for (int it = 0; it < 60 && h > kRefineLimit; ++it) {
            double a = std::max(r.start_pt(), best - h), b = std::min(r.end_pt(), best + h);
            double da = distance(c->eval(a), p), db = distance(c->eval(b), p);
            if (da < bestD) {
                bestD = da;
                best = a;
            } else if (db < bestD) {
                bestD = db;
                best = b;
            } else {
                h *= 0.5;
            }
        }
        return best;
    }
    return 0;
}

constexpr double kTwoPi = 6.283185307179586476925286766559;

} // namespace

// Equal parameters tell the main constructor to work out the range from the vertices.
EDGE::EDGE(VERTEX* start, VERTEX* end, CURVE* curve, REVBIT sense) : EDGE(start, end, curve, sense, 0, 0) {}

EDGE::EDGE(VERTEX* start, VERTEX* end, CURVE* curve, REVBIT sense, double startParam, double endParam) {
    m.start = start;
    m.end = end;
    m.sense = sense;
    if (curve) {
        curve->add_use();
        m.curve = curve;
    }
    // Each vertex lists its edges. A closed edge has one vertex at both ends and is listed there
    // once.
    if (start)
        start->attachEdge(this);
    if (end && end != start)
        end->attachEdge(this);
    // A vertex keeps its first edge as owner; later edges appear only in its list.
    if (start && !start->edge())
        start->set_edge(this);
    if (end && !end->edge())
        end->set_edge(this);
    if (startParam == endParam && curve)
        set_param_range_default();
    else {
        m.startParam = startParam;
        m.endParam = endParam;
    }
}

EDGE::~EDGE() = default;

// Derives the range from the vertex positions, and leaves it alone when the curve, a vertex or a
// point is missing.
void EDGE::set_param_range_default() {
    if (!m.curve || !m.start || !m.end || !m.start->geometry() || !m.end->geometry())
        return;
    // The range is stored in the edge's direction: on a REVERSED edge it is the negated curve
    // parameter, so t there means -t on the curve, as mid_pos() shows.
    double sign = m.sense == REVERSED ? -1.0 : 1.0;
    double a = sign * paramOf(m.curve, m.start->geometry()->coords());
    double b = sign * paramOf(m.curve, m.end->geometry()->coords());
    if (m.curve->periodic()) {
        // Both ends give the same parameter on a closed edge, so the end is set one full turn
        // ahead.
        if (m.start == m.end)
            b = a + kTwoPi;
        // Makes the range increase. A start at pi/2 and an end at -pi/2 become pi/2 to 3 pi/2.
        while (b <= a)
            b += kTwoPi;
    } else if (b < a) {
        std::swap(a, b);
    }
    m.startParam = a;
    m.endParam = b;
}

ENTITY* EDGE::owner() const {
    return m.coedge;
}

SPAposition EDGE::start_pos() const {
    if (m.start && m.start->geometry())
        return m.start->geometry()->coords();
    return {};
}

SPAposition EDGE::end_pos() const {
    if (m.end && m.end->geometry())
        return m.end->geometry()->coords();
    return {};
}

// The middle in parameter, which need not be halfway along the length. Without a curve the start
// position is returned.
SPAposition EDGE::mid_pos() const {
    if (!m.curve)
        return start_pos();
    double t = 0.5 * (m.startParam + m.endParam);
    return m.curve->eval(m.sense == REVERSED ? -t : t);
}

void EDGE::set_start(VERTEX* v) {
    if (v == m.start)
        return;
    backup();
    VERTEX* old = m.start;
    m.start = v;
    // On a closed edge the old vertex is still the other end and must stay attached. The test
    // works because m.start has already been changed; set_end mirrors it.
    if (old && old != m.end)
        old->detachEdge(this);
    if (v)
        v->attachEdge(this);
}

void EDGE::set_end(VERTEX* v) {
    if (v == m.end)
        return;
    backup();
    VERTEX* old = m.end;
    m.end = v;
    if (old && old != m.start)
        old->detachEdge(this);
    if (v)
        v->attachEdge(this);
}

void EDGE::set_coedge(COEDGE* c) {
    backup();
    m.coedge = c;
}
void EDGE::set_geometry(CURVE* c) {
    backup();
    swapUse(m.curve, c);
}
void EDGE::set_sense(REVBIT s) {
    backup();
    m.sense = s;
}
void EDGE::set_param_range(double startParam, double endParam) {
    backup();
    m.startParam = startParam;
    m.endParam = endParam;
}
void EDGE::set_convexity(std::string text) {
    backup();
    m.convexity = std::move(text);
}

std::function<void()> EDGE::snapshot() {
    return chain(ENTITY::snapshot(), [this, saved = m] { m = saved; });
}

void EDGE::loseChildren() {
    // Remembered here because the next two calls clear the links and detach the edge from its
    // vertices.
    VERTEX* vs[2] = {m.start, m.end};
    set_start(nullptr);
    set_end(nullptr);
    for (VERTEX* v : vs) {
        // A closed edge lists its vertex twice, and the second pass must skip it if the first has
        // lost it.
        if (!v || !is_alive(v))
            continue;
        // The vertex still names this edge as owner, so another of its edges takes over if there
        // is one.
        if (v->edge() == this)
            v->set_edge(v->edges().empty() ? nullptr : v->edges().front());
        // A vertex shared with other edges stays; one without edges goes with the last.
        if (v->edges().empty())
            v->lose();
    }
    set_geometry(nullptr);
}

// ---- VERTEX

VERTEX::VERTEX(APOINT* point) {
    if (point) {
        point->add_use();
        m.point = point;
    }
}

// One representative edge, not the only one; the full list is in m.edges.
ENTITY* VERTEX::owner() const {
    return m.edge;
}

void VERTEX::set_edge(EDGE* e) {
    backup();
    m.edge = e;
}

void VERTEX::set_geometry(APOINT* p) {
    backup();
    swapUse(m.point, p);
}

// Entries are unique, so a single detachEdge() removes an edge completely. When nothing would
// change, no backup is made.
void VERTEX::attachEdge(EDGE* e) {
    if (std::find(m.edges.begin(), m.edges.end(), e) != m.edges.end())
        return;
    backup();
    m.edges.push_back(e);
}

void VERTEX::detachEdge(EDGE* e) {
    auto it = std::find(m.edges.begin(), m.edges.end(), e);
    if (it == m.edges.end())
        return;
    backup();
    // The iterator from before backup() still holds, because snapshot() copies m and does not move
    // it.
    m.edges.erase(it);
}

std::function<void()> VERTEX::snapshot() {
    return chain(ENTITY::snapshot(), [this, saved = m] { m = saved; });
}

void VERTEX::loseChildren() {
    set_geometry(nullptr);
}

// ---- WIRE

WIRE::WIRE(COEDGE* coedge, WIRE* next) {
    m.coedge = coedge;
    m.next = next;
    if (!coedge)
        return;
    std::unordered_set<COEDGE*> seen;
    for (COEDGE* c = coedge; c && seen.insert(c).second; c = c->next())
        c->set_owner(this);
    // An open wire may be entered in the middle, so the part before the given coedge is claimed by
    // walking backwards. The shared set ends this at once when the wire is a closed ring that next
    // has already covered.
    for (COEDGE* c = coedge->previous(); c && seen.insert(c).second; c = c->previous())
        c->set_owner(this);
}

// A wire hangs from a body or a shell, so body() and shell() test the owner's type and at most one
// is non-null.
BODY* WIRE::body() const {
    return is_BODY(m.owner) ? static_cast<BODY*>(m.owner) : nullptr;
}
SHELL* WIRE::shell() const {
    return is_SHELL(m.owner) ? static_cast<SHELL*>(m.owner) : nullptr;
}

void WIRE::set_next(WIRE* w) {
    backup();
    m.next = w;
}
void WIRE::set_coedge(COEDGE* c) {
    backup();
    m.coedge = c;
}
void WIRE::set_owner(ENTITY* o) {
    backup();
    m.owner = o;
}

std::function<void()> WIRE::snapshot() {
    return chain(ENTITY::snapshot(), [this, saved = m] { m = saved; });
}

void WIRE::loseChildren() {
    // Wire coedges may branch (next and previous need not form one ring), so
    // collect every coedge reachable through next, previous and partners.
    loseCoedgeRing(m.coedge);
    set_coedge(nullptr);
}

} // namespace kernel

namespace kernel {

// Retires a single entity after giving up its uses of shared geometry. Unlike loseChildren it does
// not lose the entities below, so it suits one that has no children to take along.
void discardUnlinked(ENTITY* e) {
    if (!is_alive(e))
        return;
    switch (e->identity()) {
    case EntityType::Edge: {
        auto* ed = static_cast<EDGE*>(e);
        // Clearing the ends removes the edge from its vertices' lists, which would otherwise keep
        // a pointer to it; the vertices themselves stay, even with no edges left.
        ed->set_start(nullptr);
        ed->set_end(nullptr);
        ed->set_geometry(nullptr);
        break;
    }
    case EntityType::Face:
        static_cast<FACE*>(e)->set_geometry(nullptr);
        break;
    case EntityType::Vertex:
        static_cast<VERTEX*>(e)->set_geometry(nullptr);
        break;
    case EntityType::Coedge:
        static_cast<COEDGE*>(e)->set_geometry(nullptr);
        break;
    case EntityType::Body:
        static_cast<BODY*>(e)->set_transform(nullptr);
        break;
    default:
        break;
    }
    if (is_alive(e))
        ApiJournal::retire(e);
}

} // namespace kernel
