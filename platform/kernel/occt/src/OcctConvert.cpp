/*
 * Converts bodies between our records and the engine's shapes, in both directions. toShape builds
 * engine topology from a BODY through ShapeBuild, repairs it and fills a ShapeMap that ties our
 * entities to their images and the engine's geometry handles to our records. fromShape walks a
 * shape through Builder and creates records; given the ShapeMap of an earlier conversion, it hands
 * back the old curve and surface records for geometry the engine left alone. Both sides identify
 * things by address, so handles have to be kept alive for as long as the map is used. Orientation
 * passes through every stage, split between senses of our records, orientations of the shapes and
 * the flipped flag of a surface.
 */
#include "OcctConvert.h"
#include "OcctPoints.h"

#include "ConeSurfaces.h"
#include "HoleWalls.h"
#include "PointEdges.h"

#include "EngineTolerances.h"
#include "kernel/Api.h"
#include "kernel/Geometry.h"
#include "kernel/Outcome.h"
#include "kernel/Tolerances.h"
#include "kernel/Topology.h"
#include "kernel/Walks.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepLib.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools_History.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomConvert.hxx>
#include <GeomProjLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_ElementarySurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <ShapeBuild_ReShape.hxx>
#include <ShapeFix_Edge.hxx>
#include <ShapeFix_Face.hxx>
#include <ShapeFix_Shape.hxx>
#include <ShapeFix_Wire.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>
#include <gp_Lin.hxx>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace kernel::occt {

namespace {

// Distinct knots and multiplicities from a full knot vector.
void splitKnots(const std::vector<double>& full, std::vector<double>& knots, std::vector<int>& mults) {
    // Compares with the last distinct knot alone, so the input must be in rising order. The
    // allowance grows with the knot's size, as large values carry larger rounding. The vector 0,
    // 0, 0, 0.5, 1, 1, 1 gives knots 0, 0.5, 1 with multiplicities 3, 1, 3.
    for (double k : full) {
        if (!knots.empty() && std::abs(k - knots.back()) <= kRoundoff * (1 + std::abs(k)))
            ++mults.back();
        else {
            knots.push_back(k);
            mults.push_back(1);
        }
    }
}

Handle(Geom_BSplineCurve) bsplineOf(const BsplineCurve& d) {
    const int n = static_cast<int>(d.ctrlpts.size());
    std::vector<double> knots;
    std::vector<int> mults;
    // The engine's constructor takes distinct knots with multiplicities, whose sum must be poles
    // plus degree plus one: a cubic of 4 poles needs two end knots of multiplicity 4.
    splitKnots(d.fullKnots(), knots, mults);
    if (n < 2 || knots.size() < 2)
        throw KernelError(err::BadSplineData, "spline curve");
    TColgp_Array1OfPnt poles(1, n);
    for (int i = 0; i < n; ++i)
        poles(i + 1) = pnt(d.ctrlpts[i]);
    TColStd_Array1OfReal k(1, static_cast<int>(knots.size()));
    TColStd_Array1OfInteger m(1, static_cast<int>(knots.size()));
    for (std::size_t i = 0; i < knots.size(); ++i) {
        k(static_cast<int>(i) + 1) = knots[i];
        m(static_cast<int>(i) + 1) = mults[i];
    }
    // Weights count only if there is one for each pole; otherwise the curve is built as a
    // polynomial one.
    if (d.rational && d.weights.size() == static_cast<std::size_t>(n)) {
        TColStd_Array1OfReal w(1, n);
        for (int i = 0; i < n; ++i)
            w(i + 1) = d.weights[i];
        return new Geom_BSplineCurve(poles, w, k, m, d.degree);
    }
    return new Geom_BSplineCurve(poles, k, m, d.degree);
}

// SAT leaves out the outermost knot at each end of a clamped direction.
void clampedKnots(const std::vector<double>& knots, const std::vector<int>& mults, TColStd_Array1OfReal& k,
                  TColStd_Array1OfInteger& m) {
    // A cubic patch whose end knots are stored with multiplicity 3 gets 4 at both ends, as the
    // engine expects, while inner knots keep theirs. splineOf takes the same one off again.
    const int c = static_cast<int>(knots.size());
    for (int i = 0; i < c; ++i) {
        k(i + 1) = knots[i];
        m(i + 1) = mults[i] + ((i == 0 || i == c - 1) ? 1 : 0);
    }
}

Handle(Geom_BSplineSurface) bsplineOf(const BsplineSurface& d) {
    // The pole and weight loops below index by ucount and vcount without further checks, so the
    // sizes have to agree here.
    if (d.ucount < 2 || d.vcount < 2 ||
        d.ctrlpts.size() != static_cast<std::size_t>(d.ucount) * static_cast<std::size_t>(d.vcount) ||
        d.uknots.size() < 2 || d.vknots.size() < 2 || d.uknots.size() != d.umults.size() ||
        d.vknots.size() != d.vmults.size())
        throw KernelError(err::BadSplineData, "spline surface");
    TColgp_Array2OfPnt poles(1, d.ucount, 1, d.vcount);
    // Our points run through u first: with ucount 4, the pole at i = 1, j = 2 is entry 9. splineOf
    // writes them in the same order.
    for (int i = 0; i < d.ucount; ++i)
        for (int j = 0; j < d.vcount; ++j)
            poles(i + 1, j + 1) = pnt(d.ctrlpts[j * d.ucount + i]);
    TColStd_Array1OfReal uk(1, static_cast<int>(d.uknots.size())), vk(1, static_cast<int>(d.vknots.size()));
    TColStd_Array1OfInteger um(1, static_cast<int>(d.uknots.size())),
        vm(1, static_cast<int>(d.vknots.size()));
    clampedKnots(d.uknots, d.umults, uk, um);
    clampedKnots(d.vknots, d.vmults, vk, vm);
    if (d.rational && d.weights.size() == d.ctrlpts.size()) {
        TColStd_Array2OfReal w(1, d.ucount, 1, d.vcount);
        for (int i = 0; i < d.ucount; ++i)
            for (int j = 0; j < d.vcount; ++j)
                w(i + 1, j + 1) = d.weights[j * d.ucount + i];
        return new Geom_BSplineSurface(poles, w, uk, vk, um, vm, d.udegree, d.vdegree);
    }
    return new Geom_BSplineSurface(poles, uk, vk, um, vm, d.udegree, d.vdegree);
}

// ---- our records to engine geometry ----

struct GeomCurve {
    Handle(Geom_Curve) geom;
    // Ties the two parametrisations together: engine parameter = scale * record parameter +
    // offset. edgeOf applies it and curveRecord inverts it.
    CurveRef ref;
};

GeomCurve curveOf(CURVE* c) {
    GeomCurve g;
    g.ref.record = c;
    if (auto* s = dynamic_cast<STRAIGHT*>(c)) {
        g.geom = new Geom_Line(pnt(s->root_point()), dir(s->direction()));
        // The engine's line moves one unit of length per unit of parameter, ours by param_scale:
        // at a scale of 2 the record's parameter 3 is the engine's 6.
        g.ref.scale = s->param_scale();
    } else if (auto* e = dynamic_cast<ELLIPSE*>(c)) {
        const double r = e->major_axis().len();
        const double ratio = e->radius_ratio();
        if (r <= 0 || ratio <= 0)
            throw KernelError(err::DegenerateEllipse);
        gp_Dir n = dir(e->normal());
        gp_Dir x = dir(e->major_axis());
        // A ratio of one within rounding becomes a true circle, so that code which asks for the
        // curve's type sees a circle and not an ellipse.
        if (std::abs(ratio - 1) < kRoundoff) {
            g.geom = new Geom_Circle(gp_Ax2(pnt(e->centre()), n, x), r);
        } else if (ratio < 1) {
            g.geom = new Geom_Ellipse(gp_Ax2(pnt(e->centre()), n, x), r, ratio * r);
        } else {
            // The engine's major axis must be the longer one: turn by a quarter.
            g.geom = new Geom_Ellipse(gp_Ax2(pnt(e->centre()), n, n.Crossed(x)), ratio * r, r);
            // Take a record with axis length 2 and ratio 1.5. Its point at pi/2 lies 3 along n x
            // x, which is where the engine's turned ellipse has parameter 0; hence the record's
            // parameter less pi/2.
            g.ref.offset = -M_PI / 2;
        }
    } else if (auto* i = dynamic_cast<INTCURVE*>(c)) {
        Handle(Geom_BSplineCurve) b = bsplineOf(i->data());
        if (i->reversed()) {
            // Reversing a spline sends parameter u to lo + hi - u and keeps the range. With a
            // range of 1 to 3 the offset is 4, so the record's -3 lands on 1 and its -1 on 3. The
            // spline was built just above, so turning it does not touch the record.
            const double lo = b->FirstParameter(), hi = b->LastParameter();
            b->Reverse();
            g.ref.offset = lo + hi;
        }
        g.geom = b;
    } else {
        throw KernelError(err::NotSupported, c ? c->type_name() : "edge without curve");
    }
    return g;
}

struct GeomSurface {
    Handle(Geom_Surface) geom;
    // True where the engine surface's natural normal points against that of our record. It is
    // combined with the face's sense to find the orientation of the engine's face, and again on
    // the way back.
    bool flipped = false;
};

GeomSurface surfaceOf(SURFACE* s) {
    GeomSurface g;
    if (auto* p = dynamic_cast<PLANE*>(s)) {
        // The u direction becomes the plane's x axis, which keeps its parameters lined up with
        // ours. A vanishing vector cannot be made into a direction, so then the engine picks an x
        // axis itself.
        SPAvector u = p->u_deriv();
        gp_Dir n = dir(p->normal());
        gp_Ax3 ax = u.is_zero(kDegenerateVector) ? gp_Ax3(pnt(p->root_point()), n)
                                                 : gp_Ax3(pnt(p->root_point()), n, dir(u));
        g.geom = new Geom_Plane(ax);
    } else if (auto* c = dynamic_cast<CONE*>(s)) {
        const double r = c->major_axis().len();
        // The engine's own cone and cylinder are circular, so an elliptic section takes a separate
        // route, which also sets the flipped flag.
        if (std::abs(c->radius_ratio() - 1) > kRoundoff) {
            g.geom = ellipticConeSurface(*c, g.flipped);
            return g;
        }
        gp_Dir axis = dir(c->direction());
        bool flip = c->reversed();
        if (c->cosine_angle() < 0) {
            axis.Reverse();
            flip = !flip;
        }
        gp_Ax3 ax(pnt(c->root_point()), axis, dir(c->major_axis()));
        if (c->cylinder()) {
            g.geom = new Geom_CylindricalSurface(ax, r);
        } else {
            // Rounding can leave a stored sine just past 1, where asin gives NaN; the clamp
            // prevents that.
            double angle = std::asin(std::clamp(c->sine_angle(), -1.0, 1.0));
            if (c->cosine_angle() < 0)
                angle = -angle;
            g.geom = new Geom_ConicalSurface(ax, angle, r);
        }
        g.flipped = flip;
    } else if (auto* sp = dynamic_cast<SPHERE*>(s)) {
        // A negative radius means a sphere whose normal points inwards. The engine takes no
        // negative radius, so -5 becomes radius 5 with flipped set. The minor radius of a torus is
        // treated alike.
        g.geom = new Geom_SphericalSurface(
            gp_Ax3(pnt(sp->centre()), dir(sp->pole_dir()), dir(sp->uv_oridir())), std::abs(sp->radius()));
        g.flipped = sp->radius() < 0;
    } else if (auto* t = dynamic_cast<TORUS*>(s)) {
        g.geom = new Geom_ToroidalSurface(gp_Ax3(pnt(t->centre()), dir(t->normal()), dir(t->uv_oridir())),
                                          t->major_radius(), std::abs(t->minor_radius()));
        g.flipped = t->minor_radius() < 0;
    } else if (auto* b = dynamic_cast<SPLINE*>(s)) {
        g.geom = bsplineOf(b->data());
        g.flipped = b->reversed();
    } else {
        throw KernelError(err::NotSupported, s ? s->type_name() : "face without surface");
    }
    return g;
}

// ---- engine geometry to our records ----

Handle(Geom_Curve) basisCurve(Handle(Geom_Curve) c) {
    // Trimmed curves can wrap one another, so the peeling repeats, with a bound on its depth. The
    // maps are keyed by the address of the innermost curve, and a lookup with a trimmed wrapper
    // would miss.
    int guard = 0;
    while (guard++ < 100) {
        Handle(Geom_TrimmedCurve) t = Handle(Geom_TrimmedCurve)::DownCast(c);
        if (t.IsNull())
            break;
        c = t->BasisCurve();
    }
    return c;
}

Handle(Geom_Surface) basisSurface(Handle(Geom_Surface) s) {
    int guard = 0;
    while (!s.IsNull() && guard++ < 100) {
        auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s);
        if (t.IsNull())
            break;
        s = t->BasisSurface();
    }
    return s;
}

// The record for the edge's curve, with its range in the record's parameters.
CURVE* curveRecord(const TopoDS_Edge& e, const ShapeMap* known, double& t0, double& t1,
                   std::map<const Geom_Curve*, CURVE*>& fresh) {
    // Three sources are tried in turn: the record the curve came from, a record already made in
    // this conversion for the same handle, and a new one. The edge must be passed forward, as
    // edgeOf does, so that the range reads along the curve.
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    if (c.IsNull())
        throw KernelError(err::BadTopology, "edge without a 3-D curve");
    Handle(Geom_Curve) basis = basisCurve(c);
    if (known) {
        auto it = known->curves.find(basis.get());
        if (it != known->curves.end()) {
            // The inverse of the mapping in edgeOf: with scale 2 and offset 0 the engine's 6 goes
            // back to 3. Leaving it out would give the old record an edge range in foreign
            // parameters.
            t0 = (f - it->second.offset) / it->second.scale;
            t1 = (l - it->second.offset) / it->second.scale;
            return it->second.record;
        }
    }
    // Records made below take over the engine's parametrisation, so the range is passed on as it
    // is.
    t0 = f;
    t1 = l;
    // A located edge gives a transformed copy that dies with this call; its
    // address may come back for the next copy, so it is never cached.
    TopLoc_Location where;
    double rawFirst = 0, rawLast = 0;
    const bool located = !BRep_Tool::Curve(e, where, rawFirst, rawLast).IsNull() && !where.IsIdentity();
    if (auto found = fresh.find(basis.get()); !located && found != fresh.end())
        return found->second;
    CURVE* record = nullptr;
    if (auto line = Handle(Geom_Line)::DownCast(basis)) {
        record = new STRAIGHT(pos(line->Lin().Location()), unit(line->Lin().Direction()));
    } else if (auto circle = Handle(Geom_Circle)::DownCast(basis)) {
        const gp_Ax2& ax = circle->Position();
        // The length of the major axis vector is the radius, which is why the x direction is
        // scaled by it.
        record = new ELLIPSE(pos(ax.Location()), unit(ax.Direction()), vec(ax.XDirection(), circle->Radius()),
                             1.0);
    } else if (auto ellipse = Handle(Geom_Ellipse)::DownCast(basis)) {
        const gp_Ax2& ax = ellipse->Position();
        record = new ELLIPSE(pos(ax.Location()), unit(ax.Direction()),
                             vec(ax.XDirection(), ellipse->MajorRadius()),
                             ellipse->MinorRadius() / ellipse->MajorRadius());
    } else {
        Handle(Geom_BSplineCurve) b = Handle(Geom_BSplineCurve)::DownCast(basis);
        if (b.IsNull()) {
            // Curve types without a record of ours become splines. Only the edge's stretch is
            // converted, since the basis may be unbounded, and the range is read from the result
            // because conversion may change the parameters.
            b = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(basis, f, l));
            t0 = b->FirstParameter();
            t1 = b->LastParameter();
            record = intcurveOf(b);
            return record; // the trimmed conversion belongs to this edge alone
        }
        record = intcurveOf(b);
    }
    if (!located)
        fresh[basis.get()] = record;
    return record;
}

// Works on a copy, because dropping the periodicity rewrites knots and poles and the engine's
// shape still uses the original handle. Our record holds the surface unrolled, with its closure
// noted in uform and vform.
SPLINE* splineOf(const Handle(Geom_BSplineSurface) & in) {
    Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(in->Copy());
    if (b->IsUPeriodic())
        b->SetUNotPeriodic();
    if (b->IsVPeriodic())
        b->SetVNotPeriodic();
    BsplineSurface d;
    d.udegree = b->UDegree();
    d.vdegree = b->VDegree();
    d.rational = b->IsURational() || b->IsVRational();
    if (d.rational)
        d.rationalWord = "both";
    d.uform = b->IsUClosed() ? BsForm::Closed : BsForm::Open;
    d.vform = b->IsVClosed() ? BsForm::Closed : BsForm::Open;
    for (int i = 1; i <= b->NbUKnots(); ++i) {
        d.uknots.push_back(b->UKnot(i));
        // The outermost knots are stored with one less than the engine's multiplicity, so a
        // clamped cubic's 4 is written as 3; clampedKnots adds it back.
        d.umults.push_back(b->UMultiplicity(i) - ((i == 1 || i == b->NbUKnots()) ? 1 : 0));
    }
    for (int i = 1; i <= b->NbVKnots(); ++i) {
        d.vknots.push_back(b->VKnot(i));
        d.vmults.push_back(b->VMultiplicity(i) - ((i == 1 || i == b->NbVKnots()) ? 1 : 0));
    }
    d.ucount = b->NbUPoles();
    d.vcount = b->NbVPoles();
    // v is the outer loop, so that points and weights come out with u running fastest, the order
    // bsplineOf reads.
    for (int j = 1; j <= d.vcount; ++j)
        for (int i = 1; i <= d.ucount; ++i) {
            d.ctrlpts.push_back(pos(b->Pole(i, j)));
            if (d.rational)
                d.weights.push_back(b->Weight(i, j));
        }
    return new SPLINE(std::move(d));
}

SurfaceRef surfaceRecord(const TopoDS_Face& f, const ShapeMap* known,
                         std::map<const Geom_Surface*, SurfaceRef>& fresh) {
    Handle(Geom_Surface) s = BRep_Tool::Surface(f);
    if (s.IsNull())
        throw KernelError(err::BadTopology, "face without a surface");
    // Trimming wrappers go first, since the known surfaces are listed by the address of the bare
    // surface.
    s = basisSurface(s);
    if (known) {
        // A hit returns the original record along with its flipped flag, so the face's sense can
        // be worked out exactly as it went in.
        auto it = known->surfaces.find(s.get());
        if (it != known->surfaces.end())
            return it->second;
    }
    // As for curves: a located face's surface is a short-lived copy.
    TopLoc_Location where;
    const bool located = !BRep_Tool::Surface(f, where).IsNull() && !where.IsIdentity();
    if (auto found = fresh.find(s.get()); !located && found != fresh.end())
        return found->second;
    SurfaceRef ref;
    if (auto p = Handle(Geom_Plane)::DownCast(s)) {
        const gp_Ax3& ax = p->Position();
        // In a left-handed frame the axis direction opposes X x Y, while the surface's normal
        // follows X x Y. Taking the cross product gives the true normal, so a plane needs no
        // flipped flag.
        gp_Dir n = ax.XDirection().Crossed(ax.YDirection());
        ref.record = new PLANE(pos(ax.Location()), unit(n), vec(ax.XDirection(), 1), false);
    } else if (auto c = Handle(Geom_CylindricalSurface)::DownCast(s)) {
        const gp_Ax3& ax = c->Position();
        // A cylinder is a cone of sine 0 and cosine 1. The last argument marks a left-handed
        // frame, in which the engine's normal points to the axis; surfaceOf reads that back
        // through reversed().
        ref.record = new CONE(pos(ax.Location()), unit(ax.Direction()), vec(ax.XDirection(), c->Radius()), 1,
                              0, 1, c->Radius(), !ax.Direct());
    } else if (auto k = Handle(Geom_ConicalSurface)::DownCast(s)) {
        const gp_Ax3& ax = k->Position();
        // A cone's record carries its radius as the length of the major axis. A frame set at the
        // apex has radius 0 and so no such axis, and the record has to be made from another
        // section.
        const double r = k->RefRadius();
        if (r <= 0)
            ref.record = coneRecordOffApex(*k, f);
        else
            ref.record = new CONE(pos(ax.Location()), unit(ax.Direction()), vec(ax.XDirection(), r), 1,
                                  std::sin(k->SemiAngle()), std::cos(k->SemiAngle()), r, !ax.Direct());
    } else if (auto sp = Handle(Geom_SphericalSurface)::DownCast(s)) {
        const gp_Ax3& ax = sp->Position();
        // A left-handed frame turns the normal inwards, which the record expresses by a negative
        // radius, the counterpart of the sign test in surfaceOf.
        ref.record = new SPHERE(pos(ax.Location()), ax.Direct() ? sp->Radius() : -sp->Radius(),
                                unit(ax.XDirection()), unit(ax.Direction()));
    } else if (auto t = Handle(Geom_ToroidalSurface)::DownCast(s)) {
        const gp_Ax3& ax = t->Position();
        ref.record = new TORUS(pos(ax.Location()), unit(ax.Direction()), t->MajorRadius(), t->MinorRadius(),
                               unit(ax.XDirection()));
        // The torus keeps its positive minor radius and reports the left-handed frame through the
        // flag instead.
        ref.flipped = !ax.Direct();
    } else {
        Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(s);
        if (b.IsNull())
            b = GeomConvert::SurfaceToBSplineSurface(s);
        ref.record = splineOf(b);
    }
    // Two faces on one handle thereby share a record, with the same flag.
    if (!located)
        fresh[s.get()] = ref;
    return ref;
}

// The engine's solid classifier, which its booleans run on every operand,
// shoots its first ray from a point in the shell's first face and classifies
// the ray's hits on the faces it meets: from a face of many loops (a plate's
// face with its holes) that costs most, from a plane of few edges least.
std::size_t leadingFace(const std::vector<FACE*>& faces) {
    std::size_t best = 0, bestCost = std::numeric_limits<std::size_t>::max();
    for (std::size_t i = 0; i < faces.size(); ++i) {
        std::size_t coedges = 0;
        // The guards bound the walk, so a chain that never closes or ends cannot hang the
        // conversion.
        int guard = 0;
        for (LOOP* l = faces[i]->loop(); l && guard++ < kChainLimit; l = l->next()) {
            int g = 0;
            for (COEDGE* c = l->start(); c && g++ < kChainLimit;) {
                ++coedges;
                c = c->next();
                if (c == l->start())
                    break;
            }
        }
        // Curved faces come after planes; a face without loops is a whole surface.
        const std::size_t cost = (is_PLANE(faces[i]->geometry()) && coedges ? 0 : kChainLimit) + coedges;
        // A plane with 4 edges costs 4, one with 4 edges and 50 round holes costs 54, and a
        // four-sided cylinder face costs kChainLimit + 4. Ties keep the earlier face. An empty
        // list would give index 0, so callers pass at least one face.
        if (cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    return best;
}

// Takes the shell's own faces and then those of its subshells, depth first, as both may hold faces
// of the same shell. The engine has no subshells, so that grouping is flattened here and does not
// come back from fromShape.
void collectShellFaces(SHELL* shell, std::vector<FACE*>& faces) {
    for (FACE* f : chainFrom(shell->face()))
        faces.push_back(f);
    std::function<void(SUBSHELL*)> walk = [&](SUBSHELL* first) {
        for (SUBSHELL* s : siblingsFrom(first)) {
            for (FACE* f : chainFrom(s->face()))
                faces.push_back(f);
            walk(s->child());
        }
    };
    walk(shell->subshell());
}

// The translation fills the fourth column. A gp_Trsf can hold rotation, mirroring, uniform scale
// and translation but no shear, and placedByTransform refuses shears before it calls this.
gp_Trsf trsfOf(const SPAtransf& t) {
    gp_Trsf out;
    const SPAvector &x = t.row(0), &y = t.row(1), &z = t.row(2), &o = t.translation();
    // Rows are the images of the axes; the engine takes columns.
    out.SetValues(x.x(), y.x(), z.x(), o.x(), x.y(), y.y(), z.y(), o.y(), x.z(), y.z(), z.z(), o.z());
    return out;
}

// The shape fix makes a missing curve on a curved face by interpolating a
// few points of the edge: between them a circle on a sphere that is no
// latitude strays from its edge by up to 1e-2, which moves the face's area
// and the solid's volume and which the engine's check of the edge, sampling
// as sparsely, does not see. An approximation held to the tolerance all
// along the edge goes in first; where none is found the fix makes its own.
void addCloseCurveOnSurface(const TopoDS_Edge& edge, const TopoDS_Face& face, double tol) {
    // A degenerated edge has no curve in space to project.
    if (BRep_Tool::Degenerated(edge))
        return;
    double c0 = 0, c1 = 0;
    // An edge that already has a curve on this face keeps it.
    if (!BRep_Tool::CurveOnSurface(edge, face, c0, c1).IsNull())
        return;
    double first = 0, last = 0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
    TopLoc_Location at;
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face, at);
    // The distances below are measured on the bare surface, without a location, so a located
    // surface is left to the fix.
    if (curve.IsNull() || surface.IsNull() || !at.IsIdentity() || !(last > first))
        return;
    // Goes in as the tolerance asked of the projection and may come back changed. A tenth of tol
    // leaves room for the check below to pass.
    double achieved = 0.1 * tol;
    Handle(Geom2d_Curve) pcurve;
    try {
        pcurve = GeomProjLib::Curve2d(curve, first, last, surface, achieved);
    } catch (const Standard_Failure&) {
        return;
    }
    if (pcurve.IsNull())
        return;
    // Gives 98 points with both ends included, dense enough to catch a curve that bulges between a
    // few exact points. One point farther off than tol discards the curve.
    const int samples = 97;
    for (int i = 0; i <= samples; ++i) {
        const double t = first + (last - first) * i / samples;
        // Both curves are read at the same t: it is not enough that they trace the same path, they
        // must agree parameter by parameter.
        const gp_Pnt2d uv = pcurve->Value(t);
        if (surface->Value(uv.X(), uv.Y()).Distance(curve->Value(t)) > tol)
            return;
    }
    BRep_Builder().UpdateEdge(edge, pcurve, face, BRep_Tool::Tolerance(edge));
}

} // namespace

// Expects a curve that is not periodic, because a periodic one lists fewer poles than its unrolled
// form needs; intcurveOf unrolls it first.
BsplineCurve bsplineDataOf(const Handle(Geom_BSplineCurve) & b) {
    BsplineCurve d;
    d.degree = b->Degree();
    d.rational = b->IsRational();
    d.form = b->IsClosed() ? BsForm::Closed : BsForm::Open;
    for (int i = 1; i <= b->NbKnots(); ++i) {
        d.knots.push_back(b->Knot(i));
        int m = b->Multiplicity(i);
        if (i == 1 || i == b->NbKnots())
            --m; // the outermost knot of each end is implied
        d.mults.push_back(m);
    }
    for (int i = 1; i <= b->NbPoles(); ++i) {
        d.ctrlpts.push_back(pos(b->Pole(i)));
        if (d.rational)
            d.weights.push_back(b->Weight(i));
    }
    return d;
}

// Unrolling changes the curve in place, so it is done on a copy while the shape goes on using the
// original.
INTCURVE* intcurveOf(const Handle(Geom_BSplineCurve) & in) {
    Handle(Geom_BSplineCurve) b = Handle(Geom_BSplineCurve)::DownCast(in->Copy());
    if (b->IsPeriodic())
        b->SetNotPeriodic();
    return new INTCURVE(bsplineDataOf(b));
}

// The key leaves out orientation and location, so an edge met forward in one face and reversed in
// the next has one key. Sharing between faces, seams and partners are all found through that. The
// address is meaningful only while the shape lives.
const void* shapeKey(const TopoDS_Shape& s) {
    return s.TShape().get();
}

namespace {

// The stages of toShape, in the order it runs them: vertices, edges and faces
// as the shells ask for them, the shells, solids and wires, the curves on
// planes, the fixes, the mending of edge curves, the images of our records,
// and the body's placement.
struct ShapeBuild {
    explicit ShapeBuild(ShapeMap& m) : map(m) {}

    // Filled as the stages run. It has to arrive without entries, since recordImages looks up each
    // listed vertex and edge among those built here and pairs faces by index.
    ShapeMap& map;
    const double tol = SPAresabs;
    BRep_Builder b;
    // One engine shape per entity. Handing out the same vertex or edge to each user is what joins
    // neighbouring faces; equal but separate edges would leave the shell open.
    std::unordered_map<const ENTITY*, TopoDS_Vertex> vertices;
    std::unordered_map<const ENTITY*, TopoDS_Edge> edges;
    // Runs in step with map.faces: entry i of both stands for the same face.
    std::vector<std::pair<FACE*, TopoDS_Face>> faces;
    std::unordered_map<const CURVE*, GeomCurve> curves;
    std::unordered_map<const SURFACE*, GeomSurface> surfaces;
    // Stays null if no fix ran; the shapes built here are then their own images.
    Handle(BRepTools_History) history;

    TopoDS_Vertex vertexOf(VERTEX* v) {
        if (!v || !v->geometry())
            throw KernelError(err::BadTopology, "edge without its vertices");
        auto it = vertices.find(v);
        if (it != vertices.end())
            return it->second;
        TopoDS_Vertex out;
        b.MakeVertex(out, pnt(v->geometry()->coords()), tol);
        vertices.emplace(v, out);
        // Listed with no images for now; recordImages fills them in once the fixes have settled
        // the final shapes.
        map.vertices.push_back({v, {}});
        return out;
    }
    TopoDS_Edge edgeOf(EDGE* e) {
        if (!e)
            throw KernelError(err::BadTopology, "coedge without edge");
        auto it = edges.find(e);
        if (it != edges.end())
            return it->second;
        // An edge that is a mere point has no curve to build on, so it is made from its vertex
        // alone and needs no entry among the curves.
        if (isPointEdge(e)) {
            TopoDS_Edge out = pointEdge(vertexOf(e->start()), tol);
            edges.emplace(e, out);
            map.edges.push_back({e, {}});
            return out;
        }
        auto cit = curves.find(e->geometry());
        if (cit == curves.end()) {
            cit = curves.emplace(e->geometry(), curveOf(e->geometry())).first;
            map.curves[cit->second.geom.get()] = cit->second.ref;
            // The map's key is a bare address. If the handle were released, a later curve could be
            // given the same address and be taken for this record.
            map.keep.push_back(cit->second.geom);
        }
        const GeomCurve& gc = cit->second;
        double p0 = gc.ref.scale * e->start_param() + gc.ref.offset;
        double p1 = gc.ref.scale * e->end_param() + gc.ref.offset;
        // Other writers store circles as -pi..pi and the like; the face fix
        // moves such a range into the base period when it adds a seam but
        // leaves the curves on the faces where they were.
        if (gc.geom->IsPeriodic() && std::isfinite(p0) && std::isfinite(p1)) {
            const double period = gc.geom->Period();
            // A range of -pi..pi has its start at -0.5 periods, which floors to -1, and moves to
            // pi..3 pi. The small addition counts a start a hair below 0 as 0 and so spares it a
            // full turn. Both ends move together, so the length stays.
            const double shift = std::floor(p0 / period + kRoundoff) * period;
            p0 -= shift;
            p1 -= shift;
        }
        TopoDS_Vertex v0 = vertexOf(e->start()), v1 = vertexOf(e->end());
        // The engine's edge is built along its curve from p0 to p1. For a REVERSED record the end
        // vertex therefore sits at p0, and the edge is turned once finished so that it runs from
        // the start vertex again.
        if (e->sense() == REVERSED)
            std::swap(v0, v1);
        TopoDS_Edge out;
        b.MakeEdge(out, gc.geom, tol);
        b.Add(out, v0.Oriented(TopAbs_FORWARD));
        b.Add(out, v1.Oriented(TopAbs_REVERSED));
        b.Range(out, p0, p1);
        // A closed edge's one vertex takes its ends from the range.
        if (!v0.IsSame(v1)) {
            b.UpdateVertex(v0, p0, out, tol);
            b.UpdateVertex(v1, p1, out, tol);
        }
        if (e->sense() == REVERSED)
            out.Reverse();
        edges.emplace(e, out);
        map.edges.push_back({e, {}});
        return out;
    }
    TopoDS_Face faceOf(FACE* f) {
        auto sit = surfaces.find(f->geometry());
        GeomSurface gs;
        if (sit == surfaces.end()) {
            sit = surfaces.emplace(f->geometry(), surfaceOf(f->geometry())).first;
            // Listed so that a face which comes back on this handle finds its record and its flag.
            map.surfaces[sit->second.geom.get()] = SurfaceRef{f->geometry(), sit->second.flipped};
            map.keep.push_back(sit->second.geom);
            gs = sit->second;
        } else {
            gs = sit->second;
            // The engine keeps one curve on a surface per edge and surface
            // handle. An edge between two faces of one closed surface needs
            // one per face (u = 0 for one, u = 2 pi for the other), so every
            // further face of a closed surface gets a handle of its own.
            if (gs.geom->IsUPeriodic() || gs.geom->IsVPeriodic() || gs.geom->IsUClosed() ||
                gs.geom->IsVClosed()) {
                gs.geom = Handle(Geom_Surface)::DownCast(gs.geom->Copy());
                map.surfaces[gs.geom.get()] = SurfaceRef{f->geometry(), gs.flipped};
                map.keep.push_back(gs.geom);
            }
        }
        // Two turns cancel: a REVERSED face on a flipped surface is a forward face for the engine.
        const bool reversed = (f->sense() == REVERSED) != gs.flipped;
        TopoDS_Face out;
        if (!f->loop() && is_TORUS(f->geometry())) {
            // A natural-bounds torus face from the face maker fails in
            // booleans; the primitive's face (oriented outwards) does not.
            auto* t = static_cast<TORUS*>(f->geometry());
            BRepPrimAPI_MakeTorus maker(gp_Ax2(pnt(t->centre()), dir(t->normal()), dir(t->uv_oridir())),
                                        t->major_radius(), std::abs(t->minor_radius()));
            TopExp_Explorer fx(maker.Shape(), TopAbs_FACE);
            if (!fx.More())
                throw KernelError(err::EngineFailure, "torus");
            out = TopoDS::Face(fx.Current());
            Handle(Geom_Surface) made = basisSurface(BRep_Tool::Surface(out));
            // The primitive brings its own surface, not the one in gs, so that one has to be
            // listed as well, or the TORUS record would not be found on the way back.
            map.surfaces[made.get()] = SurfaceRef{t, out.Orientation() == TopAbs_REVERSED};
            map.keep.push_back(made);
        } else if (!f->loop()) {
            // A face without loops is the whole surface, and the maker bounds it by the surface's
            // natural limits.
            out = BRepBuilderAPI_MakeFace(gs.geom, tol).Face();
        } else {
            b.MakeFace(out, gs.geom, tol);
            for (LOOP* l : chainFrom(f->loop())) {
                TopoDS_Wire w;
                b.MakeWire(w);
                for (COEDGE* c : ringFrom(l->start())) {
                    TopoDS_Edge e = edgeOf(c->edge());
                    if (c->sense() == REVERSED)
                        e.Reverse();
                    // Turning the face at the end also turns its edges as seen from outside.
                    // Turning them here beforehand cancels that, so the loops keep the direction
                    // our coedges give them.
                    if (reversed)
                        e.Reverse();
                    b.Add(w, e);
                }
                w.Closed(Standard_True);
                b.Add(out, w);
            }
            addApexLoop(out, tol);
        }
        if (reversed)
            out.Reverse();
        // The two lists must grow together; recordImages relies on equal positions.
        faces.push_back({f, out});
        map.faces.push_back({f, {}});
        return out;
    }
    // The edges come from the same table as those of the faces, so a wire that touches a face
    // shares its edge or vertex with it.
    TopoDS_Wire wireOf(WIRE* w) {
        TopoDS_Wire out;
        b.MakeWire(out);
        for (COEDGE* c : ringFrom(w->coedge())) {
            TopoDS_Edge e = edgeOf(c->edge());
            if (c->sense() == REVERSED)
                e.Reverse();
            b.Add(out, e);
        }
        return out;
    }

    TopoDS_Compound shells(BODY* body);
    void curvesOnPlanes();
    TopoDS_Shape fixes(const TopoDS_Compound& all);
    void recordImages(const TopoDS_Shape& fixed);
};

TopoDS_Compound ShapeBuild::shells(BODY* body) {
    TopoDS_Compound all;
    b.MakeCompound(all);
    for (LUMP* l : chainFrom(body->lump())) {
        std::vector<TopoDS_Shell> shells;
        // One double-sided face makes the whole lump a sheet. Its shells then go loose into the
        // compound, which fromShape reads as double-sided again.
        bool solid = true;
        for (SHELL* s : chainFrom(l->shell())) {
            std::vector<FACE*> fs;
            collectShellFaces(s, fs);
            if (!fs.empty()) {
                TopoDS_Shell sh;
                b.MakeShell(sh);
                std::vector<TopoDS_Face> made;
                for (FACE* f : fs) {
                    if (f->sides() == DOUBLE_SIDED)
                        solid = false;
                    made.push_back(faceOf(f));
                }
                const std::size_t lead = leadingFace(fs);
                // The lead face goes in first because the classifier starts from the shell's first
                // face; the rest follow in their own order.
                b.Add(sh, made[lead]);
                for (std::size_t i = 0; i < made.size(); ++i)
                    if (i != lead)
                        b.Add(sh, made[i]);
                shells.push_back(sh);
            }
            for (WIRE* w : chainFrom(s->wire()))
                b.Add(all, wireOf(w));
        }
        // A lump that holds nothing but wires has put them into the compound already and needs no
        // solid.
        if (shells.empty())
            continue;
        // The shells of a lump share one solid, so that a void stays a void in its outer shell and
        // does not become a body of its own.
        if (solid) {
            TopoDS_Solid so;
            b.MakeSolid(so);
            for (const TopoDS_Shell& sh : shells)
                b.Add(so, sh);
            b.Add(all, so);
        } else {
            for (const TopoDS_Shell& sh : shells)
                b.Add(all, sh);
        }
    }
    for (WIRE* w : chainFrom(body->wire()))
        b.Add(all, wireOf(w));
    return all;
}

void ShapeBuild::curvesOnPlanes() {
    // Curves on planes are stored once here; the engine would otherwise
    // project them afresh each time it asks. Vertices off their curves by
    // more than their tolerance (files of other programs) get a wider one.
    ShapeFix_Edge edgeFix;
    // Runs before the curves on the faces are made and reaches the shared edges, so every face
    // that uses them sees the widened vertices.
    for (const auto& entry : edges)
        edgeFix.FixVertexTolerance(entry.second);
    for (const auto& entry : faces) {
        const TopoDS_Face& face = entry.second;
        if (!Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face)).IsNull())
            for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next())
                BRepLib::BuildPCurveForEdgeOnPlane(TopoDS::Edge(ex.Current()), face);
        else if (BRep_Tool::Surface(face)->IsKind(STANDARD_TYPE(Geom_ElementarySurface))) {
            // Edges the face runs along both ways are the fix's to make seams of.
            std::unordered_map<const void*, int> uses;
            // Both runs of a seam have the same key, so a seam counts 2 and is passed over below,
            // while a plain border edge counts 1.
            for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next())
                ++uses[shapeKey(ex.Current())];
            for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next())
                if (uses[shapeKey(ex.Current())] == 1)
                    addCloseCurveOnSurface(TopoDS::Edge(ex.Current()), face, tol);
        }
    }
}

TopoDS_Shape ShapeBuild::fixes(const TopoDS_Compound& all) {
    // Without edges, as in a whole sphere, there is nothing to repair and the compound goes on
    // unchanged.
    bool needsFix = !edges.empty();
    TopoDS_Shape fixed = all;
    // Faces on planes, cylinders, cones, spheres and tori get their curves,
    // seams and degenerate edges face by face, through one context so that
    // neighbours keep sharing their edges; our shells are consistently
    // oriented and our loops do not cross, so only those repairs run. Other
    // surfaces take curves found by approximation, which only the whole fix
    // over the shape makes agree with their edges. Faces on natural bounds
    // (whole spheres and tori) are complete as the engine makes them;
    // fixing them only spoils their seams.
    bool elementary = true;
    // A single bounded face on another kind of surface sends the entire body through the whole
    // fix, because its neighbours share edges with it.
    for (const auto& [ours, face] : faces)
        if (ours->loop() && !BRep_Tool::Surface(face)->IsKind(STANDARD_TYPE(Geom_ElementarySurface)))
            elementary = false;
    if (needsFix && !elementary) {
        ShapeFix_Shape fix(all);
        // The context is made here, not left to the fix, so that its history can be read
        // afterwards.
        Handle(ShapeBuild_ReShape) context = new ShapeBuild_ReShape();
        fix.SetContext(context);
        fix.SetPrecision(tol);
        fix.SetMaxTolerance(kWidestTolerance);
        fix.Perform();
        fixed = fix.Shape();
        history = context->History();
    } else if (needsFix) {
        Handle(ShapeBuild_ReShape) context = new ShapeBuild_ReShape();
        for (const auto& [ours, face] : faces) {
            if (!ours->loop() || !Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face)).IsNull())
                continue;
            // An earlier neighbour may have had a shared edge replaced. Applying the context first
            // gives this face the replacement; working on the old edge would break the sharing.
            const TopoDS_Face current = TopoDS::Face(context->Apply(face));
            if (const TopoDS_Face wall = wallWithSeam(ours, current, tol); !wall.IsNull()) {
                // A wall handled this way must be entered in the context by hand, and then skips
                // the general fix.
                context->Replace(current, wall);
                continue;
            }
            ShapeFix_Face fix;
            fix.SetContext(context);
            fix.SetPrecision(tol);
            fix.SetMaxTolerance(kWidestTolerance);
            // A mode of 0 switches its repair off. These repairs could split, drop or reorder
            // loops that are already right.
            fix.FixIntersectingWiresMode() = 0;
            fix.FixLoopWiresMode() = 0;
            fix.FixSplitFaceMode() = 0;
            fix.FixSmallAreaWireMode() = 0;
            // Our loops run with the face on their left already; the fix
            // would judge them by their area in the parameter plane, which
            // on a closed surface cannot tell a hole from a cap.
            fix.FixOrientationMode() = 0;
            Handle(ShapeFix_Wire) wireFix = fix.FixWireTool();
            wireFix->FixSelfIntersectionMode() = 0;
            wireFix->FixNotchedEdgesMode() = 0;
            wireFix->FixSelfIntersectingEdgeMode() = 0;
            wireFix->FixIntersectingEdgesMode() = 0;
            wireFix->FixNonAdjacentIntersectingEdgesMode() = 0;
            fix.Init(current);
            fix.Perform();
        }
        // The loop above recorded replacements only; this step builds the compound out of them,
        // with its shells and solids.
        fixed = context->Apply(all);
        history = context->History();
    }
    return fixed;
}

// Edges whose curves on their faces the fix made or moved may have lost
// the agreement of those curves with the edge's own; the booleans read
// one against the other, so it is mended here or the body refused.
void mendEdgeCurves(const TopoDS_Shape& fixed) {
    // The map holds an edge once however many faces use it, so shared edges are mended once. Its
    // indices start at 1.
    TopTools_IndexedMapOfShape fixedEdges;
    TopExp::MapShapes(fixed, TopAbs_EDGE, fixedEdges);
    ShapeFix_Edge sameFix;
    for (int i = 1; i <= fixedEdges.Extent(); ++i) {
        const TopoDS_Edge& e = TopoDS::Edge(fixedEdges(i));
        // Degenerated edges have no curve in space to agree with. The flags tell whether the
        // curves match in parameter and in range, and edges that have both need no work.
        if (BRep_Tool::Degenerated(e) || (BRep_Tool::SameParameter(e) && BRep_Tool::SameRange(e)))
            continue;
        sameFix.FixSameParameter(e);
        // The flags are read again because the repair can fail. Refusing the body here is better
        // than a boolean that works from contradictory curves.
        if (!BRep_Tool::SameParameter(e) || !BRep_Tool::SameRange(e))
            throw KernelError(err::EdgeCurvesDisagree);
    }
}

void ShapeBuild::recordImages(const TopoDS_Shape& fixed) {
    // The fix's history answers a reversed face with images as if it were
    // forward; each image takes its sense from where it sits in the result.
    std::unordered_map<const void*, TopAbs_Orientation> placed;
    // If one face sits in the result more than once, the first place found gives the orientation.
    for (TopExp_Explorer fx(fixed, TopAbs_FACE); fx.More(); fx.Next())
        placed.emplace(shapeKey(fx.Current()), fx.Current().Orientation());

    auto imagesOf = [&](const TopoDS_Shape& s) {
        std::vector<TopoDS_Shape> out;
        // A removed shape has no image, so its entity stays listed with an empty list. Readers of
        // the map must expect that.
        if (!history.IsNull() && history->IsRemoved(s))
            return out;
        // One shape may have become several, for instance an edge that was split, and all of them
        // are kept. A shape the history does not mention is its own image.
        if (!history.IsNull() && history->HasModified() && !history->Modified(s).IsEmpty()) {
            for (const TopoDS_Shape& m : history->Modified(s))
                out.push_back(m);
        } else {
            out.push_back(s);
        }
        return out;
    };
    for (auto& [e, images] : map.vertices)
        images = imagesOf(vertices.at(e));
    for (auto& [e, images] : map.edges)
        images = imagesOf(edges.at(e));
    for (std::size_t i = 0; i < faces.size(); ++i) {
        map.faces[i].second = imagesOf(faces[i].second);
        // An image that is not found in the result keeps the orientation it has.
        for (TopoDS_Shape& image : map.faces[i].second)
            if (auto at = placed.find(shapeKey(image)); at != placed.end())
                image.Orientation(at->second);
        // The fix may put a face on a new handle of the same surface.
        FACE* f = faces[i].first;
        for (const TopoDS_Shape& image : map.faces[i].second) {
            Handle(Geom_Surface) s = basisSurface(BRep_Tool::Surface(TopoDS::Face(image)));
            if (!s.IsNull() && !map.surfaces.count(s.get())) {
                // The new handle stands for the same surface, so it takes the record and the flag
                // that surfaceOf worked out for the original.
                map.surfaces[s.get()] = SurfaceRef{f->geometry(), surfaces.at(f->geometry()).flipped};
                map.keep.push_back(s);
            }
        }
    }
}

// The shape moved to the body's placement, with the images following it.
TopoDS_Shape placedByTransform(BODY* body, const TopoDS_Shape& fixed, ShapeMap& map) {
    // A body without a transform, or with an identity, skips this step and keeps its links from
    // engine geometry to our records.
    if (TRANSFORM* t = body->transform(); t && !t->transform().identity()) {
        if (t->transform().shear())
            throw KernelError(err::NonSimilarity);
        // The last argument asks for copied geometry, so the unplaced shape is not changed by the
        // move.
        BRepBuilderAPI_Transform move(fixed, trsfOf(t->transform()), Standard_True);
        TopoDS_Shape moved = move.Shape();
        // Each list of images is replaced by its moved counterparts, in the same order. Left as
        // they were, the images would point to shapes that are not part of the returned one.
        auto follow = [&](std::vector<TopoDS_Shape>& images) {
            std::vector<TopoDS_Shape> next;
            for (const TopoDS_Shape& s : images)
                for (const TopoDS_Shape& m : move.Modified(s))
                    next.push_back(m);
            images = next;
        };
        for (auto& entry : map.vertices)
            follow(entry.second);
        for (auto& entry : map.edges)
            follow(entry.second);
        for (auto& entry : map.faces)
            follow(entry.second);
        // Moved geometry is new geometry: nothing comes back as the old records.
        map.curves.clear();
        map.surfaces.clear();
        return moved;
    }
    return fixed;
}

} // namespace

// The order is binding. Curves on faces go in before the fixes, which would otherwise make coarser
// ones; edges are mended after the fixes that may disturb them; images are recorded from the final
// topology; and placement comes last, because it moves those images. Failures are thrown as
// KernelError or engine exceptions, so callers need a guard, and map may then be half filled.
TopoDS_Shape toShape(BODY* body, ShapeMap& map) {
    if (!body)
        throw KernelError(err::NullArgument);
    ShapeBuild build(map);
    const TopoDS_Compound all = build.shells(body);
    build.curvesOnPlanes();
    const TopoDS_Shape fixed = build.fixes(all);
    mendEdgeCurves(fixed);
    build.recordImages(fixed);
    return placedByTransform(body, fixed, map);
}

namespace {

struct Builder {
    // May be null, in which case new records are made for all geometry.
    const ShapeMap* known;
    // From shape key to our entity. It makes shared shapes come out as one record, marks faces
    // already taken, and tells the caller what each shape became.
    ResultMap& made;
    std::map<const Geom_Curve*, CURVE*> freshCurves;
    // One record per engine handle within this conversion, so that faces on a common surface go on
    // sharing it.
    std::map<const Geom_Surface*, SurfaceRef> freshSurfaces;
    // The coedges of faces by edge, collected as loops are made and joined by linkPartners once
    // the faces are done.
    std::unordered_map<const void*, std::vector<COEDGE*>> coedgesOfEdge;

    VERTEX* vertexOf(const TopoDS_Vertex& v) {
        auto it = made.find(shapeKey(v));
        if (it != made.end())
            return static_cast<VERTEX*>(it->second);
        auto* out = new VERTEX(new APOINT(pos(BRep_Tool::Pnt(v))));
        made[shapeKey(v)] = out;
        return out;
    }

    EDGE* edgeOf(const TopoDS_Edge& e) {
        auto it = made.find(shapeKey(e));
        if (it != made.end())
            return static_cast<EDGE*>(it->second);
        // Read forward, the vertices and the range both follow the curve, so the EDGE can be
        // FORWARD in each case. The direction in which a loop runs along it goes into the COEDGE.
        TopoDS_Edge fwd = TopoDS::Edge(e.Oriented(TopAbs_FORWARD));
        TopoDS_Vertex v0, v1;
        TopExp::Vertices(fwd, v0, v1);
        if (v0.IsNull() || v1.IsNull())
            throw KernelError(err::BadTopology, "edge without vertices");
        double t0 = 0, t1 = 0;
        CURVE* curve = curveRecord(fwd, known, t0, t1, freshCurves);
        VERTEX* a = vertexOf(v0);
        VERTEX* b = v0.IsSame(v1) ? a : vertexOf(v1);
        auto* out = new EDGE(a, b, curve, FORWARD, t0, t1);
        // A vertex and an edge point back to one user only; the first that comes stays.
        if (!a->edge())
            a->set_edge(out);
        if (!b->edge())
            b->set_edge(out);
        made[shapeKey(e)] = out;
        return out;
    }

    LOOP* loopOf(const std::vector<TopoDS_Edge>& cycle) {
        COEDGE* first = nullptr;
        COEDGE* prev = nullptr;
        for (const TopoDS_Edge& e : cycle) {
            EDGE* edge = edgeOf(e);
            auto* c =
                new COEDGE(edge, e.Orientation() == TopAbs_REVERSED ? REVERSED : FORWARD, prev, nullptr);
            if (!edge->coedge())
                edge->set_coedge(c);
            coedgesOfEdge[shapeKey(e)].push_back(c);
            if (!first)
                first = c;
            prev = c;
        }
        if (!first)
            return nullptr;
        // Closes the ring. A loop of one edge, such as a circle, has first and prev equal and so
        // points to itself both ways.
        prev->set_next(first);
        first->set_previous(prev);
        auto* loop = new LOOP(first, nullptr);
        return loop;
    }

    FACE* faceOf(const TopoDS_Face& f, bool doubleSided) {
        SurfaceRef s = surfaceRecord(f, known, freshSurfaces);
        // The same rule as in ShapeBuild::faceOf, read the other way: a reversed engine face on a
        // flipped surface is FORWARD for us.
        const bool reversed = (f.Orientation() == TopAbs_REVERSED) != s.flipped;
        std::vector<LOOP*> loops;
        // A seam is an edge the face runs along both ways. An edge that only
        // kept the two curves of a seam it once was is a boundary like any other.
        std::unordered_map<const void*, int> ways;
        // Forward sets bit 1 and any other orientation bit 2, so 3 means both ways. It is counted
        // over the whole face, before the wires are taken apart.
        for (TopExp_Explorer ex(f, TopAbs_EDGE); ex.More(); ex.Next())
            ways[shapeKey(ex.Current())] |= ex.Current().Orientation() == TopAbs_FORWARD ? 1 : 2;
        // The explorer passes the face's orientation on to its wires and edges, so these already
        // run as seen from a reversed face and are not turned again.
        for (TopExp_Explorer wx(f, TopAbs_WIRE); wx.More(); wx.Next()) {
            const TopoDS_Wire& w = TopoDS::Wire(wx.Current());
            std::vector<TopoDS_Edge> ordered;
            for (BRepTools_WireExplorer ex(w, f); ex.More(); ex.Next()) {
                // The explorer's own orientation guesses from the vertices,
                // which a closed edge cannot tell; the wire's is the truth.
                TopoDS_Edge e = TopoDS::Edge(ex.Current());
                if (BRep_Tool::Degenerated(e) || ways[shapeKey(e)] == 3)
                    continue;
                // Internal and external edges bound nothing and cannot be part of a loop.
                if (e.Orientation() != TopAbs_FORWARD && e.Orientation() != TopAbs_REVERSED)
                    continue;
                ordered.push_back(e);
            }
            // What is left may be several closed cycles (the rims of a seamless
            // face, a hole the seam ran through), in any order: each cycle
            // follows its vertices, taking the next edge in wire order where
            // two leave the same vertex.
            const std::size_t n = ordered.size();
            std::vector<bool> used(n, false);
            // A cylinder's wall has one wire of rim, seam, rim, seam. With the seam gone two
            // closed edges remain, each of which ends where it starts, and the face gets two
            // loops.
            for (std::size_t first = 0; first < n; ++first) {
                if (used[first])
                    continue;
                const TopoDS_Vertex start = TopExp::FirstVertex(ordered[first], Standard_True);
                std::vector<TopoDS_Edge> cycle;
                for (std::size_t at = first; at < n;) {
                    used[at] = true;
                    cycle.push_back(ordered[at]);
                    const TopoDS_Vertex end = TopExp::LastVertex(ordered[at], Standard_True);
                    if (end.IsSame(start))
                        break;
                    std::size_t next = n;
                    // Looks on from the current edge and wraps round: with 5 edges and at = 3 the
                    // order is 4, 0, 1, 2. Starting beyond the current edge keeps the wire's order
                    // where several edges leave a vertex. With no match next stays n and ends the
                    // walk.
                    for (std::size_t k = 1; k < n && next == n; ++k) {
                        const std::size_t c = (at + k) % n;
                        if (!used[c] && TopExp::FirstVertex(ordered[c], Standard_True).IsSame(end))
                            next = c;
                    }
                    at = next;
                }
                if (LOOP* l = loopOf(cycle))
                    loops.push_back(l);
            }
        }
        for (std::size_t i = 0; i + 1 < loops.size(); ++i)
            loops[i]->set_next(loops[i + 1]);
        auto* face = new FACE(loops.empty() ? nullptr : loops.front(), nullptr, s.record,
                              reversed ? REVERSED : FORWARD);
        for (LOOP* l : loops)
            l->set_face(face);
        // Sheets are seen from both sides, with empty space on either.
        if (doubleSided) {
            face->set_sides(DOUBLE_SIDED);
            face->set_cont(BOTH_OUTSIDE);
        }
        made[shapeKey(f)] = face;
        return face;
    }

    SHELL* shellOf(const TopoDS_Shape& shell, bool doubleSided) {
        std::vector<FACE*> faces;
        for (TopExp_Explorer fx(shell, TopAbs_FACE); fx.More(); fx.Next()) {
            // A face already made belongs to another shell and cannot be chained twice. If nothing
            // is left the result is null, and fromShape then adds no shell.
            if (made.count(shapeKey(fx.Current())))
                continue;
            faces.push_back(faceOf(TopoDS::Face(fx.Current()), doubleSided));
        }
        if (faces.empty())
            return nullptr;
        for (std::size_t i = 0; i + 1 < faces.size(); ++i)
            faces[i]->set_next(faces[i + 1]);
        return new SHELL(faces.front(), nullptr, nullptr);
    }

    WIRE* wireOf(const TopoDS_Shape& w) {
        COEDGE* first = nullptr;
        COEDGE* prev = nullptr;
        // Also takes a single edge, since an explorer started on an edge finds that edge itself;
        // fromShape uses this for edges outside wires.
        for (TopExp_Explorer ex(w, TopAbs_EDGE); ex.More(); ex.Next()) {
            TopoDS_Edge e = TopoDS::Edge(ex.Current());
            EDGE* edge = edgeOf(e);
            auto* c =
                new COEDGE(edge, e.Orientation() == TopAbs_REVERSED ? REVERSED : FORWARD, prev, nullptr);
            if (!edge->coedge())
                edge->set_coedge(c);
            if (!first)
                first = c;
            prev = c;
        }
        if (!first)
            return nullptr;
        // A closed chain is a ring; an open one ends at null.
        if (first->start() == prev->end()) {
            prev->set_next(first);
            first->set_previous(prev);
        }
        auto* wire = new WIRE(first, nullptr);
        // Set after the ring is closed. These coedges are not entered in coedgesOfEdge, so edges
        // of wires get no partners.
        for (COEDGE* c : ringFrom(first))
            c->set_owner(wire);
        return wire;
    }

    void linkPartners() {
        for (auto& [key, list] : coedgesOfEdge) {
            if (list.size() < 2)
                continue;
            // The partners form a ring. Two faces at an edge point to each other; with three it
            // runs 0, 1, 2 and back to 0. An edge used once, the border of a sheet, is skipped
            // above.
            for (std::size_t i = 0; i < list.size(); ++i)
                list[i]->set_partner(list[(i + 1) % list.size()]);
        }
    }
};

} // namespace

BODY* fromShape(const TopoDS_Shape& shape, const ShapeMap* known, ResultMap& made) {
    Builder b{known, made, {}, {}, {}};
    auto* body = new BODY();
    std::vector<LUMP*> lumps;
    // A solid becomes a lump of its own, with its shells chained in the order the engine lists
    // them.
    for (TopExp_Explorer sx(shape, TopAbs_SOLID); sx.More(); sx.Next()) {
        std::vector<SHELL*> shells;
        for (TopExp_Explorer hx(sx.Current(), TopAbs_SHELL); hx.More(); hx.Next())
            if (SHELL* s = b.shellOf(hx.Current(), false))
                shells.push_back(s);
        if (shells.empty())
            continue;
        for (std::size_t i = 0; i + 1 < shells.size(); ++i)
            shells[i]->set_next(shells[i + 1]);
        lumps.push_back(new LUMP(shells.front(), nullptr));
    }
    // Skips shells inside solids, so what remains are sheets, and their faces are made
    // double-sided. This mirrors how toShape leaves the shells of a sheet lump outside a solid.
    for (TopExp_Explorer hx(shape, TopAbs_SHELL, TopAbs_SOLID); hx.More(); hx.Next())
        if (SHELL* s = b.shellOf(hx.Current(), true))
            lumps.push_back(new LUMP(s, nullptr));
    // A bare face gets a shell and a lump of its own, because a FACE cannot hang on a body
    // directly.
    for (TopExp_Explorer fx(shape, TopAbs_FACE, TopAbs_SHELL); fx.More(); fx.Next()) {
        if (made.count(shapeKey(fx.Current())))
            continue;
        FACE* f = b.faceOf(TopoDS::Face(fx.Current()), true);
        lumps.push_back(new LUMP(new SHELL(f, nullptr, nullptr), nullptr));
    }
    std::vector<WIRE*> wires;
    // Wires that bound faces are skipped here, as loopOf has already turned them into loops.
    for (TopExp_Explorer wx(shape, TopAbs_WIRE, TopAbs_FACE); wx.More(); wx.Next())
        if (WIRE* w = b.wireOf(wx.Current()))
            wires.push_back(w);
    // Edges in no wire become wires of one edge, unless a face or a wire has already made a record
    // of them.
    for (TopExp_Explorer ex(shape, TopAbs_EDGE, TopAbs_WIRE); ex.More(); ex.Next())
        if (!made.count(shapeKey(ex.Current())))
            if (WIRE* w = b.wireOf(ex.Current()))
                wires.push_back(w);
    // Must wait until the last face is made: partners linked earlier would miss the coedges of
    // later faces.
    b.linkPartners();
    for (std::size_t i = 0; i + 1 < lumps.size(); ++i)
        lumps[i]->set_next(lumps[i + 1]);
    for (LUMP* l : lumps)
        l->set_body(body);
    // A shape with no solids, shells, faces, wires or edges gives an empty body, not null.
    if (!lumps.empty())
        body->set_lump(lumps.front());
    for (std::size_t i = 0; i + 1 < wires.size(); ++i)
        wires[i]->set_next(wires[i + 1]);
    for (WIRE* w : wires)
        w->set_owner(body);
    if (!wires.empty())
        body->set_wire(wires.front());
    return body;
}

} // namespace kernel::occt
