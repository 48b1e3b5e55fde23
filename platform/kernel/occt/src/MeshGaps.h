// Closing a face's mesh against the polygons of its edges where the engine's
// mesher left part of the face bare (a sliver of a face whose two edges'
// polygons cross in the parameter plane gets a few triangles or none).
#pragma once
#include <array>
#include <utility>
#include <vector>

namespace kernel::occt {

// triangles turn one way and boundary holds the segments of the face's
// loops, directed as the triangles' edges along them run; at places each
// node in a plane (the face's parameters). Returns the triangles, turned the
// same way, that cover what the triangles leave of the region the boundary
// encloses: none where they already meet the boundary, or where the mesh
// does not fit the boundary in a way a fill can mend (a triangle outside it).
std::vector<std::array<int, 3>> gapFillers(const std::vector<std::array<int, 3>>& triangles,
                                           const std::vector<std::pair<int, int>>& boundary,
                                           const std::vector<std::array<double, 2>>& at);

} // namespace kernel::occt
