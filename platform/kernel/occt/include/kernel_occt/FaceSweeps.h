// A planar face of a solid swept within its own body by the geometry engine:
// by a distance along its outward normal with a draft, or along a path. The
// swept volume joins the body (a sweep into the body cuts it away), the
// swept face's attributes go to the far cap and every other face keeps its
// own (split faces give them to each piece). Every call returns an outcome,
// lets no exception out and leaves the body as it was when it fails.
#pragma once
#include "kernel/Outcome.h"
#include "kernel_occt/Sweeps.h"

namespace kernel {

class BODY;
class FACE;

// A negative distance sweeps into the body; a positive draft narrows the far
// end. Only make-solid, one-sided sweeps are served; |draft| must be below a
// right angle.
outcome api_sweep_face_by_distance(FACE* face, double distance, const sweep_options& options);

// Along the first wire of the wire body path, which must start on the face's
// plane; path stays as it is.
outcome api_sweep_face_along_path(FACE* face, BODY* path, const sweep_options& options);

} // namespace kernel
