// A workbook as the spreadsheet server presents it to the editor: sheets by
// position and name, the used range, cell values and string cells written
// back, a sheet added, saved in place or under a new name.
//
// Files are recognised by content: Office Open XML packages (.xlsx, whatever
// the extension) are read and updated in place, keeping every part that was
// not changed byte for byte; Excel 97-2003 files are read only, and saving
// one is refused before anything is written. New workbooks are written as
// Office Open XML. Every write goes through a temporary file and a rename.
#pragma once
#include "base/CString.h"
#include "base/Result.h"
#include "spreadsheet/CellValue.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace spreadsheet {

// base::Error codes; file system failures carry their errno instead.
enum ErrorCode : int {
    kNotAWorkbook = 1001, // neither an Office Open XML package nor an Excel 97-2003 file
    kDamaged = 1002,      // the file looks like a workbook but cannot be read
    kTooLarge = 1003,     // the file or one of its parts exceeds the size limits
    kDoctype = 1004,      // a part carries a document type declaration
    kReadOnly = 1005,     // an Excel 97-2003 file cannot be written
    kBadSheet = 1006,     // no such sheet, or a sheet name that cannot be used
    kBadCell = 1007,      // a row or column outside the sheet, or a text too long for a cell
    kNoFile = 1008,       // save() of a workbook that has no file yet
    kExists = 1009,       // saveAs() onto an existing file without Overwrite::Replace
};

enum class WorkbookFormat { OfficeOpenXml, Excel97, New };
enum class Overwrite { Refuse, Replace };

// Rows and columns count from 1 as the server's Cells do. An empty sheet has
// no used range: both counts are 0.
struct UsedRange {
    int firstRow = 1;
    int firstColumn = 1;
    int rowCount = 0;
    int columnCount = 0;
};

class Workbook {
public:
    // Limits that keep a hostile file from exhausting memory.
    static constexpr std::uint64_t kMaxFileBytes = 256u << 20;
    static constexpr std::uint64_t kMaxPartBytes = 128u << 20;
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxCellText = 32767; // UTF-16 units, the server's own limit

    // Errors: the file's errno (ENOENT for a missing one), kNotAWorkbook,
    // kDamaged, kTooLarge, kDoctype. Nothing is ever written by open.
    static base::Result<Workbook> open(const std::filesystem::path& path);

    // As the server's Workbooks.Add: one empty sheet "Sheet1", active.
    static Workbook create();

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    WorkbookFormat format() const;
    // False for Excel 97-2003 files: save() and saveAs() refuse them.
    bool canSave() const;

    // Sheets count from 0 here (the server's Sheets.Item(1) is sheet 0).
    int sheetCount() const;
    CString sheetName(int sheet) const;
    // By name without regard to letter case, as the server compares sheet names.
    std::optional<int> findSheet(const CString& name) const;
    int activeSheet() const;

    // As Sheets.Add followed by setting the Name: a new empty sheet before
    // the active one; answers its index. A name that is empty, longer than 31
    // characters, holds one of : \ / ? * [ ] or is already taken gives kBadSheet.
    base::Result<int> addSheet(const CString& name);

    // kBadSheet for an index outside the workbook; kDamaged when the sheet's
    // part cannot be read.
    base::Result<UsedRange> usedRange(int sheet);
    base::Result<CellValue> cell(int sheet, int row, int column);
    // The last row with a cell in columns 1 to lastColumn; 0 when there is
    // none. Errors as usedRange.
    base::Result<int> lastRow(int sheet, int lastColumn);

    // Writes a string cell (keeping the cell's formatting). kBadCell for a
    // position outside the sheet or text over kMaxCellText units.
    base::Status setCell(int sheet, int row, int column, const CString& text);

    // Writes the workbook back to the file it was opened from.
    base::Status save();
    // Writes the workbook to path, as Office Open XML.
    base::Status saveAs(const std::filesystem::path& path, Overwrite overwrite = Overwrite::Refuse);

    struct Impl;

private:
    explicit Workbook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace spreadsheet
