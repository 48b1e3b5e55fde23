/*
 * Checks that one InstanceLock at a time holds a name, that a later start can ask the holder to
 * activate a window by its title, and that the name is free again once the holder ends.
 * Short-lived locks on the same name serve as probes.
 */
#include "process/InstanceLock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace {

// The process id keeps test runs going on at the same time from meeting on one name.
std::string uniqueName(const char* what) {
    return std::string("lock-test-") + what + "-" + std::to_string(::getpid());
}

TEST(InstanceLock, ASecondLockSeesTheFirstAndAsksItToActivate) {
    const std::string name = uniqueName("activate");
    process::InstanceLock first(name);
    ASSERT_TRUE(first.held());
    EXPECT_EQ(first.lastError(), 0u);
    std::atomic<int> asked{0};
    first.serve([&](const std::string& title) {
        ++asked;
        return title == "Roamset";
    });

    process::InstanceLock second(name);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.lastError(), process::ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(process::InstanceLock::requestActivation(name, "Roamset", 2000));
    // A window of another title is not found: the second start then runs.
    EXPECT_FALSE(process::InstanceLock::requestActivation(name, "Other", 2000));
    // The refused title counts too, since the callback adds one before it compares.
    EXPECT_EQ(asked.load(), 2);
    // Still held once it stops answering.
    first.stopServing();
    EXPECT_FALSE(process::InstanceLock::requestActivation(name, "Roamset", 200));
    EXPECT_EQ(process::InstanceLock(name).lastError(), process::ERROR_ALREADY_EXISTS);
}

TEST(InstanceLock, AHolderThatDoesNotServeLetsTheRequestFail) {
    const std::string name = uniqueName("silent");
    process::InstanceLock first(name);
    ASSERT_TRUE(first.held());
    EXPECT_FALSE(process::InstanceLock::requestActivation(name, "Roamset", 200));
    EXPECT_FALSE(process::InstanceLock::requestActivation(uniqueName("nobody"), "Roamset", 200));
}

TEST(InstanceLock, ReleasedWhenTheHolderEndsHoweverItEnds) {
    const std::string name = uniqueName("released");
    {
        process::InstanceLock first(name);
        ASSERT_TRUE(first.held());
        first.serve([](const std::string&) { return true; });
    }
    EXPECT_TRUE(process::InstanceLock(name).held());

    // A holder killed outright leaves nothing behind either.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        process::InstanceLock held(name);
        const char c = held.held() ? 'y' : 'n';
        [[maybe_unused]] auto n = ::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has tried to take the lock, so the check below cannot run too early.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(process::InstanceLock(name).lastError(), process::ERROR_ALREADY_EXISTS);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL runs no destructor in the child, and waitpid returns only after it has ended, so the
    // lock must have gone with the process itself.
    EXPECT_TRUE(process::InstanceLock(name).held());
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
