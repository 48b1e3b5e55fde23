/*
 * Tests the test helpers themselves: the private home folder and the lookup of fixtures. Both
 * depend on environment variables of the process, so the checks change them within a scope and
 * rely on destructors to put them back. The lookup is run under a fake GoogleTest reporter, which
 * lets its failures and skips be examined as data.
 */
#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace testing_support;

TEST(TempHome, RedirectsUserFoldersAndRestoresThem) {
    // An unset HOME counts as empty here and below, since a string must not be built from a null
    // pointer.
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

// The one test that fails when the fixture tree is missing; the tests that
// read fixtures are skipped then.
TEST(Fixtures, SharedTreeIsThere) {
    // Asks for a folder inside the tree, so an existing but empty root fails too.
    EXPECT_TRUE(std::filesystem::is_directory(fixtureRoot() / "sat")) << missingTreeMessage(fixtureRoot());
}

namespace {

// Points PROJECT_FIXTURES elsewhere while it lives.
class FixturesAt {
public:
    // Copies the old value before setenv, which may invalidate the pointer from getenv.
    explicit FixturesAt(const std::filesystem::path& root) {
        if (const char* old = std::getenv("PROJECT_FIXTURES"))
            m_old = old;
        setenv("PROJECT_FIXTURES", root.c_str(), 1);
    }
    ~FixturesAt() {
        if (m_old)
            setenv("PROJECT_FIXTURES", m_old->c_str(), 1);
        else
            unsetenv("PROJECT_FIXTURES");
    }
    FixturesAt(const FixturesAt&) = delete;
    FixturesAt& operator=(const FixturesAt&) = delete;

private:
    // Empty when the variable was not set, so the destructor knows to unset it again.
    std::optional<std::string> m_old;
};

struct LookupCase {
    const char* name;
    bool treeExists;
    bool fileExists;
    bool ends; // the calling test stops there
    ::testing::TestPartResult::Type reported;
    int reports;
};

const LookupCase kLookups[] = {
    {"no tree: skipped, not failed", false, false, true, ::testing::TestPartResult::kSkip, 1},
    {"tree without the file: failed", true, false, false, ::testing::TestPartResult::kNonFatalFailure, 1},
    {"file there: nothing said", true, true, false, ::testing::TestPartResult::kSuccess, 0},
};

} // namespace

TEST(Fixtures, LookupReportsWhatIsMissing) {
    for (const auto& c : kLookups) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The absent folder is never created, which stands for a missing tree.
        const auto root = c.treeExists ? dir.path() : dir.path() / "absent";
        if (c.fileExists)
            std::ofstream(root / "box.sat") << "x";
        FixturesAt at(root);

        ::testing::TestPartResultArray results;
        bool ended = false;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            try {
                // A wrong path would fail into the fake reporter and show up as an extra result in
                // the count below.
                EXPECT_EQ(fixture("box.sat"), root / "box.sat");
            } catch (const ::testing::AssertionException&) {
                // Caught here, or the skip raised by the lookup would end this test as well.
                ended = true;
            }
        }
        EXPECT_EQ(ended, c.ends);
        // Stops on a wrong count, because the first result is read next.
        ASSERT_EQ(results.size(), c.reports);
        if (c.reports > 0) {
            EXPECT_EQ(results.GetTestPartResult(0).type(), c.reported);
            if (c.ends) {
                EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find("PROJECT_FIXTURES"),
                          std::string::npos);
            }
        }
    }
}
