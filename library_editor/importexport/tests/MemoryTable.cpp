/*
 * Keeps the table as a vector of rows, each exactly m_columns wide, so tests can compare whole
 * tables. Reading outside it gives an empty string and writing there does nothing.
 */
#include "MemoryTable.h"

namespace importexport::testing {

MemoryTable::MemoryTable(int rows, int columns)
    : m_columns(columns), m_cells(std::size_t(rows), std::vector<std::string>(std::size_t(columns))) {}

MemoryTable MemoryTable::of(int rows, int columns, std::initializer_list<std::vector<std::string>> cells) {
    MemoryTable table(rows, columns);
    int r = 0;
    for (const auto& row : cells) {
        // Stops at the shorter of row and table, so surplus fields are dropped. Surplus rows are
        // ignored by setText.
        for (int c = 0; c < int(row.size()) && c < columns; ++c)
            table.setText(r, c, row[std::size_t(c)]);
        ++r;
    }
    return table;
}

void MemoryTable::setRowCount(int rows) {
    // Rows added here get full width at once, which text() relies on as it checks against
    // m_columns only. Shrinking discards the last rows.
    m_cells.resize(std::size_t(rows), std::vector<std::string>(std::size_t(m_columns)));
}

std::string MemoryTable::text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return std::string();
    return m_cells[std::size_t(row)][std::size_t(column)];
}

void MemoryTable::setText(int row, int column, const std::string& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return;
    m_cells[std::size_t(row)][std::size_t(column)] = text;
}

void PrintTo(const MemoryTable& table, std::ostream* os) {
    *os << table.rowCount() << " x " << table.columnCount() << " {";
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            if (!table.text(r, c).empty())
                *os << " (" << r << "," << c << ")=" << table.text(r, c);
    *os << " }";
}

} // namespace importexport::testing
