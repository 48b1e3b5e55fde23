// Temporary files in a folder private to this process: made with mode 0700
// below the system temporary folder at first use, and removed with its content
// when the process exits, so no other user can plant or read files in it and
// two instances never share a name.
#pragma once
#include "base/Result.h"

#include <filesystem>
#include <string_view>

namespace files {

// The private folder. When it has vanished, or the system temporary folder
// has changed since it was made, a new one is made (the old ones are still
// removed at exit). A child process after fork gets its own.
base::Result<std::filesystem::path> privateTempFolder();

// A new empty file (mode 0600) named prefix + random + suffix in the private
// folder, or in the given folder.
base::Result<std::filesystem::path> makeTempFile(std::string_view prefix, std::string_view suffix);
base::Result<std::filesystem::path> makeTempFileIn(const std::filesystem::path& folder,
                                                   std::string_view prefix, std::string_view suffix);

} // namespace files
