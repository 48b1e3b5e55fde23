/*
 * Holds the two plates as OCCT solids, built once, and fuses them as often as asked, keeping only
 * the last result. Cuts and fuses share one set of options, and the unifier runs only after a
 * build has succeeded. An OCCT failure leaves the constructor as std::runtime_error and fuse as
 * false.
 */
#include "OcctFuse.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>

#include <stdexcept>

namespace bench_bool {

namespace {

// Counts 0 for a null shape, as after dropResult.
int countFaces(const TopoDS_Shape& s) {
    int n = 0;
    for (TopExp_Explorer e(s, TopAbs_FACE); e.More(); e.Next())
        ++n;
    return n;
}

void configure(BRepAlgoAPI_BooleanOperation& algo, const TopoDS_Shape& argument,
               const TopTools_ListOfShape& tools) {
    TopTools_ListOfShape arguments;
    arguments.Append(argument);
    algo.SetArguments(arguments);
    algo.SetTools(tools);
    // Serial, so the whole fuse runs on the calling thread, whose CPU clock the benchmark reads.
    algo.SetRunParallel(Standard_False);
    // The operands stay unmodified, so the same two solids can be fused again in every iteration.
    algo.SetNonDestructive(Standard_True);
}

// As the adaptor does: a unifier that gives up leaves the result as made.
void simplify(BRepAlgoAPI_BooleanOperation& algo) {
    try {
        algo.SimplifyResult(Standard_True, Standard_True);
    } catch (const Standard_Failure&) {
    }
}

TopoDS_Shape makePlate(const Plate& p) {
    TopoDS_Shape block = BRepPrimAPI_MakeBox(gp_Pnt(p.x0, p.y0, p.z0), gp_Pnt(p.x1, p.y1, p.z1)).Shape();
    TopTools_ListOfShape holes;
    // The cylinders overshoot the block, so no cap lies on its faces: the lying plate's run from z
    // -5 to 25 through 0 to 20. Its 15 holes give 6 + 15 = 21 faces.
    for (const Hole& h : p.holes)
        holes.Append(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(h.x, h.y, h.z), gp_Dir(h.dx, h.dy, h.dz)),
                                              p.radius, h.length)
                         .Shape());
    BRepAlgoAPI_Cut cut;
    configure(cut, block, holes);
    cut.Build();
    if (cut.HasErrors() || !cut.IsDone())
        throw std::runtime_error("OCCT could not cut the holes");
    simplify(cut);
    return cut.Shape();
}

} // namespace

struct OcctPair::Impl {
    TopoDS_Shape blank, tool, result;
};

OcctPair::OcctPair(const Plate& blank, const Plate& tool) : m(std::make_unique<Impl>()) {
    try {
        m->blank = makePlate(blank);
        m->tool = makePlate(tool);
    } catch (const Standard_Failure& f) {
        throw std::runtime_error(f.GetMessageString() ? f.GetMessageString() : "OCCT failure");
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it.
OcctPair::~OcctPair() = default;

int OcctPair::blankFaces() const {
    return countFaces(m->blank);
}

int OcctPair::toolFaces() const {
    return countFaces(m->tool);
}

bool OcctPair::fuse(bool simplifyResult) {
    try {
        TopTools_ListOfShape tools;
        tools.Append(m->tool);
        BRepAlgoAPI_Fuse fuse;
        configure(fuse, m->blank, tools);
        fuse.Build();
        if (fuse.HasErrors() || !fuse.IsDone())
            return false;
        if (simplifyResult)
            simplify(fuse);
        // Reached only on success; a failed fuse leaves the previous result in place.
        m->result = fuse.Shape();
        return true;
    } catch (const Standard_Failure&) {
        return false;
    }
}

void OcctPair::dropResult() {
    m->result.Nullify();
}

int OcctPair::resultFaces() const {
    return countFaces(m->result);
}

} // namespace bench_bool
