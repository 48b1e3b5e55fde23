// The one place where a system call that a signal interrupted is made again.
// Every call that can fail with EINTR goes through it:
//   const ssize_t n = base::retryOnSignal([&] { return ::read(fd, buf, size); });
#pragma once
#include <cerrno>

namespace base {

// Repeats `call` while it returns -1 with errno EINTR; returns its first other
// result, errno as the call left it.
template <typename Call> auto retryOnSignal(Call&& call) {
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

} // namespace base
