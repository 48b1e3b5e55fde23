// Test data from the shared fixture tree. The root is compiled in and may be
// overridden by the environment variable PROJECT_FIXTURES.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// Absolute path of a fixture, e.g. fixture("sat/box.sat"). A missing fixture
// fails the calling test (ADD_FAILURE) and still returns the path. When the
// whole tree is missing, the calling test is skipped instead: it ends there,
// by an exception, so look fixtures up outside event-loop callbacks.
std::filesystem::path fixture(std::string_view relative);

// Root of the fixture tree.
std::filesystem::path fixtureRoot();

// What a run without the fixture tree at root says about it.
std::string missingTreeMessage(const std::filesystem::path& root);

} // namespace testing_support
