/*
 * Loads a workbook into memory or starts an empty one, answers questions about its sheets and
 * cells, and writes it out through a temporary file. open() chooses a backend from the leading
 * bytes and records it in Impl::format, which later calls use to pick their path. For Office Open
 * XML, usedRange() and cell() call loadPackageSheet() before they touch the cell map; the other
 * formats use the map directly. Sheet indexes start at 0, rows and columns at 1.
 */
#include "spreadsheet/Workbook.h"

#include "WorkbookImpl.h"
#include "base/RetryOnSignal.h"
#include "files/AtomicFile.h"
#include "files/Folders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace spreadsheet {
namespace {

constexpr unsigned char kZipMagic[] = {'P', 'K', 3, 4};
constexpr unsigned char kCompoundMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The error number is a parameter because building the strings or closing a descriptor could
// change errno before it is used.
base::Error ioError(int err, const std::string& what, const std::filesystem::path& path) {
    return base::Error{err, what + " " + path.string() + ": " + std::strerror(err)};
}

// The whole file, refused when it is not a regular file or exceeds the cap.
base::Result<std::string> readFile(const std::filesystem::path& path) {
    // O_NONBLOCK keeps open() from waiting for a writer when the path is a FIFO, so the
    // regular-file test below gets to refuse it. O_CLOEXEC keeps the descriptor out of programs
    // the process executes meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ioError(errno, "无法打开", path);
    struct stat st {};
    // Asking the descriptor rather than the path means the file that is checked is the one that is
    // read, even if the path is replaced in between.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return base::Error{kNotAWorkbook, "不是文件: " + path.string()};
    }
    if (std::uint64_t(st.st_size) > Workbook::kMaxFileBytes) {
        close(fd);
        return base::Error{kTooLarge, "工作簿 " + path.string() + " 超过大小限制"};
    }
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = base::retryOnSignal([&] { return ::read(fd, buf, sizeof buf); });
        if (n < 0) {
            // close() may overwrite errno, so it is saved first.
            const int err = errno;
            close(fd);
            return ioError(err, "无法读取", path);
        }
        if (n == 0)
            break;
        // The file can grow after fstat(), so the cap is applied again to what was really read.
        // Testing before the append means bytes never exceeds the cap; a file of exactly
        // kMaxFileBytes passes.
        if (bytes.size() + size_t(n) > Workbook::kMaxFileBytes) {
            close(fd);
            return base::Error{kTooLarge, "工作簿 " + path.string() + " 超过大小限制"};
        }
        bytes.append(buf, size_t(n));
    }
    close(fd);
    return bytes;
}

// Errors of reading name the file, whichever step found them.
base::Error aboutFile(base::Error error, const std::filesystem::path& path) {
    // A text that already contains the file name is left alone: for /a/b.xlsx, "b.xlsx: damaged"
    // stays as it is, while "damaged" becomes "/a/b.xlsx: damaged".
    if (!path.empty() && error.text.find(path.filename().string()) == std::string::npos)
        error.text = path.string() + ": " + error.text;
    return error;
}

// The size test comes first so that an empty or very short file answers false instead of being
// read past its end.
bool startsWith(const std::string& bytes, const unsigned char* magic, size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

bool validSheetName(const CString& name) {
    // IsEmpty() must be tested first, since the first and last characters are indexed afterwards.
    // A length of 31 passes and 32 fails; an apostrophe is refused only at either end.
    if (name.IsEmpty() || name.GetLength() > 31 || name[0] == u'\'' || name[name.GetLength() - 1] == u'\'')
        return false;
    for (char16_t c : name.str())
        if (c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' || c == u']' ||
            c < 0x20)
            return false;
    return true;
}

base::Error readOnlyError(const std::filesystem::path& path) {
    return base::Error{kReadOnly,
                       "工作簿 " + path.string() +
                           " 是 Excel 97-2003 格式，无法更新；文件未做任何修改。请导出到新的 .xlsx 工作簿。"};
}

} // namespace

// The special members are defined here because destroying Impl needs its complete type, which
// WorkbookImpl.h supplies.
Workbook::Workbook(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

base::Result<Workbook> Workbook::open(const std::filesystem::path& path) {
    auto bytes = readFile(path);
    if (!bytes)
        return bytes.error();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // Content decides the format, not the extension: a package named .xls still opens as Office
    // Open XML.
    if (startsWith(bytes.value(), kZipMagic, sizeof kZipMagic)) {
        impl->format = WorkbookFormat::OfficeOpenXml;
        if (auto ok = openPackage(*impl, std::move(bytes.value())); !ok)
            return aboutFile(ok.error(), path);
    } else if (startsWith(bytes.value(), kCompoundMagic, sizeof kCompoundMagic)) {
        impl->format = WorkbookFormat::Excel97;
        if (auto ok = openBiff(*impl, path, bytes.value()); !ok)
            return ok.error();
    } else {
        return base::Error{kNotAWorkbook, "文件 " + path.string() + " 不是 Excel 工作簿"};
    }
    return Workbook(std::move(impl));
}

// The path stays empty, so save() answers kNoFile until a saveAs() has succeeded.
Workbook Workbook::create() {
    auto impl = std::make_unique<Impl>();
    impl->format = WorkbookFormat::New;
    SheetModel sheet;
    sheet.name = u"Sheet1";
    sheet.loaded = true;
    impl->sheets.push_back(std::move(sheet));
    return Workbook(std::move(impl));
}

WorkbookFormat Workbook::format() const {
    return m_impl->format;
}
bool Workbook::canSave() const {
    return m_impl->format != WorkbookFormat::Excel97;
}
int Workbook::sheetCount() const {
    return int(m_impl->sheets.size());
}
int Workbook::activeSheet() const {
    return m_impl->active;
}

CString Workbook::sheetName(int sheet) const {
    if (sheet < 0 || sheet >= sheetCount())
        return CString();
    return m_impl->sheets[size_t(sheet)].name;
}

// Case is ignored, which also makes addSheet() refuse "sheet1" when "Sheet1" exists.
std::optional<int> Workbook::findSheet(const CString& name) const {
    for (int i = 0; i < sheetCount(); ++i)
        if (m_impl->sheets[size_t(i)].name.CompareNoCase(name) == 0)
            return i;
    return std::nullopt;
}

base::Result<int> Workbook::addSheet(const CString& name) {
    if (!validSheetName(name))
        return base::Error{kBadSheet, "工作表名称“" + name.toUtf8() + "”无效"};
    if (findSheet(name))
        return base::Error{kBadSheet, "工作表“" + name.toUtf8() + "”已经存在"};
    const int at = m_impl->active;
    if (m_impl->format == WorkbookFormat::OfficeOpenXml) {
        addPackageSheet(*m_impl, at, name);
        return at;
    }
    SheetModel sheet;
    sheet.name = name;
    sheet.loaded = true;
    // The new sheet goes in front of the active one, so indexes from there on shift by one. With
    // only Sheet1 at index 0, adding "Data" returns 0, and Sheet1 and active both move to 1.
    m_impl->sheets.insert(m_impl->sheets.begin() + at, std::move(sheet));
    m_impl->active += 1; // the sheet that was active stays active
    return at;
}

base::Result<UsedRange> Workbook::usedRange(int sheet) {
    if (sheet < 0 || sheet >= sheetCount())
        return base::Error{kBadSheet, "没有第 " + std::to_string(sheet + 1) + " 个工作表"};
    if (m_impl->format == WorkbookFormat::OfficeOpenXml)
        if (auto ok = loadPackageSheet(*m_impl, sheet); !ok)
            return aboutFile(ok.error(), m_impl->path);
    const SheetModel& model = m_impl->sheets[size_t(sheet)];
    if (!model.isWorksheet)
        return base::Error{kBadSheet, "“" + model.name.toUtf8() + "”不是工作表"};
    UsedRange range;
    // Besides answering for an empty sheet, this protects the begin() and rbegin() accesses below.
    if (model.cells.empty())
        return range;
    // The map is ordered by row, then column, so its ends give the rows, but the columns need a
    // full scan. Cells (2,5) and (4,3) give first row 2, 3 rows, first column 3 and 3 columns.
    int left = kMaxColumns, right = 0;
    for (const auto& [at, value] : model.cells) {
        left = std::min(left, at.second);
        right = std::max(right, at.second);
    }
    range.firstRow = model.cells.begin()->first.first;
    range.rowCount = model.cells.rbegin()->first.first - range.firstRow + 1;
    range.firstColumn = left;
    range.columnCount = right - left + 1;
    return range;
}

base::Result<int> Workbook::lastRow(int sheet, int lastColumn) {
    auto range = usedRange(sheet); // loads the sheet
    if (!range)
        return range.error();
    const auto& cells = m_impl->sheets[size_t(sheet)].cells;
    // Walking backwards makes the first match the highest row. With cells (3,1) and (7,9) and
    // lastColumn 4, row 7 is passed over and the answer is 3; 0 means no cell qualifies, as rows
    // start at 1.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it)
        if (it->first.second <= lastColumn)
            return it->first.first;
    return 0;
}

base::Result<CellValue> Workbook::cell(int sheet, int row, int column) {
    if (sheet < 0 || sheet >= sheetCount())
        return base::Error{kBadSheet, "没有第 " + std::to_string(sheet + 1) + " 个工作表"};
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        return base::Error{kBadCell, "单元格位置超出工作表"};
    if (m_impl->format == WorkbookFormat::OfficeOpenXml)
        if (auto ok = loadPackageSheet(*m_impl, sheet); !ok)
            return aboutFile(ok.error(), m_impl->path);
    const auto& cells = m_impl->sheets[size_t(sheet)].cells;
    const auto it = cells.find({row, column});
    // A position without an entry is an empty cell, not an error.
    return it == cells.end() ? CellValue::empty() : it->second;
}

base::Status Workbook::setCell(int sheet, int row, int column, const CString& text) {
    if (sheet < 0 || sheet >= sheetCount())
        return base::Error{kBadSheet, "没有第 " + std::to_string(sheet + 1) + " 个工作表"};
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        return base::Error{kBadCell, "单元格位置超出工作表"};
    if (text.GetLength() > kMaxCellText)
        return base::Error{kBadCell, "文字超过单元格的长度限制（32767 个字符）"};
    if (m_impl->format == WorkbookFormat::OfficeOpenXml)
        return setPackageCell(*m_impl, sheet, row, column, text);
    // Excel 97 workbooks come this way too; the change lives in memory only, because save() and
    // saveAs() refuse that format.
    m_impl->sheets[size_t(sheet)].cells[{row, column}] = CellValue::ofText(text);
    return {};
}

base::Status Workbook::save() {
    if (m_impl->format == WorkbookFormat::Excel97)
        return readOnlyError(m_impl->path);
    if (m_impl->path.empty())
        return base::Error{kNoFile, "新工作簿还没有文件名"};
    return saveAs(m_impl->path, Overwrite::Replace);
}

base::Status Workbook::saveAs(const std::filesystem::path& path, Overwrite overwrite) {
    if (m_impl->format == WorkbookFormat::Excel97)
        return readOnlyError(m_impl->path);
    if (overwrite == Overwrite::Refuse && files::exists(path))
        return base::Error{kExists, "文件 " + path.string() + " 已经存在"};
    auto out = files::AtomicFile::create(path);
    if (!out)
        return out.error();
    if (m_impl->format == WorkbookFormat::New) {
        if (auto ok = writeNewWorkbook(*m_impl, out.value().tempPath()); !ok)
            return ok;
        if (auto ok = out.value().commit(); !ok)
            return ok;
        // The path changes only after the commit, so a failed save keeps the earlier one. The
        // format remains New, and the next save writes the whole model again.
        m_impl->path = path;
        return {};
    }
    // The package is built completely before any of it is written, and commit() is reached only
    // once both steps have succeeded.
    auto bytes = buildPackage(*m_impl);
    if (!bytes)
        return bytes.error();
    if (auto ok = out.value().write(bytes.value()); !ok)
        return ok;
    if (auto ok = out.value().commit(); !ok)
        return ok;
    // Start again from what was written, so that the next save builds on it.
    m_impl->path = path;
    // The file is already committed at this point, so an error from here concerns reloading the
    // model, not writing the file.
    return openPackage(*m_impl, std::move(bytes.value()));
}

} // namespace spreadsheet
