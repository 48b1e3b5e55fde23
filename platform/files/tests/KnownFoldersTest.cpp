/*
 * Checks how the folders follow the environment and what they fall back to. TempHome supplies the
 * starting values, and EnvGuard puts back a variable that a test changes further.
 */
#include "files/KnownFolders.h"

#include "testing/TempHome.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Restores one environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : m_name(name) {
        if (const char* v = std::getenv(name))
            m_old = v, m_had = true;
    }
    ~EnvGuard() {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard, as a literal does.
    const char* m_name;
    std::string m_old;
    // Tells a variable that was set but empty from one that was not set.
    bool m_had = false;
};

TEST(LocalAppData, IsXdgDataHome) {
    testing_support::TempHome home;
    auto f = files::localAppData();
    ASSERT_TRUE(f) << f.error().text;
    EXPECT_EQ(f.value(), home.dataHome());
}

TEST(LocalAppData, FallsBackToTheHomeFolderAndCreatesIt) {
    testing_support::TempHome home;
    // Declared after home, so it is destroyed first and restores the value before TempHome is torn
    // down.
    EnvGuard guard("XDG_DATA_HOME");
    // Null stands for an unset variable. The cast gives the list one element type, which the loop
    // needs.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        if (value)
            setenv("XDG_DATA_HOME", value, 1);
        else
            unsetenv("XDG_DATA_HOME");
        auto f = files::localAppData();
        ASSERT_TRUE(f) << f.error().text;
        EXPECT_EQ(f.value(), home.root() / "home" / ".local" / "share") << (value ? value : "(unset)");
        EXPECT_TRUE(fs::is_directory(f.value()));
    }
}

TEST(SystemTempFolder, IsTmpdirOrSlashTmp) {
    testing_support::TempHome home;
    EXPECT_EQ(files::systemTempFolder(), home.tmp());
    EnvGuard guard("TMPDIR");
    setenv("TMPDIR", "not/absolute", 1);
    EXPECT_EQ(files::systemTempFolder(), fs::path("/tmp"));
}

TEST(ProgramFolder, HoldsTheRunningProgram) {
    auto f = files::programFolder();
    ASSERT_TRUE(f) << f.error().text;
    // Tied to the name of the test program: renaming that program means changing this line.
    EXPECT_TRUE(fs::exists(f.value() / "platform_files_tests"));
}

} // namespace
