// Isolines of a face: free edges along iso-parameter lines of the face's
// surface, trimmed to the face, for wireframe displays. Every call returns
// an outcome and lets no exception out.
//
// The first parameter direction is the engine's u: the angle around the axis
// on cones and cylinders (whose isolines are then the lines along the axis),
// the longitude on spheres, the angle around the main axis on tori, the first
// knot direction on splines.
#pragma once
#include "kernel/Outcome.h"

namespace kernel {

class BODY;
class FACE;
class ENTITY_LIST;
class SPAtransf;

// False for surfaces drawn by their edges alone: planes (and faces without
// a surface).
bool surface_has_isolines(const FACE* face);
// True for surfaces whose lines of constant second parameter add nothing to
// a wireframe: cones and cylinders, ruled along the axis.
bool surface_isolines_first_only(const FACE* face);

// Appends to out new edges (owned by the caller, in no body): nFirst lines of
// constant first parameter, then nSecond of constant second parameter, each
// cut into the pieces that lie on the face, transformed by t. The lines are
// evenly spaced over the face's parameter range: in a direction the face
// covers whole (a full turn), one line every range / n from the range's
// start, otherwise n lines strictly inside, range / (n + 1) apart. The
// geometry is the face's own, before its body's transform.
outcome api_face_isolines(FACE* face, int nFirst, int nSecond, const SPAtransf& t, ENTITY_LIST& out);

// While alive, isolines of the body's faces share one conversion of the body
// to the engine's shapes. The body must not change meanwhile (attributes may).
class IsolineScope {
public:
    explicit IsolineScope(BODY* body);
    ~IsolineScope();
    IsolineScope(const IsolineScope&) = delete;
    IsolineScope& operator=(const IsolineScope&) = delete;

private:
    BODY* m_body;
    IsolineScope* m_outer;
};

} // namespace kernel
