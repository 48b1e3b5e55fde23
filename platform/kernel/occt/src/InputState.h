// What the engine's unifier can change in place in the shapes a boolean
// shares with its operands: tolerances, the ranges and the parameter curves
// of edges, the parameters of vertices. Non-destructive mode keeps the
// boolean itself off its operands, not the unifier run on its result, which
// holds the operands' untouched sub-shapes (it swaps the two sides of a
// torus's seam, turning the operand inside out).
#pragma once
#include <BRep_GCurve.hxx>
#include <BRep_ListOfCurveRepresentation.hxx>
#include <BRep_ListOfPointRepresentation.hxx>
#include <Geom2d_Curve.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_TShape.hxx>

#include <vector>

namespace kernel::occt {

class InputState {
public:
    // The state of every vertex, edge and face of the shapes.
    explicit InputState(std::initializer_list<TopoDS_Shape> shapes);

    bool changed() const;
    // Puts every vertex, edge and face back as it was; for shapes whose
    // changed versions nothing holds any more.
    void restore() const;

private:
    struct Range {
        double first = 0, last = 0;
        Handle(Geom2d_Curve) pcurve, pcurve2;
    };
    struct Entry {
        Handle(TopoDS_TShape) shape;
        double tolerance = 0;
        BRep_ListOfCurveRepresentation curves; // edges
        std::vector<Range> ranges;             // of the curves above
        BRep_ListOfPointRepresentation points; // vertices
    };
    std::vector<Entry> m_entries;
    static Range rangeOf(const BRep_GCurve* g);
};

} // namespace kernel::occt
