// The fixed tolerances the adaptor hands to the geometry engine or uses on
// its results, each named for what it compares. The kernel's own are in
// kernel/Tolerances.h.
#pragma once

namespace kernel::occt {

// A derivative or direction vector shorter than this is degenerate (a pole,
// a cusp) and gives no direction.
inline constexpr double kDegenerateVector = 1e-12;

// Relative precision of the engine's volume and area integration: well past
// the digits any caller compares.
inline constexpr double kPropertiesPrecision = 1e-9;

// The widest tolerance a vertex may carry and still be a tolerance rather
// than a point off its geometry; the shape fixer may widen no further, so
// what it makes passes the body check.
inline constexpr double kWidestTolerance = 1e-3;

// The body check's limit on a vertex's tolerance on a large body, relative
// to the body's diagonal (kWidestTolerance is the floor).
inline constexpr double kVertexToleranceFraction = 1e-7;

// Slack of the point-in-face test, relative to the face's parameter box.
inline constexpr double kFaceClassifyFraction = 1e-7;

// A point this close to a body's surface, relative to the body's size, is
// on it for the ray classifier.
inline constexpr double kNearSurfaceFraction = 1e-5;

// SPAresabs for a body of unit size, scaled to the size of what is measured:
// the finest chord of a tessellation, the reach of a face onto its plane.
inline constexpr double kRelativeResabs = 1e-6;

// Distance at which a point is on a curve when locating its parameter,
// relative to the curve's size.
inline constexpr double kLocateFraction = 1e-9;

// The hatcher's intersection and tangency tolerances and its confusion
// distance, in face parameters.
inline constexpr double kHatchIntersection = 1e-10;
inline constexpr double kHatchConfusion = 1e-9;

// Tangents closer than this angle (radians) count as continuous.
inline constexpr double kSmoothAngle = 1e-6;

// Far looser than the unifier's own tolerances, so that whatever it would
// call one surface or one curve is caught before it runs.
inline constexpr double kUnifyAngle = 1e-6;
inline constexpr double kUnifyDistance = 1e-4;
inline constexpr double kUnifyTangentAngle = 1e-3;

} // namespace kernel::occt
