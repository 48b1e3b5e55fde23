// Entries as a workbook: the first sheet's used range is read, and the grid
// is written into the sheet "NewSheet" of the workbook at the chosen path.
#pragma once
#include "base/Result.h"
#include "importexport/EntriesLines.h"
#include "spreadsheet/CellValue.h"
#include "spreadsheet/Workbook.h"

#include <filesystem>
#include <functional>

namespace importexport {

// The sheet export writes into.
inline constexpr const char16_t* kExportSheet = u"NewSheet";

enum ExportError : int {
    kCancelled = 2001, // the user kept a file that is not a workbook
};

// One imported field: a number is truncated toward zero and written in full
// (no 32-bit limit); NaN and infinity, booleans, dates, errors and empty
// cells give an empty field; text is itself.
std::string cellField(const spreadsheet::CellValue& value);

// Sheet rows 1 to N and columns 1 to M, N and M the used range's counts
// (counted from A1, as the server's Cells are). Only the first maxColumns
// columns are read, and rows only as far as the last that has a cell among
// them: nothing past those could reach the grid. Errors of the workbook layer.
base::Result<EntryLines> readEntriesWorkbook(const std::filesystem::path& path,
                                             int maxColumns = spreadsheet::Workbook::kMaxColumns);

// Opens the workbook at path (or makes a new one when there is no file),
// takes or adds "NewSheet", writes each non-empty cell (r, c) into sheet cell
// (r + 1, c + 1) and saves. A file that exists but is no workbook this layer
// can open is replaced only when confirmReplace answers true (kCancelled
// otherwise). An Excel 97-2003 file is refused and left untouched.
base::Status writeEntriesWorkbook(const std::filesystem::path& path, const EntriesTable& table,
                                  const std::function<bool()>& confirmReplace);

// Starting the workbook server. The in-process layer always starts; the hook
// stands for a server that may not.
using WorkbookServerStart = std::function<base::Status()>;
base::Status startWorkbookServer();
// Installs another start (none: the in-process one); answers the previous.
WorkbookServerStart setWorkbookServerStart(WorkbookServerStart start);

} // namespace importexport
