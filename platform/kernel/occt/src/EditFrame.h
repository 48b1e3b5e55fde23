// The frame of the engine-backed edits of an existing body (local operations,
// face sweeps, imprints, clean): the body is converted, the engine builds the
// result aside, the result is checked, the attributes follow the engine's
// history and the result is swapped into the BODY object the caller holds.
// A failure at any step leaves the body as it was.
#pragma once
#include "OcctConvert.h"
#include "kernel/Outcome.h"

#include <BRepBuilderAPI_MakeShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <functional>
#include <vector>

namespace kernel {
class BODY;
class FACE;
} // namespace kernel

namespace kernel::occt {

// What one engine step made of a shape of its input: nothing (deleted), the
// shape itself, or its images.
using Images = std::function<TopTools_ListOfShape(const TopoDS_Shape&)>;

// A step's history told by its maker: the modified images, else the shape
// itself (dropped later when it is not in the result).
Images imagesOf(BRepBuilderAPI_MakeShape& maker);
// The images of first's images under second.
Images chained(Images first, Images second);

struct Edited {
    TopoDS_Shape shape;
    Images images;
};

// What the result must be.
enum class ResultKind {
    SameSolids,      // as many solids as the input, each valid, closed, of positive volume
    SameSolidsUncut, // the same, and no face of the result cuts another
    Unchecked,       // only the engine's validity check (sheets may stay sheets)
};

// The body the faces belong to; each face must be alive, a face, and of the
// same body as the first. Throws KernelError.
BODY* bodyOfFaces(int count, FACE* const* faces);

// The engine faces of our face; a face the map does not know is refused.
std::vector<TopoDS_Face> engineFaces(const ShapeMap& map, const FACE* face);

// The solid of shape that holds all the faces; faces of several solids, or
// of none, are refused.
TopoDS_Shape solidHolding(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& faces);
// shape with its solid old replaced by the solids of result.
TopoDS_Shape withSolidReplaced(const TopoDS_Shape& shape, const TopoDS_Shape& old,
                               const TopoDS_Shape& result);

// Runs edit on the converted body (its transform folded first) inside one
// guarded block, checks and swaps in the result. edit throws KernelError
// (or an engine exception) to refuse.
outcome editBody(BODY* body, ResultKind kind,
                 const std::function<Edited(const TopoDS_Shape& shape, const ShapeMap& map)>& edit);

// Throws EngineFailure unless the shape is valid and its solids are closed,
// free of self-interference when asked, and of positive volume; count, when
// not negative, is the number of solids it must have.
void requireSoundSolids(const TopoDS_Shape& shape, int count, bool selfInterference);

} // namespace kernel::occt
