// The engine's unifier of same-domain faces and edges after a boolean, run
// only where the result holds something it could merge. It costs as much
// as a fifth of a boolean, most of that in its pass over the edges, and on
// most results finds nothing.
#pragma once
#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Shape.hxx>

namespace kernel::occt {

// The engine's boolean of one kind whose result can be unified with chosen
// edges kept, which the boolean's own simplification cannot.
class UnifyingBoolean : public BRepAlgoAPI_BooleanOperation {
public:
    explicit UnifyingBoolean(BOPAlgo_Operation op);
    // What SimplifyResult(true, true) does, leaving the edges kept as they are.
    void simplifyKeeping(const TopTools_MapOfShape& kept);
};

// False only when no two faces that share an edge can lie on one surface.
// Errs towards true: spline surfaces count as possibly the same as any.
bool facesMayMerge(const TopoDS_Shape& result);

// False only when no vertex joins exactly two edges that can lie on one
// curve. Errs towards true: curves other than lines and circles count as
// possibly the same.
bool edgesMayMerge(const TopoDS_Shape& result);

// The edges between pieces of one periodic surface that, joined across its
// seam, would reach round it more than once without closing on themselves:
// a strip wound past its own start, as a torus through the side of a
// cylinder leaves. No period of the surface's parameters holds such a face,
// and the unifier, rebuilding it, goes round the seam without end. Also the
// edges of pieces whose parameters it cannot relate.
TopTools_MapOfShape edgesOfOverwoundPieces(const TopoDS_Shape& result);

// The edges and vertices of faces that go all round their surface both
// ways, as a whole torus with holes does. Joining two edges of one of its
// holes, the unifier rebuilds the face and turns the wire of its seams
// round, in the operand too, whose face shares that wire: the face then
// encloses the rest of the torus instead.
TopTools_MapOfShape shapesOfWholeRounds(const TopoDS_Shape& result);

// Merges coplanar and cocylindrical pieces of the built boolean's result
// as the full unifier does, where faces or edges may merge; otherwise leaves
// the result as it is. Overwound pieces and whole rounds are left
// unmerged. A result with an edge or vertex far wider than any of the
// operands' is left as it is: the engine's boolean makes one where it
// swallows its own section edges into a vertex as wide as the bodies, and
// the unifier, joining the faces round that vertex, walks their wires
// without end. The result's check then refuses it. Throws what the
// unifier throws.
void unifyWhereNeeded(UnifyingBoolean& algo);

// True when the unifier turned the boolean's result before into a worse
// one: a face left with nothing but degenerate edges, or an edge or vertex
// widened far beyond every tolerance the result had. It does that to the
// pieces of a sphere that a cut split at the seam near a pole: merged, the
// cap collapses onto the pole and its rim takes a tolerance of the
// sphere's size.
bool unifierSpoiled(const TopoDS_Shape& before, const TopoDS_Shape& after);

} // namespace kernel::occt
