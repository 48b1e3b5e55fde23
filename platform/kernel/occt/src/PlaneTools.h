// Planar faces without loops stand for whole planes (a double-sided one) or
// half-spaces (a single-sided one); the engine's booleans need them bounded.
#pragma once
#include <TopoDS_Shape.hxx>

#include <optional>

class gp_Pln;

namespace kernel::occt {

// The plane of a shape that is one planar face without wires, with the
// face's outward side as its normal; nothing for any other shape.
std::optional<gp_Pln> loopFreePlane(const TopoDS_Shape& tool);

// A tool that stands for a whole plane or a half-space, made finite so that
// it reaches past every point of the blank; any other tool as it is. The
// plane's own surface is kept, so the faces it caps come back on it.
TopoDS_Shape boundedPlaneTool(const TopoDS_Shape& tool, const TopoDS_Shape& blank);

} // namespace kernel::occt
