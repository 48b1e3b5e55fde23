// Whether the helper's startup snapshot may be used.
#pragma once
#include <filesystem>

namespace dwg {

// `helperDir`/read-dwg.blob when no file it was made from has changed since
// (`node` the Node that runs it), else empty.
std::filesystem::path currentSnapshot(const std::filesystem::path& helperDir,
                                      const std::filesystem::path& node);

} // namespace dwg
