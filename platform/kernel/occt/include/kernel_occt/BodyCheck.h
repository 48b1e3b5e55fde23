// The geometric check of a body, by the geometry engine: what the entity
// check's links cannot tell. Solids have closed shells, enclose a positive
// volume and face outwards; vertices and edges lie on their curves and
// surfaces within their tolerances; an edge's curves on its faces follow its
// own; with the thorough level, no faces cross each other.
#pragma once
#include "kernel/Outcome.h"

#include <string>
#include <vector>

namespace kernel {

class ENTITY;
class BODY;

struct BodyProblem {
    ENTITY* entity = nullptr; // the body when no smaller entity is to blame
    int code = 0;             // one of the geometric check's error numbers
    std::string text;
};

enum class BodyCheckLevel {
    // What every operation runs on its result: cheap when the body is sound.
    Quick,
    // Also looks for faces that intersect each other.
    Thorough,
};

// The problems of the body, appended to problems. A body without lumps has
// none. With openShells, lumps of one-sided faces may be open sheets rather
// than solids. The outcome fails only when the check itself cannot run.
outcome api_check_body_geometry(BODY* body, std::vector<BodyProblem>& problems,
                                BodyCheckLevel level = BodyCheckLevel::Thorough, bool openShells = false);

} // namespace kernel
