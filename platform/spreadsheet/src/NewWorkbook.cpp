// New workbooks through libxlsxwriter, which writes a whole package at once;
// its own scratch files go to the process's private temporary folder.
#include "WorkbookImpl.h"

#include "files/TempFiles.h"

#include <xlsxwriter.h>

namespace spreadsheet {

base::Status writeNewWorkbook(const Workbook::Impl& book, const std::filesystem::path& file) {
    auto scratch = files::privateTempFolder();
    if (!scratch)
        return scratch.error();
    // Held in a named string so that the pointer in options stays valid while the workbook is
    // written.
    std::string tmpdir = scratch.value().string();
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
    if (!wb)
        return base::Error{kDamaged, "无法创建工作簿 " + file.string()};
    // Sheets are added in the book's order, so the index can be compared with book.active.
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const auto& sheet = book.sheets[i];
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.toUtf8().c_str());
        if (!ws) {
            // Closing is also what frees the workbook, so each error path after its creation must
            // do it. It writes the file too, so an error doesn't mean that no file exists.
            workbook_close(wb);
            return base::Error{kBadSheet, "无法添加工作表“" + sheet.name.toUtf8() + "”"};
        }
        if (int(i) == book.active)
            worksheet_activate(ws);
        for (const auto& [at, value] : sheet.cells) {
            // The library counts from 0: B12, stored as (12, 2), becomes row 11 and column 1.
            const lxw_row_t row = lxw_row_t(at.first - 1);
            const lxw_col_t col = lxw_col_t(at.second - 1);
            lxw_error e = LXW_NO_ERROR;
            switch (value.type) {
            case CellValue::Type::Text:
                e = worksheet_write_string(ws, row, col, value.text.toUtf8().c_str(), nullptr);
                break;
            case CellValue::Type::Number:
                e = worksheet_write_number(ws, row, col, value.number, nullptr);
                break;
            case CellValue::Type::Boolean:
                e = worksheet_write_boolean(ws, row, col, value.number != 0, nullptr);
                break;
            default:
                // Empty, date and error values write nothing, and e stays LXW_NO_ERROR.
                break;
            }
            if (e != LXW_NO_ERROR) {
                workbook_close(wb);
                return base::Error{kBadCell, std::string("无法写入单元格: ") + lxw_strerror(e)};
            }
        }
    }
    // The package is put together only at this point, so disk errors surface here. wb must not be
    // used afterwards, whatever the outcome.
    if (const lxw_error e = workbook_close(wb); e != LXW_NO_ERROR)
        return base::Error{kDamaged, "无法写入工作簿 " + file.string() + ": " + lxw_strerror(e)};
    return {};
}

} // namespace spreadsheet
