// Running a library that cannot be trusted with hostile input in a child
// process of its own: a crash, a hang or a runaway allocation there ends
// the child, not the program. The child hands back one string of bytes.
#pragma once
#include "base/Result.h"

#include <cstddef>
#include <functional>
#include <string>

namespace process {

struct IsolationLimits {
    int timeoutMs = 30000;
    std::size_t maxOutputBytes = std::size_t(512) << 20;
    std::size_t maxMemoryBytes = std::size_t(4) << 30; // not applied under the address sanitizer
};

enum class IsolationFailure : int {
    Crashed = 1,  // ended by a signal, or exited without handing back a result
    TimedOut = 2, // killed at the time limit
    TooLarge = 3, // handed back more than maxOutputBytes
    NoProcess = 4,
};

// Runs work in a forked child and answers what it returned. Errors carry an
// IsolationFailure as their code.
base::Result<std::string> runIsolated(const std::function<std::string()>& work,
                                      const IsolationLimits& limits = {});

} // namespace process
