// Edges without a curve: an edge that stays at one vertex, as at the apex of
// a cone, where a loop of one coedge on it closes the face.
#pragma once
#include <TopoDS_Edge.hxx>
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

} // namespace kernel::occt
