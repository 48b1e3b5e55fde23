#include "process/Isolated.h"

#include "base/RetryOnSignal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ISOLATED_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ISOLATED_UNDER_ASAN 1
#endif

// Present only in sanitized builds.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace process {
namespace {

base::Error failure(IsolationFailure kind, std::string text) {
    return base::Error{int(kind), std::move(text)};
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = base::retryOnSignal([&] { return ::write(fd, data, size); });
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

[[noreturn]] void runChild(int out, const std::function<std::string()>& work, const IsolationLimits& limits) {
    // A fault here is the child's alone: a death callback of the parent's
    // (a fuzzer records its current input as a crash) must not run.
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(nullptr);
#ifndef ISOLATED_UNDER_ASAN
    rlimit memory{limits.maxMemoryBytes, limits.maxMemoryBytes};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    int status = 1;
    try {
        std::string result = work();
        // The status byte last: a child that dies while writing hands back
        // nothing that could pass for a result.
        if (writeAll(out, result.data(), result.size()) && writeAll(out, "\1", 1))
            status = 0;
    } catch (...) {
    }
    ::_exit(status);
}

} // namespace

base::Result<std::string> runIsolated(const std::function<std::string()>& work,
                                      const IsolationLimits& limits) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return failure(IsolationFailure::NoProcess, "无法建立子进程的管道");
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return failure(IsolationFailure::NoProcess, "无法启动子进程");
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], work, limits);
    }
    ::close(fds[1]);
    const int in = fds[0];
    std::string out;
    bool timedOut = false, tooLarge = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeoutMs);
    char buffer[1 << 16];
    while (true) {
        pollfd p{in, POLLIN, 0};
        // The time left is counted again after a signal; none left reads as a timeout.
        const int ready = base::retryOnSignal([&] {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            return left.count() <= 0 ? 0 : ::poll(&p, 1, int(left.count()));
        });
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t n = base::retryOnSignal([&] { return ::read(in, buffer, sizeof buffer); });
        if (n <= 0)
            break;
        if (out.size() + size_t(n) > limits.maxOutputBytes + 1) {
            tooLarge = true;
            break;
        }
        out.append(buffer, size_t(n));
    }
    ::close(in);
    if (timedOut || tooLarge)
        ::kill(pid, SIGKILL);
    int status = 0;
    base::retryOnSignal([&] { return ::waitpid(pid, &status, 0); });
    if (timedOut)
        return failure(IsolationFailure::TimedOut, "读取超时");
    if (tooLarge)
        return failure(IsolationFailure::TooLarge, "内容过大");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty() || out.back() != '\1')
        return failure(IsolationFailure::Crashed, "读取时出错");
    out.pop_back();
    return out;
}

} // namespace process
