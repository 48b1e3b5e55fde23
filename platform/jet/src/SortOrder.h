// Index keys of text columns under the general sort order. The engine only
// indexes text in its own catalogue, whose names are plain ASCII letters and
// digits; other characters are refused rather than guessed.
#pragma once
#include <cstdint>

namespace jet {

// The weight of one character, or 0 for one the engine does not know.
uint8_t generalSortWeight(char16_t ch);
// What ends each text key.
inline constexpr uint8_t kGeneralSortKeyEnd[2] = {0x01, 0x00};

} // namespace jet
