/*
 * Lists folders with the kind of each entry, creates folders and answers simple questions about a
 * path. listFolder and isFolderEmpty both read through openFolder, whose handle closes itself on
 * return. The path tests at the end give false whenever stat fails, so false can also mean that
 * the path could not be reached.
 */
#include "files/Folders.h"

#include "Errors.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

// closedir also closes the descriptor that fdopendir took over, so nothing else may close it.
struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// The first look does not follow links, and only a link gets a second look that does; this tells
// FolderLink from Folder. An entry that vanished since it was read gives Other rather than failing
// the whole listing.
EntryKind kindAt(int dirFd, const char* name) {
    struct stat st {};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Other;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    if (!S_ISLNK(st.st_mode) || fstatat(dirFd, name, &st, 0) != 0)
        return EntryKind::Other;
    if (S_ISDIR(st.st_mode))
        return EntryKind::FolderLink;
    return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
}

// Matches exactly "." and ".."; names such as ".a" or "..." are ordinary entries.
bool isDot(const char* n) {
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

// The folder named by the caller may itself be reached through a link (a home
// folder on another disk); only the entries found inside are never entered.
base::Result<std::unique_ptr<DIR, DirCloser>> openFolder(const std::filesystem::path& folder) {
    // O_DIRECTORY makes a path that is no folder fail here with ENOTDIR.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errnoError(errno, "cannot list", folder);
    DIR* d = fdopendir(fd);
    if (!d) {
        const int err = errno;
        // fdopendir owns the descriptor only on success. errno is saved first because close may
        // change it.
        close(fd);
        return errnoError(err, "cannot list", folder);
    }
    return std::unique_ptr<DIR, DirCloser>(d);
}

} // namespace

base::Result<std::vector<FolderEntry>> listFolder(const std::filesystem::path& folder) {
    auto dir = openFolder(folder);
    if (!dir)
        return dir.error();
    std::vector<FolderEntry> entries;
    // Borrowed from the stream, not to be closed here. Names looked up relative to it stay in the
    // opened folder even if its path is renamed meanwhile.
    const int fd = dirfd(dir.value().get());
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart, so
        // it is cleared before each call.
        errno = 0;
        const dirent* e = readdir(dir.value().get());
        if (!e) {
            if (errno != 0)
                return errnoError(errno, "cannot list", folder);
            break;
        }
        if (isDot(e->d_name))
            continue;
        entries.push_back(FolderEntry{e->d_name, kindAt(fd, e->d_name)});
    }
    // readdir promises no order. Names compare byte by byte, so "B" sorts before "a".
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

base::Result<bool> isFolderEmpty(const std::filesystem::path& folder) {
    auto dir = openFolder(folder);
    if (!dir)
        return dir.error();
    for (;;) {
        errno = 0;
        const dirent* e = readdir(dir.value().get());
        if (!e) {
            if (errno != 0)
                return errnoError(errno, "cannot list", folder);
            return true;
        }
        if (!isDot(e->d_name))
            return false;
    }
}

base::Status createFolder(const std::filesystem::path& folder) {
    if (mkdir(folder.c_str(), 0777) != 0)
        return errnoError(errno, "cannot create folder", folder);
    return {};
}

base::Status createFolders(const std::filesystem::path& folder) {
    if (folder.empty())
        return base::Error{ENOENT, "cannot create a folder with an empty path"};
    std::filesystem::path level;
    // Normalizing first turns "a/../b" into "b", so no folder "a" is made on the way. For "a/b/c"
    // the loop tries "a", "a/b" and "a/b/c" in turn.
    for (const auto& part : folder.lexically_normal()) {
        level /= part;
        // The root needs no creating, and a trailing separator yields an empty last part.
        if (part.empty() || part == "/")
            continue;
        if (mkdir(level.c_str(), 0777) == 0)
            continue;
        // Kept because the stat below may overwrite errno. Trying mkdir first also accepts a level
        // that another process makes at the same moment; stat follows links, so a link to a folder
        // counts too.
        const int err = errno;
        struct stat st {};
        if (err == EEXIST && stat(level.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            return errnoError(ENOTDIR, "cannot create folder", level);
        }
        return errnoError(err, "cannot create folder", level);
    }
    return {};
}

bool exists(const std::filesystem::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool isFile(const std::filesystem::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const std::filesystem::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace files
