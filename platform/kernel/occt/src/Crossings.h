// Where the faces of a boolean's two operands cross: a point on the section
// and both faces' normals there. Beside such a point lie all four places
// (in both, in either, in neither), and so a piece of the result wrongly
// kept or dropped along the section shows at one of them.
#pragma once
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>

#include <vector>

namespace kernel::occt {

struct Crossing {
    gp_Pnt point;
    gp_Dir normals[2];
    double tolerance; // of the section there: the point may be this far off
};

// At most `most` crossings from the engine's face/face intersections of the
// built boolean, spread over them; none where the engine kept no record.
std::vector<Crossing> crossingsOf(const BRepAlgoAPI_BuilderAlgo& built, int most);

} // namespace kernel::occt
