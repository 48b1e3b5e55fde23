/*
 * Exercises lookups, path rules and the handle functions against the library that TEST_LIBRARY
 * names. The current resource handle is shared by the whole process, so the last test relies on no
 * earlier one leaving it set.
 */
#include "resources/ResourceModule.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ResourceModule, FindsResourcesByTypeAndNumberOrName) {
    auto module = resources::ResourceModule::open(TEST_LIBRARY);
    ASSERT_TRUE(module.ok()) << module.error().text;
    const auto& m = *module.value();
    EXPECT_EQ(m.loadString(101), "Hello");
    EXPECT_EQ(m.loadString(115), "Name: %s");
    // Number 102 is not in the table; loadString answers that with empty text.
    EXPECT_EQ(m.loadString(102), "");
    // The same number under another type is another resource.
    ASSERT_TRUE(m.find(resources::RT_DIALOG, 101).has_value());
    // The dialog entry covers only the first 4 bytes of "Name: %s", so this also shows that the
    // entry's size, not a terminator, ends the view.
    EXPECT_EQ(*m.find(resources::RT_DIALOG, 101), "Name");
    ASSERT_TRUE(m.find(resources::RT_BITMAP, "LINKU").has_value());
    EXPECT_EQ(m.find(resources::RT_BITMAP, "LINKU")->size(), 5u);
    EXPECT_FALSE(m.find(resources::RT_BITMAP, "LINKD").has_value());
}

TEST(ResourceModule, RefusesRelativePathsAndMissingFiles) {
    EXPECT_FALSE(resources::ResourceModule::open("TestRes.dll").ok());
    const auto missing = resources::ResourceModule::open("/nonexistent/TestRes.dll");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().text.find("/nonexistent/TestRes.dll"), std::string::npos);
}

TEST(ResourceModule, ABareNameIsLookedForBesideTheProgramOnly) {
    // The test library lies elsewhere; the current directory does not count.
    const auto cwd = std::filesystem::current_path();
    // Standing in the library's own folder makes a lookup through the current directory succeed,
    // which the comparison below would expose.
    std::filesystem::current_path(std::filesystem::path(TEST_LIBRARY).parent_path());
    EXPECT_EQ(resources::libraryPath("TestRes.dll").front(), '/');
    const bool besideProgram =
        std::filesystem::exists(std::filesystem::path(resources::libraryPath("TestRes.dll")));
    resources::HINSTANCE h = resources::LoadLibraryA("TestRes.dll");
    EXPECT_EQ(h != nullptr, besideProgram);
    if (h)
        resources::FreeLibrary(h);
    std::filesystem::current_path(cwd);
}

TEST(ResourceModule, StringsComeFromTheResourceHandle) {
    resources::HINSTANCE h = resources::LoadLibraryA(TEST_LIBRARY);
    ASSERT_NE(h, nullptr);
    // The library is loaded but not yet current, so there is no text.
    EXPECT_EQ(resources::LoadString(101), "");
    resources::AfxSetResourceHandle(h);
    EXPECT_EQ(resources::LoadString(101), "Hello");
    EXPECT_TRUE(resources::FreeLibrary(h));
    EXPECT_EQ(resources::AfxGetResourceHandle(), nullptr);
    // The first call erased the handle, so a second finds nothing to free.
    EXPECT_FALSE(resources::FreeLibrary(h));
}

} // namespace
