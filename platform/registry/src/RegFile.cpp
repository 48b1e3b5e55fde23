/*
 * Turns registry file text into a list of operations, plays such a list onto a key tree, and
 * writes a key tree back out as text. parse() brings the bytes to UTF-8 with LF line ends and
 * hands them to Parser, whose run() walks the lines through a shared position that the readers of
 * quoted texts and hex lists move on when a value spans lines. apply() depends on file order,
 * since a value goes to the key created last before it. Writer is the way back, in an export form
 * and a store form that differ in header, line ends and string payloads.
 */
#include "registry/RegFile.h"

#include "Limits.h"
#include "Utf8.h"
#include "base/Text.h"
#include "registry/Registry.h"

#include <cstdio>

namespace registry::regfile {
namespace {

// The header decides how the payload of a hex string value is read: UTF-16LE under this one, 8-bit
// text under REGEDIT4.
constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRegedit4 = "REGEDIT4";

// Syntax errors share ERROR_BADDB; the line number counts from 1 and is the only pointer to the
// place.
base::Error fail(int line, const std::string& what) {
    return base::Error{ERROR_BADDB, "line " + std::to_string(line) + ": " + what};
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Takes a CR too: parse() drops just the CR that stands right before a LF, so a line ended by CR
// CR LF still arrives here with one.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (isSpace(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    return s;
}

// Returns -1 for anything that is no hex digit; callers test the sign both to reject input and to
// see where a byte ends.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The low byte comes first, so 41 00 becomes U+0041. The casts to unsigned char keep bytes from
// 0x80 up from being sign-extended into the other half. An odd last byte would be dropped
// silently, which is why both callers refuse odd sizes beforehand.
std::string utf16leToUtf8(std::string_view bytes) {
    std::u16string u;
    u.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        u += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return base::utf16ToUtf8(u);
}

// The one reading of 8-bit text from outside: valid UTF-8 as it stands, any
// other bytes in the system's 8-bit code page, GB18030.
base::Result<std::string> eightBitText(std::string_view bytes) {
    // UTF-8 is tried first, so GB18030 bytes that happen to form valid UTF-8 are read as UTF-8.
    // Pure ASCII reads the same either way.
    if (invalidUtf8At(bytes) == std::string_view::npos)
        return std::string(bytes);
    auto text = base::convertEncoding(bytes, "GB18030", "UTF-8");
    // The message has no subject; callers put "the file" or "a string payload" in front of it.
    if (!text)
        return base::Error{ERROR_BADDB, "is neither UTF-8 nor GB18030 text (" + text.error().text + ")"};
    return text;
}

// The reverse of utf16leToUtf8(): U+20AC goes out as AC 20. A NUL inside the text is carried along
// like any other unit.
std::string utf8ToUtf16le(std::string_view text) {
    const std::u16string u = base::utf8ToUtf16(text);
    std::string out(u.size() * 2, '\0');
    for (std::size_t i = 0; i < u.size(); ++i) {
        out[2 * i] = static_cast<char>(u[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(u[i] >> 8);
    }
    return out;
}

// The types whose data the tree holds as UTF-8 and which therefore change encoding on the way in
// from a Version 5.00 file and on the way out to an export.
bool isStringType(std::uint32_t type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Lines of the decoded text; a quoted string or a hex list may run over
// several of them.
class Parser {
public:
    // Cuts the text at each LF. A final LF opens no further line: "a\nb\n" gives two lines, as
    // does "a\nb". Empty lines in between are kept, so that index plus 1 stays the line number in
    // messages.
    Parser(std::string text, Reading reading) : m_text(std::move(text)), m_reading(reading) {
        std::size_t start = 0;
        while (start <= m_text.size()) {
            std::size_t end = m_text.find('\n', start);
            if (end == std::string::npos) {
                if (start < m_text.size())
                    m_lines.emplace_back(m_text.data() + start, m_text.size() - start);
                break;
            }
            m_lines.emplace_back(m_text.data() + start, end - start);
            start = end + 1;
        }
    }

    // Stops at the first error and returns no operations then, so a caller never sees the first
    // half of a bad file.
    base::Result<ParsedFile> run() {
        ParsedFile file;
        bool haveHeader = false;
        bool inKey = false;
        bool keyDeleted = false;
        for (m_at = 0; m_at < m_lines.size(); ++m_at) {
            const int lineNo = static_cast<int>(m_at) + 1;
            // The trimmed view serves to recognise the line; m_lines keeps the untrimmed one,
            // which a quoted text running over several lines needs.
            std::string_view line = trimLeft(trimRight(m_lines[m_at]));
            if (line.empty())
                continue;
            // This test stands before the one for comments: blank lines may come before the
            // header, a comment may not.
            if (!haveHeader) {
                if (line == kVersion5)
                    file.header = Header::Version5;
                else if (line == kRegedit4)
                    file.header = Header::Regedit4;
                else
                    return fail(lineNo, "not a registry file (no version header)");
                haveHeader = true;
                continue;
            }
            if (line.front() == ';')
                continue;
            if (line.front() == '[') {
                // Searching from the right lets a key name hold a ']' itself:
                // [HKEY_CURRENT_USER\a]b] names the key a]b. Anything behind the last bracket, a
                // comment included, is an error.
                const std::size_t close = line.rfind(']');
                if (close != line.size() - 1)
                    return fail(lineNo, "a key line must end with ']'");
                std::string_view path = line.substr(1, close - 1);
                Operation op;
                op.line = lineNo;
                if (!path.empty() && path.front() == '-') {
                    op.kind = Operation::Kind::DeleteKey;
                    path.remove_prefix(1);
                } else {
                    op.kind = Operation::Kind::CreateKey;
                }
                // The split is made here only to check the path while the line number is at hand;
                // the operation keeps the path as text and apply() splits it again.
                auto parts = splitKeyPath(path);
                if (!parts)
                    return fail(lineNo, parts.error().text);
                // The list is empty only for a bare HKEY_CURRENT_USER. HKEY_CLASSES_ROOT yields
                // two names and so passes. apply() relies on this check when it takes the last
                // name of a key to delete.
                if (op.kind == Operation::Kind::DeleteKey && parts.value().empty())
                    return fail(lineNo, "a whole hive cannot be deleted");
                op.keyPath = std::string(path);
                inKey = true;
                // Stays set until the next key line, so that values after [-key] are refused
                // instead of landing in some earlier key.
                keyDeleted = op.kind == Operation::Kind::DeleteKey;
                file.operations.push_back(std::move(op));
                continue;
            }
            if (line.front() == '@' || line.front() == '"') {
                if (!inKey)
                    return fail(lineNo, "a value before the first key");
                if (keyDeleted)
                    return fail(lineNo, "a value below a deleted key");
                // May move m_at past continuation lines. lineNo was taken before that, so the
                // operation is reported at the line where it starts.
                auto op = parseValue(line, file.header);
                if (!op)
                    return op.error();
                op.value().line = lineNo;
                // The last operation is either the key line itself or a value of the same key, so
                // its path is the right one in both cases; inKey guarantees that there is one.
                op.value().keyPath = file.operations.back().keyPath;
                file.operations.push_back(std::move(op).value());
                continue;
            }
            return fail(lineNo, "not a key, value or comment line");
        }
        if (!haveHeader)
            return fail(1, "not a registry file (empty)");
        return file;
    }

private:
    // Reads a quoted text starting at s[0] == '"'; a text that does not close
    // on its line goes on with the next lines (their line break kept as "\n").
    // rest becomes what follows the closing quote on the last line.
    base::Result<std::string> quoted(std::string_view s, bool mayContinue, std::string_view& rest) {
        std::string out;
        std::size_t i = 1;
        for (;;) {
            while (i < s.size()) {
                const char c = s[i];
                if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
                    out += s[i + 1];
                    i += 2;
                    continue;
                }
                if (c == '"') {
                    rest = s.substr(i + 1);
                    return out;
                }
                out += c;
                ++i;
            }
            // For a value text this is the end of the file, for a name already the end of its
            // line.
            if (!mayContinue || m_at + 1 >= m_lines.size())
                return fail(static_cast<int>(m_at) + 1, "a quoted text does not end");
            out += '\n';
            ++m_at;
            // The next line is taken untrimmed, since its blanks belong to the text, and read from
            // index 0 because it has no opening quote to skip.
            s = m_lines[m_at];
            i = 0;
        }
    }

    // Fills in kind, name, type and data; line and keyPath are left for run() to set.
    base::Result<Operation> parseValue(std::string_view line, Header header) {
        const int lineNo = static_cast<int>(m_at) + 1;
        Operation op;
        op.kind = Operation::Kind::SetValue;
        std::string_view rest;
        if (line.front() == '@') {
            rest = line.substr(1);
        } else {
            // The name must close on its own line; continuing would swallow the file.
            auto name = quoted(line, false, rest);
            if (!name)
                return name.error();
            op.valueName = std::move(name).value();
            if (utf16Length(op.valueName) > kMaxValueName)
                return fail(lineNo, "a value name over 16383 characters");
        }
        rest = trimLeft(rest);
        if (rest.empty() || rest.front() != '=')
            return fail(lineNo, "'=' expected after the value name");
        rest = trimLeft(rest.substr(1));
        // The line was trimmed on the right, so blanks after the dash do not matter. Type and data
        // stay at their defaults for a deletion.
        if (rest == "-") {
            op.kind = Operation::Kind::DeleteValue;
            return op;
        }
        if (!rest.empty() && rest.front() == '"') {
            // The value text may hold line breaks; take it from the untrimmed line.
            std::string_view raw = m_lines[m_at];
            // rest still points into this same line, as a name cannot move m_at, so the pointer
            // difference is the offset of the opening quote. Reading on from the trimmed view
            // would lose blanks at the end of a first line that the text continues past.
            raw = raw.substr(static_cast<std::size_t>(rest.data() - raw.data()));
            std::string_view after;
            auto text = quoted(raw, true, after);
            if (!text)
                return text.error();
            // m_at is by now the line with the closing quote, which may be further down than
            // lineNo.
            if (!trimRight(after).empty())
                return fail(static_cast<int>(m_at) + 1, "text after the closing quote");
            op.type = REG_SZ;
            op.data = std::move(text).value();
            // The tree holds a string together with its terminating NUL, so "" becomes one NUL
            // byte and not empty data. isQuotable() looks for this NUL when the value is written
            // again.
            op.data += '\0';
            return op;
        }
        if (rest.substr(0, 6) == "dword:") {
            std::string_view digits = trimRight(rest.substr(6));
            // Eight digits fill 32 bits exactly, so the shifts below cannot lose any. Fewer are
            // read as a plain number: dword:1f is 31.
            if (digits.empty() || digits.size() > 8)
                return fail(lineNo, "dword: needs 1 to 8 hex digits");
            std::uint32_t v = 0;
            for (char c : digits) {
                const int d = hexDigit(c);
                if (d < 0)
                    return fail(lineNo, "dword: needs 1 to 8 hex digits");
                v = (v << 4) | static_cast<std::uint32_t>(d);
            }
            op.type = REG_DWORD;
            // The data is kept low byte first whatever the host's byte order: dword:00000102 gives
            // 02 01 00 00.
            for (int k = 0; k < 4; ++k)
                op.data += static_cast<char>((v >> (8 * k)) & 0xFF);
            return op;
        }
        if (rest.substr(0, 3) == "hex") {
            rest.remove_prefix(3);
            op.type = REG_BINARY;
            if (!rest.empty() && rest.front() == '(') {
                const std::size_t close = rest.find(')');
                // Position 1 means empty brackets, and a bracket at 9 at the latest leaves at most
                // 8 digits, which fit the 32-bit type. For hex(7) the bracket is at 2.
                if (close == std::string_view::npos || close == 1 || close > 9)
                    return fail(lineNo, "hex(n): needs a hex type number");
                std::uint32_t t = 0;
                for (char c : rest.substr(1, close - 1)) {
                    const int d = hexDigit(c);
                    if (d < 0)
                        return fail(lineNo, "hex(n): needs a hex type number");
                    t = (t << 4) | static_cast<std::uint32_t>(d);
                }
                // The number is taken as it is, known or not, and Writer puts it out again as
                // hex(n), so unusual types survive a round trip.
                op.type = t;
                rest.remove_prefix(close + 1);
            }
            if (rest.empty() || rest.front() != ':')
                return fail(lineNo, "':' expected after hex");
            rest.remove_prefix(1);
            // Only the first line is passed in; hexList() fetches continued lines through m_at.
            auto bytes = hexList(rest);
            if (!bytes)
                return bytes.error();
            op.data = std::move(bytes).value();
            if (isStringType(op.type) && header == Header::Version5) {
                // Checked before the conversion, which would drop the odd byte. A good payload
                // such as 41,00,00,00 becomes "A" and its NUL, two bytes in the tree.
                if (op.data.size() % 2 != 0)
                    return fail(lineNo, "a UTF-16 text of an odd number of bytes");
                op.data = utf16leToUtf8(op.data);
            } else if (isStringType(op.type) && m_reading == Reading::Import) {
                // Only an import converts here. Read from the store, a REGEDIT4 payload keeps its
                // bytes, because Writer put them out unconverted; this way even a string that is
                // not valid UTF-8 comes back unchanged.
                auto text = eightBitText(op.data);
                if (!text)
                    return fail(lineNo, "a string payload " + text.error().text);
                op.data = std::move(text).value();
            }
            return op;
        }
        return fail(lineNo, "unknown value data");
    }

    // Collects bytes of one or two digits, separated by commas, with blanks allowed around them.
    // An empty list gives empty data, and a comma after the last byte is accepted, which continued
    // lines need because they end in one.
    base::Result<std::string> hexList(std::string_view s) {
        std::string out;
        for (;;) {
            const int lineNo = static_cast<int>(m_at) + 1;
            s = trimRight(s);
            bool goesOn = false;
            // The backslash counts only as the last character after trimming, so blanks behind it
            // do no harm. It is cut off before the digits are read.
            if (!s.empty() && s.back() == '\\') {
                goesOn = true;
                s.remove_suffix(1);
            }
            std::size_t i = 0;
            while (i < s.size()) {
                while (i < s.size() && isSpace(s[i]))
                    ++i;
                if (i >= s.size())
                    break;
                const int hi = hexDigit(s[i]);
                if (hi < 0)
                    return fail(lineNo, "a hex byte expected");
                int v = hi;
                ++i;
                // The second digit is optional: "f,10" gives 0F 10. Digits split by a blank are
                // not joined; "1 0" fails at the missing comma.
                if (i < s.size() && hexDigit(s[i]) >= 0) {
                    v = v * 16 + hexDigit(s[i]);
                    ++i;
                }
                out += static_cast<char>(v);
                while (i < s.size() && isSpace(s[i]))
                    ++i;
                if (i < s.size()) {
                    if (s[i] != ',')
                        return fail(lineNo, "',' expected between hex bytes");
                    ++i;
                }
            }
            if (!goesOn)
                return out;
            if (m_at + 1 >= m_lines.size())
                return fail(lineNo, "a continued hex list ends with the file");
            // m_at is left on the last line used, and the loop in run() steps on from there.
            ++m_at;
            s = m_lines[m_at];
        }
    }

    std::string m_text;
    Reading m_reading;
    // Views into m_text. Copying or moving a Parser could leave them pointing at the old object's
    // text, so it is used where it is built.
    std::vector<std::string_view> m_lines;
    // Index of the line being read, shared by run(), quoted() and hexList().
    std::size_t m_at = 0;
};

// The parameter is unsigned so that both halves index the table from 0 to 15; 0x3F gives "3f".
std::string hexByte(unsigned char b) {
    static const char* digits = "0123456789abcdef";
    return {digits[b >> 4], digits[b & 15]};
}

// A REG_SZ written as a quoted text: valid UTF-8 ending in its only NUL.
bool isQuotable(const Value& v, bool allowControls) {
    // A string without its NUL, or with no data at all, goes out as hex instead, since parsing a
    // quoted text would add a NUL that was not there.
    if (v.type != REG_SZ || v.data.empty() || v.data.back() != '\0')
        return false;
    std::string_view text(v.data.data(), v.data.size() - 1);
    if (text.find('\0') != std::string_view::npos || invalidUtf8At(text) != std::string_view::npos)
        return false;
    // In the store form a text with control characters goes out as hex. That form adds no CR
    // before a LF, so a quoted CR LF would be read back as a bare LF.
    if (!allowControls)
        for (unsigned char c : text)
            if (c < 0x20 || c == 0x7F)
                return false;
    return true;
}

enum class Flavour { Export, Store };

class Writer {
public:
    // m_eol points to a string literal and so outlives the Writer.
    explicit Writer(Flavour f) : m_flavour(f), m_eol(f == Flavour::Export ? "\r\n" : "\n") {}

    // Open to the export functions below, which reserve room in it first and move it out at the
    // end.
    std::string m_out;

    void header() {
        // The header promises how hex strings are encoded, and parse() goes by it. It must change
        // together with the choice of payload in value().
        m_out += m_flavour == Flavour::Export ? kVersion5 : kRegedit4;
        m_out += m_eol;
        m_out += m_eol;
    }

    // Writes k and everything below it. path is one buffer shared by the whole recursion: it holds
    // the full path of k on entry and has the same content again on return. A key without values
    // still gets its line, so empty keys are kept.
    void key(const Key& k, std::string& path) {
        m_out += '[';
        m_out += path;
        m_out += ']';
        m_out += m_eol;
        // regedit puts the unnamed value first (profile readers look for it
        // right below the key line); the store keeps the order of writing.
        const bool defaultFirst = m_flavour == Flavour::Export;
        if (const Value* def = k.findValue(""); def && defaultFirst)
            value(*def);
        // In an export the unnamed value is already out and is skipped here; in the store form it
        // is written in its place among the others.
        for (const Value& v : k.values())
            if (!v.name.empty() || !defaultFirst)
                value(v);
        m_out += m_eol;
        // Sub-keys come after all values, because a value belongs to the nearest key line above
        // it.
        for (const auto& [folded, child] : k.children()) {
            const std::size_t keep = path.size();
            path += '\\';
            path += child->name();
            key(*child, path);
            // Cuts the child's name off again, so that the next sibling is appended to the
            // parent's path.
            path.resize(keep);
        }
    }

private:
    // An export turns CR LF inside a text into CR CR LF. parse() drops the CR next to the LF, so
    // the text comes back as it was.
    void escaped(std::string_view s) {
        for (char c : s) {
            if (c == '\\' || c == '"')
                m_out += '\\';
            // Exports are written as text, so a line feed goes out as CR LF.
            if (c == '\n' && m_flavour == Flavour::Export)
                m_out += '\r';
            m_out += c;
        }
    }

    void value(const Value& v) {
        // The start of the line is kept so that hexBytes() knows how much of it the name and type
        // already take up, counted in bytes.
        const std::size_t lineStart = m_out.size();
        if (v.name.empty()) {
            m_out += '@';
        } else {
            m_out += '"';
            escaped(v.name);
            m_out += '"';
        }
        m_out += '=';
        if (isQuotable(v, m_flavour == Flavour::Export)) {
            m_out += '"';
            escaped(std::string_view(v.data.data(), v.data.size() - 1));
            m_out += '"';
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
            // Puts the number together from its highest byte down: 02 01 00 00 is written as
            // dword:00000102. A REG_DWORD of any other size takes the hex branch, because dword:
            // could not show its length.
            std::uint32_t d = 0;
            for (int k = 3; k >= 0; --k)
                d = (d << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(k)]);
            char buf[16];
            std::snprintf(buf, sizeof buf, "dword:%08x", d);
            m_out += buf;
        } else {
            if (v.type == REG_BINARY) {
                m_out += "hex:";
            } else {
                char buf[24];
                // The type is written in hex, as parseValue() reads it. Even with 8 digits this
                // takes 14 characters and the NUL.
                std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
                m_out += buf;
            }
            const std::string payload =
                isStringType(v.type) && m_flavour == Flavour::Export ? utf8ToUtf16le(v.data) : v.data;
            hexBytes(payload, m_out.size() - lineStart);
        }
        m_out += m_eol;
    }

    // Lines of hex bytes are broken after the byte that passes column 76,
    // with a backslash and two blanks on the next line.
    void hexBytes(std::string_view bytes, std::size_t column) {
        // Each byte with its comma takes 3 columns. After "a"=hex: the count starts at 8 and
        // passes 76 with the 23rd byte, at 77; a continued line starts at 2 and holds 25 bytes.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            m_out += hexByte(static_cast<unsigned char>(bytes[i]));
            column += 2;
            // Leaving before the comma also skips the line break, so a list never ends in a
            // backslash that would draw the next line into it.
            if (i + 1 == bytes.size())
                break;
            m_out += ',';
            ++column;
            if (column > 76) {
                m_out += '\\';
                m_out += m_eol;
                m_out += "  ";
                column = 2;
            }
        }
    }

    Flavour m_flavour;
    const char* m_eol;
};

} // namespace

// The byte order mark FF FE selects UTF-16LE; all else is 8-bit text, with an optional UTF-8 mark
// removed. reading matters for 8-bit input only: an import may fall back to GB18030, a store may
// not.
base::Result<ParsedFile> parse(std::string_view bytes, Reading reading) {
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        if (bytes.size() % 2 != 0)
            return base::Error{ERROR_BADDB, "a UTF-16 file of an odd number of bytes"};
        text = utf16leToUtf8(bytes.substr(2));
    } else {
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        const std::size_t bad = invalidUtf8At(bytes);
        if (bad == std::string_view::npos) {
            text.assign(bytes);
        } else if (reading == Reading::Store) {
            // A store that is not UTF-8 is refused, since reading it in another code page would
            // quietly turn its names and texts into different ones.
            return base::Error{ERROR_BADDB, "byte " + std::to_string(bad) + " is not UTF-8 text"};
        } else {
            auto decoded = eightBitText(bytes);
            if (!decoded)
                return base::Error{ERROR_BADDB, "the file " + decoded.error().text};
            text = std::move(decoded).value();
        }
    }
    // Read as text: CR LF is a line end.
    std::string lf;
    lf.reserve(text.size());
    // Only the CR of a CR LF pair goes; a CR standing alone stays part of the text.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lf += text[i];
    }
    return Parser(std::move(lf), reading).run();
}

// Gives the names below HKEY_CURRENT_USER, so HKEY_CLASSES_ROOT\.txt becomes Software, Classes,
// .txt. The bare hive HKEY_CURRENT_USER gives an empty list, which is not an error.
base::Result<std::vector<std::string>> splitKeyPath(std::string_view fullPath) {
    std::vector<std::string> parts;
    const std::size_t slash = fullPath.find('\\');
    const std::string_view hive = fullPath.substr(0, slash);
    if (sameName(hive, "HKEY_CLASSES_ROOT")) {
        parts = {"Software", "Classes"};
    } else if (!sameName(hive, "HKEY_CURRENT_USER")) {
        return base::Error{ERROR_ACCESS_DENIED,
                           "only HKEY_CURRENT_USER and HKEY_CLASSES_ROOT are kept: " + std::string(fullPath)};
    }
    if (slash == std::string_view::npos)
        return parts;
    std::string_view rest = fullPath.substr(slash + 1);
    for (;;) {
        const std::size_t next = rest.find('\\');
        const std::string_view part = rest.substr(0, next);
        // Catches a doubled backslash and one at the end of the path alike.
        if (part.empty())
            return base::Error{ERROR_INVALID_PARAMETER, "an empty key name in " + std::string(fullPath)};
        if (part.size() > kMaxKeyName)
            return base::Error{ERROR_INVALID_PARAMETER,
                               "a key name over 255 bytes in " + std::string(fullPath)};
        if (!isValidName(part))
            return base::Error{ERROR_INVALID_PARAMETER, "a control character in a key name"};
        // Tested before adding, so 512 names pass and the 513th fails. The two names that
        // HKEY_CLASSES_ROOT stands for count as well.
        if (parts.size() == kMaxKeyDepth)
            return base::Error{ERROR_INVALID_PARAMETER, "a key more than 512 levels deep"};
        parts.emplace_back(part);
        if (next == std::string_view::npos)
            return parts;
        rest.remove_prefix(next + 1);
    }
}

// Works directly on hkcu, and an error leaves the earlier operations in place. The caller must
// therefore pass a copy it can throw away, such as the one updateStore() hands to its change
// function.
base::Status apply(const ParsedFile& file, Key& hkcu) {
    Key* current = nullptr;
    for (const Operation& op : file.operations) {
        switch (op.kind) {
        case Operation::Kind::CreateKey:
        case Operation::Kind::DeleteKey: {
            auto parts = splitKeyPath(op.keyPath);
            if (!parts)
                return parts.error();
            const auto& names = parts.value();
            // Cleared for a deletion too: the key it pointed to may be the one that is removed, or
            // lie below it.
            current = nullptr;
            if (op.kind == Operation::Kind::CreateKey) {
                Key* k = &hkcu;
                for (const auto& n : names)
                    k = &k->child(n);
                current = k;
            } else {
                Key* parent = &hkcu;
                // Stops at the parent of the last name. If a level is missing there is nothing to
                // delete, and that is no error.
                for (std::size_t i = 0; parent && i + 1 < names.size(); ++i)
                    parent = parent->findChild(names[i]);
                if (parent)
                    parent->removeChild(names.back());
            }
            break;
        }
        case Operation::Kind::SetValue:
            // parse() lets no such list through; this covers operations put together elsewhere.
            if (!current)
                return base::Error{ERROR_BADDB,
                                   "line " + std::to_string(op.line) + ": a value without a key"};
            current->setValue(op.valueName, op.type, op.data);
            break;
        case Operation::Kind::DeleteValue:
            if (!current)
                return base::Error{ERROR_BADDB,
                                   "line " + std::to_string(op.line) + ": a value without a key"};
            // The result is not looked at: deleting a value that is not there is fine in an
            // import.
            current->deleteValue(op.valueName);
            break;
        }
    }
    return {};
}

// topPath is written as given and the sub-keys' paths are built on it, so it has to be the full
// path of key, hive included.
std::string exportText(const Key& key, std::string_view topPath) {
    Writer w(Flavour::Export);
    // About 64 bytes for each key or value is only an estimate to save regrowth; longer text still
    // fits.
    w.m_out.reserve(64 * (key.countValues() + key.countKeys()) + 64);
    w.header();
    std::string path(topPath);
    w.key(key, path);
    return std::move(w.m_out);
}

// The two bytes in front are the mark by which parse() recognises UTF-16LE.
std::string exportUtf16(const Key& key, std::string_view topPath) {
    return "\xFF\xFE" + utf8ToUtf16le(exportText(key, topPath));
}

// Meant to be read back with Reading::Store, which leaves the string payloads as they are written
// here.
std::string storeText(const Key& hkcu) {
    Writer w(Flavour::Store);
    w.m_out.reserve(64 * (hkcu.countValues() + hkcu.countKeys()) + 64);
    w.header();
    std::string path = "HKEY_CURRENT_USER";
    w.key(hkcu, path);
    return std::move(w.m_out);
}

} // namespace registry::regfile
