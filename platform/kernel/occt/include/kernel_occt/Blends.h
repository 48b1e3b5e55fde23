// Constant-radius fillets and two-distance chamfers of a body's edges,
// computed by the geometry engine behind the kernel.
#pragma once
#include "kernel/Outcome.h"

#include <utility>
#include <vector>

namespace kernel {

class BODY;
class ATTRIB;
class ENTITY;
class ENTITY_LIST;

// Rounds the listed edges of the body with one radius. On success the BODY
// object holds the result and the attributes of its faces and edges follow
// them; the new blend faces carry none. On failure (no edges, an edge that is
// not the body's, a radius the neighbourhood cannot take) nothing changes.
outcome api_fillet_edges(BODY* body, const ENTITY_LIST& edges, double radius);
// The same with a radius per edge, all rounded together.
outcome api_fillet_edges(BODY* body, const std::vector<std::pair<ENTITY*, double>>& edges);

// Bevels the listed edges, cutting distance1 back on one face of each edge and
// distance2 on the other. Success and failure as for api_fillet_edges.
outcome api_chamfer_edges(BODY* body, const ENTITY_LIST& edges, double distance1, double distance2);

// True for an attribute that marks a blend still to be made on its owner.
// These blends are made at once and leave no such marks.
bool is_blend_attrib(const ATTRIB* attrib);

} // namespace kernel
