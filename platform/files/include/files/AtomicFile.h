// The one way a file is saved: written under a temporary name beside its
// target, flushed, synced, renamed over the target and the folder synced, so a
// crash or an error leaves the old file or the whole new one, never half.
//
//   auto out = files::AtomicFile::create(path, 0600);   // mode: see create()
//   if (!out) return out.error();
//   if (auto w = out.value().write(bytes); !w) return w;
//   return out.value().commit();                        // the error names path
//
// or in one call: files::saveFile(path, bytes, 0600). Without a commit the
// temporary file is removed when the object ends. A writer that can only
// write by name (a library writing a whole file) writes to tempPath() instead.
//
// Temporaries are named ".<name>.tmp-<pid>-<n>", so that a later run can
// remove those a killed process left: removeStaleTemporaries().
// Tests fail the steps of a save through files/SaveFault.h.
#pragma once
#include "base/Result.h"

#include <filesystem>
#include <string_view>

namespace files {

class AtomicFile {
public:
    // Permission bits of the saved file. Profile and registry data pass 0600.
    // kKeepMode keeps a replaced file's bits; a new file gets 0666 less the
    // umask. The temporary file is private to the owner until commit.
    static constexpr int kKeepMode = -1;

    // Creates the temporary file in the target's folder (which must exist).
    static base::Result<AtomicFile> create(const std::filesystem::path& target, int mode = kKeepMode);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    const std::filesystem::path& target() const { return m_target; }
    // Writers that open files by name may replace the content at this path
    // before commit.
    const std::filesystem::path& tempPath() const { return m_temp; }

    // Appends to the temporary file.
    base::Status write(std::string_view bytes);

    // Overrides the bits chosen at create().
    void setPermissions(unsigned mode) { m_mode = int(mode & 07777); }

    // Syncs the temporary file, renames it over the target and syncs the
    // folder. A failure before the rename leaves the target untouched; after
    // any failure the temporary file is gone. A folder that cannot be synced
    // is reported although the new file is already in place: it might not
    // survive a power cut.
    base::Status commit();

private:
    AtomicFile(std::filesystem::path target, std::filesystem::path temp, int fd, int mode);
    void discard();

    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    int m_fd = -1;
    int m_mode = kKeepMode;
    bool m_done = false;
};

// Saves `bytes` as the whole content of `target` through an AtomicFile.
base::Status saveFile(const std::filesystem::path& target, std::string_view bytes,
                      int mode = AtomicFile::kKeepMode);

// Removes the temporaries that dead processes left beside `target`; returns
// how many. Those of live processes (a save under way) are left alone.
int removeStaleTemporaries(const std::filesystem::path& target);

// The same for every target in `folder`.
int removeStaleTemporariesIn(const std::filesystem::path& folder);

// The same for hidden files named ".<name><tag><pid>-<n>" or "<tag><pid>-<n>"
// (a tag starting with "."), as writers that predate AtomicFile named theirs.
int removeStaleFilesTagged(const std::filesystem::path& folder, std::string_view tag);

} // namespace files
