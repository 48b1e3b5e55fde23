// Starting programs as the shell's ShellExecuteEx and the SearchPath call
// do, on posix_spawn. Programs named without a folder are looked up in the
// running program's own folder, then in the absolute entries of PATH; never
// in the current directory (an empty or relative PATH entry is skipped).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace process {

using DWORD = std::uint32_t;
using HANDLE = void*;
using HWND = void*;

inline constexpr DWORD SEE_MASK_NOCLOSEPROCESS = 0x40;
inline constexpr int SW_SHOWDEFAULT = 10;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Win32 error numbers this layer reports (as hInstApp values and through GetLastError).
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_BAD_FORMAT = 11;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// The error of the last failed call of this layer on this thread.
DWORD GetLastError();

struct SHELLEXECUTEINFOA {
    DWORD cbSize = 60;
    DWORD fMask = 0;
    HWND hwnd = nullptr;
    const char* lpVerb = nullptr;
    const char* lpFile = nullptr;
    const char* lpParameters = nullptr; // split by the Windows command-line rules
    const char* lpDirectory = nullptr;
    int nShow = SW_SHOWDEFAULT;
    std::intptr_t hInstApp = 0; // out: greater than 32 on success, else an error number
    HANDLE hProcess = nullptr;  // out, with SEE_MASK_NOCLOSEPROCESS
};

// Starts lpFile with the arguments of lpParameters. With
// SEE_MASK_NOCLOSEPROCESS the caller gets hProcess to wait on and close;
// otherwise the process runs detached and is reaped when it ends, leaving no
// zombie. Returns false with hInstApp set to the error number, always at or
// below 32 (2 missing program, 3 missing folder, 5 not executable, 8 no
// memory, 11 not a program, 31 anything else).
bool ShellExecuteExA(SHELLEXECUTEINFOA* info);

// The same start from an argument vector: every argument reaches the program
// as it stands, nothing is re-parsed. This is the form to use for any text
// that comes from outside (file names, keys, profile names).
struct StartRequest {
    std::string file;                   // program name or path
    std::vector<std::string> arguments; // after the program name
    std::string directory;              // empty: the caller's
    bool keepProcess = false;           // as SEE_MASK_NOCLOSEPROCESS
};
struct StartResult {
    std::intptr_t hInstApp = 0;
    HANDLE hProcess = nullptr;
};
StartResult shellExecute(const StartRequest& request);

// Waits for a process handle; only INFINITE and 0 (a poll) are offered.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// The exit code of a waited process: the status, or 128 + signal number.
bool GetExitCodeProcess(HANDLE handle, DWORD* exitCode);
// A handle of a process not yet waited for hands it to the reaper.
bool CloseHandle(HANDLE handle);

// SearchPathA with the default search (lpPath null): the running program's
// folder, then the absolute PATH entries; with lpPath, the ';' or ':'
// separated absolute folders it names. lpExtension is appended when the
// name has none. Returns the length of the path found (without the NUL),
// the buffer size needed when the buffer is too short, or 0 with
// GetLastError() == ERROR_FILE_NOT_FOUND.
DWORD SearchPathA(const char* lpPath, const char* lpFileName, const char* lpExtension, DWORD nBufferLength,
                  char* lpBuffer, char** lpFilePart);

// The running program's folder (without a trailing '/').
std::string programFolder();

// Splits a parameter string as a Windows program's runtime does: blanks
// separate, double quotes group, 2n backslashes before a quote are n
// backslashes and the quote groups, 2n+1 are n and a literal quote, other
// backslashes are literal, "" inside quotes is a literal quote.
std::vector<std::string> splitCommandLine(std::string_view parameters);

} // namespace process
