// Reads Jet 3 and Jet 4 files (ours and those Jet wrote) through libmdb:
// the user tables, their columns and indexes, and every row in stored order.
#pragma once
#include "JetModel.h"

#include "base/Result.h"

#include <filesystem>
#include <memory>

namespace jet {

// The rows of one table read one at a time in stored order, so that a table
// of large binaries never has to be held whole. Each cursor has its own page
// buffer; several may be open on one file at once.
class TableCursor {
public:
    ~TableCursor();
    TableCursor(const TableCursor&) = delete;
    TableCursor& operator=(const TableCursor&) = delete;

    // Columns and indexes; no rows.
    const Table& schema() const;
    // The row count the table's definition states.
    size_t count() const;
    // The next row; false after the last one (row is then unchanged), or at
    // a row whose stored values are damaged (damaged() then says so).
    bool next(std::vector<Value>& row);
    bool damaged() const;
    // Back before the first row.
    void rewind();

    struct Impl;
    explicit TableCursor(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> m_impl;
};

class FileReader {
public:
    // Error codes: 3024 no such file, 3343 not a database this reader knows.
    static base::Result<std::unique_ptr<FileReader>> open(const std::filesystem::path& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    std::vector<std::string> tableNames(bool withSystem = false) const;
    bool hasTable(std::string_view name) const;
    // Columns, indexes and all rows; text and memo columns as UTF-16, long
    // binary as bytes, numbers as integers or doubles, date/time as days
    // since 30 December 1899. Error 3343 for damaged rows.
    base::Result<Table> readTable(std::string_view name) const;
    // Error 3265 when there is no such table. The cursor keeps the file
    // open even after the reader is gone.
    base::Result<std::unique_ptr<TableCursor>> openCursor(std::string_view name) const;
    int jetVersion() const;

    struct Impl; // shared with the cursors

private:
    explicit FileReader(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> m_impl;
};

} // namespace jet
