#include "PointStates.h"

#include "EngineTolerances.h"
#include "RayParity.h"

#include "kernel/Outcome.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <vector>

namespace kernel::occt {

namespace {

// Curved faces are where conversions go wrong; a few planar ones join them.
constexpr int kCurvedFaces = 4;
constexpr int kPlanarFaces = 1;
// How far off a crossing its four points stand, of the operands' size.
constexpr double kCrossingOffsetFraction = 1e-2;
// Every piece the boolean split a face into was kept or dropped whole, by
// one verdict of the engine: a wrong one loses or adds the material behind
// it, which the faces' own samples may all miss (a piece of a cylinder's
// side that the engine left out of a common with a torus).
constexpr std::size_t kPieces = 48;

TopoDS_Shape solidsOf(const TopoDS_Shape& s) {
    BRep_Builder b;
    TopoDS_Compound c;
    b.MakeCompound(c);
    bool any = false;
    for (TopExp_Explorer x(s, TopAbs_SOLID); x.More(); x.Next()) {
        b.Add(c, x.Current());
        any = true;
    }
    return any ? TopoDS_Shape(c) : TopoDS_Shape();
}

struct Sample {
    gp_Pnt point;
    bool insideOwn;
};

void addAround(const TopoDS_Face& f, double step, std::vector<Sample>& out) {
    gp_Pnt p;
    gp_Vec n;
    if (!pointOnFace(f, p, n))
        return;
    out.push_back({p.Translated(-step * n), true});
    out.push_back({p.Translated(step * n), false});
}

std::vector<Sample> samples(const TopoDS_Shape& solids, double step) {
    std::vector<Sample> out;
    int curved = 0, planar = 0;
    for (TopExp_Explorer fx(solids, TopAbs_FACE); fx.More(); fx.Next()) {
        const TopoDS_Face& f = TopoDS::Face(fx.Current());
        const bool plane = BRepAdaptor_Surface(f, Standard_False).GetType() == GeomAbs_Plane;
        int& count = plane ? planar : curved;
        if (count >= (plane ? kPlanarFaces : kCurvedFaces))
            continue;
        const std::size_t before = out.size();
        addAround(f, step, out);
        if (out.size() != before)
            ++count;
    }
    return out;
}

std::vector<Sample> pieceSamples(const std::vector<TopoDS_Face>& pieces, double step) {
    std::vector<Sample> out;
    for (std::size_t i = 0; i < pieces.size() && i < kPieces; ++i)
        addAround(pieces[i], step, out);
    return out;
}

bool expected(BoolOp op, bool inBlank, bool inTool) {
    switch (op) {
    case BoolOp::Unite:
        return inBlank || inTool;
    case BoolOp::Intersect:
        return inBlank && inTool;
    case BoolOp::Subtract:
        return inBlank && !inTool;
    }
    return false;
}

// The engine's own classifier, asked again where the rays found a point in
// the wrong place: a point beside a crossing is near several faces, where a
// ray's verdict alone is not enough to refuse a result on. By parity, solid
// by solid as the rays count: a point in two solids of a result that overlap
// (a union the engine made of both operands whole) is outside it.
TopAbs_State engineState(const TopoDS_Shape& solids, const gp_Pnt& p, double tolerance, bool byParity) {
    if (solids.IsNull())
        return TopAbs_OUT;
    BRepClass3d_SolidClassifier classifier;
    int inside = 0;
    bool unsure = false;
    for (TopExp_Explorer x(solids, TopAbs_SOLID); x.More(); x.Next()) {
        classifier.Load(x.Current());
        classifier.Perform(p, tolerance);
        if (classifier.State() == TopAbs_IN)
            ++inside;
        else if (classifier.State() != TopAbs_OUT)
            unsure = true;
        if (!byParity && inside > 0)
            return TopAbs_IN;
    }
    if (unsure)
        return TopAbs_UNKNOWN;
    return (byParity ? inside % 2 == 1 : inside > 0) ? TopAbs_IN : TopAbs_OUT;
}

bool solidsContradict(BoolOp op, const TopoDS_Shape& a, const TopoDS_Shape& b, const TopoDS_Shape& r,
                      const gp_Pnt& p, double tolerance, bool byParity = false) {
    const TopAbs_State sa = engineState(a, p, tolerance, false), sb = engineState(b, p, tolerance, false),
                       sr = engineState(r, p, tolerance, byParity);
    for (TopAbs_State s : {sa, sb, sr})
        if (s != TopAbs_IN && s != TopAbs_OUT)
            return false;
    return (sr == TopAbs_IN) != expected(op, sa == TopAbs_IN, sb == TopAbs_IN);
}

} // namespace

void requireConsistentStates(const TopoDS_Shape& blank, const TopoDS_Shape& tool, const TopoDS_Shape& result,
                             BoolOp op, const std::vector<Crossing>& crossings,
                             const std::vector<TopoDS_Face>& blankPieces,
                             const std::vector<TopoDS_Face>& toolPieces) {
    const TopoDS_Shape a = solidsOf(blank), b = solidsOf(tool);
    if (a.IsNull() || b.IsNull())
        return;
    // Only the solids of the result hold material.
    const TopoDS_Shape r = solidsOf(result);
    Bnd_Box box;
    BRepBndLib::Add(a, box);
    BRepBndLib::Add(b, box);
    if (box.IsVoid())
        return;
    const double size = std::sqrt(box.SquareExtent());
    const double step = 1e-4 * size, near = kNearSurfaceFraction * size;
    FaceIntersectors faces(RayClassifier::faceTolerance(near));
    RayClassifier inA(a, near, &faces), inB(b, near, &faces), inR(r, near, &faces);
    auto state = [&](RayClassifier& c, const gp_Pnt& p) { return c.state(p); };
    for (int which = 0; which < 2; ++which) {
        const TopoDS_Shape& own = which == 0 ? a : b;
        RayClassifier& ownClass = which == 0 ? inA : inB;
        RayClassifier& otherClass = which == 0 ? inB : inA;
        std::vector<Sample> points = samples(own, step);
        const std::size_t ofFaces = points.size();
        for (const Sample& s : pieceSamples(which == 0 ? blankPieces : toolPieces, step))
            points.push_back(s);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Sample& s = points[i];
            // Classifying is the cost: a state is found only when the verdict
            // needs it, and the verdict is the one all three states give.
            const TopAbs_State got = r.IsNull() ? TopAbs_OUT : state(inR, s.point);
            if (got == TopAbs_ON || got == TopAbs_UNKNOWN)
                continue;
            auto want = [&](bool inOther) {
                return which == 0 ? expected(op, s.insideOwn, inOther) : expected(op, inOther, s.insideOwn);
            };
            if (want(false) == want(true) && (got == TopAbs_IN) == want(false))
                continue;
            // Points near the other's faces tell nothing.
            const TopAbs_State other = state(otherClass, s.point);
            if (other != TopAbs_IN && other != TopAbs_OUT)
                continue;
            if ((got == TopAbs_IN) == want(other == TopAbs_IN))
                continue;
            // Nor do thin places, where the point is not on its own side.
            if (state(ownClass, s.point) != (s.insideOwn ? TopAbs_IN : TopAbs_OUT))
                continue;
            // Pieces are many and small, some in tight places: a ray that
            // missed a crossing there is not enough to refuse on.
            if (i >= ofFaces && !solidsContradict(op, a, b, r, s.point, near, true))
                continue;
            throw KernelError(err::EngineFailure, "the boolean lost or added material");
        }
    }
    // Beside a crossing, each of the four points lies in its own pair of
    // places; the result must hold exactly those the operation keeps. Right
    // beside the section the faces' boundaries are only polygons to the
    // engine's face tests, so the points stand well off it.
    const double across = kCrossingOffsetFraction * size;
    for (const Crossing& c : crossings)
        for (const double sa : {-1.0, 1.0})
            for (const double sb : {-1.0, 1.0}) {
                const gp_Vec off = across * (sa * gp_Vec(c.normals[0]) + sb * gp_Vec(c.normals[1]));
                if (off.Magnitude() < across / 2)
                    continue; // the faces touch here: no point off both
                const gp_Pnt p = c.point.Translated(off);
                const TopAbs_State got = r.IsNull() ? TopAbs_OUT : state(inR, p);
                if (got == TopAbs_ON || got == TopAbs_UNKNOWN)
                    continue;
                const TopAbs_State sA = state(inA, p);
                if (sA != TopAbs_IN && sA != TopAbs_OUT)
                    continue;
                const bool inBlank = sA == TopAbs_IN;
                if (expected(op, inBlank, false) == expected(op, inBlank, true) &&
                    (got == TopAbs_IN) == expected(op, inBlank, false))
                    continue;
                const TopAbs_State sB = state(inB, p);
                if (sB != TopAbs_IN && sB != TopAbs_OUT)
                    continue;
                if ((got == TopAbs_IN) != expected(op, inBlank, sB == TopAbs_IN) &&
                    solidsContradict(op, a, b, r, p, step))
                    throw KernelError(err::EngineFailure, "the boolean lost or added material");
            }
}

} // namespace kernel::occt
