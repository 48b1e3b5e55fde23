// A private folder per test that stands in for the user's home: HOME,
// XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR point into it while the object
// lives, so tests never touch the real user's files and can run in parallel.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path dataHome() const { return m_root / "data"; }
    std::filesystem::path configHome() const { return m_root / "config"; }
    std::filesystem::path tmp() const { return m_root / "tmp"; }

private:
    std::filesystem::path m_root;
    std::vector<std::pair<std::string, std::string>> m_saved; // name, old value ("\x01" when unset)
};

// A fresh empty folder below the system temp folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace testing_support
