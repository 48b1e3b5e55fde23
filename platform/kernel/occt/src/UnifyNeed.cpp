#include "UnifyNeed.h"

#include "EngineTolerances.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <vector>

namespace kernel::occt {

namespace {

bool sameSurfaceHandle(const TopoDS_Face& a, const TopoDS_Face& b) {
    TopLoc_Location la, lb;
    const Handle(Geom_Surface)& sa = BRep_Tool::Surface(a, la);
    const Handle(Geom_Surface)& sb = BRep_Tool::Surface(b, lb);
    return sa == sb && la == lb;
}

bool maySameSurface(const TopoDS_Face& a, const TopoDS_Face& b) {
    if (sameSurfaceHandle(a, b))
        return true;
    const BRepAdaptor_Surface sa(a, Standard_False), sb(b, Standard_False);
    const GeomAbs_SurfaceType ta = sa.GetType(), tb = sb.GetType();
    const auto elementary = [](GeomAbs_SurfaceType t) {
        return t == GeomAbs_Plane || t == GeomAbs_Cylinder || t == GeomAbs_Cone || t == GeomAbs_Sphere ||
               t == GeomAbs_Torus;
    };
    if (!elementary(ta) || !elementary(tb))
        return true; // a spline may be planar, two splines may be one
    if (ta != tb)
        return false;
    if (ta == GeomAbs_Plane) {
        const gp_Pln pa = sa.Plane(), pb = sb.Plane();
        return pa.Axis().Direction().IsParallel(pb.Axis().Direction(), kUnifyAngle) &&
               pa.Distance(pb.Location()) < kUnifyDistance;
    }
    if (ta == GeomAbs_Cylinder) {
        const gp_Cylinder ca = sa.Cylinder(), cb = sb.Cylinder();
        return ca.Axis().Direction().IsParallel(cb.Axis().Direction(), kUnifyAngle) &&
               gp_Lin(ca.Axis()).Distance(cb.Location()) < kUnifyDistance &&
               std::abs(ca.Radius() - cb.Radius()) < kUnifyDistance;
    }
    return true; // cones, spheres and tori of one kind: not told apart here
}

// The edge's direction of travel at the vertex, by its own parameter.
gp_Vec tangentAt(const TopoDS_Edge& e, const TopoDS_Vertex& v) {
    const BRepAdaptor_Curve c(e);
    gp_Pnt p;
    gp_Vec d;
    c.D1(BRep_Tool::Parameter(v, e), p, d);
    return d;
}

bool maySameCurve(const TopoDS_Edge& a, const TopoDS_Edge& b, const TopoDS_Vertex& at) {
    TopLoc_Location la, lb;
    double f = 0, l = 0;
    const Handle(Geom_Curve) ca = BRep_Tool::Curve(a, la, f, l);
    const Handle(Geom_Curve) cb = BRep_Tool::Curve(b, lb, f, l);
    if (ca.IsNull() || cb.IsNull() || (ca == cb && la == lb))
        return true;
    const BRepAdaptor_Curve ga(a), gb(b);
    const GeomAbs_CurveType ta = ga.GetType(), tb = gb.GetType();
    if (ta == GeomAbs_Line && tb == GeomAbs_Line) // they share a vertex: parallel is in line
        return ga.Line().Direction().IsParallel(gb.Line().Direction(), kUnifyAngle);
    if (ta == GeomAbs_Circle && tb == GeomAbs_Circle) {
        const gp_Circ qa = ga.Circle(), qb = gb.Circle();
        return qa.Location().Distance(qb.Location()) < kUnifyDistance &&
               std::abs(qa.Radius() - qb.Radius()) < kUnifyDistance &&
               qa.Axis().Direction().IsParallel(qb.Axis().Direction(), kUnifyAngle);
    }
    // Other curves are joined into one spline only where they meet smoothly.
    const gp_Vec da = tangentAt(a, at), db = tangentAt(b, at);
    return da.Magnitude() < kDegenerateVector || db.Magnitude() < kDegenerateVector ||
           da.IsParallel(db, kUnifyTangentAngle);
}

} // namespace

bool facesMayMerge(const TopoDS_Shape& result) {
    TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge;
    TopExp::MapShapesAndUniqueAncestors(result, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
    for (int i = 1; i <= facesOfEdge.Extent(); ++i) {
        if (BRep_Tool::Degenerated(TopoDS::Edge(facesOfEdge.FindKey(i))))
            continue;
        std::vector<TopoDS_Face> faces;
        for (const TopoDS_Shape& f : facesOfEdge(i))
            faces.push_back(TopoDS::Face(f));
        for (std::size_t a = 0; a < faces.size(); ++a)
            for (std::size_t b = a + 1; b < faces.size(); ++b)
                if (!faces[a].IsSame(faces[b]) && maySameSurface(faces[a], faces[b]))
                    return true;
    }
    return false;
}

bool edgesMayMerge(const TopoDS_Shape& result) {
    TopTools_IndexedDataMapOfShapeListOfShape edgesOfVertex;
    TopExp::MapShapesAndUniqueAncestors(result, TopAbs_VERTEX, TopAbs_EDGE, edgesOfVertex);
    for (int i = 1; i <= edgesOfVertex.Extent(); ++i) {
        std::vector<TopoDS_Edge> edges;
        for (const TopoDS_Shape& e : edgesOfVertex(i)) {
            const TopoDS_Edge& edge = TopoDS::Edge(e);
            if (BRep_Tool::Degenerated(edge))
                continue;
            bool known = false;
            for (const TopoDS_Edge& k : edges)
                known = known || k.IsSame(edge);
            if (!known)
                edges.push_back(edge);
        }
        if (edges.size() == 2 && maySameCurve(edges[0], edges[1], TopoDS::Vertex(edgesOfVertex.FindKey(i))))
            return true;
    }
    return false;
}

void unifyWhereNeeded(BRepAlgoAPI_BooleanOperation& algo) {
    // One full pass: faces merged by the unifier often leave two edges of
    // one curve alone at a vertex, which its edge pass then joins, and a
    // second pass would cost nearly as much again.
    if (facesMayMerge(algo.Shape()) || edgesMayMerge(algo.Shape()))
        algo.SimplifyResult(Standard_True, Standard_True);
}

} // namespace kernel::occt
