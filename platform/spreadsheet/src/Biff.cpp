// Excel 97-2003 workbooks through libfreexl, read once and whole. The library
// gives dates and times as typed texts, and booleans and error values as
// integers, and formula results not at all; those are taken from the file
// itself (BiffTypes.h).
#include "BiffTypes.h"
#include "WorkbookImpl.h"

#include <freexl.h>

namespace spreadsheet {
namespace {

// Closes the library's handle on each return path of openBiff, and does nothing if the open never
// filled it in.
class Handle {
public:
    ~Handle() {
        if (m_h)
            freexl_close(m_h);
    }
    const void** out() { return &m_h; }
    const void* get() const { return m_h; }

private:
    const void* m_h = nullptr;
};

std::string freexlError(int rc) {
    switch (rc) {
    case FREEXL_INSUFFICIENT_MEMORY:
        return "内存不足";
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return "文字编码无法识别";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return "文件中没有工作簿";
    default:
        return "文件已损坏（错误 " + std::to_string(rc) + "）";
    }
}

} // namespace

base::Status openBiff(Workbook::Impl& book, const std::filesystem::path& path, std::string_view bytes) {
    Handle h;
    const int rc = freexl_open(path.c_str(), h.out());
    if (rc != FREEXL_OK)
        return base::Error{rc == FREEXL_INSUFFICIENT_MEMORY ? kTooLarge : kDamaged,
                           "Excel 97-2003 工作簿 " + path.string() + " 无法读取: " + freexlError(rc)};
    unsigned int password = 0;
    if (freexl_get_info(h.get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        return base::Error{kDamaged, "Excel 97-2003 工作簿 " + path.string() + " 有密码保护，无法读取"};
    unsigned int count = 0;
    if (freexl_get_info(h.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
        return base::Error{kDamaged, "Excel 97-2003 工作簿 " + path.string() + " 中没有工作表"};
    // Cleared only after the open, password and sheet count checks, so those failures leave book
    // as it was. A failure inside the loop leaves the sheets read so far.
    book.sheets.clear();
    const BiffCellTypes exact = readBiffExactTypes(bytes);
    for (unsigned short i = 0; i < count; ++i) {
        SheetModel sheet;
        const char* name = nullptr;
        if (freexl_get_worksheet_name(h.get(), i, &name) == FREEXL_OK && name)
            sheet.name = CString::fromUtf8(name);
        unsigned int rows = 0;
        unsigned short columns = 0;
        // The dimensions and cell calls act on the active worksheet, so selecting it has to come
        // first.
        if (freexl_select_active_worksheet(h.get(), i) != FREEXL_OK ||
            freexl_worksheet_dimensions(h.get(), &rows, &columns) != FREEXL_OK)
            return base::Error{kDamaged, "Excel 97-2003 工作表“" + sheet.name.toUtf8() + "”无法读取"};
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h.get(), r, c, &v) != FREEXL_OK)
                    return base::Error{kDamaged, "Excel 97-2003 工作表“" + sheet.name.toUtf8() + "”已损坏"};
                CellValue value;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    value = CellValue::ofNumber(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    value = CellValue::ofNumber(v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    value =
                        CellValue::ofText(CString::fromUtf8(v.value.text_value ? v.value.text_value : ""));
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    // Only the displayed text is available here, so the serial stays 0 and text
                    // carries the value. Date results of formulas, merged in below, are the
                    // reverse: a serial and no text.
                    value =
                        CellValue::ofDate(0, CString::fromUtf8(v.value.text_value ? v.value.text_value : ""));
                    break;
                default:
                    // Continues the column loop, so a cell of another type gets no entry at all.
                    // That absence lets a formula result take the place below.
                    continue;
                }
                // The library counts rows and columns from 0, the model from 1: its (11, 1) is
                // stored as (12, 2), which is B12.
                sheet.cells[{int(r) + 1, int(c) + 1}] = std::move(value);
            }
        // An exact value fills a missing cell or replaces a number, and never overrides text or a
        // date from the library. For example, TRUE arrives from the library as the number 1 and
        // becomes a Boolean here. Sheets are matched by their UTF-8 name, and a sheet without a
        // match keeps the library's values.
        if (const auto it = exact.find(sheet.name.toUtf8()); it != exact.end())
            for (const auto& [at, value] : it->second)
                if (const auto cell = sheet.cells.find(at);
                    cell == sheet.cells.end() || cell->second.type == CellValue::Type::Number)
                    sheet.cells[at] = value;
        sheet.loaded = true;
        book.sheets.push_back(std::move(sheet));
    }
    return {};
}

} // namespace spreadsheet
