/*
 * Decides whether a boolean result needs the engine's same-domain unifier, and runs it with some
 * shapes held back. unifyWhereNeeded leaves alone a result whose tolerances have grown far beyond
 * its operands', then asks by geometry whether faces or edges might merge. Those tests lean
 * towards yes: what they cannot judge counts as mergeable. Before the unifier runs, the edges of
 * pieces that wind more than once round a periodic surface, and the borders of faces closed in
 * both directions, are collected as shapes to keep. unifierSpoiled is a separate comparison of the
 * shapes before and after.
 */
#include "UnifyNeed.h"

#include "EngineTolerances.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRep_Tool.hxx>
#include <BndLib_Add2dCurve.hxx>
#include <Bnd_Box2d.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapIteratorOfMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>
#include <gp_Cone.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>
#include <gp_Sphere.hxx>
#include <gp_Torus.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace kernel::occt {

namespace {

// The location counts too: one shared surface placed in two positions is two different surfaces.
bool sameSurfaceHandle(const TopoDS_Face& a, const TopoDS_Face& b) {
    TopLoc_Location la, lb;
    const Handle(Geom_Surface)& sa = BRep_Tool::Surface(a, la);
    const Handle(Geom_Surface)& sb = BRep_Tool::Surface(b, lb);
    return sa == sb && la == lb;
}

// False means the surfaces differ beyond the unify tolerances; true means only that they may be
// one. Elementary types are compared by their defining values, and anything else is answered with
// true.
bool maySameSurface(const TopoDS_Face& a, const TopoDS_Face& b) {
    if (sameSurfaceHandle(a, b))
        return true;
    // The adaptors are opened without the face's bounds, as only the type and the defining values
    // are read.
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
        // IsParallel also accepts opposite directions, so two planes with normals turned against
        // each other still match.
        return pa.Axis().Direction().IsParallel(pb.Axis().Direction(), kUnifyAngle) &&
               pa.Distance(pb.Location()) < kUnifyDistance;
    }
    if (ta == GeomAbs_Cylinder) {
        const gp_Cylinder ca = sa.Cylinder(), cb = sb.Cylinder();
        // The distance is taken from the axis line, so cylinders whose origins lie at different
        // heights along one axis still match.
        return ca.Axis().Direction().IsParallel(cb.Axis().Direction(), kUnifyAngle) &&
               gp_Lin(ca.Axis()).Distance(cb.Location()) < kUnifyDistance &&
               std::abs(ca.Radius() - cb.Radius()) < kUnifyDistance;
    }
    if (ta == GeomAbs_Cone) {
        // A cone is both its nappes: the same line of radii along the axis,
        // up to sign, whichever way either axis points.
        const gp_Cone ca = sa.Cone(), cb = sb.Cone();
        const gp_Dir axis = ca.Axis().Direction();
        if (!axis.IsParallel(cb.Axis().Direction(), kUnifyAngle) ||
            gp_Lin(ca.Axis()).Distance(cb.Location()) >= kUnifyDistance)
            return false;
        const double slopeA = std::tan(ca.SemiAngle());
        const double slopeB = std::tan(cb.SemiAngle()) * (axis.Dot(cb.Axis().Direction()) > 0 ? 1 : -1);
        // Brings b's radius to a's origin. Say a has radius 2 and slope 1, and b sits 3 higher
        // with radius 5 and the same slope: h is 3 and radiusB is 5 - 3 * 1 = 2, a match.
        const double h = gp_Vec(ca.Location(), cb.Location()).Dot(gp_Vec(axis));
        const double radiusB = cb.RefRadius() - h * slopeB; // b's radius at a's location
        // The sign covers an origin on the other nappe. With a as radius 2 and slope 1, b may sit
        // 5 lower with radius 3 and slope -1: h is -5 and radiusB is 3 - 5 = -2, which matches
        // with sign -1, as do the slopes.
        const auto same = [&](double sign) {
            return std::abs(ca.RefRadius() - sign * radiusB) < kUnifyDistance &&
                   std::abs(slopeA - sign * slopeB) < kUnifyAngle;
        };
        return same(1) || same(-1);
    }
    if (ta == GeomAbs_Sphere) {
        const gp_Sphere ca = sa.Sphere(), cb = sb.Sphere();
        return ca.Location().Distance(cb.Location()) < kUnifyDistance &&
               std::abs(ca.Radius() - cb.Radius()) < kUnifyDistance;
    }
    // The torus is the one elementary type left at this point.
    const gp_Torus ca = sa.Torus(), cb = sb.Torus();
    return ca.Location().Distance(cb.Location()) < kUnifyDistance &&
           ca.Axis().Direction().IsParallel(cb.Axis().Direction(), kUnifyAngle) &&
           std::abs(ca.MajorRadius() - cb.MajorRadius()) < kUnifyDistance &&
           std::abs(ca.MinorRadius() - cb.MinorRadius()) < kUnifyDistance;
}

// The edge's direction of travel at the vertex, by its own parameter.
gp_Vec tangentAt(const TopoDS_Edge& e, const TopoDS_Vertex& v) {
    const BRepAdaptor_Curve c(e);
    gp_Pnt p;
    gp_Vec d;
    c.D1(BRep_Tool::Parameter(v, e), p, d);
    return d;
}

// The vertex must belong to both edges; the line and tangent tests rely on it. As with surfaces,
// true means only that the curves may be one.
bool maySameCurve(const TopoDS_Edge& a, const TopoDS_Edge& b, const TopoDS_Vertex& at) {
    TopLoc_Location la, lb;
    double f = 0, l = 0;
    const Handle(Geom_Curve) ca = BRep_Tool::Curve(a, la, f, l);
    const Handle(Geom_Curve) cb = BRep_Tool::Curve(b, lb, f, l);
    // An edge without a 3D curve cannot be judged, so it counts as a possible match.
    if (ca.IsNull() || cb.IsNull() || (ca == cb && la == lb))
        return true;
    const BRepAdaptor_Curve ga(a), gb(b);
    const GeomAbs_CurveType ta = ga.GetType(), tb = gb.GetType();
    if (ta == GeomAbs_Line && tb == GeomAbs_Line) // they share a vertex: parallel is in line
        return ga.Line().Direction().IsParallel(gb.Line().Direction(), kUnifyAngle);
    if (ta == GeomAbs_Circle && tb == GeomAbs_Circle) {
        const gp_Circ qa = ga.Circle(), qb = gb.Circle();
        // Two different circles can touch at the shared vertex, so centre, radius and axis must
        // all agree.
        return qa.Location().Distance(qb.Location()) < kUnifyDistance &&
               std::abs(qa.Radius() - qb.Radius()) < kUnifyDistance &&
               qa.Axis().Direction().IsParallel(qb.Axis().Direction(), kUnifyAngle);
    }
    // Other curves are joined into one spline only where they meet smoothly.
    const gp_Vec da = tangentAt(a, at), db = tangentAt(b, at);
    // A vanishing derivative leaves the direction unknown and counts as a match. Opposite tangents
    // also pass, which is needed because the two edges may both run towards the vertex or both
    // away from it.
    return da.Magnitude() < kDegenerateVector || db.Magnitude() < kDegenerateVector ||
           da.IsParallel(db, kUnifyTangentAngle);
}

// How a face's own parameter in one periodic direction reads in the chart
// of the first face of its piece group: sign * t + shift.
struct Placement {
    // The defaults are the first face's own chart. With sign -1 and shift 6, a parameter of 2
    // reads as 4.
    double sign = 1, shift = 0;
};

// Here and below, direction 0 is U and 1 is V.
bool periodicIn(const BRepAdaptor_Surface& s, int dir) {
    return dir == 0 ? s.IsUPeriodic() : s.IsVPeriodic();
}

// The face's extent in one parameter, from its edges' parameter curves.
bool boundsIn(const TopoDS_Face& face, int dir, double& low, double& high) {
    // Fails, leaving low and high untouched, when an edge has no parameter curve on the face or
    // the face has no edges. A seam edge is met once in each orientation, so both of its sides
    // widen the box.
    Bnd_Box2d box;
    for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
        double f = 0, l = 0;
        const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(e, face, f, l);
        if (c.IsNull())
            return false;
        BndLib_Add2dCurve::AddOptimal(c, f, l, 0., box);
    }
    if (box.IsVoid())
        return false;
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    box.Get(u0, v0, u1, v1);
    low = dir == 0 ? u0 : v0;
    high = dir == 0 ? u1 : v1;
    return true;
}

// The parameters of the edge's middle, on the side of it that the face uses.
bool middleOf(const TopoDS_Edge& usedInFace, const TopoDS_Face& face, gp_Pnt2d& uv) {
    double f = 0, l = 0;
    const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(usedInFace, face, f, l);
    if (c.IsNull())
        return false;
    uv = c->Value(0.5 * (f + l));
    return true;
}

// True for an edge the face uses on both sides that joins its two ends of
// one period of the parameter: the face goes round by itself.
bool ownSeamIn(const TopoDS_Edge& e, const TopoDS_Face& face, int dir, double period) {
    gp_Pnt2d one, other;
    if (!BRep_Tool::IsClosed(e, face) || !middleOf(TopoDS::Edge(e.Oriented(TopAbs_FORWARD)), face, one) ||
        !middleOf(TopoDS::Edge(e.Oriented(TopAbs_REVERSED)), face, other))
        return false;
    // On a whole cylinder side the seam's middles lie at 0 and 2 pi in U, a gap of 6.28 against a
    // limit of 3.14, so it counts. In the other direction the two middles coincide, and it does
    // not.
    return std::abs(dir == 0 ? one.X() - other.X() : one.Y() - other.Y()) > period / 2;
}

// The surface's direction of growth of the parameter at uv.
gp_Vec growthAt(const BRepAdaptor_Surface& s, const gp_Pnt2d& uv, int dir) {
    // The vector can shrink to nothing, as at a sphere's pole, so callers test its length before
    // dividing by it.
    gp_Pnt p;
    gp_Vec du, dv;
    s.D1(uv.X(), uv.Y(), p, du, dv);
    return dir == 0 ? du : dv;
}

// Looks at edges and vertices only; a shape with neither gives 0.
double widestTolerance(const TopoDS_Shape& s) {
    double w = 0;
    for (TopExp_Explorer ex(s, TopAbs_EDGE); ex.More(); ex.Next())
        w = std::max(w, BRep_Tool::Tolerance(TopoDS::Edge(ex.Current())));
    for (TopExp_Explorer vx(s, TopAbs_VERTEX); vx.More(); vx.Next())
        w = std::max(w, BRep_Tool::Tolerance(TopoDS::Vertex(vx.Current())));
    return w;
}

// Growth counts as far only above both limits: from 1e-7 the bound is 1e-4, and from 1e-3 it is
// 1e-2.
bool widenedFar(double widest, double widestBefore) {
    return widest > std::max(1e-4, 10 * widestBefore);
}

} // namespace

// Groups neighbouring faces that may share a periodic surface, lays their parameter ranges out in
// the chart of the group's first face, and returns the linking edges of groups that span more than
// one period. A strip winding 450 degrees round a cylinder is such a group: merged into one face,
// it would overlap itself in the parameter. Groups whose span could not be worked out are kept as
// well.
TopTools_MapOfShape edgesOfOverwoundPieces(const TopoDS_Shape& result) {
    TopTools_MapOfShape kept;
    TopTools_IndexedMapOfShape faceMap;
    TopExp::MapShapes(result, TopAbs_FACE, faceMap);
    TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge;
    // Unique ancestors list a face once even when it uses the edge on both sides, so a count of
    // one below means a free border or a face's own seam.
    TopExp::MapShapesAndUniqueAncestors(result, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
    const int n = faceMap.Extent();
    std::vector<TopoDS_Face> faces(n);
    std::vector<BRepAdaptor_Surface> surfaces(n);
    for (int i = 0; i < n; ++i) {
        // Every face is taken forward, so that an edge's orientation picks the same side of a seam
        // in all the helpers. The map counts from 1 and the vectors from 0.
        faces[i] = TopoDS::Face(faceMap(i + 1).Oriented(TopAbs_FORWARD));
        surfaces[i].Initialize(faces[i], Standard_False);
    }
    for (int dir = 0; dir < 2; ++dir) {
        // Placement starts afresh for each direction, and within one direction a face joins at
        // most one group.
        std::vector<bool> placed(n, false);
        std::vector<Placement> place(n);
        for (int root = 0; root < n; ++root) {
            if (placed[root] || !periodicIn(surfaces[root], dir))
                continue;
            const double period = dir == 0 ? surfaces[root].UPeriod() : surfaces[root].VPeriod();
            double low = 0, high = 0;
            // Unsure: a chart that could not be related; wound: a piece that
            // goes round by itself, across a seam of its own.
            bool unsure = !boundsIn(faces[root], dir, low, high), wound = false;
            std::vector<TopoDS_Edge> links;
            placed[root] = true;
            std::deque<int> todo{root};
            while (!todo.empty()) {
                const int a = todo.front();
                todo.pop_front();
                for (TopExp_Explorer ex(faces[a], TopAbs_EDGE); ex.More(); ex.Next()) {
                    const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
                    if (BRep_Tool::Degenerated(e))
                        continue;
                    const TopTools_ListOfShape& around = facesOfEdge.FindFromKey(e);
                    if (around.Extent() == 1) {
                        wound = wound || ownSeamIn(e, faces[a], dir, period);
                        continue;
                    }
                    if (around.Extent() != 2)
                        continue;
                    // Picks whichever of the edge's two faces is not a. The index is lowered to
                    // count from 0, so a face missing from the map would give -1.
                    const int b =
                        faceMap.FindIndex(around.First().IsSame(faces[a]) ? around.Last() : around.First()) -
                        1;
                    if (b < 0 || b == a || !periodicIn(surfaces[b], dir) ||
                        !maySameSurface(faces[a], faces[b]))
                        continue;
                    // Recorded before the placed test, so that the edge closing a ring of faces
                    // counts as a link too. Each link is met from both its faces, and the result
                    // map holds it once.
                    links.push_back(e);
                    if (placed[b])
                        continue;
                    // The neighbour may use the edge in the other orientation, so its own copy is
                    // looked up before the parameter curve is read.
                    TopoDS_Edge inB;
                    for (TopExp_Explorer bx(faces[b], TopAbs_EDGE); bx.More() && inB.IsNull(); bx.Next())
                        if (bx.Current().IsSame(e))
                            inB = TopoDS::Edge(bx.Current());
                    gp_Pnt2d onA, onB;
                    double bLow = 0, bHigh = 0;
                    if (!middleOf(e, faces[a], onA) || !middleOf(inB, faces[b], onB) ||
                        !boundsIn(faces[b], dir, bLow, bHigh)) {
                        unsure = true;
                        continue;
                    }
                    // Compares how the parameter grows on both sides of the shared edge. A cosine
                    // near 1 means the two charts run the same way, near -1 that they run against
                    // each other. Anything under 0.99 in size, or a vanishing vector, cannot be
                    // related and marks the whole group unsure.
                    const gp_Vec ga = growthAt(surfaces[a], onA, dir), gb = growthAt(surfaces[b], onB, dir);
                    const double cosine =
                        ga.Magnitude() < kDegenerateVector || gb.Magnitude() < kDegenerateVector
                            ? 0
                            : ga.Dot(gb) / (ga.Magnitude() * gb.Magnitude());
                    if (std::abs(cosine) < 0.99) {
                        unsure = true;
                        continue;
                    }
                    const double sign = cosine > 0 ? 1 : -1;
                    // Solves a's parameter = sign * b's parameter + across at the middle of the
                    // edge. With 6 on a and 1 on b, sign 1 gives 5, so b's range 1 to 3 reads as 6
                    // to 8; sign -1 gives 7, and it reads as 6 down to 4.
                    const double across =
                        (dir == 0 ? onA.X() : onA.Y()) - sign * (dir == 0 ? onB.X() : onB.Y());
                    // Chains b's relation to a with a's relation to the first face, so each
                    // placement leads straight to the group's chart.
                    place[b] = {place[a].sign * sign, place[a].sign * across + place[a].shift};
                    placed[b] = true;
                    todo.push_back(b);
                    const double x0 = place[b].sign * bLow + place[b].shift,
                                 x1 = place[b].sign * bHigh + place[b].shift;
                    // With a negative sign the ends swap, so both bounds are offered to the
                    // minimum and the maximum.
                    low = std::min({low, x0, x1});
                    high = std::max({high, x0, x1});
                }
            }
            // The slack of one part in a million lets a ring of exactly one period merge despite
            // rounding. A group containing a face that already goes round by itself is not judged
            // by its span.
            if (unsure || (!wound && high - low > period * (1 + 1e-6)))
                for (const TopoDS_Edge& e : links)
                    kept.Add(e);
        }
    }
    return kept;
}

// Concerns faces on surfaces periodic both ways, such as a torus, that close on themselves in both
// directions. A whole torus face with two seams meeting in one vertex gives three kept shapes: two
// edges and the vertex. A face closed in one direction only gives none.
TopTools_MapOfShape shapesOfWholeRounds(const TopoDS_Shape& result) {
    TopTools_MapOfShape kept;
    for (TopExp_Explorer fx(result, TopAbs_FACE); fx.More(); fx.Next()) {
        const TopoDS_Face face = TopoDS::Face(fx.Current().Oriented(TopAbs_FORWARD));
        const BRepAdaptor_Surface s(face, Standard_False);
        if (!s.IsUPeriodic() || !s.IsVPeriodic())
            continue;
        bool round[2] = {false, false};
        for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next())
            for (int dir = 0; dir < 2; ++dir)
                round[dir] = round[dir] || ownSeamIn(TopoDS::Edge(ex.Current()), face, dir,
                                                     dir == 0 ? s.UPeriod() : s.VPeriod());
        // Kept vertices keep the unifier from joining the edges they end.
        if (round[0] && round[1])
            for (TopAbs_ShapeEnum type : {TopAbs_EDGE, TopAbs_VERTEX})
                for (TopExp_Explorer ex(face, type); ex.More(); ex.Next())
                    kept.Add(ex.Current());
    }
    return kept;
}

// True as soon as two different faces at one edge may lie on one surface. A plain box gives false;
// a box whose top is split into two coplanar halves gives true at the edge between them. All pairs
// are tried, so edges with three or more faces are covered too.
bool facesMayMerge(const TopoDS_Shape& result) {
    TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge;
    TopExp::MapShapesAndUniqueAncestors(result, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
    for (int i = 1; i <= facesOfEdge.Extent(); ++i) {
        // A degenerated edge, as at a pole, has no length along which faces could join.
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

// Only a vertex where exactly two edges meet can disappear; a third edge would still need it.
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
            // IsSame ignores orientation, so an edge is counted once however it is used. A closed
            // circle with a single vertex therefore counts as one edge and offers nothing to
            // merge.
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

// Recognises a bad result by far wider tolerances, or by a face whose edges are all degenerated
// and so enclose nothing. If the unifier returned the same shape, there is nothing to judge.
bool unifierSpoiled(const TopoDS_Shape& before, const TopoDS_Shape& after) {
    if (after.IsSame(before))
        return false;
    if (widenedFar(widestTolerance(after), widestTolerance(before)))
        return true;
    for (TopExp_Explorer fx(after, TopAbs_FACE); fx.More(); fx.Next()) {
        // Two flags, so that a face without any edges is not mistaken for one with only
        // degenerated edges.
        bool edges = false, real = false;
        for (TopExp_Explorer ex(fx.Current(), TopAbs_EDGE); ex.More() && !real; ex.Next()) {
            edges = true;
            real = !BRep_Tool::Degenerated(TopoDS::Edge(ex.Current()));
        }
        if (edges && !real)
            return true;
    }
    return false;
}

UnifyingBoolean::UnifyingBoolean(BOPAlgo_Operation op) {
    SetOperation(op);
}

// With nothing to keep, the base class does the work. Otherwise the unifier is run here directly,
// because SimplifyResult takes no list of shapes to keep.
void UnifyingBoolean::simplifyKeeping(const TopTools_MapOfShape& kept) {
    if (kept.IsEmpty()) {
        SimplifyResult(Standard_True, Standard_True);
        return;
    }
    // After a failed boolean there is no usable result to unify.
    if (HasErrors())
        return;
    // As SimplifyResult does it, with the edges to keep added.
    ShapeUpgrade_UnifySameDomain unifier(myShape, Standard_True, Standard_True, Standard_True);
    unifier.SetLinearTolerance(myFuzzyValue);
    unifier.SetAngularTolerance(Precision::Angular());
    unifier.SetSafeInputMode(myNonDestructive);
    unifier.AllowInternalEdges(Standard_False);
    unifier.KeepShapes(kept);
    unifier.Build();
    myShape = unifier.Shape();
    mySimplifierHistory = unifier.History();
    // Merging the histories lets questions about an operand's faces and edges lead through the
    // unifier to the final shape.
    if (myFillHistory)
        myHistory->Merge(mySimplifierHistory);
}

// Call this after the boolean has been built, as it reads the result's shape. Arguments and tools
// both count towards the widest operand tolerance, so a result is not blamed for looseness it
// inherited.
void unifyWhereNeeded(UnifyingBoolean& algo) {
    // Left for the result's check to refuse, not for the unifier to loop on.
    double operands = 0;
    for (const TopTools_ListOfShape* list : {&algo.Arguments(), &algo.Tools()})
        for (const TopoDS_Shape& s : *list)
            operands = std::max(operands, widestTolerance(s));
    if (widenedFar(widestTolerance(algo.Shape()), operands))
        return;
    // One full pass: faces merged by the unifier often leave two edges of
    // one curve alone at a vertex, which its edge pass then joins, and a
    // second pass would cost nearly as much again.
    const bool faces = facesMayMerge(algo.Shape());
    // The edge test runs only when no faces can merge, since one yes is enough to need the pass.
    if (!faces && !edgesMayMerge(algo.Shape()))
        return;
    TopTools_MapOfShape kept = shapesOfWholeRounds(algo.Shape());
    // Overwound pieces matter only if faces can merge, so the costlier walk is skipped when edges
    // alone are to be joined.
    if (faces) {
        const TopTools_MapOfShape overwound = edgesOfOverwoundPieces(algo.Shape());
        for (TopTools_MapIteratorOfMapOfShape it(overwound); it.More(); it.Next())
            kept.Add(it.Key());
    }
    algo.simplifyKeeping(kept);
}

} // namespace kernel::occt
