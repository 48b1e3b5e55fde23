/*
 * Works out standard folders from /proc, the environment and the user database. Environment values
 * pass through absoluteEnv, so an unset, empty or relative one leads to the same fallback. Nothing
 * is cached: a changed variable counts from the next call on.
 */
#include "files/KnownFolders.h"

#include "Errors.h"
#include "files/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace files {
namespace {

// An environment value counts only when it is an absolute path; the XDG rules
// say relative values are to be ignored.
std::filesystem::path absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/')
        return {};
    return std::filesystem::path(v);
}

std::filesystem::path homeFolder() {
    if (auto home = absoluteEnv("HOME"); !home.empty())
        return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested.
    // pw_dir points into buf, so the path is built before buf goes.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return std::filesystem::path(found->pw_dir);
    return {};
}

} // namespace

base::Result<std::filesystem::path> programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return base::Error{ec.value(), "cannot find the program file: " + ec.message()};
    return exe.parent_path();
}

base::Result<std::filesystem::path> localAppData() {
    std::filesystem::path folder = absoluteEnv("XDG_DATA_HOME");
    if (folder.empty()) {
        const auto home = homeFolder();
        if (home.empty())
            return base::Error{ENOENT, "no home folder is known for the local application data"};
        // A home of /home/u gives /home/u/.local/share.
        folder = home / ".local" / "share";
    }
    if (auto made = createFolders(folder); !made)
        return made.error();
    return folder;
}

std::filesystem::path systemTempFolder() {
    if (auto tmp = absoluteEnv("TMPDIR"); !tmp.empty())
        return tmp;
    return "/tmp";
}

} // namespace files
