#include "PointStates.h"

#include "kernel/Outcome.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <memory>
#include <vector>

namespace kernel::occt {

namespace {

// Curved faces are where conversions go wrong; a few planar ones join them.
constexpr int kCurvedFaces = 4;
constexpr int kPlanarFaces = 1;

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

// A point well inside a face, with the face's outward normal there.
bool pointOnFace(const TopoDS_Face& f, gp_Pnt& p, gp_Vec& n) {
    double u0, u1, v0, v1;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    BRepAdaptor_Surface s(f);
    const double tol = 1e-7 * (1 + std::abs(u1 - u0) + std::abs(v1 - v0));
    for (double a : {0.5, 0.3, 0.7}) {
        for (double b : {0.5, 0.3, 0.7}) {
            const gp_Pnt2d uv(u0 + a * (u1 - u0), v0 + b * (v1 - v0));
            BRepClass_FaceClassifier inside(f, uv, tol);
            if (inside.State() != TopAbs_IN)
                continue;
            gp_Vec du, dv;
            s.D1(uv.X(), uv.Y(), p, du, dv);
            n = du.Crossed(dv);
            if (n.Magnitude() < 1e-12)
                continue;
            n.Normalize();
            if (f.Orientation() == TopAbs_REVERSED)
                n.Reverse();
            return true;
        }
    }
    return false;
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
        gp_Pnt p;
        gp_Vec n;
        if (!pointOnFace(f, p, n))
            continue;
        ++count;
        out.push_back({p.Translated(-step * n), true});
        out.push_back({p.Translated(step * n), false});
    }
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

} // namespace

void requireConsistentStates(const TopoDS_Shape& blank, const TopoDS_Shape& tool, const TopoDS_Shape& result,
                             BoolOp op) {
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
    const double step = 1e-4 * size, near = 1e-5 * size;
    BRepClass3d_SolidClassifier inA(a), inB(b);
    std::unique_ptr<BRepClass3d_SolidClassifier> inR;
    if (!r.IsNull())
        inR = std::make_unique<BRepClass3d_SolidClassifier>(r);
    auto state = [&](BRepClass3d_SolidClassifier& c, const gp_Pnt& p) {
        c.Perform(p, near);
        return c.State();
    };
    for (int which = 0; which < 2; ++which) {
        const TopoDS_Shape& own = which == 0 ? a : b;
        BRepClass3d_SolidClassifier& ownClass = which == 0 ? inA : inB;
        BRepClass3d_SolidClassifier& otherClass = which == 0 ? inB : inA;
        for (const Sample& s : samples(own, step)) {
            // Thin places and points near the other's faces tell nothing.
            const TopAbs_State self = state(ownClass, s.point);
            if (self != (s.insideOwn ? TopAbs_IN : TopAbs_OUT))
                continue;
            const TopAbs_State other = state(otherClass, s.point);
            if (other != TopAbs_IN && other != TopAbs_OUT)
                continue;
            const bool inOther = other == TopAbs_IN;
            const bool want =
                which == 0 ? expected(op, s.insideOwn, inOther) : expected(op, inOther, s.insideOwn);
            const TopAbs_State got = inR ? state(*inR, s.point) : TopAbs_OUT;
            if (got == TopAbs_ON || got == TopAbs_UNKNOWN)
                continue;
            if ((got == TopAbs_IN) != want)
                throw KernelError(err::EngineFailure, "the boolean lost or added material");
        }
    }
}

} // namespace kernel::occt
