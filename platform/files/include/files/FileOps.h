// Copying, moving and deleting single files. Every write lands through a
// temporary file beside the target and a rename, so the target is either the
// old file or the complete new one.
#pragma once
#include "base/Result.h"

#include <filesystem>

namespace files {

// Copies a regular file (a link is followed) over any existing target; the
// copy keeps the source's permission bits. A source that is not a regular
// file (a folder, a pipe, a device) is refused with EINVAL and never opened
// for reading, so a pipe cannot block the caller.
base::Status copyFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves a file, replacing an existing target file. Across file systems it
// copies to a temporary name beside the target, syncs it, renames it over the
// target and only then deletes the source. Moving a file onto itself succeeds
// and changes nothing.
base::Status moveFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Deletes a file or a link (never what the link points to); a folder is
// refused with EISDIR.
base::Status deleteFile(const std::filesystem::path& path);

} // namespace files
