// SAT versions (100 x major + 10 x minor for the kernel's own, 7.0 = 700;
// later writers count on, 21.0 = 21000) at which the record layout changed.
#pragma once

namespace kernel {

constexpr long kSatOldestVersion = 100; // below: no SAT header
// The header carries product, kernel version, date, units and tolerances.
constexpr long kSatFileInfoVersion = 200;
// Before it, logicals may be written as numbers where later layouts leave
// them out or write words (face containment, sphere and torus reverse_v).
constexpr long kSatWordLogicalsVersion = 200;
constexpr long kSatConeScaleVersion = 400;  // a cone carries its u scale
constexpr long kSatEdgeParamsVersion = 500; // an edge carries its parameter range
// Records carry an id after the attribute pointer (topology and geometry also
// a pointer), strings are marked with "@", edges carry their convexity.
constexpr long kSatIdsVersion = 700;
// Attributes carry copy and merge flags before their data.
constexpr long kSatAttribFlagsVersion = 1600;
constexpr int kSatAttribFlagCount = 18;
// The ASM layout: attributes without those flags.
constexpr long kSatAsmVersion = 20000;

} // namespace kernel
