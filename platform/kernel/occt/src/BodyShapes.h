// The engine's shape of a body, kept with the body while it is unchanged:
// a body that a boolean, a pick or a measurement has converted once is not
// converted again until a change of its topology, geometry or transform.
#pragma once
#include "OcctConvert.h"

#include <memory>

namespace kernel::occt {

struct BodyShape {
    TopoDS_Shape shape;
    ShapeMap map;
};

// The body as toShape makes it, from the body's memo when nothing of the
// body changed since; otherwise converted afresh and kept. The shape is
// shared: callers must not change it (no meshing, no repair in place), and
// what they hold stays valid when the body changes meanwhile. Throws as
// toShape does.
std::shared_ptr<const BodyShape> shapeOf(BODY* body);

// The shape kept with the body while it is unchanged; null otherwise.
std::shared_ptr<const BodyShape> keptShape(BODY* body);

// Makes shape the body's kept shape from now on. Only for an operation's
// result whose check converted it (keptShape of the body it was built in)
// once its contents are the body's and nothing of them has changed since
// but the use counts of their geometry. Not kept for a body with a transform.
void keepShape(BODY* body, std::shared_ptr<const BodyShape> shape);

} // namespace kernel::occt
