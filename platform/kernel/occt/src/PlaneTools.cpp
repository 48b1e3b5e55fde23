/*
 * Recognises a tool made of one planar face without boundary, reads its plane, or swaps it for a
 * finite shape. Both public functions start from the same strict test and give back nothing, or
 * the unchanged tool, when it fails. The finite shape is a square sized from the blank's bounding
 * box, swept into a prism when the tool holds a solid.
 */
#include "PlaneTools.h"

#include "kernel/Outcome.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ElSLib.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>

namespace kernel::occt {

namespace {

// The only face of the shape when it is planar and has no wire.
std::optional<TopoDS_Face> loopFreeFace(const TopoDS_Shape& tool) {
    TopExp_Explorer fx(tool, TopAbs_FACE);
    if (!fx.More())
        return std::nullopt;
    const TopoDS_Face face = TopoDS::Face(fx.Current());
    fx.Next();
    // An edge anywhere in the tool rules it out too, even one outside the face.
    if (fx.More() || TopExp_Explorer(face, TopAbs_WIRE).More() || TopExp_Explorer(tool, TopAbs_EDGE).More())
        return std::nullopt;
    if (Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face)).IsNull())
        return std::nullopt;
    return face;
}

} // namespace

std::optional<gp_Pln> loopFreePlane(const TopoDS_Shape& tool) {
    const std::optional<TopoDS_Face> face = loopFreeFace(tool);
    if (!face)
        return std::nullopt;
    gp_Pln plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(*face))->Pln();
    if (face->Orientation() == TopAbs_REVERSED) {
        // ZReverse turns only the main axis and leaves X and Y alone, so the frame changes
        // handedness. This is a copy; the face's own surface stays as it was.
        gp_Ax3 axes = plane.Position();
        axes.ZReverse();
        plane.SetPosition(axes);
    }
    return plane;
}

TopoDS_Shape boundedPlaneTool(const TopoDS_Shape& tool, const TopoDS_Shape& blank) {
    const std::optional<TopoDS_Face> face = loopFreeFace(tool);
    if (!face)
        return tool;
    Bnd_Box box;
    BRepBndLib::Add(blank, box);
    if (box.IsVoid() || box.IsOpen())
        throw KernelError(err::EngineFailure, "the blank has no finite box");
    const gp_Pnt low = box.CornerMin(), high = box.CornerMax();
    const gp_Pnt centre((low.XYZ() + high.XYZ()) / 2);
    const Handle(Geom_Plane) surface = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(*face));
    // Far enough to pass the far side of the blank, wherever the plane is.
    const double reach = low.Distance(high) + surface->Pln().Distance(centre) + 1.0;
    // Centring on the blank's projection keeps the square beside it however far off the plane's
    // origin lies. For a box from 0 to 10 on each axis and a plane at z = 25, reach is about 17.3
    // + 20 + 1 = 38.3, so a sweep downwards ends near z = -13.3.
    double u = 0, v = 0;
    ElSLib::Parameters(surface->Pln(), centre, u, v);
    BRepBuilderAPI_MakeFace maker(surface, u - reach, u + reach, v - reach, v + reach,
                                  Precision::Confusion());
    if (!maker.IsDone())
        throw KernelError(err::EngineFailure, "bounded plane");
    const TopoDS_Face forward = maker.Face();
    if (!TopExp_Explorer(tool, TopAbs_SOLID).More()) {
        TopoDS_Face bounded = forward;
        bounded.Orientation(face->Orientation());
        return bounded;
    }
    // The half-space lies behind the face's outward side.
    gp_Dir outward = surface->Pln().Axis().Direction();
    if (face->Orientation() == TopAbs_REVERSED)
        outward.Reverse();
    BRepPrimAPI_MakePrism prism(forward, gp_Vec(outward).Reversed() * reach);
    if (!prism.IsDone())
        throw KernelError(err::EngineFailure, "bounded half-space");
    return prism.Shape();
}

} // namespace kernel::occt
