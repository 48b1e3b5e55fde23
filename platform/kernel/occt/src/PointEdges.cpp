#include "PointEdges.h"

#include "kernel/Topology.h"

#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ElSLib.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_Curve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>

#include <cmath>

namespace kernel::occt {

namespace {

// Samples per edge when counting how often the loops wind round the axis:
// steps of a whole circle stay far below the half turn that unwrapping the
// angle needs.
constexpr int kWindingSamples = 48;

} // namespace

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

bool addApexLoop(TopoDS_Face& face, double tol) {
    TopLoc_Location at;
    const Handle(Geom_ConicalSurface) surface =
        Handle(Geom_ConicalSurface)::DownCast(BRep_Tool::Surface(face, at));
    if (surface.IsNull() || !at.IsIdentity())
        return false;
    const gp_Cone cone = surface->Cone();
    const gp_Pnt apex = cone.Apex();
    const gp_Ax1 axis = cone.Axis();
    double apexU = 0, apexV = 0;
    ElSLib::Parameters(cone, apex, apexU, apexV);

    // The turn round the axis in u, and which side of the apex the loops lie
    // on in v, over every edge as the face runs along it.
    double turn = 0;
    int below = 0, above = 0;
    for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
        if (BRep_Tool::Degenerated(e))
            return false; // closed at the apex already
        double first = 0, last = 0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(e, first, last);
        if (curve.IsNull() || !std::isfinite(first) || !std::isfinite(last))
            return false;
        const bool reversed = e.Orientation() == TopAbs_REVERSED;
        double previous = 0;
        for (int i = 0; i <= kWindingSamples; ++i) {
            const double s = double(i) / kWindingSamples;
            const gp_Pnt p = curve->Value(reversed ? last + (first - last) * s : first + (last - first) * s);
            // A loop through the apex winds round nothing there.
            if (gp_Lin(axis).Distance(p) <= tol || p.Distance(apex) <= tol)
                return false;
            double u = 0, v = 0;
            ElSLib::Parameters(cone, p, u, v);
            (v < apexV ? below : above)++;
            if (i > 0) {
                double step = std::remainder(u - previous, 2 * M_PI);
                if (std::abs(step) > M_PI / 2)
                    return false; // too coarse to follow
                turn += step;
            }
            previous = u;
        }
    }
    const double turns = turn / (2 * M_PI);
    if (std::abs(std::abs(turns) - 1) > 1e-3 || (below && above))
        return false;
    // The face lies left of its loops: a loop going up in u has the face at
    // greater v, so the apex must lie there too, or the face reaches out to
    // infinity and no loop can close it.
    const bool up = turns > 0;
    if (up != (below > 0))
        return false;

    BRep_Builder b;
    TopoDS_Vertex tip;
    b.MakeVertex(tip, apex, tol);
    TopoDS_Edge edge = pointEdge(tip, tol);
    // Along v = apex, against the loops' turn so that the face stays left.
    const Handle(Geom2d_Line) line =
        new Geom2d_Line(gp_Pnt2d(up ? 2 * M_PI : 0, apexV), gp_Dir2d(up ? -1 : 1, 0));
    b.UpdateEdge(edge, line, face, tol);
    b.Range(edge, 0, 2 * M_PI);
    TopoDS_Wire wire;
    b.MakeWire(wire);
    b.Add(wire, edge);
    wire.Closed(Standard_True);
    b.Add(face, wire);
    return true;
}

} // namespace kernel::occt
