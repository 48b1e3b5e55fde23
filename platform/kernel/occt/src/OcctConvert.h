// Our entity graph to the engine's shapes and back. Geometry records become
// engine geometry once per record and come back as the very same records
// wherever the engine reused that geometry.
#pragma once
#include <Geom_BSplineCurve.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <TopoDS_Shape.hxx>

#include <unordered_map>
#include <vector>

namespace kernel {
struct BsplineCurve;
class INTCURVE;
class ENTITY;
class BODY;
class CURVE;
class SURFACE;
} // namespace kernel

namespace kernel::occt {

struct CurveRef {
    CURVE* record = nullptr;
    double scale = 1, offset = 0; // engine parameter = scale * ours + offset
};

struct SurfaceRef {
    SURFACE* record = nullptr;
    bool flipped = false; // our normal is the opposite of the engine's
};

// What a conversion to shapes remembers.
struct ShapeMap {
    std::unordered_map<const Geom_Curve*, CurveRef> curves;
    std::unordered_map<const Geom_Surface*, SurfaceRef> surfaces;
    // Each vertex, edge and face of ours with its shapes in the converted
    // result, in the order the graph lists them.
    std::vector<std::pair<ENTITY*, std::vector<TopoDS_Shape>>> vertices, edges, faces;
    // Keeps the engine geometry alive while the map refers to it.
    std::vector<Handle(Standard_Transient)> keep;
};

// The body as one shape (a compound of solids, shells and wires); its own
// transform is applied. Throws KernelError or an engine exception.
TopoDS_Shape toShape(BODY* body, ShapeMap& map);

// Shapes of the result keyed by the engine's shared part, with our entity.
using ResultMap = std::unordered_map<const void*, ENTITY*>;

// A new body for the shape; geometry the map knows comes back as its record.
BODY* fromShape(const TopoDS_Shape& shape, const ShapeMap* known, ResultMap& made);

const void* shapeKey(const TopoDS_Shape& s);

// Our data of a clamped, non-periodic engine spline (SAT leaves out the
// outermost knot of each end).
BsplineCurve bsplineDataOf(const Handle(Geom_BSplineCurve) & b);
// A new record for any engine spline (a periodic one is opened first).
INTCURVE* intcurveOf(const Handle(Geom_BSplineCurve) & b);

} // namespace kernel::occt
