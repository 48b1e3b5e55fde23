// Small file helpers shared by the layer's tests.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace files_test {

// Replaces existing content. The unnamed stream closes at the end of the statement, so the next
// one can read the bytes.
inline void writeText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A missing file reads as an empty string.
inline std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts hidden entries too, but does not enter subfolders.
inline int countEntries(const std::filesystem::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

} // namespace files_test
