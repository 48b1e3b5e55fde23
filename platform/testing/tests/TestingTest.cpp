/*
 * Checks that TempHome redirects the environment only while it lives and removes its folder
 * afterwards, and that the fixture tree can be found.
 */
#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace testing_support;

TEST(TempHome, RedirectsUserFoldersAndRestoresThem) {
    // getenv gives null for an unset variable, which a std::string cannot be built from; here
    // unset and empty compare as equal.
    const std::string before = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::filesystem::path root;
    {
        TempHome home;
        root = home.root();
        EXPECT_EQ(std::string(std::getenv("XDG_DATA_HOME")), home.dataHome().string());
        EXPECT_EQ(std::string(std::getenv("TMPDIR")), home.tmp().string());
        EXPECT_TRUE(std::filesystem::is_directory(home.dataHome()));
    }
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(std::string(std::getenv("HOME") ? std::getenv("HOME") : ""), before);
}

TEST(Fixtures, SharedTreeIsThere) {
    EXPECT_TRUE(std::filesystem::is_directory(fixtureRoot() / "sat"));
}
