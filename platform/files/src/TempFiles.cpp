/*
 * Keeps a private temporary folder for the process and makes uniquely named files in it.
 * privateTempFolder() reuses the current folder while it still fits and otherwise makes and
 * records another; removeAtExit() later deletes the recorded ones. Both hold the lock while using
 * the shared state, whose owner tells a process from its forked child.
 */
#include "files/TempFiles.h"

#include "Errors.h"
#include "files/KnownFolders.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace files {
namespace {

struct PrivateFolders {
    std::mutex lock;
    pid_t owner = 0;                         // the process that made the folders below
    std::vector<std::filesystem::path> made; // every folder this process made
    std::filesystem::path current;
};

PrivateFolders& state() {
    static auto* s = new PrivateFolders; // outlives every static destructor; freed never
    return *s;
}

void removeAtExit() {
    auto& s = state();
    std::lock_guard guard(s.lock);
    if (s.owner != getpid()) // a forked child leaves its parent's folders alone
        return;
    for (const auto& folder : s.made) {
        // Errors are ignored so that a folder already gone does not keep the others from being
        // removed.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

// lstat refuses a link put in the folder's place. The owner and the exact mode 0700 are checked
// again because the path lies in a folder others may write to.
bool stillOurs(const std::filesystem::path& folder) {
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0777) == 0700;
}

} // namespace

base::Result<std::filesystem::path> privateTempFolder() {
    auto& s = state();
    std::lock_guard guard(s.lock);
    const auto base = systemTempFolder();
    // Comparing the parent notices a changed TMPDIR: /tmp/prog-abc123 fits only while the base is
    // /tmp.
    if (s.owner == getpid() && !s.current.empty() && s.current.parent_path() == base && stillOurs(s.current))
        return s.current;
    // A forked child inherits this state with its parent's process id. It forgets the parent's
    // folders, so its exit will not remove them; the exit handler and the flag are inherited too,
    // so it registers no second handler.
    if (s.owner != getpid()) {
        static std::once_flag registered;
        std::call_once(registered, [] { std::atexit(removeAtExit); });
        s.owner = getpid();
        s.made.clear();
    }
    const char* program = program_invocation_short_name;
    std::string tmpl = (base / (std::string(program && *program ? program : "tmp") + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) // mkdtemp makes the folder with mode 0700
        return errnoError(errno, "cannot create a private temporary folder in", base);
    s.current = tmpl;
    s.made.push_back(s.current);
    return s.current;
}

base::Result<std::filesystem::path> makeTempFileIn(const std::filesystem::path& folder,
                                                   std::string_view prefix, std::string_view suffix) {
    std::string tmpl = (folder / (std::string(prefix) + "XXXXXX" + std::string(suffix))).string();
    // The suffix length tells mkstemps where the six X end, 4 for ".emf". The X are replaced in
    // place, so tmpl then holds the real name.
    const int fd = mkstemps(tmpl.data(), int(suffix.size()));
    if (fd < 0)
        return errnoError(errno, "cannot create a temporary file in", folder);
    // Only the name is handed back; the empty file stays and keeps the name taken.
    close(fd);
    return std::filesystem::path(tmpl);
}

base::Result<std::filesystem::path> makeTempFile(std::string_view prefix, std::string_view suffix) {
    auto folder = privateTempFolder();
    if (!folder)
        return folder.error();
    return makeTempFileIn(folder.value(), prefix, suffix);
}

} // namespace files
