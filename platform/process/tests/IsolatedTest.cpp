// Whatever the isolated work does to its own process, the caller gets its
// answer or a failure of the right kind, and goes on.
#include "process/Isolated.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

using process::IsolationFailure;
using process::IsolationLimits;
using process::runIsolated;

// The work is a plain function pointer, so the lambdas in the table may capture nothing. The
// failure is an int so that 0 can stand beside the IsolationFailure codes.
struct Case {
    const char* name;
    std::string (*work)();
    int failure; // 0: the work's answer comes back
};

// The first answer is built with its length, 12 = 5 + 1 + 5 + 1, because without it the string
// would end at the embedded NUL after "sheet".
const Case kCases[] = {
    {"answer", [] { return std::string("sheet\0cells\1", 12); }, 0},
    {"empty_answer", [] { return std::string(); }, 0},
    {"crash",
     [] {
         std::raise(SIGSEGV);
         return std::string("never");
     },
     int(IsolationFailure::Crashed)},
    {"exit_midway",
     [] {
         // Exit status 0 without an answer must still count as a crash.
         std::_Exit(0);
         return std::string();
     },
     int(IsolationFailure::Crashed)},
    {"throws", []() -> std::string { throw 1; }, int(IsolationFailure::Crashed)},
    {"hang",
     [] {
         std::this_thread::sleep_for(std::chrono::seconds(60));
         return std::string();
     },
     int(IsolationFailure::TimedOut)},
    {"too_much", [] { return std::string(3u << 20, 'x'); }, int(IsolationFailure::TooLarge)},
};

class Isolated : public ::testing::TestWithParam<Case> {};

TEST_P(Isolated, givesTheAnswerOrTheFailure) {
    IsolationLimits limits;
    limits.timeoutMs = 500;
    // 1 MiB, which the 3 MiB of too_much exceeds; likewise the 60 s sleep outlasts the 500 ms
    // timeout.
    limits.maxOutputBytes = 1u << 20;
    auto got = runIsolated(GetParam().work, limits);
    if (GetParam().failure == 0) {
        ASSERT_TRUE(got) << got.error().text;
        // Runs the work again, this time in the test process, so it must stay in the branch for
        // harmless work.
        EXPECT_EQ(got.value(), GetParam().work());
    } else {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().code, GetParam().failure) << got.error().text;
    }
}

INSTANTIATE_TEST_SUITE_P(Work, Isolated, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
