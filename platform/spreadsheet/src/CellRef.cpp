/*
 * Converts A1 references to row and column numbers and back. parseCellRef lets parseColumnOf read
 * the letters, then passes over them itself to reach the digits, which must run to the end.
 */
#include "CellRef.h"

#include "spreadsheet/Workbook.h"

namespace spreadsheet {

std::optional<int> parseColumnOf(std::string_view ref) {
    size_t i = 0;
    if (i < ref.size() && ref[i] == '$')
        ++i;
    int column = 0, letters = 0;
    for (; i < ref.size(); ++i) {
        char c = ref[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        // Three letters are enough for the widest sheet, and the cap keeps column from
        // overflowing.
        if (++letters > 3)
            return std::nullopt;
        // Letters count from A = 1, with no zero: "AB" is 1 * 26 + 2 = 28.
        column = column * 26 + (c - 'A' + 1);
    }
    if (letters == 0 || column > Workbook::kMaxColumns)
        return std::nullopt;
    return column;
}

std::optional<std::pair<int, int>> parseCellRef(std::string_view ref) {
    const auto column = parseColumnOf(ref);
    if (!column)
        return std::nullopt;
    size_t i = 0;
    while (i < ref.size() &&
           (ref[i] == '$' || (ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z')))
        ++i;
    long row = 0;
    size_t digits = 0;
    for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i) {
        if (++digits > 7)
            return std::nullopt;
        row = row * 10 + (ref[i] - '0');
    }
    if (i != ref.size() || digits == 0 || row < 1 || row > Workbook::kMaxRows)
        return std::nullopt;
    return std::make_pair(int(row), *column);
}

std::string columnName(int column) {
    std::string name;
    // Subtracting 1 makes up for the missing zero digit: 28 gives B, then 27 / 26 = 1 gives A, so
    // "AB". A column below 1 gives an empty name.
    for (; column > 0; column = (column - 1) / 26)
        name.insert(name.begin(), char('A' + (column - 1) % 26));
    return name;
}

std::string cellRef(int row, int column) {
    return columnName(column) + std::to_string(row);
}

} // namespace spreadsheet
