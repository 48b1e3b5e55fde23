// Booleans and their kin, computed by the geometry engine behind the kernel.
// Every call returns an outcome and lets no exception out; the engine runs on
// the calling thread only.
#pragma once
#include "kernel/Outcome.h"

namespace kernel {

class ENTITY;
class BODY;

enum class BoolOp { Unite = 0, Intersect = 1, Subtract = 2 };

// blank op tool. On success the tool is deleted and the blank BODY object
// holds the result (possibly without lumps); the attributes of both follow
// their faces and edges. On failure neither body changes. A tool that is one
// planar face without loops stands for its whole plane when double-sided and
// for the half-space behind its outward side when single-sided; such a tool
// cannot be united.
outcome api_boolean(BODY* tool, BODY* blank, BoolOp op);

// True when the two bodies overlap, touch or one contains the other.
outcome api_entity_entity_touch(ENTITY* a, ENTITY* b, bool& touch);

bool body_has_lump(const BODY* body);
bool body_has_wire(const BODY* body);

// Moves the lumps and wires of from behind those of into, without a
// boolean, and deletes from; the transforms of both are folded first.
outcome api_combine_body(BODY* from, BODY* into);

// Volume of the body's solids and area of all its faces.
outcome api_body_mass(BODY* body, double& volume, double& area);

} // namespace kernel
