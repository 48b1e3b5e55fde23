/*
 * Samples the section edges that the engine's intersection step recorded for a built boolean.
 * crossingsOf walks the recorded face pairs, takes the middle of a section edge for each and asks
 * normalAt for either face's normal there; a pair counts only when both normals exist. Missing
 * records and failed evaluations shorten the list without being reported, so a caller must cope
 * with an empty one.
 */
#include "Crossings.h"

#include <BOPAlgo_PaveFiller.hxx>
#include <BOPDS_DS.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_Surface.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <optional>

namespace kernel::occt {

namespace {

// The surface's normal at the point of the edge at t; by the edge's own
// curve on the face where the engine made one.
std::optional<gp_Dir> normalAt(const TopoDS_Edge& edge, double t, const gp_Pnt& p, const TopoDS_Face& face) {
    TopLoc_Location at;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, at);
    // The surface comes back without the face's location, while p is in the shape's space, so a
    // moved face is declined rather than measured in the wrong frame.
    if (surface.IsNull() || !at.IsIdentity())
        return std::nullopt;
    double u = 0, v = 0, first = 0, last = 0;
    const Handle(Geom2d_Curve) pcurve = BRep_Tool::CurveOnSurface(edge, face, first, last);
    if (!pcurve.IsNull()) {
        const gp_Pnt2d uv = pcurve->Value(t);
        u = uv.X();
        v = uv.Y();
    } else {
        GeomAPI_ProjectPointOnSurf projection(p, surface);
        if (!projection.IsDone() || projection.NbPoints() == 0)
            return std::nullopt;
        projection.LowerDistanceParameters(u, v);
    }
    GeomLProp_SLProps props(surface, u, v, 1, Precision::Confusion());
    if (!props.IsNormalDefined())
        return std::nullopt;
    // The normal of the surface alone: the face's orientation is not applied, so on a reversed
    // face it points against the face's own side.
    return props.Normal();
}

} // namespace

std::vector<Crossing> crossingsOf(const BRepAlgoAPI_BuilderAlgo& built, int most) {
    std::vector<Crossing> out;
    const BOPAlgo_PPaveFiller& filler = built.DSFiller();
    if (!filler || most <= 0)
        return out;
    const BOPDS_PDS& ds = filler->PDS();
    if (!ds)
        return out;
    BOPDS_VectorOfInterfFF& pairs = ds->InterfFF();
    const int count = pairs.Length();
    // Spread over the pairs of faces: the first, the last and some between.
    const int step = count > most ? count / most : 1;
    // With 25 pairs and most 10 the step is 2: ten hits in a row end at index 18, and pairs that
    // yield nothing let the walk go on as far as 24.
    for (int i = 0; i < count && static_cast<int>(out.size()) < most; i += step) {
        BOPDS_InterfFF& pair = pairs(i);
        int n1 = -1, n2 = -1;
        pair.Indices(n1, n2);
        const TopoDS_Face f1 = TopoDS::Face(ds->Shape(n1)), f2 = TopoDS::Face(ds->Shape(n2));
        bool found = false;
        const BOPDS_VectorOfCurve& curves = pair.Curves();
        for (int c = 0; c < curves.Length() && !found; ++c)
            for (const Handle(BOPDS_PaveBlock) & block : curves(c).PaveBlocks()) {
                if (!block->HasEdge())
                    continue;
                try {
                    const TopoDS_Edge edge = TopoDS::Edge(ds->Shape(block->Edge()));
                    const BRepAdaptor_Curve curve(edge);
                    // The middle keeps clear of the edge's ends, where further faces may meet; a
                    // range of 0 to 4 gives 2.
                    const double t = 0.5 * (curve.FirstParameter() + curve.LastParameter());
                    const gp_Pnt p = curve.Value(t);
                    const auto n1at = normalAt(edge, t, p, f1), n2at = normalAt(edge, t, p, f2);
                    if (n1at && n2at) {
                        out.push_back({p, {*n1at, *n2at}, BRep_Tool::Tolerance(edge)});
                        found = true;
                        break;
                    }
                } catch (const Standard_Failure&) {
                    // A section the engine cannot evaluate tells nothing.
                }
            }
    }
    return out;
}

} // namespace kernel::occt
