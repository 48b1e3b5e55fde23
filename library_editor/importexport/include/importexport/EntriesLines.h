// What an import reads before it touches the grid: one list of fields per
// line, and how those lines are put into the entries table.
#pragma once
#include "importexport/EntriesTable.h"

#include <string>
#include <vector>

namespace importexport {

using EntryLine = std::vector<std::string>;
using EntryLines = std::vector<EntryLine>;

// Rows the grid grows by when an import runs past its end.
inline constexpr int kGrowRows = 100;

// Empties rows 1 and below, skips a first line that repeats the header
// (its first field equals cell (0, 0)), and writes line k into row k + 1,
// growing the table as needed; fields beyond the last column are dropped.
void putLines(EntriesTable& table, const EntryLines& lines);

} // namespace importexport
