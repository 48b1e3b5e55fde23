#include "BodyContents.h"

#include "kernel/Topology.h"

namespace kernel::occt {

void appendContents(BODY* from, BODY* to) {
    LUMP* lumps = from->lump();
    WIRE* wires = from->wire();
    from->set_lump(nullptr);
    from->set_wire(nullptr);
    LUMP* lastLump = to->lump();
    int guard = 0;
    while (lastLump && lastLump->next() && guard++ < kChainLimit)
        lastLump = lastLump->next();
    if (lastLump)
        lastLump->set_next(lumps);
    else
        to->set_lump(lumps);
    guard = 0;
    for (LUMP* l = lumps; l && guard++ < kChainLimit; l = l->next())
        l->set_body(to);
    WIRE* lastWire = to->wire();
    guard = 0;
    while (lastWire && lastWire->next() && guard++ < kChainLimit)
        lastWire = lastWire->next();
    if (lastWire)
        lastWire->set_next(wires);
    else
        to->set_wire(wires);
    guard = 0;
    for (WIRE* w = wires; w && guard++ < kChainLimit; w = w->next())
        w->set_owner(to);
}

BODY* replaceContents(BODY* body, BODY* fresh) {
    auto* old = new BODY();
    appendContents(body, old);
    appendContents(fresh, body);
    fresh->lose();
    return old;
}

} // namespace kernel::occt
