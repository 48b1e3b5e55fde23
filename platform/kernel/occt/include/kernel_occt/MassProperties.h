// Measures of bodies, faces and edges computed by the geometry engine: mass
// properties with principal axes, boxes, areas and edge lengths. Every call
// returns an outcome and lets no exception out.
#pragma once
#include "kernel/Math.h"
#include "kernel/Outcome.h"

namespace kernel {

class ENTITY;
class BODY;
class EDGE;

struct MassProperties {
    double volume = 0;
    SPAposition centroid;
    // About the centroid, in the engine's convention (products of inertia
    // carry a minus sign).
    double inertia[3][3] = {};
    double moments[3] = {};
    SPAvector axes[3];
};

// Volume properties of the body's solids. A positive sheet thickness adds its
// sheets as plates of that thickness (thin-plate approximation).
// requested is the relative accuracy asked of the integration.
outcome api_body_mass_props(BODY* body, double requested, double sheetThickness, MassProperties& out);

// The box of the body's shapes (curved faces bounded tightly).
outcome api_body_box(BODY* body, SPAbox& box);

// Area of a body's faces or of one face; achieved is the relative accuracy
// the integration reports.
outcome api_ent_area(ENTITY* e, double requested, double& area, double& achieved);

// Length of the edge's curve between its vertices.
outcome api_edge_length(EDGE* edge, double& length);

} // namespace kernel
