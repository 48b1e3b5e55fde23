/*
 * Splices the lump and wire chains of one body onto the end of another's, so that contents change
 * hands without being copied; a swap is two such moves in a row.
 */
#include "BodyContents.h"

#include "kernel/Topology.h"
#include "kernel/Walks.h"

namespace kernel::occt {

void appendContents(BODY* from, BODY* to) {
    LUMP* lumps = from->lump();
    WIRE* wires = from->wire();
    from->set_lump(nullptr);
    from->set_wire(nullptr);
    if (LUMP* lastLump = lastOf(to->lump()))
        lastLump->set_next(lumps);
    else
        to->set_lump(lumps);
    for (LUMP* l : chainFrom(lumps))
        l->set_body(to);
    if (WIRE* lastWire = lastOf(to->wire()))
        lastWire->set_next(wires);
    else
        to->set_wire(wires);
    for (WIRE* w : chainFrom(wires))
        w->set_owner(to);
}

BODY* replaceContents(BODY* body, BODY* fresh) {
    auto* old = new BODY();
    // The old contents must leave before the new ones arrive, or both would mix in one chain.
    appendContents(body, old);
    appendContents(fresh, body);
    fresh->lose();
    return old;
}

} // namespace kernel::occt
