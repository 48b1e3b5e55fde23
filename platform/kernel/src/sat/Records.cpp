#include "Records.h"

#include "kernel/Attrib.h"
#include "kernel/Topology.h"

#include <cstring>

namespace kernel {

bool savable(const ENTITY* e) {
    return e && !is_PCURVE(e);
}

// Pointer fields in record order (null entries included where the record has a slot).
std::vector<ENTITY*> pointerFields(ENTITY* e) {
    std::vector<ENTITY*> f;
    f.push_back(e->attrib());
    switch (e->identity()) {
    case EntityType::Body: {
        auto* b = static_cast<BODY*>(e);
        f.insert(f.end(), {b->lump(), b->wire(), b->transform()});
        break;
    }
    case EntityType::Lump: {
        auto* l = static_cast<LUMP*>(e);
        f.insert(f.end(), {l->next(), l->shell(), l->body()});
        break;
    }
    case EntityType::Shell: {
        auto* s = static_cast<SHELL*>(e);
        f.insert(f.end(), {s->next(), s->subshell(), s->face(), s->wire(), s->lump()});
        break;
    }
    case EntityType::Subshell: {
        auto* s = static_cast<SUBSHELL*>(e);
        f.insert(f.end(), {s->parent(), s->sibling(), s->child(), s->face(), s->wire()});
        break;
    }
    case EntityType::Face: {
        auto* x = static_cast<FACE*>(e);
        f.insert(f.end(), {x->next(), x->loop(), x->shell(), x->subshell(), x->geometry()});
        break;
    }
    case EntityType::Loop: {
        auto* l = static_cast<LOOP*>(e);
        f.insert(f.end(), {l->next(), l->start(), l->face()});
        break;
    }
    case EntityType::Coedge: {
        auto* c = static_cast<COEDGE*>(e);
        f.insert(f.end(), {c->next(), c->previous(), c->partner(), c->edge(), c->owner()});
        break;
    }
    case EntityType::Edge: {
        auto* x = static_cast<EDGE*>(e);
        f.insert(f.end(), {x->start(), x->end(), x->coedge(), x->geometry()});
        break;
    }
    case EntityType::Vertex: {
        auto* v = static_cast<VERTEX*>(e);
        f.insert(f.end(), {v->edge(), v->geometry()});
        break;
    }
    case EntityType::Wire: {
        auto* w = static_cast<WIRE*>(e);
        f.insert(f.end(), {w->next(), w->coedge(), w->owner()});
        break;
    }
    case EntityType::Attrib: {
        auto* a = static_cast<ATTRIB*>(e);
        f.insert(f.end(), {a->next(), a->previous(), a->owner()});
        break;
    }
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
    while ((dash = std::strchr(name, '-'))) {
        chain.emplace_back(name, dash);
        name = dash + 1;
    }
    chain.emplace_back(name);
    return chain;
}

} // namespace kernel
