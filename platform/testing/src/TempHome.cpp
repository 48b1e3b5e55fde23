/*
 * Creates uniquely named folders and removes them with their objects; TempHome also redirects
 * environment variables and puts them back. Since TMPDIR is among them, a folder made while a
 * TempHome lives lies inside it, so nested objects must end in reverse order.
 */
#include "testing/TempHome.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {
namespace {

std::filesystem::path makeUniqueDir() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, so tmpl then holds the real path.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/project-test-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a temporary test folder");
    return tmpl;
}

// Marks a variable that was unset, which must differ from one set to an empty string.
constexpr const char* kUnset = "\x01";

} // namespace

TempDir::TempDir() : m_path(makeUniqueDir()) {}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

TempHome::TempHome() : m_root(makeUniqueDir()) {
    const std::pair<const char*, std::filesystem::path> vars[] = {
        {"HOME", m_root / "home"},
        {"XDG_DATA_HOME", dataHome()},
        {"XDG_CONFIG_HOME", configHome()},
        {"TMPDIR", tmp()},
    };
    for (const auto& [name, path] : vars) {
        std::filesystem::create_directories(path);
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? old : kUnset);
        setenv(name, path.c_str(), 1);
    }
}

TempHome::~TempHome() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second == kUnset)
            unsetenv(it->first.c_str());
        else
            setenv(it->first.c_str(), it->second.c_str(), 1);
    }
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

} // namespace testing_support
