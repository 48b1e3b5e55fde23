// Excel 97-2003 workbooks through libfreexl, read once and whole. The library
// gives dates and times as typed texts, and booleans and error values as
// integers, and formula results not at all; those are taken from the file
// itself (BiffTypes.h).
#include "BiffTypes.h"
#include "WorkbookImpl.h"

#include "process/Isolated.h"

#include <cstring>
#include <freexl.h>

namespace spreadsheet {
namespace {

// Owns the library handle so that each return in readWithFreexl closes it. freexl_open fills it
// through out(); the null check covers an open that left it unset.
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

namespace {

// What the child hands back: a status byte, then either an error (code and
// text) or the sheets with their cells.
class Writer {
public:
    void u8(uint8_t v) { m_out.push_back(char(v)); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_out.push_back(char(v >> (8 * i)));
    }
    void f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
            m_out.push_back(char(bits >> (8 * i)));
    }
    // The length counts bytes, not characters, and comes first so that Reader::text knows where to
    // stop; zero bytes inside the text do no harm.
    void text(std::string_view s) {
        u32(uint32_t(s.size()));
        m_out.append(s);
    }
    void raw(std::string_view s) { m_out.append(s); }
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
};

// Undoes Writer field by field, in the same order and with the low byte first. Each read checks
// the remaining size before it takes bytes and answers false when there are too few. It only views
// its input, which must outlive it.
class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) {}
    bool u8(uint8_t& v) {
        if (m_in.size() < 1)
            return false;
        v = uint8_t(m_in[0]);
        m_in.remove_prefix(1);
        return true;
    }
    bool u32(uint32_t& v) {
        if (m_in.size() < 4)
            return false;
        v = 0;
        // Going through uint8_t keeps a byte of 0x80 or more from sign-extending over the higher
        // bytes. The bytes 2C 01 00 00 give 0x2C + 0x100 = 300.
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(m_in[size_t(i)])) << (8 * i);
        m_in.remove_prefix(4);
        return true;
    }
    bool f64(double& v) {
        if (m_in.size() < 8)
            return false;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= uint64_t(uint8_t(m_in[size_t(i)])) << (8 * i);
        std::memcpy(&v, &bits, sizeof v);
        m_in.remove_prefix(8);
        return true;
    }
    bool text(std::string& s) {
        uint32_t n = 0;
        if (!u32(n) || m_in.size() < n)
            return false;
        s.assign(m_in.substr(0, n));
        m_in.remove_prefix(n);
        return true;
    }
    bool done() const { return m_in.empty(); }

private:
    std::string_view m_in;
};

// These values travel between the processes, and decodeBiffSheets refuses a kind above kDate, so a
// new kind has to move that check too.
enum Kind : uint8_t { kNumber, kText, kDate };

// Status 1, the code, then the text: decodeBiffSheets reads them back in this order and turns them
// into the error its caller gets.
std::string failed(int code, const std::string& text) {
    Writer w;
    w.u8(1);
    w.u32(uint32_t(code));
    w.text(text);
    return w.take();
}

// Runs in the child: everything libfreexl is asked, written down.
std::string readWithFreexl(const std::filesystem::path& path) {
    Handle h;
    const int rc = freexl_open(path.c_str(), h.out());
    if (rc != FREEXL_OK)
        return failed(rc == FREEXL_INSUFFICIENT_MEMORY ? kTooLarge : kDamaged,
                      "Excel 97-2003 工作簿 " + path.string() + " 无法读取: " + freexlError(rc));
    unsigned int password = 0;
    if (freexl_get_info(h.get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        return failed(kDamaged, "Excel 97-2003 工作簿 " + path.string() + " 有密码保护，无法读取");
    unsigned int count = 0;
    // The upper bound keeps the loop below finite: its index is an unsigned short, which would
    // wrap from 65535 to 0 and never reach a count of 65536.
    if (freexl_get_info(h.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0 ||
        count > 0xffff)
        return failed(kDamaged, "Excel 97-2003 工作簿 " + path.string() + " 中没有工作表");
    Writer w;
    w.u8(0);
    w.u32(count);
    for (unsigned short i = 0; i < count; ++i) {
        const char* name = nullptr;
        std::string sheetName;
        if (freexl_get_worksheet_name(h.get(), i, &name) == FREEXL_OK && name)
            sheetName = name;
        unsigned int rows = 0;
        unsigned short columns = 0;
        // The dimensions and cell values that follow are those of the active sheet, so the
        // selection has to come first.
        if (freexl_select_active_worksheet(h.get(), i) != FREEXL_OK ||
            freexl_worksheet_dimensions(h.get(), &rows, &columns) != FREEXL_OK)
            return failed(kDamaged, "Excel 97-2003 工作表“" + sheetName + "”无法读取");
        w.text(sheetName);
        // The cell count goes before the cells but is known only after the walk, so the cells
        // gather in a Writer of their own.
        Writer cells;
        uint32_t n = 0;
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h.get(), r, c, &v) != FREEXL_OK)
                    return failed(kDamaged, "Excel 97-2003 工作表“" + sheetName + "”已损坏");
                const char* text = v.value.text_value ? v.value.text_value : "";
                switch (v.type) {
                case FREEXL_CELL_INT:
                case FREEXL_CELL_DOUBLE:
                    // The library counts rows and columns from 0, the workbook from 1: r = 0, c =
                    // 2 is written as row 1, column 3.
                    cells.u32(r + 1);
                    cells.u32(c + 1u);
                    cells.u8(kNumber);
                    cells.f64(v.type == FREEXL_CELL_INT ? double(v.value.int_value) : v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cells.u32(r + 1);
                    cells.u32(c + 1u);
                    cells.u8(v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT ? kText : kDate);
                    cells.text(text);
                    break;
                default:
                    // Continues the column loop, past ++n, so n counts just the cells that were
                    // written.
                    continue;
                }
                ++n;
            }
        w.u32(n);
        w.raw(cells.take());
    }
    return w.take();
}

} // namespace

// Checks each read and each cell position, and builds the sheets in a local vector; book changes
// only once the whole input has been read, so an error leaves it as it was.
base::Status decodeBiffSheets(Workbook::Impl& book, std::string_view from, const std::filesystem::path& path,
                              std::string_view bytes) {
    const base::Error damaged{kDamaged, "Excel 97-2003 工作簿 " + path.string() + " 已损坏，无法读取"};
    Reader r(from);
    uint8_t status = 0;
    if (!r.u8(status))
        return damaged;
    if (status != 0) {
        uint32_t code = 0;
        std::string text;
        if (!r.u32(code) || !r.text(text))
            return damaged;
        return base::Error{int(code), text};
    }
    uint32_t count = 0;
    if (!r.u32(count) || count == 0)
        return damaged;
    std::vector<SheetModel> sheets;
    const BiffCellTypes exact = readBiffExactTypes(bytes);
    for (uint32_t i = 0; i < count; ++i) {
        SheetModel sheet;
        std::string name;
        uint32_t cells = 0;
        if (!r.text(name) || !r.u32(cells))
            return damaged;
        sheet.name = CString::fromUtf8(name);
        for (uint32_t k = 0; k < cells; ++k) {
            uint32_t row = 0, column = 0;
            uint8_t kind = 0;
            if (!r.u32(row) || !r.u32(column) || !r.u8(kind) || row < 1 ||
                row > uint32_t(Workbook::kMaxRows) || column < 1 || column > uint32_t(Workbook::kMaxColumns))
                return damaged;
            CellValue value;
            if (kind == kNumber) {
                double number = 0;
                if (!r.f64(number))
                    return damaged;
                value = CellValue::ofNumber(number);
            } else {
                std::string text;
                if (kind > kDate || !r.text(text))
                    return damaged;
                // A date from the library has only its text, so its number is given as 0.
                value = kind == kText ? CellValue::ofText(CString::fromUtf8(text))
                                      : CellValue::ofDate(0, CString::fromUtf8(text));
            }
            sheet.cells[{int(row), int(column)}] = std::move(value);
        }
        // Exact values fill cells the child left out, such as formula results, and replace
        // numbers, since booleans and errors arrive as integers: TRUE comes as the number 1 and
        // becomes a boolean. Texts and dates from the child are kept.
        if (const auto it = exact.find(name); it != exact.end())
            for (const auto& [at, value] : it->second)
                if (const auto cell = sheet.cells.find(at);
                    cell == sheet.cells.end() || cell->second.type == CellValue::Type::Number)
                    sheet.cells[at] = value;
        sheet.loaded = true;
        sheets.push_back(std::move(sheet));
    }
    // Bytes left over mean that the counts did not match the content, so the result is refused.
    if (!r.done())
        return damaged;
    book.sheets = std::move(sheets);
    return {};
}

// path and bytes must be the same file: the child opens the path, while decodeBiffSheets takes the
// exact types from the bytes.
base::Status openBiff(Workbook::Impl& book, const std::filesystem::path& path, std::string_view bytes) {
    // libfreexl reads outside its buffers on crafted files; it runs where
    // that cannot take the program down.
    auto read = process::runIsolated([&] { return readWithFreexl(path); });
    // This is a child that gave no result at all; errors it reports itself arrive inside the
    // result with a nonzero status.
    if (!read)
        return base::Error{kDamaged, "Excel 97-2003 工作簿 " + path.string() + " 已损坏，无法读取（" +
                                         read.error().text + "）"};
    return decodeBiffSheets(book, read.value(), path, bytes);
}

} // namespace spreadsheet
