/*
 * Converts entries between GB18030 files and the UTF-8 texts of the table. Reading cuts the raw
 * bytes into lines, decodes each one and splits it into fields; a line that cannot be decoded
 * fails the whole read, so a caller gets no partial list. Writing joins the rows, encodes the text
 * in one go and then hands the bytes to an AtomicFile.
 */
#include "importexport/EntriesText.h"

#include "base/Text.h"
#include "files/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace importexport {
namespace {

constexpr std::string_view kFullWidthComma = "\xEF\xBC\x8C"; // U+FF0C
constexpr const char* kFileCharset = "GB18030";

// The runtime's white space in the Chinese code page: ASCII only.
bool isBlank(char c) {
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed. A
    // full-width space is not blank here.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Position of sep after the line's first character, if any.
bool holdsAfterFirst(std::string_view line, std::string_view sep) {
    if (line.empty())
        return false;
    // A UTF-8 first character spans its lead byte and the continuation bytes.
    std::size_t next = 1;
    // Continuation bytes have the form 10xxxxxx. For a line that begins with "，", three bytes
    // long, next becomes 3, so that first comma does not count as a separator.
    while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80)
        ++next;
    return line.find(sep, next) != std::string_view::npos;
}

base::Error fileError(const std::filesystem::path& path, int code, const char* what) {
    return base::Error{code, std::string(what) + " " + path.string() + ": " + std::strerror(code)};
}

} // namespace

EntryLine splitEntriesLine(std::string_view line) {
    std::string_view sep = " ";
    if (holdsAfterFirst(line, ","))
        sep = ",";
    else if (holdsAfterFirst(line, kFullWidthComma))
        sep = kFullWidthComma;

    EntryLine fields;
    std::string_view rest = trimmed(line);
    std::size_t at = rest.find(sep);
    // Blanks are trimmed after each cut, so a run of them separates just once: "a  b" gives a and
    // b. With commas, "a,,b" gives a and then ",b", because the rest starts with the separator and
    // at is 0. In "a," nothing remains after the cut and no field is added.
    while (at != std::string_view::npos && at > 0) {
        fields.emplace_back(rest.substr(0, at));
        rest = trimmed(rest.substr(at + sep.size()));
        at = rest.find(sep);
    }
    if (!rest.empty())
        fields.emplace_back(rest);
    return fields;
}

std::string joinEntriesRow(const EntriesTable& table, int row) {
    std::string line;
    bool any = false;
    for (int c = 0; c < table.columnCount(); ++c) {
        const std::string text = table.text(row, c);
        // Empty cells leave no mark in the line: a row of a, empty, b becomes "a,b", and reading
        // it back puts b into the second column.
        if (text.empty())
            continue;
        if (any)
            line += ',';
        line += text;
        any = true;
    }
    return line;
}

base::Result<EntryLines> readEntriesText(const std::filesystem::path& path) {
    // Cleared so that an old value is not reported; a stream need not set errno, hence the
    // fallback codes below.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fileError(path, errno ? errno : ENOENT, "cannot open");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return fileError(path, errno ? errno : EIO, "cannot read");

    EntryLines lines;
    std::size_t start = 0;
    int number = 0;
    // A line break byte never occurs inside a GB18030 character, so the raw
    // bytes split into lines before decoding.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view raw(bytes.data() + start, end - start);
        // Steps over the line feed. After a last line without one, start lies past the end and the
        // loop stops.
        start = end + 1;
        // Blank lines are counted too, although they yield no entry, so the number in the message
        // matches the line in the file.
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        base::Result<std::string> text = base::convertEncoding(raw, kFileCharset, "UTF-8");
        if (!text)
            return base::Error{EILSEQ, path.string() + ": line " + std::to_string(number) +
                                           " is not text in the Chinese code page (" + text.error().text +
                                           ")"};
        EntryLine fields = splitEntriesLine(text.value());
        if (!fields.empty())
            lines.push_back(std::move(fields));
    }
    return lines;
}

base::Status writeEntriesText(const std::filesystem::path& path, const EntriesTable& table) {
    std::string text;
    for (int r = 0; r < table.rowCount(); ++r) {
        const std::string line = joinEntriesRow(table, r);
        if (line.empty())
            continue;
        text += line;
        text += "\r\n";
    }
    // Encoded before the file is created, so a text that cannot be converted leaves the disk
    // untouched.
    base::Result<std::string> bytes = base::convertEncoding(text, "UTF-8", kFileCharset);
    if (!bytes)
        return bytes.error();

    base::Result<files::AtomicFile> file = files::AtomicFile::create(path);
    if (!file)
        return file.error();
    if (base::Status written = file.value().write(bytes.value()); !written)
        return written;
    // The rename can still fail, so its status is the result of the whole export.
    return file.value().commit();
}

} // namespace importexport
