/*
 * Moves whole files between disk and memory for the library store: ReadFileBytes supplies the
 * drawings and previews a save puts into the tables, and WriteBlobToFile puts a stored value back
 * into a file. Both return false instead of throwing an engine error when there is nothing to read
 * or write.
 */
#include "store/LibData.h"

#include "base/RetryOnSignal.h"
#include "files/AtomicFile.h"
#include "jet/COleVariant.h"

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
    // The size only saves reallocations; the loop below reads to the end of the file whatever it
    // says.
    if (!ec)
        bytes.reserve(size_t(size));
    uint8_t buf[1 << 16];
    while (true) {
        const ssize_t n = base::retryOnSignal([&] { return ::read(fd, buf, sizeof buf); });
        if (n < 0) {
            ::close(fd);
            // After a read error the caller gets no bytes rather than the first part of the file.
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
    // A cache file is either whole or absent, so the next read writes it again.
    const auto& b = value.bytes();
    return bool(files::saveFile(std::filesystem::path(path.toUtf8()),
                                std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
}
