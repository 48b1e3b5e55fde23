// The thread's last error of this layer, set by every call that fails.
#pragma once
#include <cstdint>

namespace process {

void setLastError(std::uint32_t code);

} // namespace process
