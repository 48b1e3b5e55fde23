// Plane regions over closed host curves and over loops of loose ones.
#include "ACIS/AsRegions.h"

#include "ACIS/AsColors.h"
#include "ACIS/AsConstructor.h"
#include "ACIS/AsCurves.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsResults.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <host/geodata.h>

#include <kernel/ChainWires.h>
#include <kernel/Topology.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Both end points, or false when the curve lacks one.
bool endPoints(const geodata::curve* c, Point3& start, Point3& end) {
    return c->startPoint(start) && c->endPoint(end);
}

// The buffer comes from new[], so the holder must free it with delete[]. The length leaves out the
// closing NUL, which therefore stays out of the returned string.
std::string satText(kernel::BODY* body) {
    std::size_t length = 0;
    TAutoPtr<char, TDeleteArray<char>> text(saveBodyToSat(body, &length));
    return std::string(text.get(), length);
}

} // namespace

// Turns each curve into edges in list order and chains them into one wire body that the caller
// owns. Any std::exception on the way becomes a null result, so callers test the pointer and need
// no handler of their own.
kernel::BODY* AsLoop::makeWireBody() {
    std::vector<kernel::EDGE*> edges;
    // Deletes the edges made so far if a later curve or the chain call throws.
    TAsDeleteEntityVector<kernel::EDGE> guard(&edges);
    try {
        // A curve of several edges that runs against the chain gives them
        // in the chain's order; the wire turns each edge as it needs.
        Point3 at;
        bool started = false;
        for (auto it = begin(); it != end(); ++it) {
            // Marks where this curve's edges begin, so that a reversal touches them alone and not
            // those of earlier curves.
            const std::size_t from = edges.size();
            curveToEdges(*it, &edges);
            Point3 s, e;
            // Without end points there is nothing to compare: the edges keep their order and the
            // chain's running point stays where it was.
            if (!endPoints(*it, s, e))
                continue;
            bool against = false;
            if (started) {
                // A curve that meets the running point at both ends, or at neither, keeps its
                // order.
                against = !s.samePoint(at) && e.samePoint(at);
            } else if (auto next = std::next(it); next != end()) {
                Point3 ns, ne;
                // The first curve has no predecessor, so the next one decides. If it runs (0,0) to
                // (1,0) and the next (0,0) to (0,1), only its start touches the next curve: it
                // runs against the chain, and the running point becomes (0,0).
                if (endPoints(*next, ns, ne))
                    against = !e.samePoint(ns) && !e.samePoint(ne) && (s.samePoint(ns) || s.samePoint(ne));
            }
            if (against)
                std::reverse(edges.begin() + static_cast<std::ptrdiff_t>(from), edges.end());
            at = against ? s : e;
            started = true;
        }
        kernel::BODY* body = nullptr;
        checkOutcome(kernel::api_make_chain_wire_body(static_cast<int>(edges.size()), edges.data(), body));
        // Past the check the edges belong to the wire body; leaving the guard armed would delete
        // them under it.
        guard.disarm();
        return body;
    } catch (const std::exception&) {
        return nullptr;
    }
}

kernel::BODY* AsLoop::makeRegionBody() {
    THolder<kernel::BODY, CDeleteEntity> body(makeWireBody());
    if (!body)
        return nullptr;
    // A count of zero or less means that no face was made, and the holder then deletes the wire.
    if (coverPlanarWire(body.get(), nullptr) <= 0)
        return nullptr;
    return body.release();
}

// Depth-first search for a chain of curves from current back to start. Winners are appended while
// the recursion unwinds, so the loop fills from its last curve to its first. For a square A, B, C,
// D begun with A, the calls append D, C, B; buildLoops then adds A and reverses the list. On
// failure the loop is unchanged and the pool holds the same curves, perhaps in another order.
bool growLoop(AsLoop& loop, std::list<geodata::curve*>& pool, const Point3& start, const Point3& current) {
    std::list<geodata::curve*> candidates;
    for (auto it = pool.begin(); it != pool.end();) {
        Point3 s, e;
        if (!endPoints(*it, s, e) || (!s.samePoint(current) && !e.samePoint(current))) {
            ++it;
            continue;
        }
        // All curves touching this point leave the pool before any is tried, so deeper calls
        // cannot come back through them.
        candidates.push_back(*it);
        it = pool.erase(it);
    }
    geodata::curve* winner = nullptr;
    for (geodata::curve* c : candidates) {
        Point3 s, e;
        endPoints(c, s, e);
        // A curve may be walked from either end; the end away from current is where the search
        // goes on.
        const Point3 far = s.samePoint(current) ? e : s;
        if (far.samePoint(start) || growLoop(loop, pool, start, far)) {
            winner = c;
            break;
        }
    }
    if (winner)
        loop.push_back(winner);
    // Losers go back only after the search at this point is over, and stay available for other
    // loops.
    for (geodata::curve* c : candidates)
        if (c != winner)
            pool.push_back(c);
    return winner != nullptr;
}

// A closed curve forms a loop alone; open ones are pooled and searched for chains. The caller owns
// the loops, including those already stored when an exception leaves this function.
void buildLoops(const std::vector<geodata::curve*>& curves, std::vector<AsLoop*>& loops) {
    std::list<geodata::curve*> pool;
    for (geodata::curve* c : curves) {
        if (!c)
            continue;
        if (c->isClosed()) {
            auto loop = std::make_unique<AsLoop>();
            loop->push_back(c);
            // Stored before it is released, so a throwing push_back still leaves the loop with an
            // owner.
            loops.push_back(loop.get());
            loop.release();
        } else {
            pool.push_back(c);
        }
    }
    auto loop = std::make_unique<AsLoop>();
    auto it = pool.begin();
    while (it != pool.end()) {
        geodata::curve* f = *it;
        Point3 s, e;
        if (!endPoints(f, s, e)) {
            ++it;
            continue;
        }
        // Taken out first so that the search cannot use the start curve twice. The erase also
        // invalidates the iterator, which is why the walk restarts at the front; each restart has
        // one curve fewer, so it ends.
        pool.erase(it);
        if (growLoop(*loop, pool, s, e)) {
            loop->push_back(f);
            loop->reverse();
            loops.push_back(loop.get());
            loop.release();
            loop = std::make_unique<AsLoop>();
        }
        // A start curve that leads nowhere is dropped; the walk begins again.
        it = pool.begin();
    }
}

int CAsModeler::createRegion(const geodata::curve* closedCurve, int colour, CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!closedCurve || !out || !closedCurve->isClosed())
        return 0;
    Point3 normal{0, 0, 0};
    if (!closedCurve->normal(normal))
        return 0;
    return runOperation(cache(), 0, [&] {
        THolder<kernel::BODY, CDeleteEntity> body(curveToWire(closedCurve));
        // The curve's own normal is passed along to the covering step; a result of zero or less is
        // returned with nothing delivered.
        const int code = coverPlanarWire(body.get(), &normal);
        if (code <= 0)
            return code;
        // Colour comes before delivery because the SAT text is taken there and would otherwise
        // lack it.
        if (!setBodyColor(body.get(), colour))
            return 0;
        deliverCreatedBody(cache(), body, CDbAcisEntityData::Region, out);
        return code;
    });
}

// Makes one region for each loop that can be covered and returns 1 if there was at least one.
// Loops that fail are passed over without stopping the rest.
int CAsModeler::createRegions(const Curves* curves, int colour, Entities* out,
                              std::list<geodata::curve*>* used) {
    lastErrorCode = 0;
    if (!curves || curves->empty() || !out || !used)
        return 0;
    return runOperation(
        cache(), 0,
        [&] {
            std::vector<AsLoop*> found;
            std::vector<std::unique_ptr<AsLoop>> loops;
            try {
                buildLoops(*curves, found);
            } catch (...) {
                // The loops are still raw pointers here, so they are freed by hand before the
                // exception moves on.
                for (AsLoop* l : found)
                    delete l;
                throw;
            }
            for (AsLoop* l : found)
                loops.emplace_back(l);
            std::vector<kernel::BODY*> bodies;
            TAsDeleteEntityVector<kernel::BODY> guard(&bodies);
            for (auto& loop : loops) {
                THolder<kernel::BODY, CDeleteEntity> body(loop->makeRegionBody());
                if (body && setBodyColor(body.get(), colour)) {
                    bodies.push_back(body.get());
                    body.release();
                }
                // Curves are reported as used for each loop found, even when it yielded no body.
                used->insert(used->end(), loop->begin(), loop->end());
                loop.reset();
            }
            if (bodies.empty())
                return 0;
            // The loop variable is a reference so that clearing it empties the slot the guard
            // watches, not a copy.
            for (kernel::BODY*& body : bodies) {
                CDbAcisEntityData record(satText(body), CDbAcisEntityData::Region);
                out->push_back(record);
                kernel::BODY* handed = body;
                body = nullptr; // the cache owns it from here on, even when filing fails
                cache().add(record, handed);
            }
            return 1;
        },
        [&] { out->clear(); });
}
