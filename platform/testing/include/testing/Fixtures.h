// Test data from the shared fixture tree. The root is compiled in and may be
// overridden by the environment variable PROJECT_FIXTURES.
#pragma once
#include <filesystem>
#include <string_view>

namespace testing_support {

// Absolute path of a fixture, e.g. fixture("sat/box.sat"). A missing fixture
// fails the calling test (ADD_FAILURE) and still returns the path.
std::filesystem::path fixture(std::string_view relative);

// Root of the fixture tree.
std::filesystem::path fixtureRoot();

} // namespace testing_support
