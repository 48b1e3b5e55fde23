// A boolean of two shapes of any dimensions. The engine fuses only shapes of
// one dimension and cuts only by tools of no lower dimension, so the operands
// are split into their solids, sheets and wires and combined in stages; each
// piece of an operand remembers the stages it went through.
#pragma once
#include "Crossings.h"
#include "kernel_occt/Boolean.h"

#include <BRepTools_History.hxx>
#include <TopTools_DataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace kernel::occt {

class StagedBoolean {
public:
    // Throws KernelError when a stage fails; the operands are not changed.
    StagedBoolean(const TopoDS_Shape& blank, const TopoDS_Shape& tool, BoolOp op);

    // Solids, then sheets as shells of connected faces, then wires as chains.
    const TopoDS_Shape& shape() const { return m_shape; }

    // The images in shape() of a vertex, edge or face of either operand;
    // empty when the stages removed it.
    std::vector<TopoDS_Shape> imagesOf(const TopoDS_Shape& s) const;

    // True when a stage left a sub-shape of its operands changed in place
    // (the result may share it): the operands are no longer what they were.
    bool inputsChanged() const { return m_inputsChanged; }

    // Where faces of the operands' solids cross, as the engine found them.
    const std::vector<Crossing>& crossings() const { return m_crossings; }

    // The pieces, kept or not, that the engine split the faces of the
    // blank's (or the tool's) solids into, in the order of the faces.
    const std::vector<TopoDS_Face>& pieces(bool ofBlank) const { return m_pieces[ofBlank ? 0 : 1]; }

private:
    struct Part {
        TopoDS_Shape shape;
        TopTools_IndexedMapOfShape members;
        // Roads through the stages, each a sequence of histories.
        std::vector<std::vector<Handle(BRepTools_History)>> stages;
    };
    // Parts of the blank and the tool by dimension: index 0 wires, 1 sheets, 2 solids.
    Part m_blank[3], m_tool[3];
    TopoDS_Shape m_shape;
    bool m_inputsChanged = false;

    std::vector<Crossing> m_crossings;
    std::vector<TopoDS_Face> m_pieces[2];

    void keepPieces(const TopTools_DataMapOfShapeListOfShape& splits);

    void unite();
    void intersect();
    void subtract();
};

} // namespace kernel::occt
