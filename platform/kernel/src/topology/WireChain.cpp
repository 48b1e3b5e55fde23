#include "WireChain.h"

#include <unordered_set>

namespace kernel {
namespace {

// Samples per curved edge: enough to see an arc leave a plane or cross
// another edge, few enough to keep the pairwise crossing test cheap.
constexpr int kCurveSamples = 32;

} // namespace

std::vector<COEDGE*> wireCoedges(const WIRE* wire) {
    std::vector<COEDGE*> chain;
    COEDGE* first = wire ? wire->coedge() : nullptr;
    if (!first)
        return chain;
    std::unordered_set<COEDGE*> seen{first};
    // Back to the start of an open chain; a ring comes round to first, and so
    // does a damaged chain, which then starts at first too.
    COEDGE* start = first;
    for (;;) {
        COEDGE* p = start->previous();
        if (!p || p == start)
            break;
        if (!seen.insert(p).second) {
            start = first;
            break;
        }
        start = p;
    }
    seen.clear();
    for (COEDGE* c = start; c && seen.insert(c).second; c = c->next())
        chain.push_back(c);
    return chain;
}

void coedgePoints(const COEDGE* c, std::vector<SPAposition>& out) {
    const EDGE* e = c->edge();
    if (!e)
        return;
    const CURVE* curve = e->geometry();
    if (!curve || is_STRAIGHT(curve)) {
        out.push_back(c->start_pos());
        return;
    }
    const double sign = e->sense() == REVERSED ? -1.0 : 1.0;
    const double a = e->start_param(), b = e->end_param();
    const bool forward = c->sense() == FORWARD;
    out.push_back(c->start_pos());
    for (int i = 1; i < kCurveSamples; ++i) {
        double f = static_cast<double>(i) / kCurveSamples;
        double t = forward ? a + (b - a) * f : b - (b - a) * f;
        out.push_back(curve->eval(sign * t));
    }
}

void chainPolygon(const std::vector<COEDGE*>& chain, std::vector<SPAposition>& points,
                  std::vector<int>* owners) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
        coedgePoints(chain[i], points);
        if (owners)
            owners->resize(points.size(), static_cast<int>(i));
    }
}

} // namespace kernel
