// Entries as a text file in the Chinese code page: one line per grid row,
// fields separated by ",", "，" or blanks. Files are GB18030, the superset of
// GBK, so GBK files read and every character written survives.
#pragma once
#include "base/Result.h"
#include "importexport/EntriesLines.h"

#include <filesystem>
#include <string_view>

namespace importexport {

// The fields of one line (UTF-8). The separator is "," when the line holds one
// after its first character, else "，" likewise, else " "; an empty field
// ends the split and the rest becomes one field. No fields for a blank line.
EntryLine splitEntriesLine(std::string_view line);

// The non-empty cells of a row, left to right, joined by ","; empty when the
// row has none.
std::string joinEntriesRow(const EntriesTable& table, int row);

// Errors: the file's errno; EILSEQ when the bytes are not GB18030 (the text
// names the line).
base::Result<EntryLines> readEntriesText(const std::filesystem::path& path);

// Every row that has a non-empty cell, header first, each line ended by
// CR LF. Written through a temporary file and a rename, so an existing file
// is either replaced whole or left as it was.
base::Status writeEntriesText(const std::filesystem::path& path, const EntriesTable& table);

} // namespace importexport
