#include "RayParity.h"

#include "EngineTolerances.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepTools.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace kernel::occt {

namespace {

const gp_Dir kDirections[] = {
    gp_Dir(0.5773502691896258, 0.5345224838248488, 0.6172133998483676),
    gp_Dir(-0.3090169943749474, 0.8660254037844386, 0.3933198102845573),
    gp_Dir(0.7071067811865476, -0.4472135954999579, -0.5477225575051661),
    gp_Dir(-0.6324555320336759, -0.2672612419124244, 0.7276068751089989),
    gp_Dir(0.1414213562373095, 0.3316624790355400, -0.9327379053088815),
};

// The engine crosses a face that is not a plane or a quadric on a coarse
// polyhedron of samples of its surface; a ray that clips such a face,
// entering and leaving it less than a facet apart, can come back with only
// one of the two crossings, and its parity is then wrong. Such a ray meets
// the face at a shallow angle at both: one that crosses a sampled face at
// an angle whose sine is below this is not trusted.
constexpr double kShallowSine = 0.35;

bool shallow(const BRepAdaptor_Surface& s, double u, double v, const gp_Dir& d) {
    gp_Pnt p;
    gp_Vec du, dv;
    s.D1(u, v, p, du, dv);
    const gp_Vec n = du.Crossed(dv);
    const double length = n.Magnitude();
    return length < kDegenerateVector || std::abs(n.Dot(gp_Vec(d))) < kShallowSine * length;
}

// One crossing of a ray with a face of the solid numbered so.
struct Hit {
    int solid;
    double along;
    bool leaves;
    bool operator<(const Hit& o) const { return solid != o.solid ? solid < o.solid : along < o.along; }
};

// Whether the crossings, in any order, enter and leave each solid in turn
// and leave it last: a lost crossing between others shows so. Solids that
// overlap (a result made of both operands whole) are each crossed in turn,
// and the parity of all the crossings counts the point out of both.
bool alternate(std::vector<Hit>& crossings) {
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i < crossings.size();) {
        std::size_t end = i;
        while (end < crossings.size() && crossings[end].solid == crossings[i].solid)
            ++end;
        bool leaves = (end - i) % 2 == 1;
        for (; i < end; ++i, leaves = !leaves)
            if (crossings[i].leaves != leaves)
                return false;
    }
    return true;
}

} // namespace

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

FaceIntersectors::Intersector* FaceIntersectors::find(const TopoDS_Face& f) const {
    auto it = m_faces.find(f.TShape().get());
    if (it != m_faces.end())
        for (const auto& [face, intersector] : it->second)
            if (face.IsEqual(f))
                return intersector.get();
    return nullptr;
}

bool FaceIntersectors::isSetUp(const TopoDS_Face& f) const {
    return find(f) != nullptr;
}

FaceIntersectors::Intersector::Intersector(const TopoDS_Face& f, double tolerance) : crossings(f, tolerance) {
    switch (crossings.SurfaceType()) {
    case GeomAbs_Plane:
    case GeomAbs_Cylinder:
    case GeomAbs_Cone:
    case GeomAbs_Sphere:
    case GeomAbs_Torus:
        break;
    default:
        sampled = std::make_unique<BRepAdaptor_Surface>(f);
    }
}

FaceIntersectors::Intersector& FaceIntersectors::of(const TopoDS_Face& f) {
    if (Intersector* known = find(f))
        return *known;
    auto& same = m_faces[f.TShape().get()];
    same.emplace_back(f, std::make_unique<Intersector>(f, m_tolerance));
    return *same.back().second;
}

TopAbs_State RayClassifier::state(const gp_Pnt& p) {
    if (!m_loaded) {
        int solid = 0;
        const auto load = [&](TopExp_Explorer&& ex) {
            for (; ex.More(); ex.Next()) {
                Face f{TopoDS::Face(ex.Current()), {}, solid};
                BRepBndLib::Add(f.face, f.box, Standard_False);
                f.box.Enlarge(m_near);
                m_faces.push_back(std::move(f));
            }
            ++solid;
        };
        for (TopExp_Explorer sx(m_solids, TopAbs_SOLID); sx.More(); sx.Next())
            load(TopExp_Explorer(sx.Current(), TopAbs_FACE));
        load(TopExp_Explorer(m_solids, TopAbs_FACE, TopAbs_SOLID));
        m_loaded = true;
    }
    // Every trusted ray tells the same; setting a face up costs far more
    // than a crossing, so the rays that come near the fewest faces not set
    // up yet go first.
    constexpr std::size_t kSetUpCost = 16;
    struct Try {
        std::size_t cost = 0;
        std::vector<const Face*> near;
    };
    std::array<Try, std::size(kDirections)> tries;
    std::array<std::size_t, std::size(kDirections)> order;
    for (std::size_t i = 0; i < tries.size(); ++i) {
        const gp_Lin ray(p, kDirections[i]);
        for (const Face& f : m_faces) {
            // An open or void box proves no miss.
            if (!f.box.IsVoid() && !f.box.IsOpen() && f.box.IsOut(ray))
                continue;
            tries[i].near.push_back(&f);
            tries[i].cost += m_shared->isSetUp(f.face) ? 1 : kSetUpCost;
        }
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return tries[a].cost < tries[b].cost; });
    std::vector<Hit> crossings;
    for (std::size_t i : order) {
        const gp_Lin ray(p, kDirections[i]);
        crossings.clear();
        bool trusted = true;
        for (const Face* f : tries[i].near) {
            FaceIntersectors::Intersector& intersector = m_shared->of(f->face);
            IntCurvesFace_Intersector& face = intersector.crossings;
            face.Perform(ray, -m_near, Precision::Infinite());
            trusted = face.IsDone();
            for (int k = 1; trusted && k <= face.NbPnt(); ++k) {
                if (face.WParameter(k) <= m_near)
                    return TopAbs_ON;
                trusted =
                    face.State(k) == TopAbs_IN &&
                    (face.Transition(k) == IntCurveSurface_In || face.Transition(k) == IntCurveSurface_Out) &&
                    !(intersector.sampled &&
                      shallow(*intersector.sampled, face.UParameter(k), face.VParameter(k), kDirections[i]));
                crossings.push_back(
                    {f->solid, face.WParameter(k), face.Transition(k) == IntCurveSurface_Out});
            }
            if (!trusted)
                break;
        }
        if (trusted && alternate(crossings))
            return crossings.size() % 2 == 1 ? TopAbs_IN : TopAbs_OUT;
    }
    return TopAbs_UNKNOWN;
}

} // namespace kernel::occt
