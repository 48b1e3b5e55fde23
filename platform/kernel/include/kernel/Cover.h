// Planar wires: the plane a wire lies in, the checks a wire must pass before
// it bounds a face, covering it with a planar face, and turning a face over.
// Every call returns an outcome and lets no exception out.
//
// A wire's coedges are taken in chain order from the start of the chain (an
// open chain's first coedge points back at itself or at nothing). Curved
// edges count by points sampled along them, lines by their ends.
#pragma once
#include "kernel/Math.h"
#include "kernel/Outcome.h"

namespace kernel {

class FACE;
class WIRE;

// planar: the wire spans a plane (its points enclose an area) and every
// point lies within resabs of it. root is the points' centroid; normal is the
// right-hand normal of the chain's direction (Newell's method), so a closed
// wire runs counter-clockwise about it. Not spanning a plane is no failure:
// the outcome is ok and planar false.
outcome api_planar_wire(WIRE* wire, bool& planar, SPAposition* root = nullptr,
                        SPAunit_vector* normal = nullptr);

// WireNotClosed unless each coedge ends where the next starts and the last
// ends where the first starts.
outcome api_check_wire_closed(WIRE* wire);

// WireSelfIntersects when two edges that do not follow each other come
// within resabs, or two that do overlap beyond their common vertex.
outcome api_check_wire_self_intersect(WIRE* wire);

// Makes the wire's coedges the one loop of a new face on the wire's plane,
// forward, so that the loop runs counter-clockwise about the face normal.
// The wire is deleted; the face takes its place: in the wire's shell, or in
// a new lump and shell of the wire's body. NotPlanar or WireNotClosed when the
// wire cannot bound a face.
outcome api_cover_planar_wire(WIRE* wire, FACE*& face);

// Turns the face over: its sense flips and every loop runs the other way, so
// the loops stay counter-clockwise about the new outward side.
outcome api_reverse_face(FACE* face);

} // namespace kernel
