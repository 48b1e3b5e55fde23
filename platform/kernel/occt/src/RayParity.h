// Where a point lies in solids by the parity of a ray's crossings of their
// faces, and points to try it with: just off a face, on either side.
#pragma once
#include <IntCurvesFace_Intersector.hxx>
#include <TopAbs_State.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <memory>
#include <vector>

namespace kernel::occt {

// A point well inside the face, with the face's outward normal there (its
// orientation applied); false when none of the tried points will do.
bool pointOnFace(const TopoDS_Face& f, gp_Pnt& p, gp_Vec& n);

// The engine's solid classifier aims each ray through a point it finds
// inside some face, which costs more than the crossings themselves; here the
// rays take fixed directions, and one that touches an edge or grazes a face
// is not trusted: the next direction is tried. Faces are set up on first use.
class RayClassifier {
public:
    // Points within near of a face are ON; solids must outlive the classifier.
    RayClassifier(const TopoDS_Shape& solids, double near) : m_solids(solids), m_near(near) {}

    // IN or OUT by parity, ON near a face, UNKNOWN when no ray was trusted.
    TopAbs_State state(const gp_Pnt& p);

private:
    const TopoDS_Shape& m_solids;
    const double m_near;
    // One intersector per face rather than the engine's shape intersector:
    // a face that intersector fails to set up leaves it counting a face it
    // does not hold, and its destructor then throws.
    std::vector<std::unique_ptr<IntCurvesFace_Intersector>> m_faces;
    bool m_loaded = false;
};

} // namespace kernel::occt
