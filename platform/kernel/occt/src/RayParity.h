// Where a point lies in solids by the parity of a ray's crossings of their
// faces, and points to try it with: just off a face, on either side.
#pragma once
#include <BRepAdaptor_Surface.hxx>
#include <Bnd_Box.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <TopAbs_State.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kernel::occt {

// A point well inside the face, with the face's outward normal there (its
// orientation applied); false when none of the tried points will do.
bool pointOnFace(const TopoDS_Face& f, gp_Pnt& p, gp_Vec& n);

// Intersectors of faces with rays, each set up once however many
// classifiers ask for it: a face that the operands of a boolean and its
// result have in common costs one set-up.
class FaceIntersectors {
public:
    struct Intersector {
        Intersector(const TopoDS_Face& f, double tolerance);
        IntCurvesFace_Intersector crossings;
        // The surface of a face the engine crosses on a sampled polyhedron
        // (any but a plane or a quadric); null for the others.
        std::unique_ptr<BRepAdaptor_Surface> sampled;
    };

    // Hits within tolerance of a face's boundary count as on the boundary.
    explicit FaceIntersectors(double tolerance) : m_tolerance(tolerance) {}

    // True once of(f) has set the face up.
    bool isSetUp(const TopoDS_Face& f) const;

    // The intersector of the face as oriented.
    Intersector& of(const TopoDS_Face& f);

private:
    Intersector* find(const TopoDS_Face& f) const;

    double m_tolerance;
    // One intersector per face rather than the engine's shape intersector:
    // a face that intersector fails to set up leaves it counting a face it
    // does not hold, and its destructor then throws.
    std::unordered_map<const void*, std::vector<std::pair<TopoDS_Face, std::unique_ptr<Intersector>>>>
        m_faces;
};

// The engine's solid classifier aims each ray through a point it finds
// inside some face, which costs more than the crossings themselves; here the
// rays take fixed directions, and one that touches an edge or grazes a face,
// crosses a sampled face at a shallow angle or whose crossings do not enter
// and leave in turn is not trusted: the next direction is tried. A ray that misses a face's
// box, widened by near, can neither cross the face nor come near it; the
// other faces are set up on first use.
class RayClassifier {
public:
    // Points within near of a face are ON; solids must outlive the
    // classifier, and so must shared intersectors, made with
    // faceTolerance(near).
    RayClassifier(const TopoDS_Shape& solids, double near, FaceIntersectors* shared = nullptr)
        : m_solids(solids), m_near(near), m_own(faceTolerance(near)), m_shared(shared ? shared : &m_own) {}
    RayClassifier(const RayClassifier&) = delete;
    RayClassifier& operator=(const RayClassifier&) = delete;

    // IN or OUT by parity, ON near a face, UNKNOWN when no ray was trusted.
    TopAbs_State state(const gp_Pnt& p);

    // What classifiers of the same near can share.
    static double faceTolerance(double near) { return 0.1 * near; }

private:
    struct Face {
        TopoDS_Face face;
        Bnd_Box box;
        int solid; // faces in no solid count as one more
    };
    const TopoDS_Shape& m_solids;
    const double m_near;
    FaceIntersectors m_own;
    FaceIntersectors* m_shared;
    std::vector<Face> m_faces;
    bool m_loaded = false;
};

} // namespace kernel::occt
