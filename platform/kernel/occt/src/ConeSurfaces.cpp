#include "ConeSurfaces.h"
#include "OcctPoints.h"

#include "EngineTolerances.h"
#include "kernel/Geometry.h"
#include "kernel/Outcome.h"
#include "kernel/Tolerances.h"

#include <BRepTools.hxx>
#include <GeomConvert.hxx>
#include <GeomLib_Tool.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <cmath>

namespace kernel::occt {

namespace {

// How far beyond the base ellipse the B-spline cone reaches, in multiples of
// the base's distance from the apex. Faces rarely reach past a few.
constexpr double kConeReach = 1000;

} // namespace

Handle(Geom_Surface) ellipticConeSurface(const CONE& cone, bool& flipped) {
    const double r = cone.major_axis().len();
    const double ratio = cone.radius_ratio();
    if (r <= 0 || ratio <= 0)
        throw KernelError(err::DegenerateEllipse);
    gp_Dir axis = dir(cone.direction());
    flipped = cone.reversed();
    if (cone.cosine_angle() < 0) {
        axis.Reverse();
        flipped = !flipped;
    }
    const gp_Pnt centre = pnt(cone.root_point());
    const gp_Dir major = dir(cone.major_axis());
    // The engine's major axis must be the longer one; both run the same way
    // round the axis, so the surface's side does not change.
    Handle(Geom_Ellipse) base =
        ratio < 1 ? new Geom_Ellipse(gp_Ax2(centre, axis, major), r, ratio * r)
                  : new Geom_Ellipse(gp_Ax2(centre, axis, axis.Crossed(major)), ratio * r, r);
    if (cone.cylinder())
        return new Geom_SurfaceOfLinearExtrusion(base, axis);

    double angle = std::asin(std::clamp(cone.sine_angle(), -1.0, 1.0));
    if (cone.cosine_angle() < 0)
        angle = -angle;
    // Every section is the base scaled about the apex: s(u, v) = apex + v (e(u) - apex).
    const gp_Pnt apex = centre.Translated(gp_Vec(axis) * (-r / std::tan(angle)));
    Handle(Geom_BSplineCurve) ring = GeomConvert::CurveToBSplineCurve(base);
    if (!ring->IsPeriodic())
        ring->SetPeriodic();
    // Start the ring at our major axis as our parameter does: faces whose
    // domain straddles the start of a knot period integrate poorly.
    double start = 0;
    if (GeomLib_Tool::Parameter(ring, centre.Translated(gp_Vec(major) * r), kLocateFraction * (1 + r), start))
        ring->SetOrigin(start, kRoundoff);
    const int n = ring->NbPoles();
    TColgp_Array2OfPnt poles(1, n, 1, 2);
    TColStd_Array2OfReal weights(1, n, 1, 2);
    for (int i = 1; i <= n; ++i) {
        const gp_Vec out(apex, ring->Pole(i));
        poles(i, 1) = apex;
        poles(i, 2) = apex.Translated(out * kConeReach);
        weights(i, 1) = weights(i, 2) = ring->Weight(i);
    }
    TColStd_Array1OfReal uKnots(1, ring->NbKnots());
    TColStd_Array1OfInteger uMults(1, ring->NbKnots());
    ring->Knots(uKnots);
    ring->Multiplicities(uMults);
    TColStd_Array1OfReal vKnots(1, 2);
    TColStd_Array1OfInteger vMults(1, 2);
    vKnots(1) = 0;
    vKnots(2) = kConeReach;
    vMults(1) = vMults(2) = 2;
    // v runs away from the apex; where the cone narrows along its axis that
    // is against the engine cone's v, so the sides swap.
    if (angle < 0)
        flipped = !flipped;
    return new Geom_BSplineSurface(poles, weights, uKnots, vKnots, uMults, vMults, ring->Degree(), 1,
                                   ring->IsPeriodic(), Standard_False);
}

CONE* coneRecordOffApex(const Geom_ConicalSurface& cone, const TopoDS_Face& face) {
    const gp_Ax3& ax = cone.Position();
    const double s = std::sin(cone.SemiAngle()), c = std::cos(cone.SemiAngle());
    // The engine's v grows along the generator; the radius there is v sin.
    double v = 1 / s;
    try {
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        BRepTools::UVBounds(face, u0, u1, v0, v1);
        const double far = s > 0 ? v1 : v0;
        if (std::isfinite(far) && far * s > SPAresabs)
            v = far;
    } catch (const Standard_Failure&) {
    }
    const double radius = v * s;
    const gp_Pnt centre = ax.Location().Translated(gp_Vec(ax.Direction()) * (v * c));
    const gp_Dir& x = ax.XDirection();
    return new CONE({centre.X(), centre.Y(), centre.Z()},
                    {ax.Direction().X(), ax.Direction().Y(), ax.Direction().Z()},
                    {x.X() * radius, x.Y() * radius, x.Z() * radius}, 1, s, c, radius, !ax.Direct());
}

} // namespace kernel::occt
