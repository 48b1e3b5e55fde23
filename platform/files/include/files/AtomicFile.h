// A file written beside its target under a temporary name and renamed over it
// on commit, after an fsync, so a crash or an error never leaves half a file.
// Without a commit the temporary file is removed when the object ends.
#pragma once
#include "base/Result.h"

#include <filesystem>
#include <string_view>

namespace files {

class AtomicFile {
public:
    // Creates the temporary file in the target's folder (which must exist).
    static base::Result<AtomicFile> create(const std::filesystem::path& target);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    const std::filesystem::path& target() const { return m_target; }
    // Writers that open files by name (a library writing a whole file) may
    // replace the content at this path before commit.
    const std::filesystem::path& tempPath() const { return m_temp; }

    // Appends to the temporary file.
    base::Status write(std::string_view bytes);

    // Permission bits for the committed file. Without them a replaced file
    // keeps the old file's bits and a new one gets the usual ones (0666 less
    // the umask).
    void setPermissions(unsigned mode) { m_mode = int(mode & 07777); }

    // Syncs the temporary file, renames it over the target and syncs the
    // folder. After a failure the target is untouched and the temporary file
    // is gone.
    base::Status commit();

private:
    AtomicFile(std::filesystem::path target, std::filesystem::path temp, int fd);
    void discard();

    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    int m_fd = -1;
    int m_mode = -1;
    bool m_done = false;
};

} // namespace files
