/*
 * Saves a file by writing a temporary beside it and renaming that over the target, and clears away
 * temporaries whose process has died. create() opens the temporary, write() appends, and commit()
 * closes, reopens, syncs and renames it, in that order; discard() cleans up after a failed write
 * or commit and in the destructor. m_fd and m_done carry the state between them: an open
 * descriptor allows writing, and m_done means this object has no temporary left to remove. The
 * process id that tempName() puts in a name is what ownerOf() reads back when removeDead() decides
 * whether a file may go.
 */
#include "files/AtomicFile.h"

#include "Errors.h"
#include "SaveCalls.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

constexpr std::string_view kTempMark = ".tmp-";

// Short enough that a long target name still leaves room for the tag.
std::string tempPrefix(const std::filesystem::path& target) {
    // At most 1 + 200 + 5 = 206 bytes, which under the usual limit of 255 leaves 49 for the
    // process id, the dash and the counter. Targets alike in their first 200 bytes share a prefix.
    return "." + target.filename().string().substr(0, 200) + std::string(kTempMark);
}

std::filesystem::path tempName(const std::filesystem::path& target) {
    static std::atomic<unsigned long> counter{0};
    return target.parent_path() /
           (tempPrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

// The process id in ".<name><mark><pid>-<n>", or 0 for any other name. A mark
// that starts with "." may stand first (".blob-<pid>-<n>").
pid_t ownerOf(std::string_view name, std::string_view tag = kTempMark) {
    // The last mark counts, since the target's own name may contain one: ".a.tmp-b.tmp-42-0"
    // belongs to process 42.
    const size_t mark = name.rfind(tag);
    if (name.empty() || name[0] != '.' || mark == std::string_view::npos || (mark == 0 && tag[0] != '.'))
        return 0;
    std::string_view rest = name.substr(mark + tag.size());
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash + 1 == rest.size())
        return 0;
    for (char c : rest.substr(dash + 1))
        if (c < '0' || c > '9')
            return 0;
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + dash, pid);
    // The whole part before the dash must be a number, so "12x-3" is refused, as is one too large
    // for pid_t. Zero must not get through: kill() would take it as the caller's own process
    // group, and here it means that no owner was found.
    if (ec != std::errc() || end != rest.data() + dash || pid <= 0)
        return 0;
    return pid;
}

bool alive(pid_t pid) {
    // Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs
    // to another user. An id that has been reused also counts as alive, so that file stays until a
    // later run.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

int removeDead(const std::filesystem::path& folder, std::string_view prefix,
               std::string_view tag = kTempMark) {
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const pid_t pid = ownerOf(name, tag);
        if (pid == 0 || alive(pid) || !entry.is_regular_file(ec))
            continue;
        if (std::filesystem::remove(entry.path(), ec))
            ++removed;
    }
    return removed;
}

// After the rename the new file is in place, but only durably once its
// folder is synced. EINVAL means the file system cannot sync folders.
base::Status syncFolderOf(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const int fd = saveCall([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        return errnoError(errno, "saved, but cannot sync the folder of", target);
    const bool synced = saveCall([&] { return ::fsync(fd); }) == 0 || errno == EINVAL;
    // Kept before close(), which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (!synced)
        return errnoError(err, "saved, but cannot sync the folder of", target);
    return {};
}

} // namespace

base::Result<AtomicFile> AtomicFile::create(const std::filesystem::path& target, int mode) {
    if (target.filename().empty())
        return base::Error{EINVAL, "no file name in " + target.string()};
    struct stat st {};
    // Only an existing regular file supplies bits. For a new file mode stays kKeepMode, so the
    // temporary is opened with 0666 less the umask and commit() leaves out the fchmod.
    if (mode == kKeepMode && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = int(st.st_mode & 07777);
    // With the final bits known the temporary stays the owner's until commit;
    // a new file of unknown bits is created as any file is.
    const mode_t createMode = mode == kKeepMode ? 0666 : 0600;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto temp = tempName(target);
        const int fd = saveCall([&] {
            return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
        });
        if (fd >= 0)
            return AtomicFile(target, temp, fd, mode);
        if (errno != EEXIST) // a dead process of the same id left one
            return errnoError(errno, "cannot create a temporary file beside", target);
    }
    return errnoError(EEXIST, "cannot create a temporary file beside", target);
}

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path temp, int fd, int mode)
    : m_target(std::move(target)), m_temp(std::move(temp)), m_fd(fd), m_mode(mode) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : m_target(std::move(other.m_target)), m_temp(std::move(other.m_temp)), m_fd(other.m_fd),
      m_mode(other.m_mode), m_done(other.m_done) {
    // The emptied object must neither close the descriptor nor unlink the temporary, which now
    // belong to this one.
    other.m_fd = -1;
    other.m_done = true;
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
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
        ::close(m_fd);
    m_fd = -1;
    if (!m_done)
        ::unlink(m_temp.c_str());
    m_done = true;
}

base::Status AtomicFile::write(std::string_view bytes) {
    if (m_fd < 0)
        return base::Error{EBADF, "temporary file already closed: " + m_temp.string()};
    while (!bytes.empty()) {
        const ssize_t n = saveCall([&] { return ::write(m_fd, bytes.data(), bytes.size()); });
        if (n < 0) {
            // The error is built first because discard() makes system calls that may change errno.
            // Afterwards m_fd is -1, so a further write() gives EBADF and commit() gives EINVAL.
            auto e = errnoError(errno, "cannot write", m_target);
            discard();
            return e;
        }
        bytes.remove_prefix(size_t(n));
    }
    return {};
}

base::Status AtomicFile::commit() {
    if (m_done)
        return base::Error{EINVAL, "nothing to commit for " + m_target.string()};
    auto fail = [this](int err, const char* what) {
        discard();
        return errnoError(err, what, m_target);
    };
    if (m_fd >= 0) {
        const int fd = m_fd;
        // Cleared before the close so that discard() cannot close the same number again after a
        // failure. The close is made once and EINTR is accepted, because Linux has released the
        // descriptor by then and a retry could hit one opened by another thread.
        m_fd = -1;
        // A close can report a write that failed late (a network file system).
        if (saveCallOnce([&] { return ::close(fd); }) != 0 && errno != EINTR)
            return fail(errno, "cannot write");
    }
    // Reopened by name: a writer may have replaced the content at tempPath().
    const int fd = saveCall([&] { return ::open(m_temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); });
    if (fd < 0)
        return fail(errno, "cannot reopen the temporary file of");
    // The bits are set before the sync and the rename, so the target never appears under its name
    // with the temporary's bits.
    const bool ok = (m_mode == kKeepMode || saveCall([&] { return ::fchmod(fd, mode_t(m_mode)); }) == 0) &&
                    saveCall([&] { return ::fsync(fd); }) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok)
        return fail(err, "cannot finish");
    // The one replace step of every save.
    if (saveCall([&] { return ::rename(m_temp.c_str(), m_target.c_str()); }) != 0)
        return fail(errno, "cannot replace");
    // Set before the folder sync: the temporary's name is gone with the rename, so even if the
    // sync fails there is nothing for the destructor to unlink.
    m_done = true;
    return syncFolderOf(m_target);
}

base::Status saveFile(const std::filesystem::path& target, std::string_view bytes, int mode) {
    auto out = AtomicFile::create(target, mode);
    if (!out)
        return out.error();
    if (auto w = out.value().write(bytes); !w)
        return w;
    return out.value().commit();
}

int removeStaleTemporaries(const std::filesystem::path& target) {
    return removeDead(target.parent_path(), tempPrefix(target));
}

int removeStaleTemporariesIn(const std::filesystem::path& folder) {
    return removeDead(folder, ".");
}

int removeStaleFilesTagged(const std::filesystem::path& folder, std::string_view tag) {
    if (tag.empty())
        return 0;
    return removeDead(folder, ".", tag);
}

} // namespace files
