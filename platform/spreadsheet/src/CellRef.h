// Cell references in A1 form, rows and columns counted from 1.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace spreadsheet {

// "B12" -> (12, 2). Absolute markers ("$B$12") are accepted. Nothing for a
// malformed reference or one outside the sheet.
std::optional<std::pair<int, int>> parseCellRef(std::string_view ref);
// Only the column letters of a reference: "B12" -> 2.
std::optional<int> parseColumnOf(std::string_view ref);
std::string columnName(int column);
std::string cellRef(int row, int column);

} // namespace spreadsheet
