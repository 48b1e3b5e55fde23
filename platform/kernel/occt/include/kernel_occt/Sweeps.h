// Solids swept from planar region bodies by the geometry engine: by a
// distance along the face normal (with an optional draft), about an axis,
// and along a path. The body changes in place into the solid; every call
// returns an outcome and lets no exception out, and on failure the body is
// as it was.
#pragma once
#include "kernel/Math.h"
#include "kernel/Outcome.h"

namespace kernel {

class BODY;

// What a sweep makes: a solid (or a sheet), one- or two-sided faces, the
// draft of a sweep by a distance and the angle of a sweep about an axis
// (radians).
class sweep_options {
public:
    void set_solid(bool on) { m_solid = on; }
    void set_two_sided(bool on) { m_twoSided = on; }
    void set_draft_angle(double a) { m_draft = a; }
    void set_sweep_angle(double a) { m_angle = a; }
    bool solid() const { return m_solid; }
    bool two_sided() const { return m_twoSided; }
    double draft_angle() const { return m_draft; }
    double sweep_angle() const { return m_angle; }

private:
    bool m_solid = true;
    bool m_twoSided = false;
    double m_draft = 0.0;
    double m_angle = 0.0;
};

// The value moved into [low, low + period) by whole periods.
double reduce_to_range(double value, double low, double period);

// Sweeps the planar faces of the region body by distance along the normal
// of its first face (a negative distance sweeps the other way), tapered by
// the options' draft angle: a positive draft narrows the far end. Only
// make-solid sweeps are served.
outcome api_sweep_region_by_distance(BODY* region, double distance, const sweep_options& options);

// Sweeps the region body about the axis through root by the options' sweep
// angle (sign kept). An axis crossing the region fails.
outcome api_sweep_region_about_axis(BODY* region, const SPAposition& root, const SPAvector& axis,
                                    const sweep_options& options);

// Sweeps the region body along the first wire of the wire body path; path
// stays as it is.
outcome api_sweep_region_along_path(BODY* region, BODY* path, const sweep_options& options);

} // namespace kernel
