#include "testing/Fixtures.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace testing_support {

std::filesystem::path fixtureRoot() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("PROJECT_FIXTURES"); env && *env)
        return std::filesystem::path(env);
    return std::filesystem::weakly_canonical(PROJECT_FIXTURE_ROOT);
}

std::string missingTreeMessage(const std::filesystem::path& root) {
    return "test fixtures not found at " + root.string() +
           ": put them in ../shared/fixtures beside the checkout or point PROJECT_FIXTURES at them";
}

std::filesystem::path fixture(std::string_view relative) {
    const auto root = fixtureRoot();
    auto p = root / std::filesystem::path(relative);
    if (std::filesystem::exists(p))
        return p;
    // Without the tree every reading test would fail on its own; skip them
    // and leave the one guard test to fail. Ending the test takes the
    // exception gtest reserves for that, which it reports as nothing more.
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        // Outside a test (a table built before main) a failure would fail
        // every test of the program; the test that reads the file will tell.
        if (!::testing::UnitTest::GetInstance()->current_test_info())
            return p;
        const auto message = missingTreeMessage(root);
        [&] { GTEST_SKIP() << message; }();
        throw ::testing::AssertionException(
            ::testing::TestPartResult(::testing::TestPartResult::kSkip, __FILE__, __LINE__, message.c_str()));
    }
    ADD_FAILURE() << "missing fixture " << p;
    return p;
}

} // namespace testing_support
