#include "PointStates.h"

#include "EngineTolerances.h"
#include "kernel/Outcome.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec.hxx>

#include <cmath>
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
    const double tol = kFaceClassifyFraction * (1 + std::abs(u1 - u0) + std::abs(v1 - v0));
    for (double a : {0.5, 0.3, 0.7}) {
        for (double b : {0.5, 0.3, 0.7}) {
            const gp_Pnt2d uv(u0 + a * (u1 - u0), v0 + b * (v1 - v0));
            BRepClass_FaceClassifier inside(f, uv, tol);
            if (inside.State() != TopAbs_IN)
                continue;
            gp_Vec du, dv;
            s.D1(uv.X(), uv.Y(), p, du, dv);
            n = du.Crossed(dv);
            if (n.Magnitude() < kDegenerateVector)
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

// Where a point lies by the parity of a ray's crossings of the faces. The
// engine's solid classifier aims each ray through a point it finds inside
// some face, which costs more than the crossings themselves; here the rays
// take fixed directions, and one that touches an edge or grazes a face is
// not trusted: the next direction is tried. Faces are set up on first use.
class RayClassifier {
public:
    RayClassifier(const TopoDS_Shape& solids, double near) : m_solids(solids), m_near(near) {}

    TopAbs_State state(const gp_Pnt& p) {
        if (!m_loaded) {
            m_faces.Load(m_solids, 0.1 * m_near);
            m_loaded = true;
        }
        for (const gp_Dir& d : kDirections) {
            m_faces.Perform(gp_Lin(p, d), -m_near, Precision::Infinite());
            if (!m_faces.IsDone())
                continue;
            int crossings = 0;
            bool trusted = true;
            for (int i = 1; i <= m_faces.NbPnt() && trusted; ++i) {
                if (m_faces.WParameter(i) <= m_near)
                    return TopAbs_ON;
                trusted = m_faces.State(i) == TopAbs_IN && (m_faces.Transition(i) == IntCurveSurface_In ||
                                                            m_faces.Transition(i) == IntCurveSurface_Out);
                ++crossings;
            }
            if (trusted)
                return crossings % 2 == 1 ? TopAbs_IN : TopAbs_OUT;
        }
        return TopAbs_UNKNOWN;
    }

private:
    static inline const gp_Dir kDirections[] = {
        gp_Dir(0.5773502691896258, 0.5345224838248488, 0.6172133998483676),
        gp_Dir(-0.3090169943749474, 0.8660254037844386, 0.3933198102845573),
        gp_Dir(0.7071067811865476, -0.4472135954999579, -0.5477225575051661),
        gp_Dir(-0.6324555320336759, -0.2672612419124244, 0.7276068751089989),
        gp_Dir(0.1414213562373095, 0.3316624790355400, -0.9327379053088815),
    };
    const TopoDS_Shape& m_solids;
    const double m_near;
    IntCurvesFace_ShapeIntersector m_faces;
    bool m_loaded = false;
};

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
    const double step = 1e-4 * size, near = kNearSurfaceFraction * size;
    RayClassifier inA(a, near), inB(b, near), inR(r, near);
    auto state = [&](RayClassifier& c, const gp_Pnt& p) { return c.state(p); };
    for (int which = 0; which < 2; ++which) {
        const TopoDS_Shape& own = which == 0 ? a : b;
        RayClassifier& ownClass = which == 0 ? inA : inB;
        RayClassifier& otherClass = which == 0 ? inB : inA;
        for (const Sample& s : samples(own, step)) {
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
            throw KernelError(err::EngineFailure, "the boolean lost or added material");
        }
    }
}

} // namespace kernel::occt
