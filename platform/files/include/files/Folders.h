// Folders: listing, creating and testing for files and folders. Listing never
// follows a link to a folder, so callers that recurse cannot loop through one.
#pragma once
#include "base/Result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace files {

enum class EntryKind {
    File,       // a regular file, or a link to one
    Folder,     // a real folder (never a link)
    FolderLink, // a link to a folder: listed, never entered
    Other,      // devices, pipes, sockets, links to nothing
};

struct FolderEntry {
    std::string name; // as stored (UTF-8 on this system), never "." or ".."
    EntryKind kind = EntryKind::Other;
};

// The entries of a folder sorted by name. A path that is missing, not a
// folder or not readable gives an error with its errno.
base::Result<std::vector<FolderEntry>> listFolder(const std::filesystem::path& folder);

// True when the folder holds no entry; an error when it cannot be listed.
base::Result<bool> isFolderEmpty(const std::filesystem::path& folder);

// One level, as the shell's CreateDirectory: EEXIST when anything is there.
base::Status createFolder(const std::filesystem::path& folder);

// Every missing level, as SHCreateDirectory. A folder already there is fine;
// a level that exists as a file gives ENOTDIR.
base::Status createFolders(const std::filesystem::path& folder);

// These follow links: a link to a file counts as a file.
bool exists(const std::filesystem::path& path);
bool isFile(const std::filesystem::path& path);
bool isFolder(const std::filesystem::path& path);

} // namespace files
