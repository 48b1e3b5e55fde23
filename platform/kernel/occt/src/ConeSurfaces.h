// Cone records the engine has no analytic class for, and engine cones our
// record cannot take as they stand.
#pragma once
#include <Geom_ConicalSurface.hxx>
#include <Geom_Surface.hxx>
#include <TopoDS_Face.hxx>

namespace kernel {
class CONE;
}

namespace kernel::occt {

// The engine surface of a cone or cylinder over a base ellipse that is not a
// circle: an extrusion of the ellipse for a cylinder, an exact rational
// B-spline for a cone (the nappe of the base ellipse, from the apex out to
// far beyond it). flipped: our normal is the opposite of the surface's.
Handle(Geom_Surface) ellipticConeSurface(const CONE& cone, bool& flipped);

// Our record of an engine cone placed at its apex (reference radius 0): the
// same surface, based where the face on it reaches furthest from the apex.
CONE* coneRecordOffApex(const Geom_ConicalSurface& cone, const TopoDS_Face& face);

} // namespace kernel::occt
