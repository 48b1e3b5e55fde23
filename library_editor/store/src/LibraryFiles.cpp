#include "store/LibData.h"

#include "base/RetryOnSignal.h"
#include "jet/COleVariant.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

bool ReadFileBytes(const CString& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (path.IsEmpty())
        return false;
    std::error_code ec;
    std::filesystem::path p(path.toUtf8());
    if (!std::filesystem::is_regular_file(p, ec))
        return false;
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    auto size = std::filesystem::file_size(p, ec);
    if (!ec)
        bytes.reserve(size_t(size));
    uint8_t buf[1 << 16];
    while (true) {
        const ssize_t n = base::retryOnSignal([&] { return ::read(fd, buf, sizeof buf); });
        if (n < 0) {
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    ::close(fd);
    return true;
}

bool WriteBlobToFile(const CString& path, const COleVariant& value) {
    if (value.isNull() || path.IsEmpty())
        return false;
    std::filesystem::path target(path.toUtf8());
    // Written beside the target and renamed, so a cache file is never half
    // there. The cache can be rebuilt from the library, so no flush.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp =
        target.parent_path() / (".blob-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto& b = value.bytes();
    size_t done = 0;
    bool ok = true;
    while (done < b.size()) {
        const ssize_t n = base::retryOnSignal([&] { return ::write(fd, b.data() + done, b.size() - done); });
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0)
        ok = false;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temp, target, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}
