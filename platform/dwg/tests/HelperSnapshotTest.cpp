// The helper's startup snapshot is used only while it is current, and a
// snapshot Node refuses gives way to a plain start: the reading is the same
// in every case. Each test works on its own copy of the helper folder whose
// packages are the installed ones.
#include "dwg/DwgReader.h"

#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const char* const kScripts[] = {"read-dwg.mjs",      "drawing-json.cjs", "snapshot.cjs",
                                "build-snapshot.sh", "package.json",     "package-lock.json"};

// A helper folder of copied scripts; node_modules holds a copy of npm's
// record of the install and the installed package itself (linked).
void copyHelper(const fs::path& to) {
    const fs::path from = dwg::defaultHelperDir();
    for (const char* name : kScripts)
        fs::copy_file(from / name, to / name);
    fs::create_directory(to / "node_modules");
    fs::copy_file(from / "node_modules" / ".package-lock.json", to / "node_modules" / ".package-lock.json");
    fs::create_directory_symlink(from / "node_modules" / "@mlightcad", to / "node_modules" / "@mlightcad");
}

void makeNewer(const fs::path& file) {
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(2));
}

dwg::ReaderOptions in(const fs::path& dir) {
    dwg::ReaderOptions options;
    options.helperDir = dir;
    return options;
}

const char* const kDrawing = "dwg/R2004_HatchG.dwg";

TEST(HelperSnapshotTest, AnyChangedSourceMakesItStale) {
    testing_support::TempDir dir;
    copyHelper(dir.path());
    const fs::path sources[] = {"read-dwg.mjs",      "drawing-json.cjs",  "snapshot.cjs",
                                "build-snapshot.sh", "package-lock.json", "node_modules/.package-lock.json"};
    for (const auto& source : sources) {
        SCOPED_TRACE(source.string());
        std::ofstream(dir.path() / "read-dwg.blob") << "made after every source";
        EXPECT_FALSE(dwg::helperSnapshot(in(dir.path())).empty());
        makeNewer(dir.path() / source);
        EXPECT_TRUE(dwg::helperSnapshot(in(dir.path())).empty());
        fs::last_write_time(dir.path() / source, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
}

TEST(HelperSnapshotTest, TheSameReadingFromAStaleOrRefusedSnapshot) {
    const auto drawing = testing_support::fixture(kDrawing);
    const auto expected = dwg::runReader(drawing);
    ASSERT_TRUE(expected.ok()) << expected.error().text;

    testing_support::TempDir dir;
    copyHelper(dir.path());
    ASSERT_EQ(std::system(("'" + (dir.path() / "build-snapshot.sh").string() + "'").c_str()), 0);
    ASSERT_FALSE(dwg::helperSnapshot(in(dir.path())).empty());
    const auto fromSnapshot = dwg::runReader(drawing, in(dir.path()));
    ASSERT_TRUE(fromSnapshot.ok()) << fromSnapshot.error().text;
    EXPECT_TRUE(fromSnapshot.value() == expected.value());

    // A current-looking snapshot made under other V8 options: Node refuses it.
    const std::string otherOptions = "node --snapshot-blob '" + (dir.path() / "read-dwg.blob").string() +
                                     "' --build-snapshot '" + (dir.path() / "snapshot.cjs").string() + "'";
    ASSERT_EQ(std::system(otherOptions.c_str()), 0);
    ASSERT_FALSE(dwg::helperSnapshot(in(dir.path())).empty());
    const auto refused = dwg::runReader(drawing, in(dir.path()));
    ASSERT_TRUE(refused.ok()) << refused.error().text;
    EXPECT_TRUE(refused.value() == expected.value());

    // A stale one (here, one that would be refused) is not tried at all.
    makeNewer(dir.path() / "drawing-json.cjs");
    ASSERT_TRUE(dwg::helperSnapshot(in(dir.path())).empty());
    const auto stale = dwg::runReader(drawing, in(dir.path()));
    ASSERT_TRUE(stale.ok()) << stale.error().text;
    EXPECT_TRUE(stale.value() == expected.value());
}

} // namespace
