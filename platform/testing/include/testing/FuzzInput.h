// For fuzz targets whose reader takes a path: each input is written to one
// file in a folder of the process's own, replaced by the next input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testing_support {

inline std::filesystem::path fuzzInputFile(const uint8_t* data, size_t size, const char* name) {
    // Removed with everything in it when the process ends normally.
    static const struct Folder {
        std::filesystem::path path;
        Folder() {
            std::error_code ec;
            auto base = std::filesystem::is_directory("/dev/shm", ec)
                            ? std::filesystem::path("/dev/shm")
                            : std::filesystem::temp_directory_path();
            path = base / ("fuzz-" + std::to_string(::getpid()));
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folder;
    auto path = folder.path / name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

} // namespace testing_support
