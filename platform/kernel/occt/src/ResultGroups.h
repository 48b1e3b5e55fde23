// The pieces of an engine result as the kernel keeps them: solids, sheets as
// shells of faces connected through their edges, and wires as chains of edges
// connected through their vertices.
#pragma once
#include <TopoDS_Shape.hxx>

namespace kernel::occt {

// A compound of the solids of s, one shell per connected group of its faces
// outside solids and one wire per unbranched chain of its edges outside faces.
// Faces and edges stay the very shapes of s.
TopoDS_Shape resultGroups(const TopoDS_Shape& s);

} // namespace kernel::occt
