/*
 * Builds and changes sheet and wire bodies with the OCCT engine: skins, sweeps of wires, joined
 * wires and covers over closed wires. The engine operations run inside guardedEngine, turn bodies
 * into shapes through one ShapeMap, let the engine build, and convert the result back with that
 * same map. Those that change a body in place swap in the new contents and get the old ones back
 * as a separate body, which is deleted only once the outcome is ok. Output arguments of the engine
 * paths are likewise written only on success.
 */
#include "kernel_occt/Surfaces.h"
#include "BodyContents.h"
#include "EngineCalls.h"
#include "ResultCheck.h"

#include "OcctConvert.h"
#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/Cover.h"
#include "kernel/EntityList.h"
#include "kernel/Topology.h"

#include <BRepOffsetAPI_MakeFilling.hxx>
#include <BRepOffsetAPI_MakePipe.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_Builder.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax1.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kernel {

namespace {

using occt::guardedEngine;
using occt::requireBody;

// Besides checking, this changes the body: a pending transform is folded into the geometry, so
// that the shapes converted later lie where the body does. It refuses faces but does not ask for a
// wire; firstWireShape or the caller finds a missing one.
void requireWireBody(BODY* b) {
    requireBody(b);
    if (b->transform())
        check_outcome(api_change_body_trans(b, nullptr));
    ENTITY_LIST faces;
    check_outcome(api_get_faces(b, faces));
    if (!faces.empty())
        sys_error(err::WrongEntityType, "a wire body has no faces");
}

// The body as a shape; the map keeps only the geometry, so that it can take
// further bodies.
TopoDS_Shape shapeOf(BODY* body, occt::ShapeMap& map) {
    TopoDS_Shape shape = occt::toShape(body, map);
    map.vertices.clear();
    map.edges.clear();
    map.faces.clear();
    return shape;
}

// Takes the first wire the explorer meets; further wires of the body play no part in a skin or a
// path.
TopoDS_Wire firstWireShape(const TopoDS_Shape& shape) {
    TopExp_Explorer wx(shape, TopAbs_WIRE);
    if (!wx.More())
        sys_error(err::InvalidArgument, "body without a wire");
    return TopoDS::Wire(wx.Current());
}

using occt::replaceContents;

// The callable gets the map along with the profile, so that it can convert a second body, such as
// a path, into the same map. The result is converted and checked before replaceContents touches
// the body, so a failed sweep or an unsound result leaves the old contents in it. Returns those
// old contents for the caller to pass to dropOld.
template <typename Make> BODY* sweepInPlace(BODY* body, Make&& make) {
    occt::ShapeMap map;
    const TopoDS_Shape profile = shapeOf(body, map);
    const TopoDS_Shape swept = make(profile, map);
    TopExp_Explorer fx(swept, TopAbs_FACE);
    if (swept.IsNull() || !fx.More())
        sys_error(err::EngineFailure, "the sweep made no faces");
    occt::ResultMap made;
    BODY* fresh = occt::fromShape(swept, &map, made);
    occt::requireSoundBody(fresh);
    return replaceContents(body, fresh);
}

// Deletes the old contents of a body that changed in place.
outcome dropOld(const outcome& result, BODY* old) {
    // While the work fails before the swap, old is still null; after any failure nothing is
    // deleted here.
    if (result.ok() && old)
        api_del_entity(old);
    return result;
}

} // namespace

// The wires are sections in array order. The flags ask for an open shell instead of a solid, and
// for ruled faces from each section to the next: three wires give one band from the first to the
// second and another from the second to the third.
outcome api_skin_wires(int count, BODY* const* wires, BODY*& sheet) {
    BODY* made = nullptr;
    outcome result = guardedEngine([&] {
        if (count < 2 || !wires)
            sys_error(err::InvalidArgument, "a skin needs two wires");
        occt::ShapeMap map;
        BRepOffsetAPI_ThruSections skin(Standard_False, Standard_True, SPAresabs);
        for (int i = 0; i < count; ++i) {
            requireWireBody(wires[i]);
            skin.AddWire(firstWireShape(shapeOf(wires[i], map)));
        }
        skin.Build();
        if (!skin.IsDone())
            sys_error(err::EngineFailure, "skin");
        occt::ResultMap fresh;
        made = occt::fromShape(skin.Shape(), &map, fresh);
    });
    if (result.ok())
        sheet = made;
    return result;
}

// Works in place on the body. The sign of the angle survives the clamp: 7 becomes about 6.283 and
// -7 becomes about -6.283.
outcome api_sweep_about_axis(BODY* body, const SPAposition& root, const SPAunit_vector& axis, double angle) {
    BODY* old = nullptr;
    const outcome result = guardedEngine([&] {
        requireWireBody(body);
        // The negated comparison also refuses NaN, for which every comparison is false; infinity
        // passes it and is stopped by isfinite.
        if (!(std::abs(angle) > SPAresnor) || !std::isfinite(angle))
            sys_error(err::InvalidArgument, "sweep angle");
        old = sweepInPlace(body, [&](const TopoDS_Shape& profile, occt::ShapeMap&) {
            const gp_Ax1 ax(gp_Pnt(root.x(), root.y(), root.z()), gp_Dir(axis.x(), axis.y(), axis.z()));
            // More than a turn sweeps the profile through itself: a full turn.
            BRepPrimAPI_MakeRevol revol(profile, ax, std::clamp(angle, -2 * M_PI, 2 * M_PI), Standard_True);
            revol.Build();
            if (!revol.IsDone())
                sys_error(err::EngineFailure, "sweep about an axis");
            return revol.Shape();
        });
    });
    return dropOld(result, old);
}

// Replaces the contents of the body and leaves the path in existence, though a transform on the
// path is folded into its geometry.
outcome api_sweep_along_path(BODY* body, BODY* path) {
    BODY* old = nullptr;
    const outcome result = guardedEngine([&] {
        requireWireBody(body);
        requireWireBody(path);
        if (body == path)
            sys_error(err::InvalidArgument, "a body cannot be its own path");
        old = sweepInPlace(body, [&](const TopoDS_Shape& profile, occt::ShapeMap& map) {
            BRepOffsetAPI_MakePipe pipe(firstWireShape(shapeOf(path, map)), profile);
            pipe.Build();
            if (!pipe.IsDone())
                sys_error(err::EngineFailure, "sweep along a path");
            return pipe.Shape();
        });
    });
    return dropOld(result, old);
}

// The blank takes the joined wires and the tool is deleted on success. Edges that meet end to end
// become one wire, the rest stay apart: an edge from 0 to 1 and one from 1 to 2 give one wire,
// while edges from 0 to 1 and from 5 to 6 give two.
outcome api_unite_wires(BODY* tool, BODY* blank) {
    BODY* old = nullptr;
    outcome result = guardedEngine([&] {
        requireWireBody(tool);
        requireWireBody(blank);
        if (tool == blank)
            sys_error(err::InvalidArgument, "a body cannot be its own tool");
        occt::ShapeMap map;
        Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape;
        for (BODY* b : {blank, tool}) {
            const TopoDS_Shape shape = shapeOf(b, map);
            for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next())
                edges->Append(ex.Current());
        }
        if (edges->IsEmpty())
            sys_error(err::InvalidArgument, "no wires to unite");
        Handle(TopTools_HSequenceOfShape) chains;
        // With the shared flag false, ends are matched by distance within SPAresabs; the two
        // bodies have no vertices in common to match by.
        ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, SPAresabs, Standard_False, chains);
        TopoDS_Compound all;
        BRep_Builder builder;
        builder.MakeCompound(all);
        for (int i = 1; i <= chains->Length(); ++i)
            builder.Add(all, chains->Value(i));
        occt::ResultMap made;
        old = replaceContents(blank, occt::fromShape(all, &map, made));
    });
    if (result.ok())
        api_del_entity(tool);
    return dropOld(result, old);
}

outcome api_cover_wire(WIRE* wire, FACE*& face) {
    bool planar = false;
    // The tests run left to right, so a null or dead wire never reaches the planarity call. It
    // falls through to the guarded block, which reports the proper error.
    if (wire && is_alive(wire) && is_WIRE(wire) && api_planar_wire(wire, planar).ok() && planar)
        return api_cover_planar_wire(wire, face);
    FACE* made = nullptr;
    BODY* old = nullptr;
    const outcome result = guardedEngine([&] {
        if (!wire)
            sys_error(err::NullArgument);
        if (!is_alive(wire) || !is_WIRE(wire))
            sys_error(err::WrongEntityType);
        check_outcome(api_check_wire_closed(wire));
        BODY* body = wire->body();
        // The cover replaces the contents of the whole body, so a second wire in it would be lost.
        if (!body || body->wire() != wire || wire->next())
            sys_error(err::InvalidArgument, "a curved cover takes the only wire of a wire body");
        requireWireBody(body);
        occt::ShapeMap map;
        const TopoDS_Shape shape = shapeOf(body, map);
        // Each edge is a C0 constraint: the surface passes through the wire, with no tangency
        // asked for.
        BRepOffsetAPI_MakeFilling filling;
        for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next())
            filling.Add(TopoDS::Edge(ex.Current()), GeomAbs_C0);
        filling.Build();
        if (!filling.IsDone())
            sys_error(err::EngineFailure, "cover");
        occt::ResultMap fresh;
        old = replaceContents(body, occt::fromShape(filling.Shape(), &map, fresh));
        if (!body->lump() || !body->lump()->shell() || !body->lump()->shell()->face())
            sys_error(err::EngineFailure, "the cover made no face");
        // The face is read from the body after the swap. The wire passed in belongs to the old
        // contents, which go on success, so callers continue with the face.
        made = body->lump()->shell()->face();
    });
    if (result.ok())
        face = made;
    return dropOld(result, old);
}

// Sets a flag on the topology only and converts no geometry. A body without faces comes through
// unchanged.
outcome api_make_double_sided(BODY* body) {
    outcome result;
    return runApiBlock(result, [&] {
        requireBody(body);
        ENTITY_LIST faces;
        check_outcome(api_get_faces(body, faces));
        for (ENTITY* f : faces)
            static_cast<FACE*>(f)->set_sides(DOUBLE_SIDED);
    });
}

} // namespace kernel
