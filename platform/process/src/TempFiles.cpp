/*
 * Finds the temporary folder and creates empty, uniquely named files in a given folder.
 * GetTempPathA answers a path ending in a slash, which can be passed on to GetTempFileNameA. On
 * failure both return 0 and set the last error.
 */
#include "process/TempFiles.h"

#include "LastError.h"
#include "process/Process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace process {

DWORD GetTempPathA(DWORD nBufferLength, char* lpBuffer) {
    const char* env = std::getenv("TMPDIR");
    std::string dir = env && env[0] == '/' ? env : "/tmp";
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        setLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (dir != "/")
        dir += '/';
    // A null or short buffer gets the needed size with the NUL, success the length without it:
    // "/tmp/" needs 6 bytes and then returns 5.
    if (!lpBuffer || nBufferLength < dir.size() + 1)
        return static_cast<DWORD>(dir.size() + 1);
    std::memcpy(lpBuffer, dir.c_str(), dir.size() + 1);
    return static_cast<DWORD>(dir.size());
}

unsigned GetTempFileNameA(const char* lpPathName, const char* lpPrefixString, unsigned uUnique,
                          char* lpTempFileName) {
    if (!lpPathName || !lpTempFileName || uUnique != 0) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string dir = lpPathName;
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    // The system takes at most three letters of the prefix.
    const std::string prefix = std::string(lpPrefixString ? lpPrefixString : "").substr(0, 3);
    std::string name = dir + prefix + "XXXXXX.tmp";
    // The output buffer comes without a size, so the caller must provide for up to 260 bytes.
    if (name.size() + 1 > 260) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The 4 is the length of ".tmp", which stays behind the six replaced X's. The file is created
    // here, so a later call cannot get the same name while it exists.
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        setLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return 0;
    }
    ::close(fd);
    std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return 1;
}

} // namespace process
