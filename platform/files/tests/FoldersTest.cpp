/*
 * Checks listing, creating and testing folders against real entries, including links, a pipe and a
 * dangling link. Failures are checked by their errno, since callers can tell a missing path from a
 * file in the way only by that code.
 */
#include "files/Folders.h"

#include "Helpers.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using files_test::writeText;

namespace {

TEST(ListFolder, ClassifiesEntriesWithoutFollowingFolderLinks) {
    testing_support::TempDir dir;
    const auto root = dir.path();
    fs::create_directory(root / "sub");
    writeText(root / "a.mdb", "x");
    fs::create_directory_symlink(root, root / "loop"); // points back at its own folder
    fs::create_symlink(root / "a.mdb", root / "file-link");
    fs::create_symlink(root / "missing", root / "dangling");
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);

    auto list = files::listFolder(root);
    ASSERT_TRUE(list) << list.error().text;
    // FolderEntry has no comparison of its own, so the entries are turned into pairs that can be
    // compared whole.
    std::vector<std::pair<std::string, files::EntryKind>> got;
    for (const auto& e : list.value())
        got.emplace_back(e.name, e.kind);
    using K = files::EntryKind;
    // In the order listFolder sorts them. The link to a file counts as File, while the link back
    // to root stays a FolderLink.
    const std::vector<std::pair<std::string, files::EntryKind>> expected = {
        {"a.mdb", K::File},      {"dangling", K::Other}, {"file-link", K::File},
        {"loop", K::FolderLink}, {"pipe", K::Other},     {"sub", K::Folder}};
    EXPECT_EQ(got, expected);
}

TEST(ListFolder, MissingOrNotAFolderIsAnError) {
    testing_support::TempDir dir;
    auto missing = files::listFolder(dir.path() / "nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    writeText(dir.path() / "f", "");
    auto file = files::listFolder(dir.path() / "f");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().code, ENOTDIR);
    // The message must name the path that failed, not only the reason.
    EXPECT_NE(file.error().text.find("/f"), std::string::npos) << file.error().text;
}

TEST(IsFolderEmpty, SeesAnyEntry) {
    testing_support::TempDir dir;
    EXPECT_TRUE(files::isFolderEmpty(dir.path()).value());
    // A hidden link to nothing still counts as an entry; only "." and ".." are passed over.
    fs::create_symlink("/nowhere", dir.path() / ".hidden");
    EXPECT_FALSE(files::isFolderEmpty(dir.path()).value());
    // This tests the result itself, which is false on an error; the answer about emptiness is in
    // value().
    EXPECT_FALSE(files::isFolderEmpty(dir.path() / "missing"));
}

TEST(CreateFolders, MakesEveryMissingLevelAndAcceptsExistingOnes) {
    testing_support::TempDir dir;
    const auto deep = dir.path() / "a" / "b" / "c";
    ASSERT_TRUE(files::createFolders(deep));
    EXPECT_TRUE(files::isFolder(deep));
    // Each mkdir now fails with EEXIST, which is accepted because the level is a folder.
    EXPECT_TRUE(files::createFolders(deep));
    EXPECT_TRUE(files::createFolders(dir.path() / "a" / "b" / "c" / "")); // trailing separator

    writeText(dir.path() / "a" / "file", "");
    // mkdir on "a/file" gives EEXIST and stat shows a file, so the call ends with ENOTDIR before
    // "x" is tried.
    auto blocked = files::createFolders(dir.path() / "a" / "file" / "x");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().code, ENOTDIR);
}

TEST(CreateFolder, OneLevelOnlyAndReportsAnExistingOne) {
    testing_support::TempDir dir;
    EXPECT_TRUE(files::createFolder(dir.path() / "one"));
    auto again = files::createFolder(dir.path() / "one");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, EEXIST);
    // Only the last level is tried, and its parent "x" is missing.
    auto deep = files::createFolder(dir.path() / "x" / "y");
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().code, ENOENT);
}

TEST(Exists, FollowsLinks) {
    testing_support::TempDir dir;
    writeText(dir.path() / "f", "");
    fs::create_symlink(dir.path() / "f", dir.path() / "lf");
    fs::create_symlink(dir.path() / "gone", dir.path() / "dead");
    EXPECT_TRUE(files::exists(dir.path() / "f"));
    EXPECT_TRUE(files::isFile(dir.path() / "lf"));
    // stat follows the link to a missing file and fails, so a dead link does not exist for this
    // function.
    EXPECT_FALSE(files::exists(dir.path() / "dead"));
    EXPECT_TRUE(files::isFolder(dir.path()));
    EXPECT_FALSE(files::isFile(dir.path()));
}

} // namespace
