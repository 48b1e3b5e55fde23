// Small bodies built straight from kernel entities, one per geometry type.
#pragma once
#include "kernel/Kernel.h"
#include "kernel/Polyhedron.h"

#include <array>
#include <string>
#include <vector>

namespace kernel_test {

// The block between two corners; other bodies of planar faces come from
// kernel::make_polyhedron.
kernel::BODY* makeBlock(double x0, double y0, double z0, double x1, double y1, double z1);
// Circular cylinder of the given radius from z = 0 to z = height, axis z.
kernel::BODY* makeCylinder(double radius, double height);
// Cone frustum from radius r0 at z = 0 to radius r1 at z = height.
kernel::BODY* makeCone(double r0, double r1, double height);
// Solid over the ellipse of semi-axes a (along x) and ratio * a at z = 0,
// narrowing to top * a at z = h; top 0 ends in an apex without a top face.
kernel::BODY* makeEllipticCone(double a, double ratio, double top, double h);
kernel::BODY* makeSphere(double radius);
kernel::BODY* makeTorus(double major, double minor);
// One-face sheet on a bilinear B-spline surface, double-sided.
kernel::BODY* makeSplineSheet();
// Wire body with a straight, an elliptical and a B-spline edge in a chain.
kernel::BODY* makeWireBody();
// Wire body of straight edges through the points, in order; closed joins the
// last point to the first, open leaves the chain's ends pointing at themselves.
kernel::BODY* makePolygonWire(const std::vector<kernel::SPAposition>& points, bool closed = true);
// Wire body of one full circle about the z axis at height z, counter-clockwise.
kernel::BODY* makeCircleWire(double radius, double z = 0);

// SAT text of a list (or one entity) in the save version in force.
std::string saveText(kernel::ENTITY* e);
std::string saveText(const kernel::ENTITY_LIST& list);
// Restores text; the outcome's message goes to error when it fails.
kernel::outcome restoreText(const std::string& text, kernel::ENTITY_LIST& list);
void deleteAll(kernel::ENTITY_LIST& list);
int countOf(kernel::ENTITY* e, kernel::outcome (*lister)(kernel::ENTITY*, kernel::ENTITY_LIST&));
// The faces or edges of an entity in kernel order. A listing that fails
// throws, so that a test never walks an empty list by mistake.
std::vector<kernel::FACE*> facesOf(kernel::ENTITY* e);
std::vector<kernel::EDGE*> edgesOf(kernel::ENTITY* e);

} // namespace kernel_test
