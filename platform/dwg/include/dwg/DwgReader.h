// Reads a DWG drawing through the helper process: Node runs our script over
// the libredwg WebAssembly reader, one process per drawing, with a time limit
// and a cap on what it may print. Whatever goes wrong there (no Node, a broken
// drawing, a crash of the module, a time-out) comes back as an error here.
#pragma once
#include "base/Result.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dwg {

enum ErrorCode : int {
    HelperMissing = 1, // Node or the helper script is not there
    HelperFailed = 2,  // the helper ended with an error or was killed
    TimedOut = 3,
    OutputTooLarge = 4,
    BadOutput = 5, // what the helper printed is not the expected JSON
};

struct ReaderOptions {
    // Folder with read-dwg.mjs and its node_modules; empty: the installed one.
    std::filesystem::path helperDir;
    std::string node = "node"; // looked up on PATH, never in the current folder
    std::chrono::milliseconds timeout{30000};
    size_t outputCap = 64u << 20;
};

// The helper's JSON for one drawing.
base::Result<std::string> runReader(const std::filesystem::path& drawing, const ReaderOptions& options = {});

class Drawing;
base::Result<std::shared_ptr<const Drawing>> readDrawing(const std::filesystem::path& drawing,
                                                         const ReaderOptions& options = {});
// Parses the helper's JSON (exposed for tests and the benchmark).
base::Result<std::shared_ptr<const Drawing>> parseDrawing(const std::string& json);

std::filesystem::path defaultHelperDir();

// The environment the helper runs in: the caller's less Node's own variables.
std::vector<std::string> helperEnvironment();

// The startup snapshot that runReader starts the helper from (read-dwg.blob
// beside the script, made by build-snapshot.sh), or empty when it starts
// plainly: there is none, or a file it was made from (the scripts, the npm
// packages, Node itself) changed since.
std::filesystem::path helperSnapshot(const ReaderOptions& options = {});

} // namespace dwg
