// The fixed tolerances of the kernel, each named for what it compares. The
// modelling tolerances a caller may change are SPAresabs and SPAresnor
// (kernel/Math.h); these are the slack around them.
#pragma once

namespace kernel {

// What SPAresabs and SPAresnor start at, and what a SAT header states when
// it states nothing else: a micron on a millimetre model, and directions
// parallel to ten digits.
inline constexpr double kDefaultResabs = 1e-6;
inline constexpr double kDefaultResnor = 1e-10;

// Relative slack for two numbers equal but for rounding: a ratio of one, a
// length of one, a matrix entry, a knot written twice. Far below every
// modelling tolerance, so nothing geometric hides in it.
inline constexpr double kRoundoff = 1e-12;

// A squared length within this of one is taken as a unit vector as it
// stands, so that directions read from a file stay exactly as written.
inline constexpr double kUnitLengthSlack = 1e-14;

// Bisecting a parameter below this (relative to its size) gains nothing in
// doubles: the searches stop there.
inline constexpr double kRefineLimit = 1e-15;

// Angles (radians) and direction cosines equal within this: well above the
// rounding of the trigonometry that makes them, well below any angle a user
// asks for (a draft, a turn of longitude).
inline constexpr double kAngleSlack = 1e-9;

// Parameters this close, relative to the range they lie in, are one: two
// roots found twice, a span that is empty.
inline constexpr double kParamSlack = 1e-9;

// A vertex lies on its edge's curve within this, relative to the edge's
// length: the check finds records that are wrong, not ones written with
// fewer digits.
inline constexpr double kVertexOnCurveSlack = 1e-4;

// A divisor smaller than this is taken as zero rather than divided by.
inline constexpr double kTinyDivisor = 1e-300;

} // namespace kernel
