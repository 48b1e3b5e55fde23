/*
 * Copies, moves and deletes single files on top of AtomicFile and plain system calls. copyFile()
 * streams an open source into a temporary and commits it; moveFile() tries a rename and falls back
 * to copyFile() plus unlink only between file systems.
 */
#include "files/FileOps.h"

#include "Errors.h"
#include "base/RetryOnSignal.h"
#include "files/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

base::Status copyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // O_NONBLOCK keeps open() of a pipe from waiting for a writer; the type is
    // checked on the open descriptor, so nothing can be swapped in between.
    Fd src(open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (src.get() < 0)
        return errnoError(errno, "cannot open", from);
    struct stat st {};
    if (fstat(src.get(), &st) != 0)
        return errnoError(errno, "cannot read", from);
    if (!S_ISREG(st.st_mode))
        return errnoError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "not a regular file:", from);

    // Created only after the source has passed its checks, so a refused source leaves no
    // temporary. On the early returns below, the destructor removes it.
    auto out = AtomicFile::create(to);
    if (!out)
        return out.error();
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = base::retryOnSignal([&] { return read(src.get(), buf, sizeof buf); });
        if (n < 0)
            return errnoError(errno, "cannot read", from);
        if (n == 0)
            break;
        if (auto w = out.value().write(std::string_view(buf, size_t(n))); !w)
            return w;
    }
    // create() took the bits of a file already at the target; the source's bits have to replace
    // them before commit() applies them.
    out.value().setPermissions(st.st_mode & 07777);
    return out.value().commit();
}

base::Status moveFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (rename(from.c_str(), to.c_str()) == 0)
        return {};
    if (errno != EXDEV)
        return errnoError(errno, "cannot move", from);
    // The source is deleted only after the commit has succeeded. As copyFile() takes regular files
    // only, a folder or pipe can be moved within one file system but not across.
    if (auto c = copyFile(from, to); !c)
        return c;
    if (unlink(from.c_str()) != 0)
        return errnoError(errno, "moved by copying but cannot delete", from);
    return {};
}

base::Status deleteFile(const std::filesystem::path& path) {
    if (unlink(path.c_str()) != 0)
        return errnoError(errno, "cannot delete", path);
    return {};
}

} // namespace files
