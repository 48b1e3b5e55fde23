/*
 * Exercises retryOnSignal with real signals: a repeating timer interrupts a blocked pipe read
 * until a second thread writes two bytes.
 */
#include "base/RetryOnSignal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {

// A handler has to exist: the default action of SIGALRM ends the process, and an ignored signal
// would not interrupt the read.
void ignoreAlarm(int) {}

// A read blocked on an empty pipe while a timer keeps interrupting it (no
// SA_RESTART) must still return the bytes that arrive later.
TEST(RetryOnSignal, ABlockedReadSurvivesSignals) {
    struct sigaction action {};
    action.sa_handler = ignoreAlarm;
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &old), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    itimerval every5ms{{0, 5000}, {0, 5000}};
    setitimer(ITIMER_REAL, &every5ms, nullptr);
    std::thread writer([&] {
        // At one signal every 5 ms, this leaves time for about a dozen interruptions.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        [[maybe_unused]] auto n = ::write(fds[1], "ok", 2);
    });
    char buf[2] = {};
    int interrupted = 0;
    const ssize_t n = base::retryOnSignal([&] {
        const ssize_t r = ::read(fds[0], buf, 2);
        // Counted inside the call because retryOnSignal hides the interrupted attempts from its
        // caller.
        interrupted += r < 0 && errno == EINTR;
        return r;
    });
    itimerval off{};
    // The timer stops before the old handler returns, since a late SIGALRM could then end the
    // process.
    setitimer(ITIMER_REAL, &off, nullptr);
    writer.join();
    sigaction(SIGALRM, &old, nullptr);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::string(buf, 2), "ok");
    EXPECT_GT(interrupted, 0) << "the timer never interrupted the read; the test proves nothing";
}

} // namespace
