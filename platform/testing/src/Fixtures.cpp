/*
 * Locates test data under a root that is worked out anew on each call, so a change to
 * PROJECT_FIXTURES takes effect at once.
 */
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

std::filesystem::path fixture(std::string_view relative) {
    auto p = fixtureRoot() / std::filesystem::path(relative);
    if (!std::filesystem::exists(p))
        ADD_FAILURE() << "missing fixture " << p;
    return p;
}

} // namespace testing_support
