/*
 * Replaces everything below the header row with the imported lines, emptying the old cells first
 * so that a shorter import leaves no earlier entries behind.
 */
#include "importexport/EntriesLines.h"

namespace importexport {

void putLines(EntriesTable& table, const EntryLines& lines) {
    const int columns = table.columnCount();
    for (int r = 1; r < table.rowCount(); ++r)
        for (int c = 0; c < columns; ++c)
            table.setText(r, c, std::string());

    std::size_t first = 0;
    if (!lines.empty() && !lines.front().empty() && lines.front().front() == table.text(0, 0))
        first = 1;

    int row = 1;
    for (std::size_t k = first; k < lines.size(); ++k, ++row) {
        const EntryLine& line = lines[k];
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Checked per field, so a line without fields takes a row but adds none. With 100
            // rows, writing row 100 grows the table to 200.
            if (table.rowCount() <= row)
                table.setRowCount(table.rowCount() + kGrowRows);
            if (int(i) >= columns)
                break;
            table.setText(row, int(i), line[i]);
        }
    }
}

} // namespace importexport
