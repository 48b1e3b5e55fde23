// A private store, temporary folder and regedit for each test, with fixed
// texts for the root prefix, suffix and history key.
#pragma once
#include "base/Text.h"
#include "registry/Registry.h"
#include "registry/Store.h"
#include "roamset/CProfileStore.h"
#include "roamset/ShowSystemError.h"
#include "roamset/StoreStrings.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

// Gives each test its own registry and file surroundings, plus shorthand for filling and
// inspecting them. SetUp redirects PATH, the store's string loader and the system error handler,
// and TearDown puts PATH back and clears the other two. In between, the static helpers write and
// read keys under HKEY_CURRENT_USER, with kRoot as the parent of the profiles. Reported errors
// collect in two vectors that a test can check. kRoot has to begin and end with the prefix and
// suffix that the string loader returns, so change them together.
inline constexpr const char* kRoot = "Software\\Test\\R1\\Profiles";

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before usePath, which builds the new PATH from it. An unset PATH is stored as
        // empty, since a std::string can't be built from null.
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        usePath(REGEDIT_DIR);
        SetStoreStringLoader([](unsigned id) -> std::string {
            switch (id) {
            case IDS_ROOT_PREFIX:
                return "Software\\Test\\";
            case IDS_ROOT_SUFFIX:
                return "\\Profiles";
            case IDS_HISTORY_KEY:
                return "Software\\Test\\Settings\\History";
            }
            return {};
        });
        // The handler captures this, so TearDown has to clear it before the fixture is destroyed.
        SetSystemErrorHandler([this](const std::string& m, const std::string& c) {
            m_errors.push_back(m);
            m_captions.push_back(c);
        });
    }
    void TearDown() override {
        setenv("PATH", m_oldPath.c_str(), 1);
        SetStoreStringLoader(nullptr);
        SetSystemErrorHandler(nullptr);
    }

    // Starts from the saved PATH, so a second call replaces the earlier folder and doesn't stack
    // on it.
    void usePath(const std::string& folder) { setenv("PATH", (folder + ":" + m_oldPath).c_str(), 1); }

    // A stand-in regedit in its own folder, put first on PATH.
    void fakeRegedit(const std::string& body) {
        const auto dir = m_home.root() / "fake";
        std::filesystem::create_directories(dir);
        const auto p = dir / "regedit";
        // The script sets REAL first, so body can pass the call on with "$REAL". The temporary
        // stream closes at the end of this statement, so the file is complete before it can be
        // run.
        std::ofstream(p) << "#!/bin/sh\nREAL='" << REGEDIT_DIR << "/regedit'\n" << body << "\n";
        ::chmod(p.c_str(), 0755);
        setenv("PATH", (dir.string() + ":" + m_oldPath).c_str(), 1);
    }

    // Creates the key if it is missing; the caller closes the handle. EXPECT_EQ is used because
    // the ASSERT macros can't return from a function with a result, so a failure is recorded and
    // the test goes on.
    static registry::HKEY key(const std::string& path) {
        registry::HKEY k = nullptr;
        EXPECT_EQ(registry::RegCreateKeyExA(registry::HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                            registry::KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  registry::ERROR_SUCCESS);
        return k;
    }
    // A null name writes the key's default value. The size counts the closing NUL: "abc" is stored
    // as 4 bytes.
    static void setString(const std::string& path, const char* name, const std::string& text) {
        registry::HKEY k = key(path);
        registry::RegSetValueExA(k, name, 0, registry::REG_SZ,
                                 reinterpret_cast<const registry::BYTE*>(text.c_str()),
                                 static_cast<registry::DWORD>(text.size() + 1));
        registry::RegCloseKey(k);
    }
    // Opens without creating, so the check leaves the registry as it was. On false, text is left
    // untouched.
    static bool hasValue(const std::string& path, const char* name, std::string* text = nullptr) {
        registry::HKEY k = nullptr;
        if (registry::RegOpenKeyExA(registry::HKEY_CURRENT_USER, path.c_str(), 0, registry::KEY_READ, &k) !=
            registry::ERROR_SUCCESS)
            return false;
        std::string buf(4096, '\0');
        registry::DWORD cb = 4096;
        const bool ok = registry::RegQueryValueExA(k, name, nullptr, nullptr,
                                                   reinterpret_cast<registry::BYTE*>(buf.data()),
                                                   &cb) == registry::ERROR_SUCCESS;
        registry::RegCloseKey(k);
        // Cuts at the first NUL, dropping the terminator and the unused rest of the buffer.
        if (ok && text)
            *text = buf.substr(0, buf.find('\0'));
        return ok;
    }
    static bool keyExists(const std::string& path) {
        registry::HKEY k = nullptr;
        const bool ok = registry::RegOpenKeyExA(registry::HKEY_CURRENT_USER, path.c_str(), 0,
                                                registry::KEY_READ, &k) == registry::ERROR_SUCCESS;
        if (ok)
            registry::RegCloseKey(k);
        return ok;
    }
    static std::string profilePath(const std::string& name) { return std::string(kRoot) + "\\" + name; }

    // A profile with a value of its own, a sub-key and a description.
    static void makeProfile(const std::string& name) {
        setString(profilePath(name), nullptr, "about " + name);
        setString(profilePath(name), "origin", name);
        setString(profilePath(name) + "\\Sub", "deep", name + " deep");
    }
    // The current name is the default value of kRoot; null removes it. The root key itself is
    // created in both cases.
    static void setCurrent(const char* name) {
        registry::HKEY k = key(kRoot);
        if (name)
            registry::RegSetValueExA(k, nullptr, 0, registry::REG_SZ,
                                     reinterpret_cast<const registry::BYTE*>(name),
                                     static_cast<registry::DWORD>(std::strlen(name) + 1));
        else
            registry::RegDeleteValueA(k, nullptr);
        registry::RegCloseKey(k);
    }

    bool tempFolderEmpty() const { return std::filesystem::is_empty(m_home.tmp()); }

    // A file that can't be opened reads as an empty string, just like an empty file.
    static std::string readBytes(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    static void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream f(p, std::ios::binary);
        f << bytes;
    }
    // Little-endian with a byte order mark: "A" becomes FF FE 41 00.
    static std::string utf16(const std::string& utf8) {
        std::string out = "\xFF\xFE";
        for (const char16_t u : base::utf8ToUtf16(utf8)) {
            out += static_cast<char>(u & 0xFF);
            out += static_cast<char>(u >> 8);
        }
        return out;
    }

    testing_support::TempHome m_home;
    std::string m_oldPath;
    // Filled in step with m_captions, so the same index in both belongs to one report.
    std::vector<std::string> m_errors;
    std::vector<std::string> m_captions;
};
