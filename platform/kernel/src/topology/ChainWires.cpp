#include "kernel/ChainWires.h"

#include "WireChain.h"
#include "kernel/ApiBlock.h"
#include "kernel/Topology.h"

namespace kernel {
namespace {

bool meets(const VERTEX* v, const VERTEX* join) {
    return v == join || same_point(v->geometry()->coords(), join->geometry()->coords());
}

// Puts join in place of the edge's vertex at the given end, dropping the old
// vertex once no edge uses it.
void mergeInto(EDGE* e, bool atStart, VERTEX* join) {
    VERTEX* old = atStart ? e->start() : e->end();
    if (old == join)
        return;
    if (atStart)
        e->set_start(join);
    else
        e->set_end(join);
    // A closed edge keeps one vertex at both ends.
    if (e->start() != e->end() && (atStart ? e->end() : e->start()) == old) {
        if (atStart)
            e->set_end(join);
        else
            e->set_start(join);
    }
    if (old->edges().empty())
        old->lose();
}

// The sense of the first edge: against it only when its start, and not its
// end, meets the second edge.
REVBIT firstSense(const EDGE* first, const EDGE* second) {
    if (!second)
        return FORWARD;
    const bool endMeets = meets(first->end(), second->start()) || meets(first->end(), second->end());
    if (endMeets)
        return FORWARD;
    const bool startMeets = meets(first->start(), second->start()) || meets(first->start(), second->end());
    return startMeets ? REVERSED : FORWARD;
}

} // namespace

outcome api_make_chain_wire_body(int count, EDGE* const* edges, BODY*& body) {
    BODY* made = nullptr;
    outcome status;
    outcome result = runApiBlock(status, [&] {
        requireFreeEdges(count, edges);
        COEDGE* first = nullptr;
        COEDGE* last = nullptr;
        for (int i = 0; i < count; ++i) {
            EDGE* e = edges[i];
            REVBIT sense = FORWARD;
            if (!last) {
                sense = firstSense(e, count > 1 ? edges[1] : nullptr);
            } else {
                VERTEX* join = last->end();
                if (meets(e->start(), join)) {
                    mergeInto(e, true, join);
                } else if (meets(e->end(), join)) {
                    sense = REVERSED;
                    mergeInto(e, false, join);
                } else {
                    sys_error(err::BadTopology, "wire edges do not meet");
                }
            }
            last = new COEDGE(e, sense, last);
            if (!first)
                first = last;
        }
        bool ring = last->end() == first->start();
        if (!ring && count > 1 && meets(last->end(), first->start())) {
            EDGE* tail = last->edge();
            mergeInto(tail, last->sense() != FORWARD, first->start());
            ring = true;
        }
        if (ring) {
            last->set_next(first);
            first->set_previous(last);
        } else {
            // An open chain's ends point back at themselves.
            first->set_previous(first);
            last->set_next(last);
        }
        auto* wire = new WIRE(first);
        made = new BODY();
        made->set_wire(wire);
        wire->set_owner(made);
    });
    if (result.ok())
        body = made;
    return result;
}

} // namespace kernel
