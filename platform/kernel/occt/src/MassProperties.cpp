/*
 * Answers measuring queries on our bodies, faces and edges by converting the owning body to an
 * engine shape and letting the engine's integrators and box code work on that. A face or an edge
 * goes through shapeOf, which looks its image up in the ShapeMap that the conversion fills. The
 * entry points reset their outputs before the guarded block, so a rejected argument or an early
 * return leaves the reset values there. No conversion is kept between calls, so asking for the
 * lengths of ten edges converts their body ten times.
 */
#include "kernel_occt/MassProperties.h"
#include "EngineCalls.h"

#include "OcctConvert.h"
#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/Topology.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <GProp_PrincipalProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

namespace kernel {

namespace {

BODY* requireBody(ENTITY* e) {
    require_alive(e);
    if (!is_BODY(e))
        sys_error(err::WrongEntityType);
    return static_cast<BODY*>(e);
}

// The engine's shape of a face or an edge, converted with its whole body.
TopoDS_Shape shapeOf(ENTITY* e,
                     std::vector<std::pair<ENTITY*, std::vector<TopoDS_Shape>>> occt::ShapeMap::*list,
                     occt::ShapeMap& map) {
    // An edge or face is not converted alone: its image exists only as part of its body's
    // conversion, so an entity without an owning body is refused.
    BODY* body = owning_body(e);
    if (!body)
        sys_error(err::InvalidArgument);
    occt::toShape(body, map);
    // The conversion can list an entity with no images, when its repair step removed the shape.
    // Such an entry ends in the same error as an entity that is not listed.
    for (const auto& [entity, shapes] : map.*list)
        if (entity == e && !shapes.empty())
            return shapes.front();
    sys_error(err::InvalidArgument);
    return {};
}

SPAvector toVector(const gp_Vec& v) {
    return {v.X(), v.Y(), v.Z()};
}

} // namespace

outcome api_body_mass_props(BODY* body, double requested, double sheetThickness, MassProperties& out) {
    out = {};
    return occt::guardedEngine([&] {
        requireBody(body);
        if (requested <= 0 || sheetThickness < 0)
            sys_error(err::InvalidArgument);
        // A body of wires alone has no volume; that is a result of zero, not an error.
        if (!body->lump())
            return;
        occt::ShapeMap map;
        const TopoDS_Shape shape = occt::toShape(body, map);
        GProp_GProps total;
        for (TopExp_Explorer sx(shape, TopAbs_SOLID); sx.More(); sx.Next()) {
            GProp_GProps v;
            BRepGProp::VolumeProperties(sx.Current(), v, requested);
            total.Add(v);
        }
        // With a thickness of 0 the sheets are left out and the solids alone count.
        if (sheetThickness > 0) {
            // Shells outside solids are the sheets.
            for (TopExp_Explorer hx(shape, TopAbs_SHELL, TopAbs_SOLID); hx.More(); hx.Next()) {
                GProp_GProps s;
                BRepGProp::SurfaceProperties(hx.Current(), s, requested);
                // The second argument is a density. Area times thickness stands in for volume: a
                // sheet of area 20 at thickness 0.5 adds 10 to the mass.
                total.Add(s, sheetThickness);
            }
            // The third argument of the explorer makes it skip faces that lie in a shell, so those
            // counted above are not added twice.
            for (TopExp_Explorer fx(shape, TopAbs_FACE, TopAbs_SHELL); fx.More(); fx.Next()) {
                GProp_GProps s;
                BRepGProp::SurfaceProperties(fx.Current(), s, requested);
                total.Add(s, sheetThickness);
            }
        }
        out.volume = total.Mass();
        // Without mass there is no centre to divide out, so centroid, inertia and axes stay reset.
        if (out.volume == 0)
            return;
        const gp_Pnt c = total.CentreOfMass();
        out.centroid = SPAposition(c.X(), c.Y(), c.Z());
        // The engine gives this matrix about the centre of mass, not the origin. Its indices start
        // at 1.
        const gp_Mat m = total.MatrixOfInertia();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out.inertia[i][j] = m.Value(i + 1, j + 1);
        const GProp_PrincipalProps p = total.PrincipalProperties();
        p.Moments(out.moments[0], out.moments[1], out.moments[2]);
        out.axes[0] = toVector(p.FirstAxisOfInertia());
        out.axes[1] = toVector(p.SecondAxisOfInertia());
        out.axes[2] = toVector(p.ThirdAxisOfInertia());
    });
}

outcome api_body_box(BODY* body, SPAbox& box) {
    box = {};
    return occt::guardedEngine([&] {
        requireBody(body);
        if (!body->lump() && !body->wire())
            return;
        occt::ShapeMap map;
        Bnd_Box b;
        // The two false flags take the box from the exact geometry, not from a triangulation, and
        // do not widen it by the shape's tolerances.
        BRepBndLib::AddOptimal(occt::toShape(body, map), b, false, false);
        // Reading corners from a void box throws, so the caller gets the reset box instead.
        if (b.IsVoid())
            return;
        double x0, y0, z0, x1, y1, z1;
        b.Get(x0, y0, z0, x1, y1, z1);
        box = SPAbox(SPAposition(x0, y0, z0), SPAposition(x1, y1, z1));
    });
}

outcome api_ent_area(ENTITY* e, double requested, double& area, double& achieved) {
    area = 0;
    achieved = 0;
    return occt::guardedEngine([&] {
        require_alive(e);
        if (requested <= 0)
            sys_error(err::InvalidArgument);
        occt::ShapeMap map;
        TopoDS_Shape shape;
        if (is_BODY(e)) {
            if (!static_cast<BODY*>(e)->lump())
                return;
            shape = occt::toShape(static_cast<BODY*>(e), map);
        } else if (is_FACE(e)) {
            shape = shapeOf(e, &occt::ShapeMap::faces, map);
        } else {
            sys_error(err::WrongEntityType);
        }
        GProp_GProps s;
        // The integrator returns the error it reached, which is handed on so that the caller can
        // compare it with what was requested.
        achieved = BRepGProp::SurfaceProperties(shape, s, requested);
        area = s.Mass();
    });
}

outcome api_edge_length(EDGE* edge, double& length) {
    length = 0;
    return occt::guardedEngine([&] {
        require_alive(edge);
        if (!is_EDGE(edge))
            sys_error(err::WrongEntityType);
        occt::ShapeMap map;
        const TopoDS_Shape shape = shapeOf(edge, &occt::ShapeMap::edges, map);
        // The adaptor confines the curve to the edge's own range, so a quarter circle measures as
        // a quarter and not as the full turn.
        BRepAdaptor_Curve curve(TopoDS::Edge(shape));
        length = GCPnts_AbscissaPoint::Length(curve);
    });
}

} // namespace kernel
