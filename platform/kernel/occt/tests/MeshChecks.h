// What a faceted body's triangles say about it as a whole: the volume they
// enclose (positive when they face outwards) and how their edges pair up.
#pragma once

namespace kernel {
class BODY;
}

namespace kernel_test {

struct MeshSummary {
    bool faceted = false;
    double signedVolume = 0;
    int triangles = 0;
    // Triangle edges used twice in the same direction (a face turned inwards
    // against its neighbours) and edges without a partner in the other
    // direction (a gap).
    int sameWayEdges = 0;
    int openEdges = 0;
};

// Facets the body with the settings in force and sums up its triangles.
MeshSummary summarizeMesh(kernel::BODY* body);

} // namespace kernel_test
