/*
 * Walks the topology depth first from one entity and hands each entity it reaches to a visitor
 * before anything below it. walkTopology makes a Walker for the single call; any() picks the entry
 * method by the entity's type, and from there the typed methods call each other downwards as far
 * as the vertices. They share one set of seen entities, and each passes its entity through see()
 * first, which reports it and decides whether to go on below it.
 */
#include "Traversal.h"

namespace kernel {
namespace {

class Walker {
public:
    explicit Walker(const std::function<void(ENTITY*)>& visit) : m_visit(visit) {}

    void any(ENTITY* e) {
        if (!e)
            return;
        switch (e->identity()) {
        case EntityType::Body:
            body(static_cast<BODY*>(e));
            break;
        case EntityType::Lump:
            lump(static_cast<LUMP*>(e));
            break;
        case EntityType::Shell:
            shell(static_cast<SHELL*>(e));
            break;
        case EntityType::Subshell:
            subshell(static_cast<SUBSHELL*>(e));
            break;
        case EntityType::Face:
            face(static_cast<FACE*>(e));
            break;
        case EntityType::Loop:
            loop(static_cast<LOOP*>(e));
            break;
        case EntityType::Coedge:
            coedge(static_cast<COEDGE*>(e));
            break;
        case EntityType::Edge:
            edge(static_cast<EDGE*>(e));
            break;
        case EntityType::Vertex:
            vertex(static_cast<VERTEX*>(e));
            break;
        case EntityType::Wire:
            wire(static_cast<WIRE*>(e));
            break;
        // A type without a case is still reported, but nothing below it is followed.
        default:
            see(e);
            break;
        }
    }

private:
    // True only the first time an entity comes by. An edge shared by two coedges is therefore
    // reported, and its vertices walked, once.
    bool see(ENTITY* e) {
        if (!e || !m_seen.insert(e).second)
            return false;
        m_visit(e);
        return true;
    }

    void body(BODY* b) {
        if (!see(b))
            return;
        // A sibling already seen ends the chain, which stops a cyclic one. The next link is read
        // after the subtree was visited, so the visitor must not delete entities or relink them.
        for (LUMP* l = b->lump(); l && !m_seen.count(l); l = l->next())
            lump(l);
        for (WIRE* w = b->wire(); w && !m_seen.count(w); w = w->next())
            wire(w);
    }
    void lump(LUMP* l) {
        if (!see(l))
            return;
        for (SHELL* s = l->shell(); s && !m_seen.count(s); s = s->next())
            shell(s);
    }
    void shell(SHELL* s) {
        if (!see(s))
            return;
        for (FACE* f = s->face(); f && !m_seen.count(f); f = f->next())
            face(f);
        if (s->subshell())
            subshell(s->subshell());
        for (WIRE* w = s->wire(); w && !m_seen.count(w); w = w->next())
            wire(w);
    }
    void subshell(SUBSHELL* s) {
        if (!see(s))
            return;
        for (FACE* f = s->face(); f && !m_seen.count(f); f = f->next())
            face(f);
        if (s->child())
            subshell(s->child());
        // Siblings are reached by recursion, so a walk started at a subshell takes in its later
        // siblings, while one started at a lump or face does not.
        if (s->sibling())
            subshell(s->sibling());
        for (WIRE* w = s->wire(); w && !m_seen.count(w); w = w->next())
            wire(w);
    }
    void face(FACE* f) {
        if (!see(f))
            return;
        for (LOOP* l = f->loop(); l && !m_seen.count(l); l = l->next())
            loop(l);
    }
    void loop(LOOP* l) {
        if (!see(l))
            return;
        ring(l->start());
    }
    void wire(WIRE* w) {
        if (!see(w))
            return;
        ring(w->coedge());
    }
    void ring(COEDGE* start) {
        // Wire coedges may run open at both ends: go forward, then back.
        for (COEDGE* c = start; c && !m_seen.count(c); c = c->next())
            coedge(c);
        // After a closed ring the previous coedge is already seen and this loop does nothing. In
        // an open chain of three entered at the middle one, the order is middle, last, first.
        for (COEDGE* c = start ? start->previous() : nullptr; c && !m_seen.count(c); c = c->previous())
            coedge(c);
    }
    void coedge(COEDGE* c) {
        if (!see(c))
            return;
        if (c->edge())
            edge(c->edge());
    }
    void edge(EDGE* e) {
        if (!see(e))
            return;
        if (e->start())
            vertex(e->start());
        if (e->end())
            vertex(e->end());
    }
    void vertex(VERTEX* v) { see(v); }

    const std::function<void(ENTITY*)>& m_visit;
    std::unordered_set<ENTITY*> m_seen;
};

} // namespace

void walkTopology(ENTITY* start, const std::function<void(ENTITY*)>& visit) {
    Walker w(visit);
    w.any(start);
}

} // namespace kernel
