// errno turned into base::Error at the layer's edge, naming the path.
#pragma once
#include "base/Result.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace files {

inline base::Error errnoError(int err, const char* what, const std::filesystem::path& path) {
    return base::Error{err, std::string(what) + " " + path.string() + ": " + std::strerror(err)};
}

} // namespace files
