// One table of a database being written: rows go to data pages as they are
// added (long values to their own pages), so only pages are held. Index
// trees, usage maps and the definition page are made at each save.
#pragma once
#include "RowLayout.h"
#include "RowPacker.h"

#include <memory>

namespace jet {

class TableBuilder {
public:
    // The schema's rows are not taken; add them with addRow.
    TableBuilder(PageStore& store, Table schema, uint32_t tdefPage);
    TableBuilder(const TableBuilder&) = delete;
    TableBuilder& operator=(const TableBuilder&) = delete;

    // Columns stay as they are; indexes may be added and the auto number moves.
    Table& schema() { return m_schema; }
    const Table& schema() const { return m_schema; }
    uint32_t definitionPage() const { return m_tdefPage; }

    // Throws WriteFailure: a row too large for a page, a file over its limit.
    void addRow(const std::vector<Value>& values);
    size_t rowCount() const { return m_rowPointers.size(); }
    std::vector<Value> row(size_t r) const;
    Value value(size_t r, size_t column) const;

    // The steps of a save, each over all tables before the next: index
    // trees, usage-map rows into the shared map pages, the definition page.
    void writeIndexes();
    void writeMaps(RowPacker& maps);
    void writeDefinition();

private:
    void writeDefinitionHeader(uint8_t* page) const;
    // One block of the definition, into b (zeroed, of the block's size).
    void columnBlock(size_t column, uint8_t* b) const;
    void realIndexBlock(size_t index, uint8_t* b) const;
    void logicalIndexBlock(size_t index, uint8_t* b) const;

    // Builds the row in m_row and sets m_rowSize.
    void buildRow(const std::vector<Value>& values);
    // Writes the value's header (and an inline value) into the row at `at`;
    // answers where the row goes on.
    size_t appendLongValue(int column, const Value& v, size_t at);
    RowPacker& longValuePacker(int column);

    PageStore& m_store;
    Table m_schema;
    uint32_t m_tdefPage;
    TableLayout m_layout;
    RowPacker m_data;
    std::vector<std::pair<int, std::unique_ptr<RowPacker>>> m_longValues;
    std::vector<uint32_t> m_rowPointers;
    std::vector<uint8_t> m_row; // a page's room, reused for every row
    size_t m_rowSize = 0;
    std::vector<uint8_t> m_longValue;
    std::vector<uint16_t> m_varStart;

    // Made by the current save.
    std::vector<uint32_t> m_indexRoots;
    std::vector<std::vector<uint32_t>> m_indexPages;
    uint32_t m_usedMap = 0, m_freeMap = 0;
    std::vector<uint32_t> m_indexMaps;
    std::vector<std::pair<uint32_t, uint32_t>> m_longValueMaps;
};

} // namespace jet
