// An entries table in memory, shaped like the edit dialog's grid.
#pragma once
#include "importexport/EntriesTable.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace importexport::testing {

class MemoryTable : public EntriesTable {
public:
    MemoryTable(int rows, int columns);
    // Row 0 first; short rows are padded with empty cells.
    static MemoryTable of(int rows, int columns, std::initializer_list<std::vector<std::string>> cells);

    int rowCount() const override { return int(m_cells.size()); }
    int columnCount() const override { return m_columns; }
    void setRowCount(int rows) override;
    std::string text(int row, int column) const override;
    void setText(int row, int column, const std::string& text) override;

    friend bool operator==(const MemoryTable& a, const MemoryTable& b) {
        return a.m_columns == b.m_columns && a.m_cells == b.m_cells;
    }
    // Failure output: the non-empty cells.
    friend void PrintTo(const MemoryTable& table, std::ostream* os);

private:
    int m_columns;
    std::vector<std::vector<std::string>> m_cells;
};

} // namespace importexport::testing
