// Process start, wait and reaping. A process handle is the process id; the
// table remembers which ones are still to be waited for, so that a handle
// closed early is handed to a reaper thread instead of becoming a zombie.
// No SIGCHLD handler is installed: it would steal the status a waiter needs.
#include "process/Process.h"

#include "LastError.h"
#include "base/RetryOnSignal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace process {
namespace {

// One per thread, so a failure on another thread can't overwrite the error a caller is about to
// read.
thread_local DWORD t_lastError = 0;

// An entry lives from a start with keepProcess until CloseHandle. Once waited is true, the status
// has been collected, exitCode is final and the pid must not go to waitpid again.
struct ChildState {
    bool waited = false;
    DWORD exitCode = 0;
};

// Guards g_children. Blocking waits are made without holding it, or one long-running child would
// stall other starts and handle calls.
std::mutex g_mutex;
std::map<pid_t, ChildState> g_children;

// Every failure value must stay at or below 32, where hInstApp means failure.
DWORD errnoToWin32(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC:
        return ERROR_BAD_FORMAT;
    case E2BIG:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// An exit with status 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
DWORD statusToExitCode(int status) {
    if (WIFEXITED(status))
        return static_cast<DWORD>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128u + static_cast<DWORD>(WTERMSIG(status));
    return 0;
}

void reap(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        base::retryOnSignal([&] { return ::waitpid(pid, &status, 0); });
    }).detach();
}

// The regular-file test is needed because access with X_OK also succeeds on folders that can be
// searched.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Semicolons separate only on request, since in PATH a semicolon can be part of a folder name.
// With colons, "/a::b:/c" gives "/a" and "/c": the empty entry and the relative "b" are dropped.
std::vector<std::string> splitFolders(std::string_view list, bool semicolonsToo) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find_first_of(semicolonsToo ? ":;" : ":", start);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view entry = list.substr(start, end - start);
        // Relative and empty entries would mean the current directory.
        if (!entry.empty() && entry.front() == '/')
            out.emplace_back(entry);
        start = end + 1;
    }
    return out;
}

std::vector<std::string> defaultFolders() {
    std::vector<std::string> folders;
    const std::string own = programFolder();
    if (!own.empty())
        folders.push_back(own);
    if (const char* path = std::getenv("PATH"))
        for (auto& f : splitFolders(path, false))
            folders.push_back(std::move(f));
    return folders;
}

// The full path of a program named without a folder, or the name itself
// when it holds one. Empty when not found.
std::string locate(const std::string& file, bool executable) {
    // Returned unchecked: for a name with a folder, the spawn itself reports whether it is missing
    // or can't be run.
    if (file.find('/') != std::string::npos)
        return file;
    for (const auto& folder : defaultFolders()) {
        std::string candidate = folder + "/" + file;
        if (executable ? isExecutableFile(candidate) : isFile(candidate))
            return candidate;
    }
    return {};
}

} // namespace

DWORD GetLastError() {
    return t_lastError;
}

void setLastError(std::uint32_t code) {
    t_lastError = code;
}

std::string programFolder() {
    char buf[PATH_MAX];
    // readlink writes no closing NUL, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    // "/opt/app/tool" gives "/opt/app"; a program directly in the root keeps "/", as an empty
    // result would mean failure.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

StartResult shellExecute(const StartRequest& request) {
    StartResult result;
    if (request.file.empty()) {
        result.hInstApp = ERROR_FILE_NOT_FOUND;
        return result;
    }
    std::string path = locate(request.file, true);
    if (path.empty()) {
        // A file of that name that can't be run is "access denied", not "missing".
        result.hInstApp = locate(request.file, false).empty() ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
        return result;
    }
    std::vector<std::string> args;
    args.reserve(request.arguments.size() + 1);
    // The program sees the name as it was requested as its argument zero, not the path that was
    // located.
    args.push_back(request.file);
    args.insert(args.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change until the spawn has returned.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Changes the folder in the child alone. It happens before the program is loaded, so a
    // relative path in file is resolved from the new folder.
    if (!request.directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
    pid_t pid = 0;
    int rc = 0;
    {
        // Held so that a reaper of another start never waits for this child
        // before it is in the table.
        std::lock_guard lock(g_mutex);
        // posix_spawn returns the error number instead of setting errno, which is why rc goes to
        // errnoToWin32.
        rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
        if (rc == 0 && request.keepProcess)
            g_children[pid] = ChildState{};
    }
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.hInstApp = errnoToWin32(rc);
        return result;
    }
    // Any value above 32 tells the caller that the start succeeded.
    result.hInstApp = 42;
    // The child gets exactly one party to collect its status: the holder of the handle or a reaper
    // thread.
    if (request.keepProcess)
        result.hProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(pid));
    else
        reap(pid);
    return result;
}

bool ShellExecuteExA(SHELLEXECUTEINFOA* info) {
    // On a wrong size the last error is 87, but hInstApp gets 31, because 87 is above 32 and would
    // read as success.
    if (!info || info->cbSize != 60) {
        t_lastError = ERROR_INVALID_PARAMETER;
        if (info)
            info->hInstApp = ERROR_GEN_FAILURE;
        return false;
    }
    StartRequest request;
    request.file = info->lpFile ? info->lpFile : "";
    if (info->lpParameters)
        request.arguments = splitCommandLine(info->lpParameters);
    if (info->lpDirectory)
        request.directory = info->lpDirectory;
    request.keepProcess = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
    const StartResult r = shellExecute(request);
    info->hInstApp = r.hInstApp;
    info->hProcess = r.hProcess;
    // shellExecute reports only through its result, so the thread's last error is set here from
    // the same number.
    if (r.hInstApp <= 32) {
        t_lastError = static_cast<DWORD>(r.hInstApp);
        return false;
    }
    return true;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    const auto pid = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(handle));
    {
        std::lock_guard lock(g_mutex);
        auto it = g_children.find(pid);
        if (it == g_children.end()) {
            t_lastError = ERROR_INVALID_HANDLE;
            return WAIT_FAILED;
        }
        if (it->second.waited)
            return WAIT_OBJECT_0;
    }
    int status = 0;
    const pid_t got =
        base::retryOnSignal([&] { return ::waitpid(pid, &status, milliseconds == INFINITE ? 0 : WNOHANG); });
    if (got == 0)
        return 0x102; // WAIT_TIMEOUT
    std::lock_guard lock(g_mutex);
    if (got < 0) {
        t_lastError = ERROR_INVALID_HANDLE;
        return WAIT_FAILED;
    }
    g_children[pid] = ChildState{true, statusToExitCode(status)};
    return WAIT_OBJECT_0;
}

// Reads the table and never asks the system, so a child that has ended still shows 259 until
// WaitForSingleObject has collected it. No real code collides with 259: exit statuses end at 255,
// and 128 plus a signal number stays below that.
bool GetExitCodeProcess(HANDLE handle, DWORD* exitCode) {
    const auto pid = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(handle));
    std::lock_guard lock(g_mutex);
    auto it = g_children.find(pid);
    if (it == g_children.end() || !exitCode) {
        t_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    *exitCode = it->second.waited ? it->second.exitCode : 259; // STILL_ACTIVE
    return true;
}

bool CloseHandle(HANDLE handle) {
    const auto pid = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(handle));
    bool waited = false;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_children.find(pid);
        if (it == g_children.end()) {
            t_lastError = ERROR_INVALID_HANDLE;
            return false;
        }
        waited = it->second.waited;
        // Erased before any reaping, so no later call finds the pid through the table once the
        // system is free to reuse it.
        g_children.erase(it);
    }
    // A child already waited for has no status left to collect, and its pid may belong to another
    // process by now.
    if (!waited)
        reap(pid);
    return true;
}

DWORD SearchPathA(const char* lpPath, const char* lpFileName, const char* lpExtension, DWORD nBufferLength,
                  char* lpBuffer, char** lpFilePart) {
    if (!lpFileName || !*lpFileName) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    std::string name = lpFileName;
    // Looks for a dot after the last slash only, so "/a.d/tool" still gets the extension. Without
    // a slash, rfind gives npos, and npos + 1 wraps to 0, the start of the name.
    if (lpExtension && *lpExtension && name.find('.', name.rfind('/') + 1) == std::string::npos)
        name += lpExtension;
    std::string found;
    if (name.front() == '/') {
        if (isFile(name))
            found = name;
    } else if (name.find('/') == std::string::npos) {
        const auto folders = lpPath ? splitFolders(lpPath, true) : defaultFolders();
        for (const auto& folder : folders) {
            const std::string candidate = folder + "/" + name;
            if (isFile(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    // A relative path with a folder would be looked up from the current directory: refused.
    if (found.empty()) {
        t_lastError = ERROR_FILE_NOT_FOUND;
        return 0;
    }
    // The size needed counts the NUL, the length on success does not. For "/bin/ls", a buffer of 7
    // returns 8 and leaves the buffer untouched, while a buffer of 8 is filled and returns 7.
    // Callers tell the cases apart by comparing the result with their buffer size.
    if (!lpBuffer || nBufferLength < found.size() + 1)
        return static_cast<DWORD>(found.size() + 1);
    std::memcpy(lpBuffer, found.c_str(), found.size() + 1);
    if (lpFilePart)
        *lpFilePart = lpBuffer + found.rfind('/') + 1;
    return static_cast<DWORD>(found.size());
}

// Each round of the outer loop builds one argument. Quotes only switch grouping and are not
// copied, so "" on its own yields an empty argument, and a"b c"d yields the single argument ab cd.
// A quote left open runs to the end of the text.
std::vector<std::string> splitCommandLine(std::string_view s) {
    std::vector<std::string> args;
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i >= s.size())
            return args;
        std::string arg;
        bool quoted = false;
        while (i < s.size()) {
            const char c = s[i];
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            if (c == '\\') {
                std::size_t n = 0;
                while (i < s.size() && s[i] == '\\') {
                    ++n;
                    ++i;
                }
                // Backslashes count as escapes only right before a quote. Three and a quote give
                // one backslash and a literal quote; two and a quote give one backslash, and the
                // quote is left for the next round, where it switches grouping.
                if (i < s.size() && s[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
                continue;
            }
            if (c == '"') {
                // A doubled quote inside a group adds one quote and leaves the group open, so
                // "a""b c" is the single argument a"b c.
                if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        args.push_back(std::move(arg));
    }
}

} // namespace process
