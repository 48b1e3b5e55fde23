/*
 * Describes entities as their SAT records see them: whether one is written, which entities it
 * points to, and the pieces of its type name. pointerFields() puts the attribute pointer first and
 * then switches on the entity's type; the reader walks its results to find what the top-level
 * entities reach. The order in each case matches the order in which SatReader.cpp stores that
 * record's pointers, so a change of layout concerns both.
 */
#include "Records.h"

#include "kernel/Attrib.h"
#include "kernel/Topology.h"

#include <cstring>

namespace kernel {

bool savable(const ENTITY* e) {
    return e && !is_PCURVE(e);
}

// Pointer fields in record order (null entries included where the record has a slot).
PointerFields pointerFields(ENTITY* e) {
    // The attribute pointer and at most five fields per case just fill the six slots of
    // PointerFields. A record with a sixth field of its own needs a larger array there.
    PointerFields f;
    f.add(e->attrib());
    switch (e->identity()) {
    case EntityType::Body: {
        auto* b = static_cast<BODY*>(e);
        f.add(b->lump());
        f.add(b->wire());
        f.add(b->transform());
        break;
    }
    case EntityType::Lump: {
        auto* l = static_cast<LUMP*>(e);
        f.add(l->next());
        f.add(l->shell());
        f.add(l->body());
        break;
    }
    case EntityType::Shell: {
        auto* s = static_cast<SHELL*>(e);
        f.add(s->next());
        f.add(s->subshell());
        f.add(s->face());
        f.add(s->wire());
        f.add(s->lump());
        break;
    }
    case EntityType::Subshell: {
        auto* s = static_cast<SUBSHELL*>(e);
        f.add(s->parent());
        f.add(s->sibling());
        f.add(s->child());
        f.add(s->face());
        f.add(s->wire());
        break;
    }
    case EntityType::Face: {
        auto* x = static_cast<FACE*>(e);
        f.add(x->next());
        f.add(x->loop());
        f.add(x->shell());
        f.add(x->subshell());
        f.add(x->geometry());
        break;
    }
    case EntityType::Loop: {
        auto* l = static_cast<LOOP*>(e);
        f.add(l->next());
        f.add(l->start());
        f.add(l->face());
        break;
    }
    case EntityType::Coedge: {
        auto* c = static_cast<COEDGE*>(e);
        f.add(c->next());
        f.add(c->previous());
        f.add(c->partner());
        f.add(c->edge());
        f.add(c->owner());
        break;
    }
    case EntityType::Edge: {
        auto* x = static_cast<EDGE*>(e);
        f.add(x->start());
        f.add(x->end());
        f.add(x->coedge());
        f.add(x->geometry());
        break;
    }
    case EntityType::Vertex: {
        auto* v = static_cast<VERTEX*>(e);
        f.add(v->edge());
        f.add(v->geometry());
        break;
    }
    case EntityType::Wire: {
        auto* w = static_cast<WIRE*>(e);
        f.add(w->next());
        f.add(w->coedge());
        f.add(w->owner());
        break;
    }
    case EntityType::Attrib: {
        auto* a = static_cast<ATTRIB*>(e);
        f.add(a->next());
        f.add(a->previous());
        f.add(a->owner());
        break;
    }
    // A type without a case gives just its attribute pointer.
    default:
        break;
    }
    return f;
}

std::vector<std::string> typeChain(const ENTITY* e) {
    if (is_ATTRIB(e))
        return static_cast<const ATTRIB*>(e)->sat_type_chain();
    std::vector<std::string> chain;
    const char* name = e->type_name();
    const char* dash;
    // Each pass cuts off the piece before the next dash, and the rest after the last dash is added
    // below. A name without a dash, such as "body", gives one piece.
    while ((dash = std::strchr(name, '-'))) {
        chain.emplace_back(name, dash);
        name = dash + 1;
    }
    chain.emplace_back(name);
    return chain;
}

} // namespace kernel
