/*
 * Intersects two bodies and returns the curves where they meet as a new body. Both bodies are
 * checked and converted to engine shapes, the engine computes the section, and its result is
 * converted back. Engine exceptions are turned into kernel errors inside the block, and the new
 * body is handed over only when the block succeeds.
 */
#include "kernel_occt/Section.h"
#include "EngineCalls.h"

#include "OcctConvert.h"
#include "PlaneTools.h"
#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/Topology.h"

#include <BRepAlgoAPI_Section.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <gp_Pln.hxx>

#include <memory>
#include <optional>

namespace kernel {

namespace {

using occt::requireBody;

// A body counts as empty when it has neither a lump nor a wire.
bool emptyBody(const BODY* b) {
    return !b->lump() && !b->wire();
}

TopoDS_Shape sectionShape(const TopoDS_Shape& blank, const TopoDS_Shape& tool) {
    const std::optional<gp_Pln> plane = occt::loopFreePlane(tool);
    // A whole plane goes to the engine as a plane: as a face it would have
    // no edges to meet the blank's faces along.
    std::unique_ptr<BRepAlgoAPI_Section> section =
        plane ? std::make_unique<BRepAlgoAPI_Section>(blank, *plane, Standard_False)
              : std::make_unique<BRepAlgoAPI_Section>(blank, tool, Standard_False);
    // The constructors above are told not to compute at once, so these options still take effect;
    // they have to be set before Build.
    section->SetRunParallel(Standard_False);
    section->Approximation(Standard_True);
    section->ComputePCurveOn1(Standard_False);
    section->Build();
    if (section->HasErrors() || !section->IsDone())
        throw KernelError(err::EngineFailure, "section failed");
    return section->Shape();
}

} // namespace

// On any failure graph is null, since it is cleared first and set only at the end.
outcome api_slice(BODY* tool, BODY* blank, BODY*& graph) {
    graph = nullptr;
    BODY* made = nullptr;
    outcome result;
    try {
        result = runApiBlock(result, [&] {
            try {
                requireBody(tool);
                requireBody(blank);
                if (tool == blank)
                    sys_error(err::InvalidArgument, "a body cannot be its own tool");
                // An empty body meets nothing, so the answer is a new empty body and a success,
                // without calling the engine.
                if (emptyBody(tool) || emptyBody(blank)) {
                    made = new BODY();
                    return;
                }
                occt::ShapeMap blankMap, toolMap;
                const TopoDS_Shape blankShape = occt::toShape(blank, blankMap);
                const TopoDS_Shape toolShape = occt::toShape(tool, toolMap);
                const TopoDS_Shape curves = sectionShape(blankShape, toolShape);
                occt::ResultMap fresh;
                // The section's curves are converted without reference to either input's map.
                made = occt::fromShape(curves, nullptr, fresh);
            } catch (const Standard_Failure& f) {
                throw KernelError(err::EngineFailure,
                                  f.GetMessageString() ? f.GetMessageString() : "engine failure");
            }
        });
    } catch (...) {
        return outcome(err::ApiFailed);
    }
    if (result.ok())
        graph = made;
    return result;
}

} // namespace kernel
