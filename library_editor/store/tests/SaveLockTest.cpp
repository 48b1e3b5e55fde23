// One save of a library at a time, across processes.
#include "store/SaveLock.h"

#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

CString str(const std::filesystem::path& p) {
    return CString::fromUtf8(p.string());
}

TEST(SaveLock, OneSaveOfALibraryAtATime) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "real");
    std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "alias");
    // The test writes no M8.mdb itself, so the lock must work before the library exists.
    LibrarySaveLock first(str(dir.path() / "real" / "M8.mdb"));
    ASSERT_TRUE(first.held());
    struct Case {
        const char* name;
        std::filesystem::path file;
        bool busy;
    };
    // A library must be known by its resolved folder and its name without the extension: M8.std
    // clashes with M8.mdb, and alias leads back to real.
    const Case cases[] = {
        {"same_file", dir.path() / "real" / "M8.mdb", true},
        {"same_library_of_the_other_type", dir.path() / "real" / "M8.std", true},
        {"same_library_through_a_link", dir.path() / "alias" / "M8.mdb", true},
        {"other_name", dir.path() / "real" / "M10.mdb", false},
        {"same_name_in_another_folder", dir.path() / "M8.mdb", false},
    };
    for (const Case& c : cases) {
        // Released at the end of each round, so a lock won by other_name cannot affect the next
        // case.
        LibrarySaveLock second(str(c.file));
        EXPECT_EQ(second.busy(), c.busy) << c.name;
        EXPECT_EQ(second.held(), !c.busy) << c.name;
    }
}

// Another process holds the lock until it ends, however it ends.
TEST(SaveLock, HeldByAnotherProcessUntilItDies) {
    testing_support::TempDir dir;
    const CString file = str(dir.path() / "M8.mdb");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL ends the child without running destructors, so the lock must go with the process
        // itself.
        LibrarySaveLock lock(file);
        const char c = lock.held() ? 'y' : 'n';
        [[maybe_unused]] auto n = ::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has tried the lock, so the busy check below cannot run too early.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_TRUE(LibrarySaveLock(file).busy());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // kill only sends the signal; without the waitpid the child might still hold the lock here.
    EXPECT_TRUE(LibrarySaveLock(file).held());
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
