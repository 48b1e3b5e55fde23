/*
 * Builds line and ellipse edges, and wire bodies from ready edges or from points with optional
 * bulges. Vertices are made through one helper that refuses non-finite coordinates, and the wire
 * makers chain coedges in order, then close or end the chain and wrap it in a body. Neighbouring
 * edges of a wire share one vertex, not two that coincide. Outputs are written only on success.
 */
#include "kernel/EdgeMakers.h"

#include "WireChain.h"
#include "kernel/ApiBlock.h"
#include "kernel/Geometry.h"
#include "kernel/Topology.h"

#include <cmath>
#include <vector>

namespace kernel {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

bool finite(const SPAposition& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// Every vertex the makers place goes through here, so no maker builds on a
// coordinate that is not a number.
VERTEX* newVertex(const SPAposition& p) {
    if (!finite(p))
        sys_error(err::InvalidArgument, "position is not a finite number");
    return new VERTEX(new APOINT(p));
}

// The points must be distinct, because their difference is normalised. The direction has unit
// length, so the parameter is the distance from a: from (0,0,0) to (3,4,0) it runs from 0 to 5.
EDGE* lineBetween(VERTEX* a, VERTEX* b) {
    const SPAposition p = a->geometry()->coords(), q = b->geometry()->coords();
    return new EDGE(a, b, new STRAIGHT(p, normalise(q - p)), FORWARD, 0, distance(p, q));
}

// The arc from a to b that turns by 4 atan(bulge) about the normal.
EDGE* arcBetween(VERTEX* a, VERTEX* b, const SPAunit_vector& normal, double bulge) {
    // Needs distinct points, a non-zero bulge and a normal square to the chord. From (0,0,0) to
    // (2,0,0) about z with bulge 0.5, the radius is 1.25, the arc's middle is (1,-0.5,0) and the
    // centre (1,0.75,0). A positive bulge thus swells to the right of the chord.
    const SPAposition p = a->geometry()->coords(), q = b->geometry()->coords();
    const SPAvector chord = q - p;
    const double c = chord.len();
    const double angle = 4 * std::atan(std::fabs(bulge));
    const double radius = c / (2 * std::sin(angle / 2));
    const SPAvector side = SPAvector(normal) * (chord / c); // left of the chord
    const double sagitta = bulge * c / 2;
    const SPAposition middle = p + 0.5 * chord;
    const SPAposition arcMiddle = middle - sagitta * side;
    const double sign = bulge > 0 ? 1.0 : -1.0;
    const SPAposition centre = arcMiddle + (sign * radius) * side;
    // A negative bulge turns the other way, which is expressed by flipping the normal, so the
    // parameter still rises from 0 to angle.
    const SPAunit_vector turn = bulge > 0 ? normal : SPAunit_vector(-normal);
    // The major axis points from the centre to p, which puts parameter 0 at the first vertex;
    // ratio 1 makes the ellipse a circle.
    auto* curve = new ELLIPSE(centre, turn, p - centre, 1.0);
    return new EDGE(a, b, curve, FORWARD, 0, angle);
}

// The wire body around a chain of coedges that is already linked.
BODY* wireBody(COEDGE* first, COEDGE* last, bool ring) {
    // A single coedge ends up linked to itself in either branch.
    if (ring) {
        last->set_next(first);
        first->set_previous(last);
    } else {
        // An open chain's ends point back at themselves.
        first->set_previous(first);
        last->set_next(last);
    }
    auto* wire = new WIRE(first);
    auto* body = new BODY();
    body->set_wire(wire);
    // The wire needs this link back: covering it reads the owner to decide where the new face
    // goes.
    wire->set_owner(body);
    return body;
}

// One kept point per run of points within resabs of each other: the index
// of its first point (its position) and of its last (whose segment leaves
// the run, and so whose bulge counts).
struct Run {
    int first, last;
};

std::vector<Run> distinctPoints(int count, const SPAposition* points) {
    std::vector<Run> kept;
    // Points are compared with the first of the run, not with the one before, so a slow drift in
    // tiny steps cannot merge without limit. Points A, A, B give the runs {0, 1} and {2, 2}.
    for (int i = 0; i < count; ++i)
        if (!kept.empty() && same_point(points[kept.back().first], points[i]))
            kept.back().last = i;
        else
            kept.push_back({i, i});
    return kept;
}

} // namespace

outcome api_make_line_edge(const SPAposition& a, const SPAposition& b, EDGE*& edge) {
    EDGE* made = nullptr;
    outcome result = runGuardedBlock([&] {
        // The vertices come first, so a coordinate that is not finite is reported as such before
        // the two points are compared.
        VERTEX* start = newVertex(a);
        VERTEX* end = newVertex(b);
        if (same_point(a, b))
            sys_error(err::CoincidentPoints);
        made = lineBetween(start, end);
    });
    if (result.ok())
        edge = made;
    return result;
}

outcome api_make_ellipse_edge(const SPAposition& centre, const SPAvector& normal, const SPAvector& majorAxis,
                              double ratio, double start, double end, EDGE*& edge) {
    EDGE* made = nullptr;
    outcome result = runGuardedBlock([&] {
        if (normal.is_zero(0) || !std::isfinite(normal.len()))
            sys_error(err::ZeroVector, "ellipse normal");
        const SPAunit_vector n = normalise(normal);
        const double major = majorAxis.len();
        // The conditions are written as negated comparisons so that a NaN, which fails any ordered
        // comparison, is refused too.
        if (!(major > SPAresabs) || !std::isfinite(major) || !(ratio > 0) || ratio > 1 + SPAresnor)
            sys_error(err::DegenerateEllipse);
        // The dot product grows with the length of the major axis, so the tolerance is scaled by
        // it and the test depends on the tilt alone.
        if (std::fabs(n % majorAxis) > SPAresnor * major * 1e4)
            sys_error(err::DegenerateEllipse, "major axis not in the ellipse's plane");
        if (!std::isfinite(start) || !std::isfinite(end) || start > end)
            sys_error(err::InvalidArgument, "ellipse parameters");
        if (!finite(centre))
            sys_error(err::InvalidArgument, "ellipse centre");
        auto* curve = new ELLIPSE(centre, n, majorAxis, ratio);
        const double span = end - start;
        // Equal parameters ask for the whole ellipse, as does a span of about one full turn. With
        // start and end both 0, the edge runs from 0 to kTwoPi.
        const bool closed = span <= SPAresnor || std::fabs(span - kTwoPi) <= SPAresnor * 1e3;
        if (closed)
            end = start + kTwoPi;
        VERTEX* a = newVertex(curve->eval(start));
        // A closed edge has one vertex at both ends, not two in the same place.
        VERTEX* b = closed ? a : newVertex(curve->eval(end));
        if (!closed && same_point(a->geometry()->coords(), b->geometry()->coords()))
            sys_error(err::CoincidentPoints, "elliptical arc too short");
        made = new EDGE(a, b, curve, FORWARD, start, end);
    });
    if (result.ok())
        edge = made;
    return result;
}

outcome api_make_wire_body(int count, EDGE* const* edges, BODY*& body) {
    BODY* made = nullptr;
    outcome result = runGuardedBlock([&] {
        requireFreeEdges(count, edges);
        COEDGE* first = nullptr;
        COEDGE* last = nullptr;
        for (int i = 0; i < count; ++i) {
            EDGE* e = edges[i];
            if (last) {
                // Edges are used in their own direction: each must start where the one before it
                // ends, and none is reversed to fit.
                VERTEX* join = last->edge()->end();
                if (e->start() != join) {
                    if (!same_point(e->start_pos(), join->geometry()->coords()))
                        sys_error(err::BadTopology, "wire edges do not meet");
                    VERTEX* old = e->start();
                    e->set_start(join);
                    // Tested only after the edge has moved to the shared vertex, since another
                    // edge may still use the old one.
                    if (old->edges().empty())
                        old->lose();
                }
            }
            last = new COEDGE(e, FORWARD, last);
            if (!first)
                first = last;
        }
        EDGE* tail = last->edge();
        EDGE* head = first->edge();
        bool ring = tail->end() == head->start();
        // Ends that merely coincide are merged into one vertex to close the ring. A single edge is
        // left out, so it forms a ring only if it already has the same vertex at both ends.
        if (!ring && count > 1 && same_point(tail->end_pos(), head->start_pos())) {
            VERTEX* old = tail->end();
            tail->set_end(head->start());
            if (old->edges().empty())
                old->lose();
            ring = true;
        }
        made = wireBody(first, last, ring);
    });
    if (result.ok())
        body = made;
    return result;
}

namespace {

// Polyline and bulge wires alike; bulges null gives straight segments.
outcome polylineWire(const SPAvector* normal, int count, const SPAposition* points, int bulgeCount,
                     const double* bulges, BODY*& body) {
    BODY* made = nullptr;
    outcome result = runGuardedBlock([&] {
        if (count < 2 || !points)
            sys_error(err::InvalidArgument, "polyline with fewer than two points");
        // An open run of count points has count - 1 segments, so a bulge for the last point is not
        // required.
        if (bulges && bulgeCount < count - 1)
            sys_error(err::InvalidArgument, "fewer bulges than segments");
        std::vector<Run> kept = distinctPoints(count, points);
        // A closing point on the first makes a ring, not a zero-length edge.
        bool ring = false;
        // With a single run, front and back are the same entry, so the size is tested first. For a
        // square given as five points, the fifth is dropped and four vertices remain, with four
        // segments.
        if (kept.size() > 2 && same_point(points[kept.back().first], points[kept.front().first])) {
            kept.pop_back();
            ring = true;
        }
        if (kept.size() < 2)
            sys_error(err::CoincidentPoints, "polyline without two distinct points");
        SPAunit_vector n;
        if (bulges) {
            if (!normal || normal->is_zero(0))
                sys_error(err::ZeroVector, "bulge wire normal");
            n = normalise(*normal);
        }
        std::vector<VERTEX*> vertices;
        for (const Run& run : kept)
            vertices.push_back(newVertex(points[run.first]));
        const std::size_t segments = ring ? kept.size() : kept.size() - 1;
        COEDGE* first = nullptr;
        COEDGE* last = nullptr;
        for (std::size_t s = 0; s < segments; ++s) {
            VERTEX* a = vertices[s];
            // The wrap takes effect only in a ring, where the last segment returns to the first
            // vertex.
            VERTEX* b = vertices[(s + 1) % vertices.size()];
            // The last run's bulge is not read in an open wire, and a ring has dropped its closing
            // run, so this index is at most count - 2.
            const double bulge = bulges ? bulges[kept[s].last] : 0.0;
            if (!std::isfinite(bulge))
                sys_error(err::InvalidArgument, "bulge");
            // Zero has to go to a line: arcBetween would divide by the sine of a zero angle.
            EDGE* e = bulge == 0 ? lineBetween(a, b) : arcBetween(a, b, n, bulge);
            last = new COEDGE(e, FORWARD, last);
            if (!first)
                first = last;
        }
        made = wireBody(first, last, ring);
    });
    if (result.ok())
        body = made;
    return result;
}

} // namespace

outcome api_make_polyline_wire(int count, const SPAposition* points, BODY*& body) {
    return polylineWire(nullptr, count, points, 0, nullptr, body);
}

outcome api_make_bulge_wire(const SPAvector& normal, int count, const SPAposition* points, int bulgeCount,
                            const double* bulges, BODY*& body) {
    // Refused here because polylineWire takes null bulges to mean straight segments and would
    // build a plain polyline.
    if (!bulges)
        return outcome(err::NullArgument, "bulges");
    return polylineWire(&normal, count, points, bulgeCount, bulges, body);
}

} // namespace kernel
