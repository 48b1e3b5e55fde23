/*
 * Exercises copying, moving, deleting and atomic replacement on real files, each test in a TempDir
 * of its own. Besides content and mode, many tests count the entries of the folder, because a
 * temporary left behind by AtomicFile would show up as one more.
 */
#include "files/FileOps.h"
#include "files/AtomicFile.h"

#include "Helpers.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using files_test::countEntries;
using files_test::readText;
using files_test::writeText;

namespace {

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(CopyFile, OverwritesAndKeepsTheSourceMode) {
    testing_support::TempDir dir;
    writeText(dir.path() / "src", "new bytes");
    // 0640 differs from the 0644 that a usual umask of 022 gives, so the check below shows that
    // the mode came from the source.
    chmod((dir.path() / "src").c_str(), 0640);
    writeText(dir.path() / "dst", "old");
    ASSERT_TRUE(files::copyFile(dir.path() / "src", dir.path() / "dst"));
    EXPECT_EQ(readText(dir.path() / "dst"), "new bytes");
    EXPECT_EQ(modeOf(dir.path() / "dst"), 0640u);
    EXPECT_EQ(countEntries(dir.path()), 2) << "no temporary file may be left behind";
}

// Works because the bytes go to a separate temporary: the source is not truncated while it is
// read, and its open descriptor outlives the rename.
TEST(CopyFile, CopiesOntoItself) {
    testing_support::TempDir dir;
    writeText(dir.path() / "f", "same");
    ASSERT_TRUE(files::copyFile(dir.path() / "f", dir.path() / "f"));
    EXPECT_EQ(readText(dir.path() / "f"), "same");
}

// One row of the table below: a source that copyFile must refuse and the errno it must give.
struct RefusedCopy {
    const char* name;
    const char* source; // inside the test folder
    int code;
    // Lets GoogleTest print the row's name in its messages.
    friend std::ostream& operator<<(std::ostream& os, const RefusedCopy& c) { return os << c.name; }
};

class CopyRefused : public ::testing::TestWithParam<RefusedCopy> {};

// A pipe would block a plain open; a folder or a missing file must not touch
// the target.
TEST_P(CopyRefused, LeavesTheTargetAsItWas) {
    testing_support::TempDir dir;
    ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir.path() / "folder");
    writeText(dir.path() / "dst", "keep");
    auto r = files::copyFile(dir.path() / GetParam().source, dir.path() / "dst");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, GetParam().code);
    EXPECT_EQ(readText(dir.path() / "dst"), "keep");
    // The pipe, the folder and dst; a fourth entry would be a leftover temporary.
    EXPECT_EQ(countEntries(dir.path()), 3);
}

// ENOENT comes from opening the source, EINVAL and EISDIR from the type check on the open
// descriptor.
const RefusedCopy kRefusedCopies[] = {
    {"missing_source", "missing", ENOENT},
    {"pipe", "pipe", EINVAL},
    {"folder", "folder", EISDIR},
};
// The row's name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, CopyRefused, ::testing::ValuesIn(kRefusedCopies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CopyFile, IntoAMissingFolderFails) {
    testing_support::TempDir dir;
    writeText(dir.path() / "src", "x");
    // The source opens without trouble; ENOENT comes from creating the temporary inside the
    // missing folder "no".
    auto r = files::copyFile(dir.path() / "src", dir.path() / "no" / "dst");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ENOENT);
}

TEST(MoveFile, ReplacesTheTarget) {
    testing_support::TempDir dir;
    writeText(dir.path() / "a.emf", "preview");
    writeText(dir.path() / "b.emf", "old");
    ASSERT_TRUE(files::moveFile(dir.path() / "a.emf", dir.path() / "b.emf"));
    EXPECT_FALSE(fs::exists(dir.path() / "a.emf"));
    EXPECT_EQ(readText(dir.path() / "b.emf"), "preview");
    // Renaming a file onto itself succeeds and changes nothing.
    ASSERT_TRUE(files::moveFile(dir.path() / "b.emf", dir.path() / "b.emf"));
    EXPECT_EQ(readText(dir.path() / "b.emf"), "preview");
    // A missing source fails in rename with ENOENT, which does not lead to the copying path.
    EXPECT_FALSE(files::moveFile(dir.path() / "gone", dir.path() / "b.emf"));
}

// /dev/shm is a memory file system on Linux, so a move between it and the
// test folder crosses devices.
TEST(MoveFile, CrossesFileSystemsByCopying) {
    testing_support::TempDir dir;
    struct stat a {
    }, b{};
    ASSERT_EQ(stat("/dev/shm", &b), 0) << "this test needs /dev/shm";
    stat(dir.path().c_str(), &a);
    // On one device the plain rename would succeed and the copying path would go untested.
    ASSERT_NE(a.st_dev, b.st_dev) << "the test folder lies on the same device as /dev/shm";

    // The process id keeps runs at the same time from sharing a file in /dev/shm.
    const fs::path src = fs::path("/dev/shm") / ("files-test-" + std::to_string(getpid()));
    writeText(src, "across");
    writeText(dir.path() / "dst", "old");
    auto r = files::moveFile(src, dir.path() / "dst");
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(readText(dir.path() / "dst"), "across");
    // Only dst is left, so the copy's temporary, made beside it, is gone.
    EXPECT_EQ(countEntries(dir.path()), 1);
}

TEST(DeleteFile, RemovesFilesAndLinksButNotFolders) {
    testing_support::TempDir dir;
    writeText(dir.path() / "f", "x");
    fs::create_symlink(dir.path() / "f", dir.path() / "link");
    // The link goes while the file it points to stays.
    ASSERT_TRUE(files::deleteFile(dir.path() / "link"));
    EXPECT_TRUE(fs::exists(dir.path() / "f"));
    ASSERT_TRUE(files::deleteFile(dir.path() / "f"));
    EXPECT_FALSE(fs::exists(dir.path() / "f"));
    fs::create_directory(dir.path() / "d");
    auto r = files::deleteFile(dir.path() / "d");
    ASSERT_FALSE(r);
    // Linux reports EISDIR for unlink on a folder, where POSIX names EPERM.
    EXPECT_EQ(r.error().code, EISDIR);
    EXPECT_FALSE(files::deleteFile(dir.path() / "missing"));
}

TEST(AtomicFile, WithoutCommitLeavesNothing) {
    testing_support::TempDir dir;
    writeText(dir.path() / "t", "old");
    {
        // The inner scope ends without a commit, so the destructor has to unlink the temporary.
        auto f = files::AtomicFile::create(dir.path() / "t");
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.value().write("half"));
    }
    EXPECT_EQ(readText(dir.path() / "t"), "old");
    EXPECT_EQ(countEntries(dir.path()), 1);
}

TEST(AtomicFile, CommitReplacesAndKeepsTheOldMode) {
    testing_support::TempDir dir;
    writeText(dir.path() / "t", "old");
    // An unusual mode, hardly the result of a umask. setPermissions is not called here, so
    // commit() must take it from the old target.
    chmod((dir.path() / "t").c_str(), 0604);
    auto f = files::AtomicFile::create(dir.path() / "t");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.value().write("new"));
    ASSERT_TRUE(f.value().commit());
    EXPECT_EQ(readText(dir.path() / "t"), "new");
    EXPECT_EQ(modeOf(dir.path() / "t"), 0604u);
    EXPECT_FALSE(f.value().commit()) << "a second commit has nothing to commit";
    EXPECT_EQ(countEntries(dir.path()), 1);
}

TEST(AtomicFile, AFolderInTheWayFailsAndCleansUp) {
    testing_support::TempDir dir;
    fs::create_directory(dir.path() / "t");
    auto f = files::AtomicFile::create(dir.path() / "t");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.value().write("x"));
    // The temporary is created beside the folder without trouble; only the rename fails, since a
    // file cannot replace a folder.
    EXPECT_FALSE(f.value().commit());
    EXPECT_TRUE(fs::is_directory(dir.path() / "t"));
    // The one entry is the folder "t" itself; the failed commit has removed its temporary.
    EXPECT_EQ(countEntries(dir.path()), 1);
}

} // namespace
