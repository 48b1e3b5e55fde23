#include "ACIS/AsCurveChains.h"

#include <host/Point3.h>
#include <host/geodata.h>

#include <kernel/Topology.h>

#include <stdexcept>
#include <utility>

namespace {

const kernel::COEDGE* firstCoedge(const kernel::BODY* body) {
    return body->lump()->shell()->wire()->coedge();
}

bool startOf(const geodata::curve* c, Point3& p) { return c->startPoint(p); }
bool endOf(const geodata::curve* c, Point3& p) { return c->endPoint(p); }

} // namespace

bool sortCurveChain(std::vector<geodata::curve*>& curves) {
    if (curves.size() < 2)
        return false;
    Point3 end;
    if (!endOf(curves[0], end))
        return false;
    for (std::size_t i = 1; i < curves.size(); ++i) {
        std::size_t found = curves.size();
        Point3 next;
        for (std::size_t j = i; j < curves.size() && found == curves.size(); ++j) {
            Point3 p;
            if (startOf(curves[j], p) && p.samePoint(end) && endOf(curves[j], next))
                found = j;
            else if (endOf(curves[j], p) && p.samePoint(end) && startOf(curves[j], next))
                found = j;
        }
        if (found == curves.size())
            return false;
        if (found > i)
            std::swap(curves[i], curves[found]);
        end = next;
    }
    Point3 start;
    return startOf(curves[0], start) && start.samePoint(end);
}

kernel::SPAposition wireStartPoint(const kernel::BODY* body) { return firstCoedge(body)->start_pos(); }

kernel::SPAposition wireEndPoint(const kernel::BODY* body) {
    const kernel::COEDGE* first = firstCoedge(body);
    const kernel::COEDGE* c = first;
    for (;;) {
        const kernel::COEDGE* next = c->next();
        if (!next)
            throw std::runtime_error("wire coedge without a next link");
        if (next == c || next == first)
            return c->end_pos();
        c = next;
    }
}

kernel::WIRE* firstWire(const kernel::BODY* body) {
    if (!body || !body->lump() || body->lump()->next())
        return nullptr;
    const kernel::SHELL* shell = body->lump()->shell();
    return shell ? shell->wire() : nullptr;
}
