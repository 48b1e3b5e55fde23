// A cheap witness against booleans that lose or invent material: points
// just inside and just outside faces of both solids must lie in the result
// exactly where the operation puts them.
#pragma once
#include "Crossings.h"
#include "kernel_occt/Boolean.h"

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace kernel::occt {

// Throws KernelError(EngineFailure) when a sample point's place in result
// contradicts its places in blank and tool. Shapes without solids are not
// sampled. Besides points beside faces of both, the four points beside each
// crossing of their faces are tried, and one point either side of each
// piece that the boolean split the blank's and the tool's faces into.
void requireConsistentStates(const TopoDS_Shape& blank, const TopoDS_Shape& tool, const TopoDS_Shape& result,
                             BoolOp op, const std::vector<Crossing>& crossings = {},
                             const std::vector<TopoDS_Face>& blankPieces = {},
                             const std::vector<TopoDS_Face>& toolPieces = {});

} // namespace kernel::occt
