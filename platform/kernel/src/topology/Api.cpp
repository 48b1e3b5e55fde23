/*
 * Copies, deletes, moves, lists and measures entities for callers that get failures back as an
 * outcome. Most of the work runs inside runGuardedBlock, while a deletion outside an open block
 * drives the journal itself. Copying collects what an entity owns, makes unlinked counterparts and
 * then joins them through a map from original to copy. Transforming gathers the geometry reached
 * from an entity and changes it in place, after a body's own transform has been folded into it.
 * The queries filter what walkTopology visits, and a copy or box is handed back only after
 * success.
 */
#include "kernel/Api.h"

#include "../entity/Journal.h"
#include "Traversal.h"
#include "kernel/ApiBlock.h"
#include "kernel/Attrib.h"
#include "kernel/Topology.h"

#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kernel {
namespace {

// ---- copy

class Copier {
public:
    // The passes must stay in this order: a link can be translated only once every collected
    // entity has its counterpart in m_map, whichever way the link points. Use a new Copier for
    // each root, because m_order is not cleared and a second call would copy the first root's
    // entities again.
    ENTITY* copy(ENTITY* root) {
        collect(root);
        for (ENTITY* e : m_order)
            m_map[e] = shell(e);
        for (ENTITY* e : m_order)
            link(e);
        for (ENTITY* e : m_order)
            copyAttributes(e, m_map[e]);
        return m_map[root];
    }

private:
    void add(ENTITY* e) {
        // insert() tells whether the entity is new, so an edge, vertex or surface shared by
        // several owners is listed, and later copied, once.
        if (e && m_set.insert(e).second)
            m_order.push_back(e);
    }

    // The downward closure: what an entity owns, never its own next link.
    void collect(ENTITY* root) {
        add(root);
        // m_order is result and work queue in one. add() appends while the loop runs, so the size
        // is read again at each step and entities are taken by index.
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            ENTITY* e = m_order[i];
            switch (e->identity()) {
            case EntityType::Body: {
                auto* b = static_cast<BODY*>(e);
                // The parent walks the chain of its children here. The set check ends the walk
                // when it leads back to a lump already listed.
                for (LUMP* l = b->lump(); l && !m_set.count(l); l = l->next())
                    add(l);
                for (WIRE* w = b->wire(); w && !m_set.count(w); w = w->next())
                    add(w);
                add(b->transform());
                break;
            }
            case EntityType::Lump:
                for (SHELL* s = static_cast<LUMP*>(e)->shell(); s && !m_set.count(s); s = s->next())
                    add(s);
                break;
            case EntityType::Shell: {
                auto* s = static_cast<SHELL*>(e);
                for (FACE* f = s->face(); f && !m_set.count(f); f = f->next())
                    add(f);
                for (WIRE* w = s->wire(); w && !m_set.count(w); w = w->next())
                    add(w);
                add(s->subshell());
                break;
            }
            case EntityType::Subshell: {
                auto* s = static_cast<SUBSHELL*>(e);
                for (FACE* f = s->face(); f && !m_set.count(f); f = f->next())
                    add(f);
                for (WIRE* w = s->wire(); w && !m_set.count(w); w = w->next())
                    add(w);
                add(s->child());
                // The shell adds only its first subshell, so each subshell has to bring in the
                // next one itself.
                add(s->sibling());
                break;
            }
            case EntityType::Face: {
                auto* f = static_cast<FACE*>(e);
                for (LOOP* l = f->loop(); l && !m_set.count(l); l = l->next())
                    add(l);
                add(f->geometry());
                break;
            }
            case EntityType::Loop:
                ring(static_cast<LOOP*>(e)->start());
                break;
            case EntityType::Wire:
                ring(static_cast<WIRE*>(e)->coedge());
                break;
            case EntityType::Coedge:
                // Partner and owner are deliberately not followed: they lead to other faces, and
                // the copy of one face would spread to its neighbours.
                add(static_cast<COEDGE*>(e)->edge());
                add(static_cast<COEDGE*>(e)->geometry());
                break;
            case EntityType::Edge:
                add(static_cast<EDGE*>(e)->start());
                add(static_cast<EDGE*>(e)->end());
                add(static_cast<EDGE*>(e)->geometry());
                break;
            case EntityType::Vertex:
                add(static_cast<VERTEX*>(e)->geometry());
                break;
            // Geometry and transforms lead no further, so the search ends at them.
            default:
                break;
            }
        }
    }

    void ring(COEDGE* start) {
        // An open chain may start in the middle, so it is followed both ways: with A, B, C and
        // start B, the first loop adds B and C, the second adds A. In a closed ring the first loop
        // finds everything and the second stops at once.
        for (COEDGE* c = start; c && !m_set.count(c); c = c->next())
            add(c);
        for (COEDGE* c = start ? start->previous() : nullptr; c && !m_set.count(c); c = c->previous())
            add(c);
    }

    template <typename T> T* mapped(T* e) const {
        if (!e)
            return nullptr;
        // A link that leaves the copied set becomes null: a face copied on its own gets no shell
        // and no next face. find() leaves the map as it is, where m_map[e] would add an entry.
        auto it = m_map.find(e);
        return it == m_map.end() ? nullptr : static_cast<T*>(it->second);
    }

    // A new entity of the same kind with the same values and no links.
    static ENTITY* shell(ENTITY* e) {
        switch (e->identity()) {
        case EntityType::Body:
            return new BODY();
        case EntityType::Lump:
            return new LUMP();
        case EntityType::Shell:
            return new SHELL();
        case EntityType::Subshell:
            return new SUBSHELL();
        case EntityType::Face: {
            auto* f = static_cast<FACE*>(e);
            auto* c = new FACE(nullptr, nullptr, nullptr, f->sense());
            c->set_sides(f->sides());
            c->set_cont(f->cont());
            return c;
        }
        case EntityType::Loop:
            return new LOOP();
        case EntityType::Coedge:
            return new COEDGE(nullptr, static_cast<COEDGE*>(e)->sense());
        case EntityType::Edge: {
            auto* ed = static_cast<EDGE*>(e);
            auto* c = new EDGE(nullptr, nullptr, nullptr, ed->sense(), ed->start_param(), ed->end_param());
            c->set_convexity(ed->convexity());
            return c;
        }
        case EntityType::Vertex:
            return new VERTEX();
        case EntityType::Wire:
            return new WIRE();
        case EntityType::Transform:
            return static_cast<TRANSFORM*>(e)->make_copy();
        case EntityType::Point:
            return new APOINT(static_cast<APOINT*>(e)->coords());
        case EntityType::Straight:
        case EntityType::Ellipse:
        case EntityType::Intcurve:
            // Curves and surfaces copy themselves, so their shape data needs no handling here.
            return static_cast<CURVE*>(e)->make_copy();
        case EntityType::Plane:
        case EntityType::Cone:
        case EntityType::Sphere:
        case EntityType::Torus:
        case EntityType::Spline:
            return static_cast<SURFACE*>(e)->make_copy();
        // A kind without a case, such as an attribute passed as the root, ends the copy before any
        // link is set.
        default:
            sys_error(err::NotSupported, std::string("copy of ") + e->type_name());
        }
    }

    void link(ENTITY* e) {
        // The entry exists because the pass before made one for every entity in m_order. The casts
        // below rely on shell() having made the same kind as the original.
        ENTITY* c = m_map[e];
        switch (e->identity()) {
        case EntityType::Body: {
            auto* s = static_cast<BODY*>(e);
            auto* d = static_cast<BODY*>(c);
            d->set_lump(mapped(s->lump()));
            d->set_wire(mapped(s->wire()));
            d->set_transform(mapped(s->transform()));
            break;
        }
        case EntityType::Lump: {
            auto* s = static_cast<LUMP*>(e);
            auto* d = static_cast<LUMP*>(c);
            d->set_next(mapped(s->next()));
            d->set_shell(mapped(s->shell()));
            d->set_body(mapped(s->body()));
            break;
        }
        case EntityType::Shell: {
            auto* s = static_cast<SHELL*>(e);
            auto* d = static_cast<SHELL*>(c);
            d->set_next(mapped(s->next()));
            d->set_subshell(mapped(s->subshell()));
            d->set_face(mapped(s->face()));
            d->set_wire(mapped(s->wire()));
            d->set_lump(mapped(s->lump()));
            break;
        }
        case EntityType::Subshell: {
            auto* s = static_cast<SUBSHELL*>(e);
            auto* d = static_cast<SUBSHELL*>(c);
            d->set_parent(mapped(s->parent()));
            d->set_sibling(mapped(s->sibling()));
            d->set_child(mapped(s->child()));
            d->set_face(mapped(s->face()));
            d->set_wire(mapped(s->wire()));
            break;
        }
        case EntityType::Face: {
            auto* s = static_cast<FACE*>(e);
            auto* d = static_cast<FACE*>(c);
            d->set_next(mapped(s->next()));
            d->set_loop(mapped(s->loop()));
            d->set_shell(mapped(s->shell()));
            d->set_subshell(mapped(s->subshell()));
            d->set_geometry(mapped(s->geometry()));
            break;
        }
        case EntityType::Loop: {
            auto* s = static_cast<LOOP*>(e);
            auto* d = static_cast<LOOP*>(c);
            d->set_next(mapped(s->next()));
            d->set_start(mapped(s->start()));
            d->set_face(mapped(s->face()));
            break;
        }
        case EntityType::Coedge: {
            auto* s = static_cast<COEDGE*>(e);
            auto* d = static_cast<COEDGE*>(c);
            d->set_next(mapped(s->next()));
            d->set_previous(mapped(s->previous()));
            // Null if the partner lies outside the copy: copying one face of a box leaves its
            // coedges without partners.
            d->set_partner(mapped(s->partner()));
            d->set_edge(mapped(s->edge()));
            d->set_owner(mapped(s->owner()));
            d->set_geometry(mapped(s->geometry()));
            break;
        }
        case EntityType::Edge: {
            auto* s = static_cast<EDGE*>(e);
            auto* d = static_cast<EDGE*>(c);
            d->set_start(mapped(s->start()));
            d->set_end(mapped(s->end()));
            d->set_coedge(mapped(s->coedge()));
            d->set_geometry(mapped(s->geometry()));
            break;
        }
        case EntityType::Vertex: {
            auto* s = static_cast<VERTEX*>(e);
            auto* d = static_cast<VERTEX*>(c);
            // The edge a vertex names may lie outside the copy. When one face of a box is copied,
            // it can be the edge that leaves the face, so the vertex's other edges are tried until
            // one has a copy. A vertex copied alone ends up with null.
            EDGE* first = mapped(s->edge());
            if (!first)
                for (EDGE* other : s->edges())
                    if ((first = mapped(other)))
                        break;
            d->set_edge(first);
            d->set_geometry(mapped(s->geometry()));
            break;
        }
        case EntityType::Wire: {
            auto* s = static_cast<WIRE*>(e);
            auto* d = static_cast<WIRE*>(c);
            d->set_next(mapped(s->next()));
            d->set_coedge(mapped(s->coedge()));
            d->set_owner(mapped(s->owner()));
            break;
        }
        default:
            break;
        }
    }

    static void copyAttributes(ENTITY* from, ENTITY* to) {
        // The guard ends the walk after a million attributes, should the chain run in a circle. An
        // attribute whose copy_attrib() gives null is left out of the copy.
        int guard = 0;
        for (ATTRIB* a = from->attrib(); a && guard++ < 1000000; a = a->next())
            if (ATTRIB* copy = a->copy_attrib())
                copy->set_owner(to);
    }

    // Holds the same entities as m_set but in the order found, which keeps the order in which
    // copies are created repeatable; a hash set promises no order.
    std::vector<ENTITY*> m_order;
    std::unordered_set<ENTITY*> m_set;
    std::unordered_map<ENTITY*, ENTITY*> m_map;
};

// ---- transforms

// Geometry reached from the entity, each record once.
void collectGeometry(ENTITY* root, std::vector<ENTITY*>& out) {
    // Faces or edges may share one geometry record. Without this set a plane under two faces would
    // be moved twice, so that a shift by 5 would end as a shift by 10.
    std::unordered_set<ENTITY*> seen;
    auto add = [&](ENTITY* g) {
        if (g && seen.insert(g).second)
            out.push_back(g);
    };
    // Geometry passed in directly is the whole result, as there is no topology below it to walk.
    if (is_CURVE(root) || is_SURFACE(root) || is_APOINT(root)) {
        add(root);
        return;
    }
    walkTopology(root, [&](ENTITY* e) {
        if (is_FACE(e))
            add(static_cast<FACE*>(e)->geometry());
        else if (is_EDGE(e))
            add(static_cast<EDGE*>(e)->geometry());
        else if (is_VERTEX(e))
            add(static_cast<VERTEX*>(e)->geometry());
    });
}

// A mirror turns every loop's direction around; turn the coedge rings back.
void reverseLoops(ENTITY* root) {
    // Gathered first, so that no link changes while walkTopology is still following them.
    std::vector<LOOP*> loops;
    walkTopology(root, [&](ENTITY* e) {
        if (is_LOOP(e))
            loops.push_back(static_cast<LOOP*>(e));
    });
    for (LOOP* l : loops) {
        std::vector<COEDGE*> ring;
        std::unordered_set<COEDGE*> seen;
        // The ring is listed before any link is swapped, since next() would lead backwards from a
        // coedge already turned. The seen set ends a closed ring, null an open one.
        for (COEDGE* c = l->start(); c && seen.insert(c).second; c = c->next())
            ring.push_back(c);
        for (COEDGE* c : ring) {
            // Kept aside because the next line overwrites it. A ring A, B, C becomes A, C, B, and
            // each sense flips because its edge is now run through the other way.
            COEDGE* n = c->next();
            c->set_next(c->previous());
            c->set_previous(n);
            c->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
        }
    }
}

void transformGeometry(ENTITY* root, const SPAtransf& t) {
    // Refused before any geometry is changed: a sphere under shear, for instance, is no longer a
    // sphere.
    if (t.shear())
        sys_error(err::NonSimilarity);
    std::vector<ENTITY*> geometry;
    collectGeometry(root, geometry);
    for (ENTITY* g : geometry) {
        if (is_CURVE(g))
            static_cast<CURVE*>(g)->apply_transform(t);
        else if (is_SURFACE(g))
            static_cast<SURFACE*>(g)->apply_transform(t);
        else if (is_APOINT(g))
            static_cast<APOINT*>(g)->set_coords(t.apply(static_cast<APOINT*>(g)->coords()));
    }
    // Needed for a mirror only; rotation, translation and positive scaling keep the direction of a
    // loop.
    if (t.reflect())
        reverseLoops(root);
}

// Moves the body's transform into its geometry, so that the body stays where it was but no longer
// has a transform. Without a transform there is nothing to do.
void foldBodyTransform(BODY* b) {
    TRANSFORM* tr = b->transform();
    if (!tr)
        return;
    // Taken by value, so the matrix is still at hand after the body has let go of its transform.
    SPAtransf t = tr->transform();
    b->set_transform(nullptr);
    if (!t.identity())
        transformGeometry(b, t);
}

// Lumps, shells, faces and wires lie no deeper than the faces: the walk for
// them stops there.
template <typename T>
outcome listOf(ENTITY* e, ENTITY_LIST& list, bool (*test)(const ENTITY*),
               WalkDepth depth = WalkDepth::Vertices) {
    // Matches are added to the caller's list, which is not emptied first, so several queries can
    // collect into one list.
    return runGuardedBlock([&] {
        require_alive(e);
        walkTopology(
            e,
            [&](ENTITY* x) {
                if (test(x))
                    list.add(x);
            },
            depth);
    });
}

} // namespace

outcome api_del_entity(ENTITY* e) {
    if (!e)
        return outcome(err::NullArgument);
    if (!is_alive(e))
        return outcome(err::NotAlive);
    // With a block already open the deletion joins it, so that undoing the outer block can bring
    // the entity back.
    if (ApiJournal::open())
        return runGuardedBlock([&] { e->lose(); });
    // Nothing to undo outside a block: a deletion cannot fail half-way, so
    // the fields of what goes need not be saved.
    try {
        ApiJournal::beginWithoutUndo();
        e->lose();
        ApiJournal::commit();
        return outcome();
    } catch (...) {
        // The journal was begun in this function, so it has to be ended here on failure as well as
        // on success.
        ApiJournal::rollback();
        return outcomeOfCurrentException();
    }
}

outcome api_copy_entity(ENTITY* e, ENTITY*& copy) {
    // Held in a local, so the caller's pointer keeps its old value if the copy fails.
    ENTITY* made = nullptr;
    outcome o = runGuardedBlock([&] {
        require_alive(e);
        Copier c;
        made = c.copy(e);
    });
    if (o.ok())
        copy = made;
    return o;
}

outcome api_copy_body(BODY* body, BODY*& copy) {
    // Only a live entity of another kind is turned away here. Null and dead bodies go on to
    // api_copy_entity and get their error there.
    if (body && is_alive(body) && !is_BODY(body))
        return outcome(err::WrongEntityType);
    ENTITY* made = nullptr;
    outcome o = api_copy_entity(body, made);
    if (o.ok())
        copy = static_cast<BODY*>(made);
    return o;
}

outcome api_apply_transf(ENTITY* e, const SPAtransf& t) {
    return runGuardedBlock([&] {
        require_alive(e);
        // The body's own transform has to act before t. Take a point at x = 0 in a body shifted by
        // 10, and let t double all sizes: folding gives 10 and t then gives 20. Without the fold
        // the point would stay at 0 and the body's shift would put it at 10.
        if (is_BODY(e))
            foldBodyTransform(static_cast<BODY*>(e));
        transformGeometry(e, t);
    });
}

outcome api_change_body_trans(BODY* body, TRANSFORM* t) {
    return runGuardedBlock([&] {
        require_alive(body);
        if (!is_BODY(body))
            sys_error(err::WrongEntityType);
        // Null means removing the transform without moving the body, so it is folded into the
        // geometry. With a new transform the old one is replaced, the geometry stays as it is and
        // the body moves.
        if (!t) {
            foldBodyTransform(body);
            return;
        }
        body->set_transform(t);
    });
}

outcome api_get_lumps(ENTITY* e, ENTITY_LIST& list) {
    return listOf<LUMP>(e, list, is_LUMP, WalkDepth::Faces);
}
outcome api_get_shells(ENTITY* e, ENTITY_LIST& list) {
    return listOf<SHELL>(e, list, is_SHELL, WalkDepth::Faces);
}
outcome api_get_faces(ENTITY* e, ENTITY_LIST& list) {
    return listOf<FACE>(e, list, is_FACE, WalkDepth::Faces);
}
// Loops, coedges, edges and vertices need the default depth, as a walk that stops at the faces
// would not reach them.
outcome api_get_loops(ENTITY* e, ENTITY_LIST& list) {
    return listOf<LOOP>(e, list, is_LOOP);
}
outcome api_get_coedges(ENTITY* e, ENTITY_LIST& list) {
    return listOf<COEDGE>(e, list, is_COEDGE);
}
outcome api_get_edges(ENTITY* e, ENTITY_LIST& list) {
    return listOf<EDGE>(e, list, is_EDGE);
}
outcome api_get_vertices(ENTITY* e, ENTITY_LIST& list) {
    return listOf<VERTEX>(e, list, is_VERTEX);
}
outcome api_get_wires(ENTITY* e, ENTITY_LIST& list) {
    return listOf<WIRE>(e, list, is_WIRE, WalkDepth::Faces);
}

// Climbs from owner to owner until a body turns up; a body is its own answer. Null, a dead entity
// on the way or a missing owner gives null, and the limit of 64 steps ends a climb that runs in a
// circle.
BODY* owning_body(const ENTITY* e) {
    int guard = 0;
    const ENTITY* at = e;
    while (at && is_alive(at) && guard++ < 64) {
        if (is_BODY(at))
            return const_cast<BODY*>(static_cast<const BODY*>(at));
        if (is_WIRE(at)) {
            auto* w = static_cast<const WIRE*>(at);
            at = w->owner();
            continue;
        }
        at = at->owner();
    }
    return nullptr;
}

bool belongs_to(const ENTITY* sub, const BODY* body) {
    if (!sub || !body || !is_alive(sub) || !is_alive(body))
        return false;
    bool found = false;
    // The walk runs to its end even after a match, so the cost is that of the whole body. The
    // const_cast serves the walk's signature; the callback only compares addresses.
    walkTopology(const_cast<BODY*>(body), [&](ENTITY* e) {
        if (e == sub)
            found = true;
    });
    return found;
}

outcome api_get_entity_box(ENTITY* e, SPAbox& box) {
    SPAbox result;
    outcome o = runGuardedBlock([&] {
        require_alive(e);
        // Stays the identity unless the entity itself is a body with a transform. A face of a
        // moved body therefore gets its box in the body's own coordinates.
        SPAtransf t;
        if (is_BODY(e) && static_cast<BODY*>(e)->transform())
            t = static_cast<BODY*>(e)->transform()->transform();
        walkTopology(e, [&](ENTITY* x) {
            if (is_VERTEX(x)) {
                if (APOINT* p = static_cast<VERTEX*>(x)->geometry())
                    result.add(t.apply(p->coords()));
            } else if (is_EDGE(x)) {
                auto* ed = static_cast<EDGE*>(x);
                CURVE* c = ed->geometry();
                // A straight edge lies between its ends, which the vertices already contribute. An
                // edge without a curve has nothing to sample.
                if (!c || is_STRAIGHT(c))
                    return;
                const int n = 64;
                double a = ed->start_param(), b = ed->end_param();
                // A reversed edge runs against its curve, so its parameters are negated for the
                // curve: a range of 1 to 3 is evaluated from -1 to -3.
                double sign = ed->sense() == REVERSED ? -1.0 : 1.0;
                // Takes 65 points for 64 equal steps, so both ends are included: i = 0 gives a and
                // i = 64 gives b.
                for (int i = 0; i <= n; ++i)
                    result.add(t.apply(c->eval(sign * (a + (b - a) * i / n))));
            } else if (is_FACE(x) && !static_cast<FACE*>(x)->loop()) {
                // Faces without boundary: the whole closed surface.
                SURFACE* s = static_cast<FACE*>(x)->geometry();
                if (is_SPHERE(s)) {
                    auto* sp = static_cast<SPHERE*>(s);
                    double r = std::fabs(sp->radius());
                    SPAvector d(r, r, r);
                    result.add(t.apply(sp->centre() - d));
                    result.add(t.apply(sp->centre() + d));
                } else if (is_TORUS(s)) {
                    auto* to = static_cast<TORUS*>(s);
                    double r = std::fabs(to->major_radius()) + std::fabs(to->minor_radius());
                    SPAvector d(r, r, r);
                    result.add(t.apply(to->centre() - d));
                    result.add(t.apply(to->centre() + d));
                }
            }
        });
    });
    // The caller's box is replaced, not extended, and keeps its old value if the walk failed.
    if (o.ok())
        box = result;
    return o;
}

} // namespace kernel
