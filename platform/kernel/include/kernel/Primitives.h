// Primitive solids and faces made from plain numbers: blocks, spheres, tori,
// cylinders and cones (circular or elliptic, pointed or cut off), a face on
// part of a sphere, and a sheet body from free faces. Every call returns an
// outcome and lets no exception out; on failure nothing is left behind and
// the out pointer is untouched. What a call makes belongs to the caller.
//
// The solids have clean topology: curved faces are seamless (a sphere or
// torus face has no loop at all), and circles are closed edges on one vertex.
#pragma once
#include "kernel/Math.h"
#include "kernel/Outcome.h"

namespace kernel {

class BODY;
class FACE;

// An axis-parallel block with the two points as opposite corners. Refused
// (InvalidArgument): corners that share a coordinate within resabs.
outcome api_make_cuboid(const SPAposition& corner1, const SPAposition& corner2, BODY*& body);

// Refused: a radius not above resabs.
outcome api_make_sphere(const SPAposition& centre, double radius, BODY*& body);

// A torus about the z axis through centre. Refused: either radius not above
// resabs, or a minor radius not below the major one (the surface would pass
// through itself).
outcome api_make_torus(const SPAposition& centre, double majorRadius, double minorRadius, BODY*& body);

// A solid cylinder or cone from the base ellipse (centre base, semi-axes
// majorRadius and minorRadius at right angles to the axis) to the top ellipse
// (centre top, the base scaled by topMajorRadius / majorRadius); a top
// radius within resabs of 0 ends in an apex. The major axis points from base
// to the foot of directionPoint on the base plane; without one (or when that
// foot is the base centre) it is any direction at right angles to the axis.
// A minor radius above the major one is kept by turning the stored ellipse a
// quarter about the axis, so the ellipses' ratio stays at most 1. Refused:
// base and top within resabs, a base radius not above resabs, a top radius
// below -resabs.
outcome api_make_frustum(const SPAposition& base, const SPAposition& top, double majorRadius,
                         double minorRadius, double topMajorRadius, const SPAposition* directionPoint,
                         BODY*& body);

// A free face on the sphere (centre, radius) between the latitudes
// latitudeStart <= latitudeEnd (radians from the equator towards pole, within
// [-pi/2, pi/2]), longitude measured about pole from reference. Only whole
// turns of longitude (end - start of 2 pi) are made. A latitude at a pole
// ends the face in a point; others bound it by a closed circle. The face is
// single-sided, its outside away from the centre. Refused: a radius not above
// resabs, a zero pole, a reference along the pole, latitudes out of order or
// range, an empty latitude band.
outcome api_make_spherical_face(const SPAposition& centre, double radius, const SPAvector& reference,
                                const SPAvector& pole, double latitudeStart, double latitudeEnd,
                                double longitudeStart, double longitudeEnd, FACE*& face);

// A sheet body of one lump and shell holding copies of the free faces, in
// order; the given faces stay the caller's. Refused: no faces, a null face or
// one that belongs to a shell.
outcome api_sheet_from_faces(int count, FACE* const* faces, BODY*& body);

} // namespace kernel
