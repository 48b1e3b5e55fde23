/*
 * Turns a region, a body made of faces, into a solid in place by moving it a distance, round an
 * axis or along a path. Each entry point supplies only a callable that makes the engine's shape.
 * Around it, sweepRegion checks the region, converts it, fuses the solids that several faces
 * produce, checks the new body and swaps it in. The old contents are deleted and the checked shape
 * is kept for the region only after that whole block has succeeded. The helper reduce_to_range
 * stands apart from the sweeps.
 */
#include "kernel_occt/Sweeps.h"
#include "BodyContents.h"
#include "BodyShapes.h"
#include "ResultCheck.h"

#include "EngineCalls.h"
#include "OcctConvert.h"
#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/EntityList.h"
#include "kernel/Topology.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepOffsetAPI_DraftAngle.hxx>
#include <BRepOffsetAPI_MakePipe.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax1.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>

namespace kernel {

namespace {

// A body with its transform folded into its geometry.
void requireBody(BODY* b) {
    // The check comes first because the next line already reads through the pointer.
    occt::requireBody(b);
    if (b->transform())
        check_outcome(api_change_body_trans(b, nullptr));
}

// Asks for faces but not for flat ones; only the sweep by a distance needs a plane, and
// firstFaceNormal tests for it.
void requireRegion(BODY* b, const sweep_options& options) {
    requireBody(b);
    if (!options.solid())
        sys_error(err::InvalidArgument, "only solid sweeps of regions");
    ENTITY_LIST faces;
    check_outcome(api_get_faces(b, faces));
    if (faces.empty())
        sys_error(err::InvalidArgument, "a region has faces");
}

// The entity entries are cleared after each conversion so that a path can follow the profile into
// the same map. What remains in the map is handed to fromShape at the end.
TopoDS_Shape shapeOf(BODY* body, occt::ShapeMap& map) {
    TopoDS_Shape shape = occt::toShape(body, map);
    map.vertices.clear();
    map.edges.clear();
    map.faces.clear();
    return shape;
}

using occt::replaceContents;

// A prism of several faces is a compound of solids; the region is one solid.
TopoDS_Shape fusedSolids(const TopoDS_Shape& shape) {
    // Starts from the first solid and fuses each further one onto the result so far, so three
    // solids take two fuses. A single solid is returned as it is, which makes a second call on a
    // finished result cheap.
    TopExp_Explorer sx(shape, TopAbs_SOLID);
    if (!sx.More())
        sys_error(err::EngineFailure, "the sweep made no solid");
    TopoDS_Shape all = sx.Current();
    bool several = false;
    for (sx.Next(); sx.More(); sx.Next()) {
        BRepAlgoAPI_Fuse fuse(all, sx.Current());
        if (!fuse.IsDone())
            sys_error(err::EngineFailure, "joining the swept faces");
        all = fuse.Shape();
        several = true;
    }
    if (!several)
        return all;
    // Fusing removes the wall between two neighbours but can leave their end faces split along it;
    // this joins such faces and edges. The last flag leaves splines unconcatenated.
    ShapeUpgrade_UnifySameDomain unify(all, Standard_True, Standard_True, Standard_False);
    unify.Build();
    return unify.Shape();
}

// The engine sweeps faces, not the solid a lump converts into.
TopoDS_Shape facesOf(const TopoDS_Shape& shape) {
    // One face is returned bare and several as a compound. No faces would give an empty compound,
    // which requireRegion has already ruled out.
    TopoDS_Compound faces;
    BRep_Builder builder;
    builder.MakeCompound(faces);
    int count = 0;
    for (TopExp_Explorer fx(shape, TopAbs_FACE); fx.More(); fx.Next(), ++count)
        builder.Add(faces, fx.Current());
    if (count == 1) {
        TopExp_Explorer fx(shape, TopAbs_FACE);
        return fx.Current();
    }
    return faces;
}

// The callable receives the profile faces and the map, and may throw through sys_error, since it
// runs inside the guarded block. The region pointer stays valid throughout: only its contents
// change.
template <typename Make> outcome sweepRegion(BODY* region, const sweep_options& options, Make&& make) {
    BODY* old = nullptr;
    std::shared_ptr<const occt::BodyShape> checked;
    const outcome result = occt::guardedEngine([&] {
        requireRegion(region, options);
        occt::ShapeMap map;
        const TopoDS_Shape profile = facesOf(shapeOf(region, map));
        const TopoDS_Shape solid = fusedSolids(make(profile, map));
        occt::ResultMap made;
        BODY* fresh = occt::fromShape(solid, &map, made);
        // A profile swept round a bend tighter than itself folds through
        // itself into a closed, outward, positive-volume body; only faces
        // crossing each other tell.
        occt::requireSoundBody(fresh, BodyCheckLevel::Thorough);
        // Fetched while fresh still has its contents, because the next line hands them to the
        // region.
        checked = occt::keptShape(fresh);
        old = replaceContents(region, fresh);
    });
    if (result.ok() && old)
        api_del_entity(old);
    // Kept only on success, so a failed sweep never ties the region to a shape it does not have.
    if (result.ok())
        occt::keepShape(region, std::move(checked));
    return result;
}

// The first face speaks for the whole region, and the profile must have at least one. A reversed
// face points against its plane's axis, so the direction is turned round to give the face's own
// normal.
gp_Dir firstFaceNormal(const TopoDS_Shape& profile) {
    TopExp_Explorer fx(profile, TopAbs_FACE);
    const TopoDS_Face face = TopoDS::Face(fx.Current());
    BRepAdaptor_Surface surface(face);
    if (surface.GetType() != GeomAbs_Plane)
        sys_error(err::InvalidArgument, "a region lies in a plane");
    gp_Dir n = surface.Plane().Axis().Direction();
    if (face.Orientation() == TopAbs_REVERSED)
        n.Reverse();
    return n;
}

// Side faces of the prism lean about the base plane, towards the sweep.
TopoDS_Shape draftedSides(const TopoDS_Shape& profile, BRepPrimAPI_MakePrism& prism,
                          const TopoDS_Shape& solid, const gp_Dir& pull, double draft) {
    // The base plane passes through a profile vertex, square to the pull, and the section in that
    // plane keeps its size. A wall moves by height times the tangent of the draft: at height 10, a
    // draft of 0.1 shifts it by about 1.003.
    TopExp_Explorer vx(profile, TopAbs_VERTEX);
    const gp_Pln base(BRep_Tool::Pnt(TopoDS::Vertex(vx.Current())), pull);
    BRepOffsetAPI_DraftAngle taper(solid);
    for (TopExp_Explorer ex(profile, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopTools_ListOfShape& sides = prism.Generated(ex.Current());
        for (TopTools_ListIteratorOfListOfShape it(sides); it.More(); it.Next()) {
            if (it.Value().ShapeType() != TopAbs_FACE)
                continue;
            for (TopExp_Explorer fx(solid, TopAbs_FACE); fx.More(); fx.Next()) {
                // The draft needs the face as the solid holds it. IsSame ignores orientation, so
                // the generated side is found even when the solid uses it reversed.
                if (!fx.Current().IsSame(it.Value()))
                    continue;
                taper.Add(TopoDS::Face(fx.Current()), pull, draft, base);
                if (!taper.AddDone())
                    sys_error(err::EngineFailure, "draft of a side face");
                break;
            }
        }
    }
    taper.Build();
    if (!taper.IsDone())
        sys_error(err::EngineFailure, "draft");
    return taper.Shape();
}

} // namespace

// Shifts a value by whole periods into the range from low up to, but not including, low + period.
// With low 0 and period 2, 7 gives 7 - 2 * 3 = 1 and -1 gives -1 + 2 = 1. A value that is not
// finite, or a period that is zero, negative or NaN, returns the value unchanged.
double reduce_to_range(double value, double low, double period) {
    if (!std::isfinite(value) || !(period > 0.0))
        return value;
    double r = value - period * std::floor((value - low) / period);
    // Rounding can land exactly on the upper end: with low 0 and period 2, -1e-20 comes out as 2
    // and is brought back to 0.
    if (r >= low + period)
        r -= period;
    return r;
}

// Sweeps along the first face's normal; a negative distance goes the other way.
outcome api_sweep_region_by_distance(BODY* region, double distance, const sweep_options& options) {
    return sweepRegion(region, options, [&](const TopoDS_Shape& profile, occt::ShapeMap&) {
        if (!(std::abs(distance) > SPAresabs) || !std::isfinite(distance))
            sys_error(err::InvalidArgument, "sweep distance");
        const double draft = options.draft_angle();
        // At a quarter turn the tangent has no finite value, so the walls could not lean that far.
        if (!std::isfinite(draft) || std::abs(draft) >= M_PI / 2)
            sys_error(err::InvalidArgument, "draft angle");
        const gp_Dir n = firstFaceNormal(profile);
        const gp_Vec v = gp_Vec(n) * distance;
        BRepPrimAPI_MakePrism prism(profile, v, Standard_True);
        prism.Build();
        if (!prism.IsDone())
            sys_error(err::EngineFailure, "sweep by a distance");
        const TopoDS_Shape solid = fusedSolids(prism.Shape());
        if (std::abs(draft) <= SPAresnor)
            return solid;
        // The pull follows the sweep, so a draft means the same lean either way: with the normal
        // up and a distance of -5, the pull is down.
        const gp_Dir pull = distance > 0 ? n : n.Reversed();
        return draftedSides(profile, prism, solid, pull, draft);
    });
}

outcome api_sweep_region_about_axis(BODY* region, const SPAposition& root, const SPAvector& axis,
                                    const sweep_options& options) {
    return sweepRegion(region, options, [&](const TopoDS_Shape& profile, occt::ShapeMap&) {
        // More than a turn sweeps the region through itself: a full turn.
        const double angle = std::clamp(options.sweep_angle(), -2 * M_PI, 2 * M_PI);
        if (!(std::abs(angle) > SPAresnor) || !std::isfinite(angle))
            sys_error(err::InvalidArgument, "sweep angle");
        // The axis may have any length above SPAresnor and is scaled to one here: (0, 3, 4) has
        // length 5 and becomes (0, 0.6, 0.8). The negated test also refuses a NaN length.
        const double length = std::sqrt(axis % axis);
        if (!(length > SPAresnor))
            sys_error(err::InvalidArgument, "sweep axis");
        const gp_Ax1 ax(gp_Pnt(root.x(), root.y(), root.z()),
                        gp_Dir(axis.x() / length, axis.y() / length, axis.z() / length));
        BRepPrimAPI_MakeRevol revol(profile, ax, angle, Standard_True);
        revol.Build();
        if (!revol.IsDone())
            sys_error(err::EngineFailure, "sweep about an axis");
        return revol.Shape();
    });
}

// The path may have faces, unlike in the sweeps of wires; the first wire found is taken, even if
// it bounds a face. The path itself is not consumed.
outcome api_sweep_region_along_path(BODY* region, BODY* path, const sweep_options& options) {
    return sweepRegion(region, options, [&](const TopoDS_Shape& profile, occt::ShapeMap& map) {
        requireBody(path);
        if (path == region)
            sys_error(err::InvalidArgument, "a body cannot be its own path");
        TopExp_Explorer wx(shapeOf(path, map), TopAbs_WIRE);
        if (!wx.More())
            sys_error(err::InvalidArgument, "path without a wire");
        BRepOffsetAPI_MakePipe pipe(TopoDS::Wire(wx.Current()), profile);
        pipe.Build();
        if (!pipe.IsDone())
            sys_error(err::EngineFailure, "sweep along a path");
        return pipe.Shape();
    });
}

} // namespace kernel
