/*
 * Extrudes or pipes one planar face of a solid body and writes the result back into the same BODY.
 * Both entry points first find the face's owner in a query, then hand editBody a callback that
 * checks the options, locates the engine face and its solid, runs a BRepFeat maker on that solid
 * alone and puts the outcome back among the body's other solids. Refusals inside the callback are
 * thrown, and the edit frame turns them into the returned outcome.
 */
#include "kernel_occt/FaceSweeps.h"

#include "EditFrame.h"
#include "EngineCalls.h"
#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/Topology.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepFeat_MakeDPrism.hxx>
#include <BRepFeat_MakePipe.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <memory>

namespace kernel {

namespace {

using occt::Edited;

void requireSolidSweep(const sweep_options& options) {
    if (!options.solid() || options.two_sided())
        sys_error(err::NotSupported, "faces are swept into solids, one-sided");
}

// The face as the solid holds it; it must be planar and whole.
TopoDS_Face sweptFace(const TopoDS_Shape& shape, const occt::ShapeMap& map, FACE* face) {
    const std::vector<TopoDS_Face> engine = occt::engineFaces(map, face);
    // The maker takes a single base face, so a face that was converted into two pieces, say, is
    // refused.
    if (engine.size() != 1)
        sys_error(err::NotSupported, "a face in one piece");
    // IsSame ignores orientation, so the search returns the face turned as the solid uses it,
    // which the mapped one need not be.
    for (TopExp_Explorer fx(shape, TopAbs_FACE); fx.More(); fx.Next())
        if (fx.Current().IsSame(engine.front())) {
            const TopoDS_Face f = TopoDS::Face(fx.Current());
            if (BRepAdaptor_Surface(f, Standard_False).GetType() != GeomAbs_Plane)
                sys_error(err::NotPlanar, "only planar faces are swept");
            return f;
        }
    sys_error(err::NotAlive, "a face that is not the body's");
}

// The far cap takes the swept face's place in the history.
template <typename Feature>
Edited featureResult(const std::shared_ptr<Feature>& feature, const TopoDS_Face& swept) {
    if (!feature->IsDone() || feature->Shape().IsNull())
        sys_error(err::EngineFailure, "the face cannot be swept so");
    // The lambda holds the maker by shared pointer because the history is asked for after the edit
    // callback has returned.
    occt::Images images = [feature, swept](const TopoDS_Shape& s) {
        // Without this case the swept face would go through the maker's ordinary history instead
        // of passing its attributes to the cap.
        if (s.IsSame(swept))
            return feature->LastShape();
        return occt::imagesOf(*feature)(s);
    };
    return {feature->Shape(), images};
}

BODY* ownerOf(FACE* face) {
    FACE* const faces[1] = {face};
    return occt::bodyOfFaces(1, faces);
}

} // namespace

outcome api_sweep_face_by_distance(FACE* face, double distance, const sweep_options& options) {
    BODY* body = nullptr;
    const outcome found = runQuery([&] { body = ownerOf(face); });
    if (!found.ok())
        return found;
    return occt::editBody(
        body, occt::ResultKind::SameSolids, [&](const TopoDS_Shape& shape, const occt::ShapeMap& map) {
            requireSolidSweep(options);
            // Zero gives no side to sweep to, and NaN or infinity is refused here too; a length of
            // exactly SPAresabs is still too short.
            if (!std::isfinite(distance) || !(std::abs(distance) > SPAresabs))
                sys_error(err::InvalidArgument, "sweep distance");
            const double draft = options.draft_angle();
            // In radians: 1.5 passes, 1.6 does not.
            if (!std::isfinite(draft) || std::abs(draft) >= M_PI / 2)
                sys_error(err::InvalidArgument, "draft angle");
            const TopoDS_Face swept = sweptFace(shape, map, face);
            const TopoDS_Shape solid = occt::solidHolding(shape, {swept});
            // Out of the body the prism joins it; into it, it cuts, and the
            // engine's draft then widens the far end.
            const bool out = distance > 0;
            // With distance -5 and draft 0.1 the maker gets draft -0.1 and mode 0 (cut); with
            // distance 5 it gets 0.1 and 1 (fuse).
            auto prism = std::make_shared<BRepFeat_MakeDPrism>(
                solid, swept, TopoDS_Face(), out ? draft : -draft, out ? 1 : 0, Standard_True);
            prism->Perform(distance);
            occt::Edited done = featureResult(prism, swept);
            return occt::Edited{occt::withSolidReplaced(shape, solid, done.shape), done.images};
        });
}

outcome api_sweep_face_along_path(FACE* face, BODY* path, const sweep_options& options) {
    BODY* body = nullptr;
    const outcome found = runQuery([&] {
        body = ownerOf(face);
        occt::requireBody(path);
        // Compared only after requireBody, so a null or deleted path is reported as such.
        if (path == body)
            sys_error(err::InvalidArgument, "a body cannot be its own path");
    });
    if (!found.ok())
        return found;
    return occt::editBody(
        body, occt::ResultKind::SameSolids, [&](const TopoDS_Shape& shape, const occt::ShapeMap& map) {
            requireSolidSweep(options);
            const TopoDS_Face swept = sweptFace(shape, map, face);
            // A separate map keeps the path's entities out of the edited body's map.
            occt::ShapeMap pathMap;
            const TopoDS_Shape pathShape = occt::toShape(path, pathMap);
            TopExp_Explorer wx(pathShape, TopAbs_WIRE);
            if (!wx.More())
                sys_error(err::InvalidArgument, "path without a wire");
            const TopoDS_Shape solid = occt::solidHolding(shape, {swept});
            // The mode is fixed at 1, so a pipe always adds material, whichever way the path runs.
            auto pipe = std::make_shared<BRepFeat_MakePipe>(solid, swept, TopoDS_Face(),
                                                            TopoDS::Wire(wx.Current()), 1, Standard_True);
            pipe->Perform();
            occt::Edited done = featureResult(pipe, swept);
            return occt::Edited{occt::withSolidReplaced(shape, solid, done.shape), done.images};
        });
}

} // namespace kernel
