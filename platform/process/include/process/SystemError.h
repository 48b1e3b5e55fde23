// The system's texts for the error numbers this platform produces, as
// FormatMessage gives them from the system (English, ending in CR LF).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace process {

// Empty for a number that has no text, as FormatMessage fails then.
std::optional<std::string> systemErrorText(std::uint32_t code);

} // namespace process
