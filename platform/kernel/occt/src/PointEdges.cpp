/*
 * Recognises edges that have no curve and stay at one vertex, and builds their engine counterpart.
 */
#include "PointEdges.h"

#include "kernel/Topology.h"

#include <BRep_Builder.hxx>

namespace kernel::occt {

bool isPointEdge(const EDGE* e) {
    return e && !e->geometry() && e->start() && e->start() == e->end();
}

TopoDS_Edge pointEdge(const TopoDS_Vertex& v, double tol) {
    BRep_Builder b;
    TopoDS_Edge out;
    b.MakeEdge(out);
    // The same vertex closes both ends: forward as the start, reversed as the end.
    b.Add(out, v.Oriented(TopAbs_FORWARD));
    b.Add(out, v.Oriented(TopAbs_REVERSED));
    b.Degenerated(out, Standard_True);
    b.UpdateEdge(out, tol);
    return out;
}

} // namespace kernel::occt
