// The folders the programs find by name: their own folder, the user's local
// application data and the temporary folder.
#pragma once
#include "base/Result.h"

#include <filesystem>

namespace files {

// The folder of the running program file (from /proc/self/exe).
base::Result<std::filesystem::path> programFolder();

// CSIDL_LOCAL_APPDATA, asked for with the create flag: $XDG_DATA_HOME when it
// is an absolute path, else ~/.local/share (home from $HOME, else the user
// database). Missing levels are created. An error when no home is known or
// the folder cannot be made.
base::Result<std::filesystem::path> localAppData();

// $TMPDIR when it is an absolute path, else /tmp. Not created or checked.
std::filesystem::path systemTempFolder();

} // namespace files
