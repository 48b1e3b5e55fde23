// Reads Jet 3 and Jet 4 files (ours and those Jet wrote) through libmdb:
// the user tables, their columns and indexes, and every row in stored order.
#pragma once
#include "JetModel.h"

#include "base/Result.h"

#include <filesystem>
#include <memory>

namespace jet {

class FileReader {
public:
    // Error codes: 3024 no such file, 3343 not a database this reader knows.
    static base::Result<std::unique_ptr<FileReader>> open(const std::filesystem::path& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    std::vector<std::string> tableNames(bool withSystem = false) const;
    bool hasTable(std::string_view name) const;
    // Columns, indexes and all rows; text columns as UTF-16, long binary as
    // bytes, numbers as integers or doubles, date/time as text.
    base::Result<Table> readTable(std::string_view name) const;
    int jetVersion() const;

private:
    struct Impl;
    explicit FileReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace jet
