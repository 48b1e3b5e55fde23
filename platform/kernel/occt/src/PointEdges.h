// Edges without a curve: an edge that stays at one vertex, as at the apex of
// a cone, where a loop of one coedge on it closes the face.
#pragma once
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>

namespace kernel {
class EDGE;
}

namespace kernel::occt {

// True for an edge without a curve whose ends are one vertex.
bool isPointEdge(const EDGE* e);

// The engine's degenerated edge at v; the face's fix gives it its
// parameter-space curve.
TopoDS_Edge pointEdge(const TopoDS_Vertex& v, double tol);

// A face on a cone whose loops wind once round the axis and leave the apex
// inside: our faces close there without an edge, the engine's only with a
// degenerated one, which its face fix adds on spheres and splines but not on
// cones. Adds it as a loop of its own, with its curve on the face, to a face
// still being built (forward, free). False where the face is no such face.
bool addApexLoop(TopoDS_Face& face, double tol);

} // namespace kernel::occt
