/*
 * Builds boundary-representation bodies for blocks, spheres, tori and frustums, as well as faces
 * cut from a sphere and bodies put together from free faces. The api_ functions check their
 * arguments and build inside runGuardedBlock into a local pointer, which reaches the caller only
 * when the outcome is ok, so a failed call leaves the output argument untouched. Construction runs
 * bottom-up from edges and coedges to loops and faces, and solidOf then wraps a chain of faces.
 * Siblings should be linked before their parent is constructed, because the parent's constructor
 * walks them to set back-pointers; a later link needs its back-pointer set by hand.
 */
#include "kernel/Primitives.h"
#include "kernel/Polyhedron.h"

#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/Geometry.h"
#include "kernel/Tolerances.h"
#include "kernel/Topology.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace kernel {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

bool finite(const SPAposition& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

bool finite(const SPAvector& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

void requireFinite(const SPAposition& p) {
    if (!finite(p))
        sys_error(err::InvalidArgument, "position is not a finite number");
}

// Radii must be numbers above resabs; NaN fails the comparison too.
void requireRadius(double r, const char* what) {
    // Infinity passes the comparison, so it needs the second test.
    if (!(r > SPAresabs) || !std::isfinite(r))
        sys_error(err::InvalidArgument, what);
}

// Partner pointers form a ring around the shared edge; with two coedges the ring is simply each
// pointing at the other.
void partner(COEDGE* a, COEDGE* b) {
    a->set_partner(b);
    b->set_partner(a);
}

// A loop of one coedge on a closed edge.
LOOP* ringLoop(EDGE* e, REVBIT sense) {
    auto* c = new COEDGE(e, sense);
    // The coedge is its own neighbour on both sides, which must be set before the LOOP constructor
    // follows next to claim its coedges.
    c->set_next(c);
    c->set_previous(c);
    return new LOOP(c);
}

// A closed circle or ellipse edge on one vertex at parameter 0.
EDGE* closedEdge(ELLIPSE* curve) {
    auto* v = new VERTEX(new APOINT(curve->eval(0)));
    // Start and end are the same vertex, and the unequal parameters make the EDGE constructor keep
    // this range instead of deriving one.
    return new EDGE(v, v, curve, FORWARD, 0, kTwoPi);
}

// Takes the head of a next-chain of faces; the SHELL constructor follows the chain, so faces
// linked in afterwards would not know their shell.
BODY* solidOf(FACE* first) {
    return new BODY(new LUMP(new SHELL(first)));
}

// Any unit vector at right angles to the unit vector a.
SPAunit_vector perpendicular(const SPAunit_vector& a) {
    // Crossing with a nearly parallel axis would give a tiny, inaccurate vector. Below 0.9 the
    // cross product with x is still longer than 0.43; from 0.9 upwards y is the better partner.
    // For a = (0, 0, 1) the result is (0, 1, 0).
    const SPAvector trial = std::fabs(a.x()) < 0.9 ? SPAvector(1, 0, 0) : SPAvector(0, 1, 0);
    return normalise(SPAvector(a) * trial);
}

} // namespace

// Each face lists indices into points, counter-clockwise as seen from outside, with at least three
// entries and the first three not in line. In a closed body two neighbouring faces run along their
// common edge in opposite directions, and the code relies on that when it assigns senses.
BODY* make_polyhedron(const std::vector<SPAposition>& points, const std::vector<std::vector<int>>& faces) {
    std::vector<VERTEX*> vertices;
    for (const SPAposition& p : points)
        vertices.push_back(new VERTEX(new APOINT(p)));
    std::map<std::pair<int, int>, COEDGE*> firstUse;
    FACE* first = nullptr;
    FACE* last = nullptr;
    for (const auto& f : faces) {
        std::vector<COEDGE*> ring;
        for (std::size_t i = 0; i < f.size(); ++i) {
            const int a = f[i], b = f[(i + 1) % f.size()];
            // The key ignores direction, so 1 to 0 in one face and 0 to 1 in its neighbour find
            // the same edge.
            const auto key = std::minmax(a, b);
            COEDGE* c;
            if (auto it = firstUse.find(key); it == firstUse.end()) {
                const SPAposition pa = points[static_cast<std::size_t>(a)];
                const SPAposition pb = points[static_cast<std::size_t>(b)];
                auto* e =
                    new EDGE(vertices[static_cast<std::size_t>(a)], vertices[static_cast<std::size_t>(b)],
                             new STRAIGHT(pa, normalise(pb - pa)), FORWARD, 0, distance(pa, pb));
                // The face that meets an edge first fixes its direction, so its coedge is FORWARD
                // by construction.
                c = new COEDGE(e, FORWARD);
                firstUse[key] = c;
            } else {
                c = new COEDGE(it->second->edge(), REVERSED);
                partner(it->second, c);
            }
            ring.push_back(c);
        }
        // Closes the ring in both directions; the modulo joins the last coedge to the first. This
        // has to precede the LOOP below, whose constructor follows next to set the owner.
        for (std::size_t i = 0; i < ring.size(); ++i) {
            ring[i]->set_next(ring[(i + 1) % ring.size()]);
            ring[(i + 1) % ring.size()]->set_previous(ring[i]);
        }
        const SPAposition p0 = points[static_cast<std::size_t>(f[0])];
        // The cross product of two sides from the first corner points out of the body when the
        // order is counter-clockwise from outside. The block's face 0, 3, 2, 1 gives y cross (x +
        // y), which is -z, the downward normal of its bottom.
        const SPAvector n =
            (points[static_cast<std::size_t>(f[1])] - p0) * (points[static_cast<std::size_t>(f[2])] - p0);
        auto* face = new FACE(new LOOP(ring.front()), nullptr, new PLANE(p0, normalise(n)), FORWARD);
        if (last)
            last->set_next(face);
        else
            first = face;
        last = face;
    }
    return solidOf(first);
}

// The corners may be any two opposite ones, in any order: x values 3 and 1 give x0 = 1 and x1 = 3.
outcome api_make_cuboid(const SPAposition& corner1, const SPAposition& corner2, BODY*& body) {
    BODY* made = nullptr;
    outcome result = runGuardedBlock([&] {
        // This must come before the sorting, since fmin and fmax drop a NaN in favour of the other
        // argument and would hide it.
        requireFinite(corner1);
        requireFinite(corner2);
        const double x0 = std::fmin(corner1.x(), corner2.x()), x1 = std::fmax(corner1.x(), corner2.x());
        const double y0 = std::fmin(corner1.y(), corner2.y()), y1 = std::fmax(corner1.y(), corner2.y());
        const double z0 = std::fmin(corner1.z(), corner2.z()), z1 = std::fmax(corner1.z(), corner2.z());
        if (!(x1 - x0 > SPAresabs) || !(y1 - y0 > SPAresabs) || !(z1 - z0 > SPAresabs))
            sys_error(err::InvalidArgument, "block corners share a coordinate");
        // Points 0 to 3 go round the bottom counter-clockwise seen from above, and 4 to 7 lie
        // directly over them in the same order; the face lists below depend on this numbering.
        const std::vector<SPAposition> p = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                                            {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
        made = make_polyhedron(
            p, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
    });
    if (result.ok())
        body = made;
    return result;
}

outcome api_make_sphere(const SPAposition& centre, double radius, BODY*& body) {
    BODY* made = nullptr;
    outcome result = runGuardedBlock([&] {
        requireFinite(centre);
        requireRadius(radius, "sphere radius");
        // A face without loops covers its whole surface, so a full sphere needs no edges or
        // vertices.
        made = solidOf(new FACE(nullptr, nullptr, new SPHERE(centre, radius), FORWARD));
    });
    if (result.ok())
        body = made;
    return result;
}

outcome api_make_torus(const SPAposition& centre, double majorRadius, double minorRadius, BODY*& body) {
    BODY* made = nullptr;
    outcome result = runGuardedBlock([&] {
        requireFinite(centre);
        requireRadius(majorRadius, "torus major radius");
        requireRadius(minorRadius, "torus minor radius");
        // Keeps the tube clear of the axis, so the surface cannot touch or cross itself: radii 5
        // and 5 are refused, 5 and 4 accepted.
        if (!(minorRadius < majorRadius - SPAresabs))
            sys_error(err::InvalidArgument, "torus minor radius not below the major radius");
        made = solidOf(
            new FACE(nullptr, nullptr, new TORUS(centre, {0, 0, 1}, majorRadius, minorRadius), FORWARD));
    });
    if (result.ok())
        body = made;
    return result;
}

// Makes a cone, a cylinder or a truncated cone with elliptical section between two centres. The
// major direction is the part of directionPoint - base across the axis; without a usable point any
// perpendicular serves. The top keeps the base's proportions, so only its major radius is given.
outcome api_make_frustum(const SPAposition& base, const SPAposition& top, double majorRadius,
                         double minorRadius, double topMajorRadius, const SPAposition* directionPoint,
                         BODY*& body) {
    BODY* made = nullptr;
    outcome result = runGuardedBlock([&] {
        requireFinite(base);
        requireFinite(top);
        if (directionPoint)
            requireFinite(*directionPoint);
        requireRadius(majorRadius, "base major radius");
        requireRadius(minorRadius, "base minor radius");
        // Zero is allowed and means an apex; a value negative by no more than the tolerance is
        // taken as zero further down.
        if (!(topMajorRadius >= -SPAresabs) || !std::isfinite(topMajorRadius))
            sys_error(err::InvalidArgument, "top radius");
        const SPAvector along = top - base;
        const double height = along.len();
        if (!(height > SPAresabs))
            sys_error(err::CoincidentPoints, "base and top centre");
        const SPAunit_vector axis = normalise(along);
        SPAunit_vector major = perpendicular(axis);
        if (directionPoint) {
            const SPAvector d = *directionPoint - base;
            // Removes the part along the axis. A point on the axis leaves nothing, and the default
            // direction stays.
            const SPAvector foot = d - (d % axis) * SPAvector(axis);
            if (!foot.is_zero())
                major = normalise(foot);
        }
        // Our ellipses keep the longer semi-axis as the major one; a wider
        // minor radius turns the frame a quarter about the axis.
        SPAvector majorAxis = majorRadius * SPAvector(major);
        double ratio = minorRadius / majorRadius;
        if (ratio > 1) {
            // Radii 2 and 3 give ratio 1.5, so the major axis becomes 3 long, a quarter turn on,
            // with ratio 2/3.
            majorAxis = minorRadius * (SPAvector(axis) * SPAvector(major));
            ratio = 1 / ratio;
        }
        const double r0 = majorAxis.len();
        // Relative to the radius the caller named, not to r0, which may come from the minor one.
        // With radii 2 and 3 and top radius 1 the scale is 0.5, and r1 is 1.5.
        const double scale = std::fmax(topMajorRadius, 0.0) / majorRadius;
        const double r1 = r0 * scale;

        EDGE* baseEdge = closedEdge(new ELLIPSE(base, axis, majorAxis, ratio));
        // The base edge runs counter-clockwise about the axis; the bottom looks the other way, so
        // its coedge is reversed to keep the face on its left.
        auto* bottom =
            new FACE(ringLoop(baseEdge, REVERSED), nullptr, new PLANE(base, SPAunit_vector(-axis)), FORWARD);
        // Zero for a cylinder, positive when the body narrows. With r0 = 3, r1 = 1.5 and height 2
        // the cone receives sine -0.6 and cosine 0.8.
        const double slant = std::atan2(r0 - r1, height);
        auto* side = new CONE(base, axis, majorAxis, ratio, -std::sin(slant), std::cos(slant), r0);
        LOOP* sideLoop = ringLoop(baseEdge, FORWARD);
        partner(bottom->loop()->start(), sideLoop->start());
        auto* sideFace = new FACE(sideLoop, nullptr, side, FORWARD);
        bottom->set_next(sideFace);
        // With an apex there is neither top edge nor top face, and the side keeps its single loop.
        if (topMajorRadius > SPAresabs) {
            EDGE* topEdge = closedEdge(new ELLIPSE(top, axis, scale * majorAxis, ratio));
            auto* topFace = new FACE(ringLoop(topEdge, FORWARD), nullptr, new PLANE(top, axis), FORWARD);
            LOOP* rim = ringLoop(topEdge, REVERSED);
            partner(rim->start(), topFace->loop()->start());
            sideLoop->set_next(rim);
            // The side face was constructed before the rim joined its loop chain, so its
            // constructor could not claim the rim.
            rim->set_face(sideFace);
            sideFace->set_next(topFace);
        }
        made = solidOf(bottom);
    });
    if (result.ok())
        body = made;
    return result;
}

// Makes a free face, owned by no shell, on the sphere between two latitudes in radians measured
// from the equator towards the pole. The longitude range must be one full turn.
outcome api_make_spherical_face(const SPAposition& centre, double radius, const SPAvector& reference,
                                const SPAvector& pole, double latitudeStart, double latitudeEnd,
                                double longitudeStart, double longitudeEnd, FACE*& face) {
    FACE* made = nullptr;
    outcome result = runGuardedBlock([&] {
        requireFinite(centre);
        requireRadius(radius, "sphere radius");
        if (!finite(pole) || pole.is_zero(0))
            sys_error(err::ZeroVector, "pole");
        const SPAunit_vector p = normalise(pole);
        // Keeps the part of the reference at right angles to the pole, as the circles' major axis
        // must lie in their plane.
        const SPAvector across = finite(reference) ? reference - (reference % p) * SPAvector(p) : SPAvector();
        // The tolerance grows with the reference because the rounding error of the subtraction
        // does too.
        if (across.is_zero(SPAresnor * std::fmax(1.0, reference.len())))
            sys_error(err::ZeroVector, "reference along the pole");
        const SPAunit_vector ref = normalise(across);
        const double halfPi = kPi / 2, slack = kRoundoff;
        // The conditions are written as negated requirements, so a NaN latitude is refused as
        // well.
        if (!(latitudeStart >= -halfPi - slack) || !(latitudeEnd <= halfPi + slack) ||
            !(latitudeEnd - latitudeStart > SPAresnor))
            sys_error(err::InvalidArgument, "latitude range");
        if (!(std::fabs(longitudeEnd - longitudeStart - kTwoPi) < kAngleSlack))
            sys_error(err::NotSupported, "part of a turn of longitude");
        // A circle of latitude; the band lies on the left of a coedge that
        // runs counter-clockwise about the pole at its lower boundary and
        // clockwise at its upper one.
        auto boundary = [&](double latitude, REVBIT sense) -> LOOP* {
            // At a pole the circle shrinks to a point and there is no boundary: 0 to pi/2 gives
            // one loop on the equator, and -pi/2 to pi/2 a whole sphere without loops.
            if (std::fabs(std::fabs(latitude) - halfPi) < kRoundoff)
                return nullptr;
            // With radius 2 and latitude pi/6 the circle's centre lies 1 along the pole and its
            // radius is about 1.73.
            const SPAposition middle = centre + (radius * std::sin(latitude)) * SPAvector(p);
            EDGE* e = closedEdge(new ELLIPSE(middle, p, (radius * std::cos(latitude)) * SPAvector(ref), 1));
            return ringLoop(e, sense);
        };
        LOOP* lower = boundary(latitudeStart, FORWARD);
        LOOP* upper = boundary(latitudeEnd, REVERSED);
        LOOP* first = lower ? lower : upper;
        if (lower && upper)
            lower->set_next(upper);
        made = new FACE(first, nullptr, new SPHERE(centre, radius, ref, p), FORWARD);
        for (LOOP* l : {lower, upper})
            if (l)
                l->set_face(made);
    });
    if (result.ok())
        face = made;
    return result;
}

// Chains copies of the given faces into one shell. The caller's faces are not linked into the body
// and stay the caller's; edges of neighbouring faces are not joined here.
outcome api_sheet_from_faces(int count, FACE* const* faces, BODY*& body) {
    BODY* made = nullptr;
    outcome result = runGuardedBlock([&] {
        if (count < 1 || !faces)
            sys_error(err::InvalidArgument, "no faces");
        FACE* first = nullptr;
        FACE* last = nullptr;
        for (int i = 0; i < count; ++i) {
            FACE* f = faces[i];
            if (!f || !is_alive(f))
                sys_error(err::NullArgument, "face");
            // A face that has a shell or subshell already belongs to a body and is refused.
            if (f->owner())
                sys_error(err::WrongEntityType, "face is not free");
            ENTITY* copy = nullptr;
            check_outcome(api_copy_entity(f, copy));
            auto* c = static_cast<FACE*>(copy);
            if (last)
                last->set_next(c);
            else
                first = c;
            last = c;
        }
        made = solidOf(first);
    });
    if (result.ok())
        body = made;
    return result;
}

} // namespace kernel
