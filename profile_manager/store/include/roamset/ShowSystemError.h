// The error box for system error numbers. The store has no windows: the
// program connects its message box here; until then the text goes to stderr.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Shows prefix (when given) followed by the system's text for code, or by
// "\n<No system message defined>" when there is none, with the caption
// "Roamset" and an OK button.
void ShowSystemError(std::uint32_t code, const char* prefix);

using SystemErrorHandler = std::function<void(const std::string& message, const std::string& caption)>;
// Replaces the handler; an empty one restores stderr.
void SetSystemErrorHandler(SystemErrorHandler handler);
