// The store file on disk: locating it, reading it through a cache that a
// changed file invalidates, and the locked write-beside-and-rename update.
#include "registry/Store.h"

#include "StoreLock.h"
#include "base/RetryOnSignal.h"
#include "files/AtomicFile.h"
#include "registry/RegFile.h"
#include "registry/Registry.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace registry {
namespace {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtimeSec = 0;
    long mtimeNsec = 0;
    bool operator==(const FileId&) const = default;
};

// The last store seen. File identity alone can't tell two versions apart:
// a rename frees the old inode for reuse and timestamps are coarse, so the
// identity is trusted only once the file is older than the clock's coarseness;
// until then the bytes are compared as well.
struct Cache {
    std::mutex mutex;
    std::string path;
    FileId id;
    std::string bytes;
    bool trusted = false;
    std::shared_ptr<const Key> tree;
};

Cache& cache() {
    static Cache c;
    return c;
}

bool settled(const FileId& id) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - id.mtimeSec > 2;
}

void remember(const std::string& path, const FileId& id, std::string bytes, std::shared_ptr<const Key> tree) {
    std::lock_guard lock(cache().mutex);
    cache().path = path;
    cache().id = id;
    cache().bytes = std::move(bytes);
    cache().trusted = settled(id);
    cache().tree = std::move(tree);
}

std::atomic<std::uint64_t> g_writes{0};

// Serialises writers of this process; the file lock only excludes other
// processes (flock does not exclude threads sharing one open file).
std::mutex& writerMutex() {
    static std::mutex m;
    return m;
}

base::Error sysError(LONG code, const std::string& what) {
    return base::Error{code, what + ": " + std::strerror(errno)};
}

FileId idOf(const struct stat& st) {
    return FileId{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Reads the store file through the cache. The file is opened once and
// identified by its open descriptor, so a rename between stat and read
// cannot mix two versions.
base::Result<std::shared_ptr<const Key>> load(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::shared_ptr<const Key>(std::make_shared<Key>());
        return sysError(ERROR_CANTREAD, "cannot open the registry store " + path);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return sysError(ERROR_CANTREAD, "cannot read the registry store " + path);
    }
    const FileId id = idOf(st);
    bool sameId = false;
    {
        std::lock_guard lock(cache().mutex);
        sameId = cache().tree && cache().path == path && cache().id == id;
        if (sameId && (cache().trusted || (cache().trusted = settled(id)))) {
            ::close(fd);
            return cache().tree;
        }
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            base::retryOnSignal([&] { return ::read(fd, bytes.data() + got, bytes.size() - got); });
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != bytes.size())
        return base::Error{ERROR_CANTREAD, "the registry store " + path + " could not be read whole"};
    if (sameId) {
        std::lock_guard lock(cache().mutex);
        if (cache().tree && cache().id == id && cache().bytes == bytes)
            return cache().tree;
    }
    auto parsed = regfile::parse(bytes, regfile::Reading::Store);
    if (!parsed)
        return base::Error{ERROR_BADDB, "the registry store " + path + " is damaged (" + parsed.error().text +
                                            "); it is left as it is"};
    auto tree = std::make_shared<Key>();
    if (auto st2 = regfile::apply(parsed.value(), *tree); !st2)
        return base::Error{ERROR_BADDB,
                           "the registry store " + path + " is damaged (" + st2.error().text + ")"};
    std::shared_ptr<const Key> result = tree;
    remember(path, id, std::move(bytes), result);
    return result;
}

} // namespace

std::filesystem::path storeFolder() {
    if (const char* dir = std::getenv("PROJECT_REGISTRY_DIR"); dir && *dir)
        return dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "platform-registry";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".config" / "platform-registry";
}

std::filesystem::path storeFile() {
    return storeFolder() / "HKCU.reg";
}

std::uint64_t storeWriteCount() {
    return g_writes.load();
}

base::Result<std::shared_ptr<const Key>> readStore() {
    return load(storeFile().string());
}

StoreLock::StoreLock() : m_guard(writerMutex()) {
    const std::filesystem::path folder = storeFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string lockPath = (folder / "HKCU.reg.lock").string();
    // Close-on-exec, so that a program started while the lock is held (regedit)
    // does not inherit it and wait for itself.
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_error = sysError(ERROR_CANTWRITE, "cannot open the registry lock " + lockPath);
        return;
    }
    if (base::retryOnSignal([&] { return ::flock(m_fd, LOCK_EX); }) != 0) {
        m_error = sysError(ERROR_CANTWRITE, "cannot lock the registry store");
        return;
    }
    m_locked = true;
}

StoreLock::~StoreLock() {
    if (m_fd >= 0)
        ::close(m_fd); // releases the flock
}

base::Result<std::shared_ptr<const Key>> StoreLock::read() const {
    if (!m_locked)
        return m_error;
    return load(storeFile().string());
}

// Temporaries of the store's writers before they went through files::AtomicFile.
static void removeOldTemporaries(const std::filesystem::path& file) {
    // Under the lock no other writer is busy, so any such temporary is a killed one's.
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            std::filesystem::remove(entry.path(), ec);
}

base::Status StoreLock::write(std::shared_ptr<const Key> hkcu) {
    if (!m_locked)
        return m_error;
    const std::filesystem::path file = storeFile();
    files::removeStaleTemporaries(file);
    removeOldTemporaries(file);
    std::string text = regfile::storeText(*hkcu);
    if (auto st = files::saveFile(file, text, 0600); !st)
        return base::Error{ERROR_CANTWRITE, "cannot write the registry store: " + st.error().text};
    struct stat written {};
    if (::stat(file.c_str(), &written) != 0)
        return sysError(ERROR_CANTWRITE, "cannot read back the registry store " + file.string());
    ++g_writes;
    remember(file.string(), idOf(written), std::move(text), std::move(hkcu));
    return {};
}

} // namespace registry
