// The points of a body that the host's object snap and grips attach to, and
// the parameter tests they rely on. CAsViewer answers getSnapPoints and
// getGripPoints with these, for the viewer and the modeler alike.
#pragma once
#include <host/HostRecords.h>
#include <host/Point3.h>

#include <vector>

namespace kernel {
class BODY;
class SPAinterval;
} // namespace kernel

// Whether t lies strictly inside [low, high] widened by resabs, after moving
// it by whole periods towards the range (when period exceeds resabs): up
// while below the range, then down while above it. A period of 0 tests t as
// it is. A non-finite t or period gives false.
bool isParamInRange(double low, double high, double t, double period);

// The same over a kernel interval; an unbounded end admits everything.
bool paramInInterval(const kernel::SPAinterval& interval, double t, double period);

// Appends the body's snap candidates for the mask bits (SnapMode) to out:
// vertices, sphere centres, then per edge its midpoint, centre, quadrants,
// nearest, perpendicular and tangent points. The body's transform must be
// folded already. A failing kernel call throws.
void collectSnapPoints(kernel::BODY* body, unsigned snapMask, const Point3* pick, const Point3* last,
                       const Point3* viewDirection, std::vector<SnapPoint>& out);

// Appends the body's grip points: its vertices, then the centres of planar
// faces bounded by one closed elliptic edge and of whole spheres.
void collectGripPoints(kernel::BODY* body, std::vector<Point3>& out);
