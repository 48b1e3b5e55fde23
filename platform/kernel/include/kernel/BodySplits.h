// Bodies taken apart in the entity graph: a face unhooked into a sheet of its
// own, a body's faces made double-sided, and a body split into one body per
// lump. Every call returns an outcome, lets no exception out and changes
// nothing when it fails.
#pragma once
#include "kernel/Outcome.h"

namespace kernel {

class BODY;
class FACE;

// The face leaves its shell and body: body receives a new sheet body of one
// lump and shell holding a copy of it (its attributes copied, with edges and
// vertices of its own) and the face itself is deleted, so its handle goes.
// The body it came from keeps a hole where the face was. A face outside any
// shell, or in a subshell, is refused.
outcome api_unhook_face(FACE* face, BODY*& body);

// Every face of the body becomes double-sided with both sides outside.
outcome api_body_to_2d(BODY* body);

// One body per lump: the given body keeps its first lump, its wires and its
// transform and comes first; each further lump moves into a new body with a
// copy of the transform. bodies is an array from the kernel's allocator,
// released with api_release_bodies.
outcome api_separate_body(BODY* body, int& count, BODY**& bodies);
void api_release_bodies(BODY** bodies); // null allowed

} // namespace kernel
