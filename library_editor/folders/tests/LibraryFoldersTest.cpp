/*
 * Exercises the library root, the cache folder and the folder tree helpers against a real file
 * system. Each test works in its own temporary home or directory, lays out files and links there,
 * calls the code under test and then looks at what is on disk, often through treeOf, which shows
 * stray entries as well as missing ones. The parameterised suites read their cases from tables
 * defined after the test body. Expected locations are spelled out here and not asked of the code
 * under test, so a changed folder layout makes the tests fail.
 */
#include "folders/LibraryFolders.h"

#include "folders/LibraryPaths.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

CString text(const fs::path& p) {
    return CString::fromUtf8(p.string());
}

// Only builds the path and creates nothing, so a test can still tell whether the code under test
// made the folder.
fs::path rootIn(const testing_support::TempHome& home) {
    return home.dataHome() / "Tarnwick" / "Tarnwick CAD" / "8.1" / "Partavo";
}

// Entries ending in "/" are folders, others files holding their own name.
void makeTree(const fs::path& top, const std::vector<std::string>& entries) {
    fs::create_directories(top);
    // Order matters: the file stream makes no parent folders, so "Standard/Bolts/" has to come
    // before "Standard/Bolts/a.mdb". An entry must not be empty, because back() needs a character.
    for (const auto& e : entries) {
        if (e.back() == '/')
            fs::create_directories(top / e);
        else
            std::ofstream(top / e) << e;
    }
}

// Every entry below top, relative, folders with a trailing "/", sorted.
std::vector<std::string> treeOf(const fs::path& top) {
    std::vector<std::string> out;
    // A missing top gives the same empty list as an empty folder, so an empty answer does not
    // prove that the folder exists.
    if (!fs::exists(top))
        return out;
    // The iterator does not descend into links to folders by default, so a link that leads back to
    // the top cannot make this walk endless.
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        auto rel = fs::relative(it->path(), top).string();
        // is_directory() follows links; without the second test a link to a folder would be listed
        // with a "/" like a real one.
        out.push_back(it->is_directory() && !it->is_symlink() ? rel + "/" : rel);
    }
    // Directory order is unspecified, so expected lists are written in this byte order: capitals
    // come first, which puts "Standard/Bolts/" before "Standard/b.std".
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> utf8(const std::vector<CString>& list) {
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(s.toUtf8());
    return out;
}

struct SeedCase {
    const char* name;
    std::optional<std::vector<std::string>> root; // nullopt: the root does not exist yet
    std::optional<std::vector<std::string>> seed; // nullopt: no seed folder
    std::vector<std::string> expected;            // the root's tree afterwards
    std::vector<std::string> libraryPaths;
    // Lets GoogleTest print a case by its name in its messages instead of dumping its bytes.
    friend std::ostream& operator<<(std::ostream& os, const SeedCase& c) { return os << c.name; }
};

class Seeding : public ::testing::TestWithParam<SeedCase> {};

TEST_P(Seeding, CopiesTheSeedOnlyIntoAnEmptyRoot) {
    const auto& c = GetParam();
    testing_support::TempHome home;
    const fs::path seed = home.root() / "program" / "Partavo";
    if (c.root)
        makeTree(rootIn(home), *c.root);
    if (c.seed)
        makeTree(seed, *c.seed);

    // The seed folder is passed in, so these cases do not depend on what lies beside the test
    // program.
    const CString root = folders::libraryRootSeededFrom(text(seed));
    EXPECT_EQ(root, text(rootIn(home)));
    EXPECT_EQ(treeOf(rootIn(home)), c.expected);
    // Library paths are folders only: Standard/b.std is in the tree but not in this list.
    EXPECT_EQ(utf8(folders::listLibraryPaths(root)), c.libraryPaths);
}

// The seed names only its deepest folder and makeTree creates "Standard/" on the way, hence the
// one extra entry in the tree. Both lists must stay above kSeeding, which copies them while it is
// being initialised.
const std::vector<std::string> kStandardSeed = {"Standard/Bolts/", "Standard/Bolts/a.mdb", "Standard/b.std"};
const std::vector<std::string> kStandardTree = {"Standard/", "Standard/Bolts/", "Standard/Bolts/a.mdb",
                                                "Standard/b.std"};

// For the root, an empty vector and nullopt are different starts: the first makes an existing
// empty folder, the second makes none. Both are to end up seeded, while a single file or folder in
// the root is enough to prevent it.
const SeedCase kSeeding[] = {
    {"first_use_is_seeded", std::nullopt, kStandardSeed, kStandardTree, {"Standard", "Standard/Bolts"}},
    {"emptied_root_is_seeded_again",
     std::vector<std::string>{},
     kStandardSeed,
     kStandardTree,
     {"Standard", "Standard/Bolts"}},
    {"root_with_one_file_is_kept", std::vector<std::string>{"x.std"}, kStandardSeed, {"x.std"}, {}},
    {"root_with_one_folder_is_kept", std::vector<std::string>{"Mine/"}, kStandardSeed, {"Mine/"}, {"Mine"}},
    {"missing_seed_leaves_an_empty_root", std::nullopt, std::nullopt, {}, {}},
};

// GoogleTest takes only letters, digits and underscores in these names and needs them unique
// within the suite, which binds the name column of the table.
INSTANTIATE_TEST_SUITE_P(Folders, Seeding, ::testing::ValuesIn(kSeeding),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GetLibraryRoot, LiesUnderLocalAppDataWithoutATrailingSeparator) {
    testing_support::TempHome home;
    const CString root = GetLibraryRoot();
    EXPECT_EQ(root, text(rootIn(home)));
    EXPECT_TRUE(fs::is_directory(rootIn(home)));
    // The test program has no "Partavo" folder beside it, so nothing is seeded.
    EXPECT_TRUE(fs::is_empty(rootIn(home)));
}

TEST(GetCacheFolder, EndsWithASeparatorAndIsNeverSeeded) {
    testing_support::TempHome home;
    const fs::path cache = home.dataHome() / "Tarnwick" / "Tarnwick CAD" / "8.1" / "PartavoCache";
    // Unlike the library root, this text ends in "/", so callers can append a relative path
    // directly.
    EXPECT_EQ(GetCacheFolder(), text(cache) + u"/");
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_TRUE(fs::is_empty(cache));
}

TEST(LibraryFolders, WithoutLocalAppDataBothTextsAreEmpty) {
    testing_support::TempHome home;
    const fs::path blocked = home.root() / "not-a-folder";
    std::ofstream(blocked) << "x";
    // The data home now names a regular file, and no folder can be created below a file, so both
    // getters have to fail.
    setenv("XDG_DATA_HOME", blocked.c_str(), 1); // TempHome restores it
    EXPECT_TRUE(GetLibraryRoot().IsEmpty());
    EXPECT_TRUE(GetCacheFolder().IsEmpty());
    auto cache = folders::createLibraryCacheFolder(u"a");
    // ASSERT leaves the test if a folder did come back, so error() is read only from a failed
    // result.
    ASSERT_FALSE(cache);
    EXPECT_EQ(cache.error().code, folders::kNoFolderRoot);
}

struct CacheFolderCase {
    const char* name;
    std::u16string path;
    bool refused;
    std::string expected; // relative to the LibraryCache
    friend std::ostream& operator<<(std::ostream& os, const CacheFolderCase& c) { return os << c.name; }
};

class LibraryCacheFolder : public ::testing::TestWithParam<CacheFolderCase> {};

TEST_P(LibraryCacheFolder, IsCreatedInsideTheCache) {
    const auto& c = GetParam();
    testing_support::TempHome home;
    // Taken before the call under test because it creates the cache folder; the refused cases rely
    // on that folder being the only entry.
    const CString cache = GetCacheFolder();
    auto folder = folders::createLibraryCacheFolder(CString(c.path));
    if (c.refused) {
        ASSERT_FALSE(folder);
        EXPECT_EQ(folder.error().code, folders::kBadLibraryPath);
        // Looks one level above the cache: "../x" joined to it would show up here as "x/" beside
        // "PartavoCache/".
        EXPECT_EQ(treeOf(home.dataHome() / "Tarnwick" / "Tarnwick CAD" / "8.1"),
                  std::vector<std::string>{"PartavoCache/"})
            << "nothing may be created";
        return;
    }
    ASSERT_TRUE(folder) << folder.error().text;
    // The cache text already ends in "/", so "a/b/" is simply appended; for the empty path the
    // result is the cache itself.
    EXPECT_EQ(folder.value(), cache + CString::fromUtf8(c.expected));
    EXPECT_TRUE(fs::is_directory(folder.value().toUtf8()));
}

const CacheFolderCase kCacheFolders[] = {
    {"empty_path_is_the_cache", u"", false, ""}, {"nested_path", u"a/b", false, "a/b/"},
    {"backslash_path", u"a\\b", false, "a/b/"},  {"escaping_path", u"../x", true, ""},
    {"absolute_path", u"/tmp/x", true, ""},
};

INSTANTIATE_TEST_SUITE_P(Folders, LibraryCacheFolder, ::testing::ValuesIn(kCacheFolders),
                         [](const auto& info) { return std::string(info.param.name); });

struct LinkCase {
    const char* name;
    const char* path;
    bool refused;
    friend std::ostream& operator<<(std::ostream& os, const LinkCase& c) { return os << c.name; }
};

class LinkedFolders : public ::testing::TestWithParam<LinkCase> {};

// Links among the levels of a path may lead elsewhere inside a tree, never
// out of it: not for a library file, not for a cache folder.
TEST_P(LinkedFolders, LeadingOutOfTheTreeAreRefused) {
    const auto& c = GetParam();
    testing_support::TempHome home;
    const CString root = GetLibraryRoot();
    const fs::path cache = fs::path(GetCacheFolder().toUtf8());
    const fs::path outside = home.root() / "outside";
    fs::create_directories(outside);
    // Both trees get the same three entries, so one path can be tried against the library root and
    // the cache alike. "Out" leads outside the tree, "Alias" to a sibling folder within it.
    for (const fs::path& tree : {fs::path(root.toUtf8()), cache}) {
        fs::create_directories(tree / "Standard");
        fs::create_directory_symlink(outside, tree / "Out");
        fs::create_directory_symlink(tree / "Standard", tree / "Alias");
    }
    // M8.mdb is not created anywhere in this test, so an accepted path does not depend on the file
    // existing.
    auto file = folders::libraryFile(root, CString::fromUtf8(c.path), u"M8", u".mdb");
    auto folder = folders::createLibraryCacheFolder(CString::fromUtf8(c.path));
    if (!c.refused) {
        // The streamed message is evaluated only when the expectation fails, so error() is not
        // called on a successful result.
        EXPECT_TRUE(file) << file.error().text;
        EXPECT_TRUE(folder) << folder.error().text;
        return;
    }
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().code, folders::kOutsideRoot);
    EXPECT_NE(file.error().text.find(c.path), std::string::npos) << file.error().text;
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code, folders::kOutsideRoot);
    // For "Out/Bolts/M" this shows that the link was noticed before any missing level was made;
    // creating first and checking later would leave "Bolts" here.
    EXPECT_TRUE(fs::is_empty(outside)) << "nothing may be created outside";
}

// "Alias/Bolts" and "Out/Bolts/M" name levels that do not exist yet, so links have to be judged
// from the part of the path that does.
const LinkCase kLinks[] = {
    {"plain_folder", "Standard", false},
    {"link_to_a_folder_inside", "Alias", false},
    {"below_a_link_inside", "Alias/Bolts", false},
    {"link_out_of_the_tree", "Out", true},
    {"below_a_link_out_of_the_tree", "Out/Bolts/M", true},
};
INSTANTIATE_TEST_SUITE_P(Folders, LinkedFolders, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CopyFolderTree, PassesOverLinkLoopsAndOddEntries) {
    testing_support::TempDir dir;
    const fs::path src = dir.path() / "src";
    makeTree(src, {"Standard/", "Standard/a.mdb"});
    fs::create_directory_symlink(src, src / "Standard" / "loop"); // back to the top
    fs::create_directory_symlink("/", src / "everything");
    fs::create_symlink(src / "Standard" / "a.mdb", src / "link.mdb");
    fs::create_symlink(src / "gone", src / "dangling");

    // Both paths carry a trailing "/" here, while the next test passes them without one; either
    // form has to work.
    EXPECT_TRUE(CopyFolderTree(text(src) + u"/", text(dir.path() / "dst") + u"/"));
    // The link to a file arrives as an entry, whereas both links to folders and the dangling link
    // are passed over without making the copy fail.
    EXPECT_EQ(treeOf(dir.path() / "dst"),
              (std::vector<std::string>{"Standard/", "Standard/a.mdb", "link.mdb"}));
    EXPECT_EQ(utf8(folders::listLibraryPaths(text(src))), std::vector<std::string>{"Standard"});
}

TEST(CopyFolderTree, StopsAtTheFirstFailureKeepingWhatWasCopied) {
    testing_support::TempDir dir;
    const fs::path src = dir.path() / "src";
    makeTree(src, {"a.mdb", "b/", "b/c.mdb", "d.mdb"});
    makeTree(dir.path() / "dst", {"b"}); // a file where the folder b must go
    // The result depends on entries being taken in name order: a.mdb is copied, b fails because a
    // file is in its place, and d.mdb is not reached. With another order d.mdb could already be in
    // the target.
    EXPECT_FALSE(CopyFolderTree(text(src), text(dir.path() / "dst")));
    EXPECT_EQ(treeOf(dir.path() / "dst"), (std::vector<std::string>{"a.mdb", "b"}));
}

TEST(CopyFolderTree, RefusesATargetInsideTheSourceAndAnUnlistableSource) {
    testing_support::TempDir dir;
    makeTree(dir.path() / "src", {"a.mdb"});
    EXPECT_FALSE(CopyFolderTree(text(dir.path() / "src"), text(dir.path() / "src" / "inner")));
    // The refusal has to come before the target is created; a copy into its own source could
    // otherwise meet its own output.
    EXPECT_FALSE(fs::exists(dir.path() / "src" / "inner"));
    EXPECT_FALSE(CopyFolderTree(text(dir.path() / "missing"), text(dir.path() / "dst")));
}

TEST(ListLibraryPaths, LeavesOutNamesThatCannotBeLibraryPaths) {
    testing_support::TempDir dir;
    // A backslash is an ordinary character in a folder name here, but library paths read it as a
    // separator, so "a\b" would come back as b inside a. The folder is left out together with
    // "inner" below it.
    makeTree(dir.path(), {"Bolts/", "Bolts/Metric/", "a\\b/", "a\\b/inner/", "Nuts/"});
    EXPECT_EQ(utf8(folders::listLibraryPaths(text(dir.path()))),
              (std::vector<std::string>{"Bolts", "Bolts/Metric", "Nuts"}));
}

// Saves killed before the safe save existed named their temporaries otherwise;
// those of dead processes go too, at every depth, and nothing else does.
TEST(RemoveStaleTemporariesBelow, TakesTheEarlierNamesOfDeadProcessesToo) {
    testing_support::TempDir dir;
    // A child that exits at once supplies a process number that was real and is now dead. It
    // leaves through _exit so that it runs none of the test program's exit handlers.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    // Until it is reaped, an ended child still holds its process number and could pass for a
    // living process.
    waitpid(child, &status, 0);
    const std::string dead = std::to_string(child);
    const std::string live = std::to_string(getpid());
    struct Entry {
        std::string name;
        bool removed;
    };
    // The removable names begin with a dot and end in a process number and a counter; the last
    // rows each break one condition. The process number alone separates ".M8.mdb.saving-" rows
    // that go from the one that stays.
    const Entry entries[] = {
        {".M8.mdb.saving-" + dead + "-0", true},
        {"Bolts/.M8.std.saving-" + dead + "-3", true},
        {".blob-" + dead + "-12", true},
        {"Bolts/.M8_1_主视图.dwg.tmp-" + dead + "-1", true},
        {".M8.mdb.saving-" + live + "-0", false}, // a save under way
        {".blob-" + live + "-1", false},
        {"M8.mdb.saving-" + dead + "-0", false}, // not hidden
        {".M8.mdb.saving-" + dead, false},       // no counter
        {"M8.mdb", false},
    };
    fs::create_directories(dir.path() / "Bolts");
    for (const auto& e : entries)
        std::ofstream(dir.path() / e.name) << "x";
    // Four is the number of rows marked true, so adding such a row means changing this count too.
    EXPECT_EQ(folders::removeStaleTemporariesBelow(text(dir.path())), 4);
    for (const auto& e : entries)
        EXPECT_EQ(fs::exists(dir.path() / e.name), !e.removed) << e.name;
}

} // namespace
