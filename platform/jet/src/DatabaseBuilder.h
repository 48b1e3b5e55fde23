// A Jet 4 database being written: tables are added one by one and rows go
// to pages as they arrive; save writes the whole file into an AtomicFile and
// commits it, and may run again after further changes.
#pragma once
#include "JetWriter.h"
#include "TableBuilder.h"

#include <deque>

namespace files {
class AtomicFile;
}

namespace jet {

class DatabaseBuilder {
public:
    explicit DatabaseBuilder(double created, uint64_t maxFileBytes = format::kMaxFileBytes);
    DatabaseBuilder(const DatabaseBuilder&) = delete;
    DatabaseBuilder& operator=(const DatabaseBuilder&) = delete;

    // Throws WriteFailure when the file would exceed its limit.
    TableBuilder& addTable(Table schema);
    std::deque<TableBuilder>& tables() { return m_tables; }

    // Writes the pages into file, which must be empty, and commits it: the
    // file appears at its target complete or not at all; on failure the
    // target is untouched and file's temporary is gone. Error codes as
    // writeDatabase's.
    base::Status save(files::AtomicFile& file);

private:
    void writeCatalogueAndMaps();

    double m_created;
    PageStore m_store;
    uint32_t m_header, m_globalMap;
    std::vector<uint32_t> m_systemPages;
    std::deque<TableBuilder> m_tables;
};

} // namespace jet
