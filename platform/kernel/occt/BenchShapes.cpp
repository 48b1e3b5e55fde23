/*
 * Builds a cubic grid of boxes as one compound, then counts its faces and turns it into text and
 * back through BRepTools. The shape sits behind Impl, so OCCT types stay out of the header.
 * Reading works on a fresh shape and never touches a grid object.
 */
#include "BenchShapes.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Message_ProgressRange.hxx>
#include <Standard_Failure.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <sstream>

namespace kernel::occt {

struct BoxGrid::Impl {
    TopoDS_Compound compound;
};

namespace {
int countFaces(const TopoDS_Shape& s) {
    int n = 0;
    // The explorer visits a face once per occurrence, so separate boxes give six each: n = 2
    // yields 48.
    for (TopExp_Explorer e(s, TopAbs_FACE); e.More(); e.Next())
        ++n;
    return n;
}
} // namespace

BoxGrid::BoxGrid(int n, double size, double gap) : m(std::make_unique<Impl>()) {
    BRep_Builder builder;
    builder.MakeCompound(m->compound);
    // Pitch between box origins: size 10 and gap 5 start boxes at 0, 15, 30.
    double step = size + gap;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                gp_Pnt p0(i * step, j * step, k * step);
                gp_Pnt p1(p0.X() + size, p0.Y() + size, p0.Z() + size);
                builder.Add(m->compound, BRepPrimAPI_MakeBox(p0, p1).Shape());
            }
}

BoxGrid::~BoxGrid() = default;

int BoxGrid::faceCount() const {
    return countFaces(m->compound);
}

std::string BoxGrid::write() const {
    std::ostringstream out;
    BRepTools::Write(m->compound, out);
    return out.str();
}

bool BoxGrid::readAndWrite(const std::string& text, int& faces, std::string& again) {
    try {
        std::istringstream in(text);
        TopoDS_Shape shape;
        BRep_Builder builder;
        BRepTools::Read(shape, in, builder);
        // Read returns no status, so a null shape is checked before counting.
        if (shape.IsNull())
            return false;
        // Set before writing, so faces may change even when the result is false.
        faces = countFaces(shape);
        std::ostringstream out;
        BRepTools::Write(shape, out);
        again = out.str();
        return true;
    } catch (const Standard_Failure&) {
        return false;
    }
}

} // namespace kernel::occt
