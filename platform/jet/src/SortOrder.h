// Index keys of text columns under the general sort order. The engine only
// indexes text in its own catalogue, whose names are plain ASCII letters and
// digits; other characters are refused rather than guessed.
#pragma once
#include "base/Result.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace jet {

base::Result<std::vector<uint8_t>> generalSortKey(std::string_view asciiName);

} // namespace jet
