// Test-side access to workbook containers: every entry's bytes, and small
// packages built from scratch.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <zip.h>

namespace spreadsheet_test {

// Reads in binary so bytes arrive unchanged; the {} is the end-of-stream iterator. A file that
// cannot be opened gives an empty string.
inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Maps each entry name to its uncompressed bytes. The map sorts by name, so the order of entries
// in the archive does not matter; a file that cannot be opened as a zip gives an empty map.
inline std::map<std::string, std::string> zipEntries(const std::filesystem::path& p) {
    std::map<std::string, std::string> out;
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_RDONLY, &err);
    if (!za)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        std::string data(size_t(st.size), '\0');
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out[st.name] = data;
    }
    // Closes the archive without writing anything back.
    zip_discard(za);
    return out;
}

inline void writeZip(const std::filesystem::path& p, const std::map<std::string, std::string>& entries) {
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [name, data] : entries) {
        // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so
        // entries must stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
        zip_file_add(za, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    zip_close(za);
}

} // namespace spreadsheet_test
