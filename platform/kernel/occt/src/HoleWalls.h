// A face on a cylinder between two whole circles, as the wall of a round
// hole or a pin is, made with its seam and its exact curves on the surface
// the way the engine's own primitives make it: the face fix would find the
// seam and project the curves at many times the cost.
#pragma once
#include <TopoDS_Face.hxx>

namespace kernel {
class FACE;
}

namespace kernel::occt {

// The converted face (ours, as the conversion made it) again, with its seam
// and curves; a null face where it is no such wall, its neighbours across
// the circles are not planes, a circle does not start on the surface's
// seam, or its loops do not run as the wall's boundary must.
TopoDS_Face wallWithSeam(FACE* ours, const TopoDS_Face& face, double tol);

} // namespace kernel::occt
