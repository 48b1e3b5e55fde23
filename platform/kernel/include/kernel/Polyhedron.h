// A solid of planar faces over a list of points, built as given: each face
// lists vertex indices counter-clockwise seen from outside, and an edge that
// two faces share is made once, with partner coedges. Nothing is checked, so
// a wrong list gives a wrong body; the block maker and the tests' bodies,
// sound and deliberately damaged, are made with it. The body is the caller's.
#pragma once
#include "kernel/Math.h"

#include <vector>

namespace kernel {

class BODY;

BODY* make_polyhedron(const std::vector<SPAposition>& points, const std::vector<std::vector<int>>& faces);

} // namespace kernel
