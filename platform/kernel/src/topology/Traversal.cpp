/*
 * Walks the topology below a start entity and hands what it reaches to a visitor, parents first.
 * walkTopology builds one Walker per call, and any() picks the method for the start's type; from
 * there each level reports itself through see() and then follows its links down. An entity counts
 * as seen before its visitor runs, which gives both the single visit and the end of cyclic chains.
 * body_changed uses such a walk to find the latest change in a body.
 */
#include "Traversal.h"

#include "../entity/Marks.h"

#include <atomic>
#include <unordered_set>

namespace kernel {
namespace {

// Each walk draws a new number, so marks left by earlier walks fail to match and need no clearing.
std::atomic<unsigned long long> g_lastWalk{0};
// Walks open on this thread: one started from a visitor cannot use the marks
// of the walk around it, so it keeps a set of what it saw.
thread_local int t_openWalks = 0;

class Walker {
public:
    // The postfix increment tells the first walk on a thread, which reads 0, from one opened
    // inside it. The destructor takes the count back, also when a visitor throws.
    Walker(const std::function<void(ENTITY*)>& visit, WalkDepth depth)
        : m_visit(visit), m_deep(depth == WalkDepth::Vertices), m_nested(t_openWalks++ > 0),
          m_mark(++g_lastWalk) {}
    ~Walker() { --t_openWalks; }
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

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
        default:
            see(e);
            break;
        }
    }

private:
    bool seen(ENTITY* e) const { return m_nested ? m_seen.count(e) != 0 : EntityMarks::walked(e) == m_mark; }
    bool see(ENTITY* e) {
        if (!e || seen(e))
            return false;
        if (m_nested)
            m_seen.insert(e);
        else
            EntityMarks::walked(e) = m_mark;
        // The mark is set before this call and the entity's links are read after it, so a visitor
        // must leave the entity alive.
        m_visit(e);
        return true;
    }

    void body(BODY* b) {
        if (!see(b))
            return;
        // A sibling already seen ends the chain, so a next link back into it cannot loop.
        for (LUMP* l = b->lump(); l && !seen(l); l = l->next())
            lump(l);
        for (WIRE* w = b->wire(); w && !seen(w); w = w->next())
            wire(w);
    }
    void lump(LUMP* l) {
        if (!see(l))
            return;
        for (SHELL* s = l->shell(); s && !seen(s); s = s->next())
            shell(s);
    }
    void shell(SHELL* s) {
        if (!see(s))
            return;
        for (FACE* f = s->face(); f && !seen(f); f = f->next())
            face(f);
        if (s->subshell())
            subshell(s->subshell());
        for (WIRE* w = s->wire(); w && !seen(w); w = w->next())
            wire(w);
    }
    void subshell(SUBSHELL* s) {
        if (!see(s))
            return;
        for (FACE* f = s->face(); f && !seen(f); f = f->next())
            face(f);
        if (s->child())
            subshell(s->child());
        if (s->sibling())
            subshell(s->sibling());
        for (WIRE* w = s->wire(); w && !seen(w); w = w->next())
            wire(w);
    }
    void face(FACE* f) {
        // The depth is tested only here and in wire(), so a walk started at a loop, coedge or edge
        // goes down to the vertices at either depth.
        if (!see(f) || !m_deep)
            return;
        for (LOOP* l = f->loop(); l && !seen(l); l = l->next())
            loop(l);
    }
    void loop(LOOP* l) {
        if (!see(l))
            return;
        ring(l->start());
    }
    void wire(WIRE* w) {
        if (!see(w) || !m_deep)
            return;
        ring(w->coedge());
    }
    void ring(COEDGE* start) {
        // Wire coedges may run open at both ends: go forward, then back.
        for (COEDGE* c = start; c && !seen(c); c = c->next())
            coedge(c);
        // In a closed ring the first loop has already seen the start's previous coedge, so nothing
        // is left here. In an open chain of three entered at the middle, the first loop takes the
        // second and third, this one the first.
        for (COEDGE* c = start ? start->previous() : nullptr; c && !seen(c); c = c->previous())
            coedge(c);
    }
    void coedge(COEDGE* c) {
        if (!see(c))
            return;
        // Partners are not followed, so a walk of one face stays off its neighbours.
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
    const bool m_deep;
    const bool m_nested;
    const unsigned long long m_mark;
    std::unordered_set<ENTITY*> m_seen; // for a nested walk only
};

} // namespace

unsigned long long body_changed(BODY* body) {
    // ~0ull, the largest value, is returned for a dead body and for a dead entity met on the way;
    // otherwise changes 3, 9 and 5 give 9.
    if (!is_alive(body))
        return ~0ull;
    unsigned long long latest = 0;
    bool dead = false;
    const auto see = [&](const ENTITY* e) {
        if (!e)
            return;
        if (!is_alive(e))
            dead = true;
        else if (e->changed() > latest)
            latest = e->changed();
    };
    // The walk visits topology only, so the transform here and the geometry below are looked at
    // separately.
    see(body->transform());
    walkTopology(body, [&](ENTITY* e) {
        see(e);
        switch (e->identity()) {
        case EntityType::Face:
            see(static_cast<FACE*>(e)->geometry());
            break;
        case EntityType::Edge:
            see(static_cast<EDGE*>(e)->geometry());
            break;
        case EntityType::Vertex:
            see(static_cast<VERTEX*>(e)->geometry());
            break;
        default:
            break;
        }
    });
    return dead ? ~0ull : latest;
}

void walkTopology(ENTITY* start, const std::function<void(ENTITY*)>& visit, WalkDepth depth) {
    Walker w(visit, depth);
    w.any(start);
}

} // namespace kernel
