/*
 * Works out how curves and wires join end to end. One part orders host curves into a chain by
 * comparing their end points. The rest reads kernel bodies: the two point queries share a lookup
 * of the first coedge, which throws when the body has no wire. The lookup of the wire itself gives
 * null instead, so its callers have to test the result.
 */
#include "ACIS/AsCurveChains.h"

#include <host/Point3.h>
#include <host/geodata.h>

#include <kernel/Topology.h>

#include <stdexcept>
#include <utility>

namespace {

// The kernel keeps a wire body's wires on the body itself; wires inside a
// shell are found there too.
const kernel::WIRE* wireOf(const kernel::BODY* body) {
    if (const kernel::LUMP* lump = body->lump())
        if (lump->shell() && lump->shell()->wire())
            return lump->shell()->wire();
    return body->wire();
}

const kernel::COEDGE* firstCoedge(const kernel::BODY* body) {
    const kernel::WIRE* wire = wireOf(body);
    if (!wire || !wire->coedge())
        throw std::runtime_error("body without a wire");
    return wire->coedge();
}

} // namespace

// Greedy search: each place takes the first remaining curve that has either end at the current end
// point. Curves are swapped but not turned round, and a false result can leave the vector partly
// reordered. True means that the chain also closes.
bool sortCurveChain(std::vector<geodata::curve*>& curves) {
    if (curves.size() < 2)
        return false;
    Point3 end;
    if (!curves[0]->endPoint(end))
        return false;
    for (std::size_t i = 1; i < curves.size(); ++i) {
        std::size_t found = curves.size();
        Point3 next;
        for (std::size_t j = i; j < curves.size() && found == curves.size(); ++j) {
            Point3 p;
            if (curves[j]->startPoint(p) && p.samePoint(end) && curves[j]->endPoint(next))
                found = j;
            else if (curves[j]->endPoint(p) && p.samePoint(end) && curves[j]->startPoint(next))
                found = j;
        }
        if (found == curves.size())
            return false;
        if (found > i)
            std::swap(curves[i], curves[found]);
        end = next;
    }
    Point3 start;
    return curves[0]->startPoint(start) && start.samePoint(end);
}

kernel::SPAposition wireStartPoint(const kernel::BODY* body) {
    return firstCoedge(body)->start_pos();
}

kernel::SPAposition wireEndPoint(const kernel::BODY* body) {
    const kernel::COEDGE* first = firstCoedge(body);
    const kernel::COEDGE* c = first;
    for (;;) {
        // An open wire ends at a coedge that is its own next; a closed one ends at the coedge that
        // leads back to the first.
        const kernel::COEDGE* next = c->next();
        if (!next)
            throw std::runtime_error("wire coedge without a next link");
        if (next == c || next == first)
            return c->end_pos();
        c = next;
    }
}

kernel::WIRE* firstWire(const kernel::BODY* body) {
    if (!body)
        return nullptr;
    if (!body->lump())
        return body->wire();
    if (body->lump()->next())
        return nullptr;
    const kernel::SHELL* shell = body->lump()->shell();
    return shell ? shell->wire() : nullptr;
}
