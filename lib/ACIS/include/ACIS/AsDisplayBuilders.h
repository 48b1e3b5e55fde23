// The wireframe builders: the edges and isolines of a face, and their
// polylines in the display list.
#pragma once
#include <vector>

namespace kernel {
class ENTITY;
class ENTITY_LIST;
class FACE;
} // namespace kernel
class CAsDisplayObject;

// Appends the face's edges to out (their number goes to edgeCount), then the
// isoline edges the kernel makes for it, each coloured as the face. The
// isoline edges belong to the caller from then on.
void addFaceIsolines(kernel::FACE* face, int isolines, std::vector<kernel::ENTITY*>* out,
                     unsigned* edgeCount);

// Adds a bracketed polyline for each entity with a curve, from the last to
// the first; the first edgeCount are the face's edges, the rest isolines.
// An edge drawn before (it carries a marker) is flagged as repeated; one not
// drawn before gets a marker.
void addEdgePolylines(const std::vector<kernel::ENTITY*>* entities, int edgeCount, double resolution,
                      CAsDisplayObject* display);

// Loses the markers of the listed entities.
void clearMarkers(const kernel::ENTITY_LIST& entities);
