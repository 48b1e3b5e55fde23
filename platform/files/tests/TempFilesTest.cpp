/*
 * Checks where the private folder lies, its mode, when it is replaced and who removes it, and that
 * files made in it are distinct. The folder's state belongs to the whole process and outlives a
 * single test, so each test sets up a TempHome and compares with paths it asked for itself.
 */
#include "files/TempFiles.h"

#include "testing/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// lstat shows the mode of the entry itself, so a link cannot pass for its target.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(PrivateTempFolder, IsPrivateStableAndBelowTmpdir) {
    testing_support::TempHome home;
    auto a = files::privateTempFolder();
    ASSERT_TRUE(a) << a.error().text;
    EXPECT_EQ(a.value().parent_path(), home.tmp());
    EXPECT_EQ(modeOf(a.value()), 0700u);
    // A second call must reuse the folder, not make another.
    EXPECT_EQ(files::privateTempFolder().value(), a.value());

    // Someone cleaned the temporary folder: a new private folder is made.
    fs::remove_all(a.value());
    auto b = files::privateTempFolder();
    ASSERT_TRUE(b);
    EXPECT_TRUE(fs::is_directory(b.value()));
}

TEST(PrivateTempFolder, FollowsAChangedTmpdir) {
    fs::path first;
    {
        testing_support::TempHome home;
        // Only the path is kept; the next TempHome then finds this folder still recorded as the
        // current one.
        first = files::privateTempFolder().value();
    }
    testing_support::TempHome home;
    auto now = files::privateTempFolder();
    ASSERT_TRUE(now);
    EXPECT_NE(now.value(), first);
    EXPECT_EQ(now.value().parent_path(), home.tmp());
}

TEST(MakeTempFile, GivesFreshPrivateFiles) {
    testing_support::TempHome home;
    auto a = files::makeTempFile("modify", ".emf");
    auto b = files::makeTempFile("modify", ".emf");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.value(), b.value());
    EXPECT_EQ(a.value().parent_path(), files::privateTempFolder().value());
    EXPECT_EQ(a.value().extension(), ".emf");
    EXPECT_EQ(modeOf(a.value()), 0600u);
    EXPECT_EQ(fs::file_size(a.value()), 0u);
    // The folder must already exist; makeTempFileIn does not create it.
    EXPECT_FALSE(files::makeTempFileIn(home.root() / "missing", "x", ""));
}

// The folder goes when the process that made it exits; a child's exit leaves
// the parent's folder alone.
TEST(PrivateTempFolder, IsRemovedAtExitByItsOwnProcessOnly) {
    testing_support::TempHome home;
    const auto parents = files::privateTempFolder().value();
    // Carries the child's folder name to the parent, which cannot see the child's memory after the
    // fork.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        // The process id no longer matches the recorded owner, so the child gets a folder of its
        // own.
        auto mine = files::privateTempFolder();
        const std::string path = mine ? mine.value().string() : "";
        (void)!write(pipeFds[1], path.data(), path.size());
        close(pipeFds[1]);
        // std::exit runs the handlers registered with atexit, which remove the folder; _exit would
        // skip them.
        std::exit(0);
    }
    // While the parent held its own write end open, the read loop below would never see the end of
    // the data.
    close(pipeFds[1]);
    std::string childs;
    char buf[512];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        childs.append(buf, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    // The child removes its folder only while exiting, so the checks below must wait for its end.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_FALSE(childs.empty());
    EXPECT_NE(childs, parents.string());
    EXPECT_FALSE(fs::exists(childs));
    EXPECT_TRUE(fs::is_directory(parents));
}

} // namespace
