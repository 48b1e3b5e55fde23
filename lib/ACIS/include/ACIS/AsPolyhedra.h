// Meshes of the wedge and the polyhedra that the host builds from corner
// points: vertices and face records for makePolyfaceBody. Vertices are the
// base points, then the top points; the first record is the base face, its
// vertices in the base points' order reversed.
//
// Every builder sizes and overwrites both outputs. The pyramid, hexahedron
// and prism builders throw std::exception (lastErrorCode untouched) when the
// top points are not all on one side of the base plane and off it, before
// the outputs are touched, or when a four-sided face is not flat; the caller
// then discards the outputs. Points that are not finite are refused the same
// way by all four.
#pragma once
#include "ACIS/AsConstructor.h"

#include <host/Point3.h>

#include <span>
#include <vector>

// An axis-parallel base rectangle with p1 and p2 as opposite corners, raised
// by height along z over its side at x = p1.x. False, outputs untouched, for
// corners that share an x or a y, or numbers that are not finite.
bool makeWedgeMesh(const Point3& p1, const Point3& p2, double height, std::vector<Point3>& vertices,
                   std::vector<MeshFace>& faces);

// An apex pyramid when the two top points are the same point (1e-6), else a
// ridge pyramid from top[0] over base[3], base[0] to top[1] over base[1],
// base[2].
bool makePyramidMesh(std::span<const Point3, 4> base, std::span<const Point3, 2> top,
                     std::vector<Point3>& vertices, std::vector<MeshFace>& faces);

bool makeHexahedronMesh(std::span<const Point3, 4> base, std::span<const Point3, 4> top,
                        std::vector<Point3>& vertices, std::vector<MeshFace>& faces);

bool makePrismMesh(std::span<const Point3, 3> base, std::span<const Point3, 3> top,
                   std::vector<Point3>& vertices, std::vector<MeshFace>& faces);

// Refuses nothing but points that are not finite; an apex on the base plane
// gives a flat mesh that the caller's entity check judges.
bool makeTetrahedronMesh(std::span<const Point3, 3> base, const Point3& apex, std::vector<Point3>& vertices,
                         std::vector<MeshFace>& faces);

// True when every test point lies on the same side of the plane through the
// three plane points, at least resabs from it; false for plane points in a
// line.
bool twoPointsOnOneSide(std::span<const Point3, 2> tests, std::span<const Point3, 3> plane);
bool threePointsOnOneSide(std::span<const Point3, 3> tests, std::span<const Point3, 3> plane);
bool fourPointsOnOneSide(std::span<const Point3, 4> tests, std::span<const Point3, 3> plane);

// True when the reference point is not in front of the face that the
// record's first three vertices span (a point on its plane counts as behind).
bool isOutwardFace(const MeshFace& face, const std::vector<Point3>& vertices, const Point3& reference);

// False when the fourth vertex of a four-slot record lies off the plane of
// its first three by 1e-10 or more, on either side.
bool quadsArePlanar(const std::vector<Point3>& vertices, const std::vector<MeshFace>& faces);

// Reverses the used slots of every record; empty slots stay at the end.
void reverseFaces(std::vector<MeshFace>& faces);
