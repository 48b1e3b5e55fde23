// Planar wires and their cover; the plane comes from the wire's own points,
// so no geometry engine is needed and a polygon's plane is exact.
#include "kernel/Cover.h"

#include "WireChain.h"
#include "kernel/ApiBlock.h"
#include "kernel/Topology.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kernel {
namespace {

WIRE* requireWire(WIRE* w) {
    require_alive(w);
    if (!is_WIRE(w))
        sys_error(err::WrongEntityType);
    return w;
}

// Result of planeOf; root and normal have meaning only when planar is true.
struct WirePlane {
    bool planar = false;
    SPAposition root;
    SPAvector normal; // unit when planar
};

WirePlane planeOf(const std::vector<COEDGE*>& chain) {
    std::vector<SPAposition> points;
    chainPolygon(chain, points);
    WirePlane plane;
    // Fewer than three points span no single plane, so a lone straight edge is not planar.
    if (points.size() < 3)
        return plane;
    SPAvector sum;
    for (const SPAposition& p : points)
        sum += p - SPAposition();
    const SPAposition centre = SPAposition() + sum / static_cast<double>(points.size());
    // Newell's method about the centroid: twice the enclosed area, along the
    // right-hand normal of the point order.
    SPAvector area;
    double reach = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Each term is the cross product of two neighbouring points seen from the centroid. For a
        // counter-clockwise unit square in the xy plane each of the four terms is (0, 0, 0.5), so
        // area is (0, 0, 2) and half its length is the true area, 1.
        area += (points[i] - centre) * (points[(i + 1) % points.size()] - centre);
        reach = std::max(reach, distance(points[i], centre));
    }
    SPAvector n;
    // The area is compared with a strip as long as the wire's reach and a few tolerances wide, so
    // that a long, thin sliver does not set the normal from rounding noise.
    if (0.5 * area.len() > SPAresabs * 2 * reach) {
        n = area / area.len();
    } else {
        // No net area (a line, or a figure eight whose halves cancel): the
        // plane through the three points farthest apart, if they span one.
        auto farthest = [&](auto&& dist) {
            std::size_t best = 0;
            for (std::size_t i = 1; i < points.size(); ++i)
                if (dist(points[i]) > dist(points[best]))
                    best = i;
            return points[best];
        };
        const SPAposition a = points[0];
        const SPAposition b = farthest([&](const SPAposition& p) { return distance(p, a); });
        if (distance(a, b) <= SPAresabs)
            return plane;
        const SPAvector along = (b - a) / distance(a, b);
        // Since along has unit length, the length of this cross product is the distance of p from
        // the line through a and b.
        const SPAposition c = farthest([&](const SPAposition& p) { return ((p - a) * along).len(); });
        const SPAvector across = (c - a) * along;
        // When even the farthest point lies on the line, the wire is straight and has no plane of
        // its own.
        if (across.len() <= SPAresabs)
            return plane;
        n = across / across.len();
    }
    // The normal alone proves nothing for a twisted wire; each point must also lie within
    // SPAresabs of the plane through the centroid.
    for (const SPAposition& p : points)
        if (std::fabs((p - centre) % n) > SPAresabs)
            return plane;
    plane.planar = true;
    plane.root = centre;
    plane.normal = n;
    return plane;
}

// Two coedges join when they share a vertex or when their vertices are separate but coincide.
bool joined(const COEDGE* a, const COEDGE* b) {
    return a->end() && (a->end() == b->start() || same_point(a->end_pos(), b->start_pos()));
}

bool closedChain(const std::vector<COEDGE*>& chain) {
    if (chain.empty())
        return false;
    // The index wraps, so the last coedge is tested against the first, and a single coedge must
    // end where it starts itself.
    for (std::size_t i = 0; i < chain.size(); ++i)
        if (!chain[i]->edge() || !joined(chain[i], chain[(i + 1) % chain.size()]))
            return false;
    return true;
}

// Distance between segments [p1, q1] and [p2, q2].
double segmentDistance(const SPAposition& p1, const SPAposition& q1, const SPAposition& p2,
                       const SPAposition& q2) {
    // Finds the closest points p1 + s d1 and p2 + t d2 with s and t held to 0..1. From
    // (0,0,0)-(2,0,0) to (1,1,0)-(1,3,0), s is 0.5 and t comes out as -0.5; t is clamped to 0, s
    // is solved again as 0.5, and the distance is 1.
    const SPAvector d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const double a = d1 % d1, e = d2 % d2, f = d2 % r;
    double s = 0, t = 0;
    // A segment of zero length counts as a point; handling it apart avoids dividing by its squared
    // length.
    if (a <= 0 && e <= 0)
        return distance(p1, p2);
    if (a <= 0) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = d1 % r;
        if (e <= 0) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = d1 % d2, denom = a * e - b * b;
            // Parallel segments have many closest pairs, so s starts at 0 and the steps below find
            // the matching t.
            s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            // Once t is clamped, the old s no longer belongs to the nearest point, so it is worked
            // out again for that end of the second segment.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    return distance(p1 + s * d1, p2 + t * d2);
}

double pointSegmentDistance(const SPAposition& p, const SPAposition& a, const SPAposition& b) {
    return segmentDistance(p, p, a, b);
}

// Tests the polygon that chainPolygon gives for the chain. Segment i runs from point i to point i
// + 1, wrapping to point 0 when the chain is closed.
bool selfIntersects(const std::vector<COEDGE*>& chain) {
    std::vector<SPAposition> pts;
    chainPolygon(chain, pts);
    // An open chain has no segment from its end back to its start.
    const bool closed = closedChain(chain);
    if (!closed && !chain.empty())
        pts.push_back(chain.back()->end_pos());
    const std::size_t n = pts.size(), segments = closed ? n : n - 1;
    if (n < 2)
        return false;
    auto at = [&](std::size_t i) { return pts[i % n]; };
    auto meet = [&](std::size_t i, std::size_t j) {
        // The sweep hands over segments in order of extent, not of index, while the neighbour
        // tests below need i < j.
        if (i > j)
            std::swap(i, j);
        const bool follows = j == i + 1, wraps = closed && i == 0 && j == n - 1;
        if (follows || wraps) {
            // Neighbours share one point; they cross only by doubling back.
            const SPAposition shared = follows ? at(j) : at(i);
            const SPAposition a = follows ? at(i) : at(i + 1);
            const SPAposition b = follows ? at(j + 1) : at(j);
            // Both arms are tested because either may be the shorter. With points 0, 2 and 1 on a
            // line, the first arm's far end is 1 away from the second arm, but the second arm's
            // far end lies on the first, so the wire doubles back.
            return pointSegmentDistance(a, shared, b) < SPAresabs ||
                   pointSegmentDistance(b, shared, a) < SPAresabs;
        }
        return segmentDistance(at(i), at(i + 1), at(j), at(j + 1)) < SPAresabs;
    };
    // Sweep along the axis the wire spreads most in: only segments whose
    // extents overlap there can meet, which keeps long polylines cheap.
    SPAbox box;
    for (const SPAposition& p : pts)
        box.add(p);
    const SPAvector spread = box.high() - box.low();
    const int axis = spread[0] >= spread[1] && spread[0] >= spread[2] ? 0 : (spread[1] >= spread[2] ? 1 : 2);
    struct Extent {
        double lo, hi;
        std::size_t segment;
    };
    std::vector<Extent> extents;
    extents.reserve(segments);
    for (std::size_t i = 0; i < segments; ++i) {
        const double a = at(i)[axis], b = at(i + 1)[axis];
        // Widened by SPAresabs at both ends, so that segments within tolerance of each other still
        // overlap and reach the exact test.
        extents.push_back({std::min(a, b) - SPAresabs, std::max(a, b) + SPAresabs, i});
    }
    std::sort(extents.begin(), extents.end(), [](const Extent& x, const Extent& y) { return x.lo < y.lo; });
    // The extents are sorted by lo, so the first one that starts beyond this hi ends the inner
    // loop: those after it start no earlier.
    for (std::size_t a = 0; a < extents.size(); ++a)
        for (std::size_t b = a + 1; b < extents.size() && extents[b].lo <= extents[a].hi; ++b)
            if (meet(extents[a].segment, extents[b].segment))
                return true;
    return false;
}

// Takes the wire out of a shell's or body's wire list. The wire keeps its own next link, which the
// caller must clear afterwards; a wire that is not in the list changes nothing.
template <typename Owner> void unlinkWire(Owner* owner, WIRE* wire) {
    if (owner->wire() == wire) {
        owner->set_wire(wire->next());
        return;
    }
    std::unordered_set<WIRE*> seen;
    for (WIRE* w = owner->wire(); w && seen.insert(w).second; w = w->next())
        if (w->next() == wire) {
            w->set_next(wire->next());
            return;
        }
}

} // namespace

outcome api_planar_wire(WIRE* wire, bool& planar, SPAposition* root, SPAunit_vector* normal) {
    WirePlane plane;
    outcome o = runGuardedBlock([&] { plane = planeOf(wireCoedges(requireWire(wire))); });
    if (!o.ok())
        return o;
    // A wire that is not planar is an answer, not an error: the outcome is ok, and root and normal
    // are left as they were.
    planar = plane.planar;
    if (plane.planar) {
        if (root)
            *root = plane.root;
        if (normal)
            *normal = SPAunit_vector(plane.normal);
    }
    return o;
}

outcome api_check_wire_closed(WIRE* wire) {
    return runGuardedBlock([&] {
        if (!closedChain(wireCoedges(requireWire(wire))))
            sys_error(err::WireNotClosed);
    });
}

outcome api_check_wire_self_intersect(WIRE* wire) {
    return runGuardedBlock([&] {
        if (selfIntersects(wireCoedges(requireWire(wire))))
            sys_error(err::WireSelfIntersects);
    });
}

outcome api_cover_planar_wire(WIRE* wire, FACE*& face) {
    FACE* made = nullptr;
    outcome o = runGuardedBlock([&] {
        // The tests on plane, closure and owner come before the first link is changed, so a wire
        // refused by them keeps its links.
        const std::vector<COEDGE*> chain = wireCoedges(requireWire(wire));
        const WirePlane plane = planeOf(chain);
        if (!plane.planar)
            sys_error(err::NotPlanar);
        if (!closedChain(chain))
            sys_error(err::WireNotClosed);
        ENTITY* owner = wire->owner();
        if (owner && !is_SHELL(owner) && !is_BODY(owner))
            sys_error(err::NotSupported, "cover of a wire in a subshell");
        // Closure may rest on positions alone, and an open chain's ends point at themselves, so
        // next and previous are written afresh as a full ring for the loop.
        for (std::size_t i = 0; i < chain.size(); ++i) {
            COEDGE* next = chain[(i + 1) % chain.size()];
            chain[i]->set_next(next);
            next->set_previous(chain[i]);
        }
        made = new FACE(new LOOP(chain.front()), nullptr, new PLANE(plane.root, SPAunit_vector(plane.normal)),
                        FORWARD);
        if (is_SHELL(owner)) {
            auto* shell = static_cast<SHELL*>(owner);
            unlinkWire(shell, wire);
            // The new face goes to the head of the shell's list, with the former head behind it.
            made->set_next(shell->face());
            shell->set_face(made);
            made->set_shell(shell);
        } else if (is_BODY(owner)) {
            auto* body = static_cast<BODY*>(owner);
            unlinkWire(body, wire);
            // A body has no shell at hand for the face, so it gets a new shell in a new lump,
            // placed ahead of the existing lumps.
            auto* lump = new LUMP(new SHELL(made), body->lump());
            body->set_lump(lump);
            lump->set_body(body);
        }
        // The coedges now belong to the loop; the wire goes alone.
        wire->set_coedge(nullptr);
        // unlinkWire has already joined the list around the wire, so its link can be dropped
        // before the wire is.
        wire->set_next(nullptr);
        wire->lose();
    });
    if (o.ok())
        face = made;
    return o;
}

// Flips the face's sense and turns its loops round with it, so that each boundary still runs the
// same way about the face's normal.
outcome api_reverse_face(FACE* face) {
    return runGuardedBlock([&] {
        require_alive(face);
        if (!is_FACE(face))
            sys_error(err::WrongEntityType);
        face->set_sense(face->sense() == FORWARD ? REVERSED : FORWARD);
        std::unordered_set<LOOP*> loops;
        for (LOOP* l = face->loop(); l && loops.insert(l).second; l = l->next()) {
            // The ring is gathered before any change, since swapping links during the walk would
            // send it backwards. In a ring A, B, C, A's next changes from B to C and its previous
            // from C to B.
            std::vector<COEDGE*> ring;
            std::unordered_set<COEDGE*> seen;
            for (COEDGE* c = l->start(); c && seen.insert(c).second; c = c->next())
                ring.push_back(c);
            for (COEDGE* c : ring) {
                COEDGE* next = c->next();
                c->set_next(c->previous());
                c->set_previous(next);
                c->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
                // A parameter-space curve runs the coedge's old way.
                c->set_geometry(nullptr);
            }
        }
    });
}

} // namespace kernel
