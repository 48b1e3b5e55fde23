// Sheets made from wire bodies by the geometry engine: ruled skins between
// wires, sweeps about an axis and along a path, wires joined into chains,
// and faces made double-sided. Every call returns an outcome and lets no
// exception out; on failure the bodies passed in are as they were.
#pragma once
#include "kernel/Math.h"
#include "kernel/Outcome.h"

namespace kernel {

class BODY;
class FACE;
class WIRE;

// A new sheet body ruled between the first wires of the wire bodies, in
// order; the wire bodies stay as they are.
outcome api_skin_wires(int count, BODY* const* wires, BODY*& sheet);

// Sweeps the body's wires about the axis through root by angle (radians,
// sign kept): the body becomes the swept sheet.
outcome api_sweep_about_axis(BODY* body, const SPAposition& root, const SPAunit_vector& axis, double angle);

// Sweeps the body's wires along the first wire of path: the body becomes the
// swept sheet; path stays as it is.
outcome api_sweep_along_path(BODY* body, BODY* path);

// Moves the wires of the wire body tool into the wire body blank, joining
// edges whose ends meet within resabs into chains; tool is deleted. Bodies
// with faces are refused.
outcome api_unite_wires(BODY* tool, BODY* blank);

// Covers the closed wire with a face on a surface of the kernel's choosing:
// a plane for a planar wire (as api_cover_planar_wire), otherwise a filling
// surface through the wire's edges, which must then be the only wire of a
// wire body. The wire is replaced by the face. WireNotClosed for an open
// wire.
outcome api_cover_wire(WIRE* wire, FACE*& face);

// Every face of the body becomes double-sided.
outcome api_make_double_sided(BODY* body);

} // namespace kernel
