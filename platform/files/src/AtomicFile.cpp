/*
 * Writes new content to a hidden temporary beside the target and puts it in place with one rename,
 * so a reader opening the target finds the old content or the new, not a mixture. create() opens
 * the temporary, write() appends to it, and commit() sets the mode, syncs, renames and then syncs
 * the folder. m_done says that no temporary is left to remove. Until it is set, discard(), called
 * by the destructor and by failing commits, unlinks the file.
 */
#include "files/AtomicFile.h"

#include "Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

// Ten characters out of 36 make a clash unlikely, and create() retries on one. The generator is
// per thread, so no lock is needed.
std::string randomTag() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tag;
    for (int i = 0; i < 10; ++i)
        tag += digits[rng() % 36];
    return tag;
}

void syncFolder(const std::filesystem::path& folder) {
    // A bare target such as "a.txt" has an empty parent path, which stands for the current folder.
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd); // some file systems refuse this; the rename itself has happened
        close(fd);
    }
}

} // namespace

base::Result<AtomicFile> AtomicFile::create(const std::filesystem::path& target) {
    if (target.filename().empty())
        return base::Error{EINVAL, "no file name in " + target.string()};
    // Hidden, beside the target (a rename never crosses file systems), and
    // short enough that a long target name still leaves room for the tag.
    std::string stem = target.filename().string().substr(0, 200);
    // Only a name already taken is worth another tag; other errors, such as a missing folder, end
    // the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto temp = target.parent_path() / ("." + stem + ".tmp-" + randomTag());
        // Mode 0666 lets the umask decide, as for any new file.
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0)
            return AtomicFile(target, temp, fd);
        if (errno != EEXIST)
            return errnoError(errno, "cannot create a temporary file beside", target);
    }
    return errnoError(EEXIST, "cannot create a temporary file beside", target);
}

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path temp, int fd)
    : m_target(std::move(target)), m_temp(std::move(temp)), m_fd(fd) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : m_target(std::move(other.m_target)), m_temp(std::move(other.m_temp)), m_fd(other.m_fd),
      m_mode(other.m_mode), m_done(other.m_done) {
    // The moved-from object must neither close the descriptor nor unlink the temporary that this
    // object now holds.
    other.m_fd = -1;
    other.m_done = true;
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        // A temporary still held here is dropped uncommitted; once its name is overwritten nothing
        // could remove it.
        discard();
        m_target = std::move(other.m_target);
        m_temp = std::move(other.m_temp);
        m_fd = other.m_fd;
        m_mode = other.m_mode;
        m_done = other.m_done;
        other.m_fd = -1;
        other.m_done = true;
    }
    return *this;
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    if (!m_done)
        unlink(m_temp.c_str());
    m_done = true;
}

base::Status AtomicFile::write(std::string_view bytes) {
    if (m_fd < 0)
        return base::Error{EBADF, "temporary file already closed: " + m_temp.string()};
    // A write may take only part of the bytes: after 5000 of 8000 the loop goes on with the
    // remaining 3000.
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errnoError(errno, "cannot write", m_temp);
        }
        bytes.remove_prefix(size_t(n));
    }
    return {};
}

base::Status AtomicFile::commit() {
    if (m_done)
        return base::Error{EINVAL, "nothing to commit for " + m_target.string()};
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    // Reopened by name: a writer may have replaced the content at tempPath().
    const int fd = open(m_temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // The error is built before discard(), whose close and unlink may change errno.
        auto e = errnoError(errno, "cannot reopen", m_temp);
        discard();
        return e;
    }
    // A negative mode means none was set: a regular file at the target then passes on its own, and
    // without one the mode from create() stays.
    int mode = m_mode;
    struct stat st {};
    if (mode < 0 && stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = int(st.st_mode & 07777);
    // Synced before the rename, so that a crash cannot leave the target's name on content that
    // never reached the disk.
    const bool ok = (mode < 0 || fchmod(fd, mode_t(mode)) == 0) && fsync(fd) == 0;
    const int err = errno;
    close(fd);
    if (!ok) {
        discard();
        return errnoError(err, "cannot finish", m_temp);
    }
    if (rename(m_temp.c_str(), m_target.c_str()) != 0) {
        auto e = errnoError(errno, "cannot replace", m_target);
        discard();
        return e;
    }
    // The temporary's name is gone now, so discard() must not try to unlink it.
    m_done = true;
    syncFolder(m_target.parent_path());
    return {};
}

} // namespace files
