#include "HoleWalls.h"

#include "kernel/Entity.h"
#include "kernel/Topology.h"

#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ElSLib.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_Circle.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kernel::occt {

namespace {

constexpr double kTwoPi = 2 * M_PI;
// How far a whole circle's range may be from one turn, and its axis from
// the cylinder's (radians).
constexpr double kTurnSlack = 1e-9;
constexpr double kAxisAngle = 1e-9;

// Two loops of one coedge each, whose partners lie on planes: no other
// curved face's fix can split the circles under the wall.
bool twoRimsOnPlanes(FACE* ours) {
    int loops = 0;
    for (LOOP* l = ours->loop(); l; l = l->next()) {
        if (++loops > 2)
            return false;
        COEDGE* c = l->start();
        if (!c || c->next() != c)
            return false;
        COEDGE* p = c->partner();
        if (!p || p == c || p->partner() != c || !p->loop() || !p->loop()->face() ||
            !is_PLANE(p->loop()->face()->geometry()))
            return false;
    }
    return loops == 2;
}

struct Rim {
    TopoDS_Edge edge; // as the forward face runs it
    TopoDS_Vertex vertex;
    double v = 0;      // the circle's height on the surface
    bool along = true; // the circle turns the way the surface's u does
    double t0 = 0;     // the circle's parameter at the seam
    bool rising() const { return (edge.Orientation() == TopAbs_FORWARD) == along; }
};

bool rimOf(const TopoDS_Shape& wire, const gp_Cylinder& cyl, double tol, Rim& rim) {
    TopoDS_Iterator it(wire);
    if (!it.More())
        return false;
    rim.edge = TopoDS::Edge(it.Value());
    it.Next();
    if (it.More() || (rim.edge.Orientation() != TopAbs_FORWARD && rim.edge.Orientation() != TopAbs_REVERSED))
        return false;
    TopLoc_Location where;
    double t0 = 0, t1 = 0;
    Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(BRep_Tool::Curve(rim.edge, where, t0, t1));
    if (circle.IsNull() || !where.IsIdentity() || std::abs(t1 - t0 - kTwoPi) > kTurnSlack)
        return false;
    TopoDS_Vertex a, b;
    TopExp::Vertices(rim.edge, a, b);
    if (a.IsNull() || !a.IsSame(b))
        return false;
    const gp_Circ c = circle->Circ();
    if (!c.Axis().IsParallel(cyl.Axis(), kAxisAngle) ||
        gp_Lin(cyl.Axis()).Distance(c.Location()) > 0.1 * tol ||
        std::abs(c.Radius() - cyl.Radius()) > 0.1 * tol)
        return false;
    const gp_Pnt start = circle->Value(t0);
    double u = 0, v = 0;
    ElSLib::Parameters(cyl, start, u, v);
    if (start.Distance(ElSLib::Value(0, v, cyl)) > 0.1 * tol || start.Distance(BRep_Tool::Pnt(a)) > tol)
        return false;
    rim.vertex = a;
    rim.v = v;
    rim.along = c.Axis().Direction().Dot(cyl.Axis().Direction()) > 0;
    rim.t0 = t0;
    return true;
}

} // namespace

TopoDS_Face wallWithSeam(FACE* ours, const TopoDS_Face& face, double tol) {
    if (!ours || !twoRimsOnPlanes(ours))
        return {};
    TopLoc_Location where;
    Handle(Geom_CylindricalSurface) surface =
        Handle(Geom_CylindricalSurface)::DownCast(BRep_Tool::Surface(face, where));
    if (surface.IsNull() || !where.IsIdentity() || !surface->Position().Direct())
        return {};
    const gp_Cylinder cyl = surface->Cylinder();
    std::vector<Rim> rims;
    for (TopoDS_Iterator wx(face.Oriented(TopAbs_FORWARD)); wx.More(); wx.Next()) {
        Rim rim;
        if (wx.Value().ShapeType() != TopAbs_WIRE || !rimOf(wx.Value(), cyl, tol, rim))
            return {};
        rims.push_back(rim);
    }
    if (rims.size() != 2)
        return {};
    std::sort(rims.begin(), rims.end(), [](const Rim& a, const Rim& b) { return a.v < b.v; });
    const Rim& low = rims[0];
    const Rim& high = rims[1];
    // The band lies on the left of its boundary: along the low rim with u
    // rising, back along the high one. Loops that run otherwise are left to
    // the fix, and to the check that follows it.
    if (high.v - low.v <= tol || !low.rising() || high.rising())
        return {};

    BRep_Builder b;
    TopoDS_Face out;
    b.MakeFace(out, surface, BRep_Tool::Tolerance(face));
    TopoDS_Edge seam;
    b.MakeEdge(seam, new Geom_Line(ElSLib::Value(0, 0, cyl), cyl.Axis().Direction()), tol);
    b.Add(seam, low.vertex.Oriented(TopAbs_FORWARD));
    b.Add(seam, high.vertex.Oriented(TopAbs_REVERSED));
    b.Range(seam, low.v, high.v);
    b.UpdateVertex(low.vertex, low.v, seam, tol);
    b.UpdateVertex(high.vertex, high.v, seam, tol);
    // Going up the seam the band is on the u = 2 pi side, coming down on u = 0.
    b.UpdateEdge(seam, new Geom2d_Line(gp_Pnt2d(kTwoPi, 0), gp_Dir2d(0, 1)),
                 new Geom2d_Line(gp_Pnt2d(0, 0), gp_Dir2d(0, 1)), out, tol);
    for (const Rim& r : {low, high}) {
        Handle(Geom2d_Line) onSurface = r.along
                                            ? new Geom2d_Line(gp_Pnt2d(-r.t0, r.v), gp_Dir2d(1, 0))
                                            : new Geom2d_Line(gp_Pnt2d(kTwoPi + r.t0, r.v), gp_Dir2d(-1, 0));
        b.UpdateEdge(r.edge, onSurface, out, tol);
    }
    TopoDS_Wire w;
    b.MakeWire(w);
    b.Add(w, low.edge);
    b.Add(w, seam.Oriented(TopAbs_FORWARD));
    b.Add(w, high.edge);
    b.Add(w, seam.Oriented(TopAbs_REVERSED));
    w.Closed(Standard_True);
    b.Add(out, w);
    return TopoDS::Face(out.Oriented(face.Orientation()));
}

} // namespace kernel::occt
