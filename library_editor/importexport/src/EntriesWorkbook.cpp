/*
 * Moves entries between a workbook file and the table form that import and export share. Reading
 * turns the first sheet into lines of text fields; writing puts the table's cells into one named
 * sheet and saves only after every cell has been set. The start hook at the end is shared by the
 * whole process and guarded by a mutex.
 */
#include "importexport/EntriesWorkbook.h"

#include "spreadsheet/Workbook.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>

namespace importexport {
namespace {

std::mutex g_startMutex;
WorkbookServerStart g_start;

} // namespace

std::string cellField(const spreadsheet::CellValue& value) {
    using Type = spreadsheet::CellValue::Type;
    switch (value.type) {
    case Type::Text:
        return value.text.toUtf8();
    case Type::Number: {
        if (!std::isfinite(value.number))
            return std::string();
        // Cuts without rounding: 3.9 gives "3" and -2.7 gives "-2".
        const double whole = std::trunc(value.number);
        if (whole == 0) // also -0.5, which would print as "-0"
            return "0";
        // Every integral double prints exactly with no fraction digits.
        char text[400];
        // The largest double has 309 digits, so with a sign and the terminator it needs 311
        // characters and fits.
        std::snprintf(text, sizeof text, "%.0f", whole);
        return text;
    }
    default:
        return std::string();
    }
}

base::Result<EntryLines> readEntriesWorkbook(const std::filesystem::path& path, int maxColumns) {
    base::Result<spreadsheet::Workbook> opened = spreadsheet::Workbook::open(path);
    if (!opened)
        return opened.error();
    spreadsheet::Workbook& book = opened.value();
    EntryLines lines;
    // No lines is not an error here; importEntries reports it as no data.
    if (book.sheetCount() == 0)
        return lines;
    base::Result<spreadsheet::UsedRange> range = book.usedRange(0);
    if (!range)
        return range.error();
    // A single cell far out makes a huge used range; the rest of it is empty.
    const int columns = std::min(range.value().columnCount, std::max(maxColumns, 0));
    // Only cells within the columns being read count: with four columns, a lone cell in column 10
    // of row 5000 does not extend the loop.
    base::Result<int> last = book.lastRow(0, columns);
    if (!last)
        return last.error();
    const int rows = std::min(range.value().rowCount, last.value());
    for (int r = 1; r <= rows; ++r) {
        EntryLine line;
        line.reserve(std::size_t(columns));
        for (int c = 1; c <= columns; ++c) {
            // The sheet index starts at 0, rows and columns at 1. One failing cell ends the
            // import, so no partial list is returned.
            base::Result<spreadsheet::CellValue> cell = book.cell(0, r, c);
            if (!cell)
                return cell.error();
            line.push_back(cellField(cell.value()));
        }
        // Lines are empty only when there are no columns to read. A blank row stays as a line of
        // empty fields, so the rows after it keep their places.
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

base::Status writeEntriesWorkbook(const std::filesystem::path& path, const EntriesTable& table,
                                  const std::function<bool()>& confirmReplace) {
    std::optional<spreadsheet::Workbook> book;
    bool replace = false;
    base::Result<spreadsheet::Workbook> opened = spreadsheet::Workbook::open(path);
    if (opened) {
        book.emplace(std::move(opened.value()));
        // Checked before any cell is set, so a read-only format is refused without touching the
        // file.
        if (!book->canSave())
            return base::Error{spreadsheet::kReadOnly, "Excel 97-2003 工作簿 " + path.string() +
                                                           " 只能读取，不能写入；请导出到新的文件"};
    } else {
        std::error_code ec;
        // The file is there but did not open as a workbook. If there is no file, only ENOENT leads
        // to a new workbook; other errors are returned.
        const bool exists = std::filesystem::exists(path, ec);
        if (exists) {
            // The server would make a new workbook and save it over this file.
            if (!confirmReplace || !confirmReplace())
                return base::Error{kCancelled, "保留了文件 " + path.string()};
            replace = true;
        } else if (opened.error().code != ENOENT) {
            return opened.error();
        }
        book.emplace(spreadsheet::Workbook::create());
    }

    int sheet = 0;
    if (std::optional<int> found = book->findSheet(CString(kExportSheet))) {
        sheet = *found;
    } else {
        base::Result<int> added = book->addSheet(CString(kExportSheet));
        if (!added)
            return added.error();
        sheet = added.value();
    }

    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c) {
            const std::string text = table.text(r, c);
            // Skipped cells are not cleared, so a sheet that already existed keeps its content
            // there.
            if (text.empty())
                continue;
            // The table counts from 0 and the sheet from 1, so the header in row 0 lands in sheet
            // row 1. An error returns before anything is saved.
            if (base::Status set = book->setCell(sheet, r + 1, c + 1, CString::fromUtf8(text)); !set)
                return set;
        }

    // The workbook was moved out of opened, but its success flag still tells an updated file from
    // a new one.
    if (opened)
        return book->save();
    return book->saveAs(path, replace ? spreadsheet::Overwrite::Replace : spreadsheet::Overwrite::Refuse);
}

base::Status startWorkbookServer() {
    WorkbookServerStart start;
    {
        std::lock_guard lock(g_startMutex);
        start = g_start;
    }
    // Called on a copy after the lock is released, so a hook may itself call
    // setWorkbookServerStart without deadlocking. An empty hook counts as success.
    return start ? start() : base::Status();
}

WorkbookServerStart setWorkbookServerStart(WorkbookServerStart start) {
    std::lock_guard lock(g_startMutex);
    // After the swap the parameter holds the previous hook, which the caller can keep and install
    // again later.
    std::swap(g_start, start);
    return start;
}

} // namespace importexport
