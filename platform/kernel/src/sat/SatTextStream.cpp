/*
 * Turns numbers, names, strings and record marks into blank-separated SAT text and parses such
 * text back. Writers append to m_out through put; readers move m_pos forward over m_in, mostly
 * through token, which skips blanks and cuts out the next word. The strict option picks the set of
 * blanks, adds length and NUL checks and makes malformed report a byte offset. Failures go to
 * sys_error, and the code after such a call relies on control not coming back. Values must be read
 * in the order they were written, since the text does not label them.
 */
#include "kernel/SatTextStream.h"

#include "kernel/Allocator.h"
#include "kernel/Outcome.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>

namespace kernel {
namespace {

// Bounds of the strict reading: a numeric token fills at most a 200-byte
// buffer, a logical word at most 52.
constexpr std::size_t kMaxNumberLength = 199;
constexpr std::size_t kMaxLogicalLength = 51;
// The largest size_t, so the length test in token can never fire for callers that pass it.
constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

using ByteSet = std::array<bool, 256>;

// Builds a 256-entry lookup table at compile time. The index goes through unsigned char because
// plain char may be signed, and a byte above 127 would then index below the array.
constexpr ByteSet byteSet(std::string_view members) {
    ByteSet set{};
    for (char c : members)
        set[static_cast<unsigned char>(c)] = true;
    return set;
}

constexpr ByteSet kWhiteSpace = byteSet(" \t\r\n\f\v");
constexpr ByteSet kStrictBlanks = byteSet(" \t\r\n");

// Quotes a token for an error message and cuts it at 40 bytes, so a 45-byte token shows its first
// 40 followed by three dots.
std::string shown(std::string_view token) {
    std::string s(token.substr(0, 40));
    if (token.size() > 40)
        s += "...";
    return "'" + s + "'";
}

// Takes an int so that the -1 peek gives at the end of the text simply fails the test. A leading
// '+' does not count as a number here, though parseLong accepts one.
bool startsNumber(int c) {
    return (c >= '0' && c <= '9') || c == '-';
}

} // namespace

std::string formatDouble(double v) {
    char buffer[64];
    auto res = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, res.ptr);
}

bool parseDouble(std::string_view token, double& v) {
    if (token.empty())
        return false;
    const char* begin = token.data();
    const char* end = begin + token.size();
    // from_chars rejects a leading plus sign, so it is stepped over here. A lone "+" leaves an
    // empty range and fails.
    if (*begin == '+')
        ++begin;
    auto res = std::from_chars(begin, end, v);
    return res.ec == std::errc() && res.ptr == end;
}

bool parseLong(std::string_view token, long& v) {
    if (token.empty())
        return false;
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (*begin == '+')
        ++begin;
    auto res = std::from_chars(begin, end, v);
    // The whole token must be consumed: "12x" stops at the x and returns false, although v has
    // already become 12. A value too large for long sets ec and fails as well.
    return res.ec == std::errc() && res.ptr == end;
}

SatTextStream::SatTextStream(const SatTextOptions& options)
    : m_options(options), m_blanks(options.strict ? kStrictBlanks.data() : kWhiteSpace.data()) {}

SatTextStream::SatTextStream(std::string_view text, const SatTextOptions& options)
    : m_options(options), m_blanks(options.strict ? kStrictBlanks.data() : kWhiteSpace.data()), m_in(text),
      m_reading(true) {}

SatTextStream::~SatTextStream() = default;

void SatTextStream::put(std::string_view bytes) {
    m_out.append(bytes);
}

// Returns -1 at the end and 0 to 255 otherwise; without the unsigned char cast, byte 0xFF could be
// mistaken for the end.
int SatTextStream::peek() const {
    return atEnd() ? -1 : static_cast<unsigned char>(m_in[m_pos]);
}

// Strict mode replaces the caller's code with ReadError and appends m_pos. Readers usually call
// this after token has moved on, so a bad three-byte word starting at byte 10 is reported at byte
// 13.
void SatTextStream::malformed(int code, const std::string& what) const {
    if (m_options.strict)
        sys_error(err::ReadError, what + " at byte " + std::to_string(m_pos));
    sys_error(code, what);
}

void SatTextStream::refuseNul() const {
    if (atEnd() || m_in[m_pos] != '\0')
        return;
    if (m_options.strict)
        sys_error(err::BadToken, "NUL byte in SAT text at byte " + std::to_string(m_pos));
    sys_error(err::BadToken, "NUL byte in SAT text");
}

void SatTextStream::skipSpace() {
    while (m_pos < m_in.size() && blank(m_in[m_pos]))
        ++m_pos;
}

// Returns a view into the input text, not a copy, and leaves m_pos on the byte that ended the
// token. At the end of the text strict mode returns an empty view, which callers must test for,
// while lenient mode raises UnexpectedEnd. maxLength is checked in strict mode only.
std::string_view SatTextStream::token(std::size_t maxLength) {
    skipSpace();
    std::size_t start = m_pos;
    if (m_options.strict) {
        refuseNul();
        // A NUL ends the token here but is not consumed, so the next call to refuseNul or token
        // meets it and raises the error.
        while (m_pos < m_in.size() && !blank(m_in[m_pos]) && m_in[m_pos] != '\0')
            ++m_pos;
        if (m_pos - start > maxLength)
            malformed(err::TooLarge, "over-long token");
    } else {
        if (m_pos >= m_in.size())
            sys_error(err::UnexpectedEnd);
        while (m_pos < m_in.size() && !blank(m_in[m_pos]))
            ++m_pos;
    }
    return m_in.substr(start, m_pos - start);
}

void SatTextStream::writeLogical(int value, const char* falseText, const char* trueText) {
    writeToken(value ? trueText : falseText);
}

int SatTextStream::readLogical(const char* falseText, const char* trueText) {
    if (m_options.strict) {
        // peek does not skip blanks itself, so they must go first for the number test to see the
        // token's first byte.
        skipSpace();
        if (startsNumber(peek()))
            return readLong() != 0 ? 1 : 0;
        std::string_view word = token(kMaxLogicalLength);
        if (word.empty())
            malformed(err::UnexpectedEnd, "logical expected");
        // Accepts any leading part of a word: with "forward" and "reversed", "rev" reads as 1. An
        // empty word would match everything, which is why it is refused above. falseText is tried
        // first, so a prefix common to both words reads as 0.
        auto abbreviates = [&](const char* text) {
            return text && word.size() <= std::strlen(text) &&
                   std::memcmp(text, word.data(), word.size()) == 0;
        };
        if (abbreviates(falseText))
            return 0;
        if (abbreviates(trueText))
            return 1;
        malformed(err::BadToken, "unknown logical " + shown(word));
    }
    std::string_view t = token(kUnbounded);
    long number = 0;
    // The number test comes before the words, and any non-zero number counts as true. Words must
    // match in full here, unlike in strict mode.
    if (parseLong(t, number))
        return number != 0;
    if (t == falseText)
        return 0;
    if (t == trueText)
        return 1;
    sys_error(err::BadToken,
              "expected " + std::string(falseText) + " or " + trueText + ", found " + shown(t));
}

void SatTextStream::writeEnum(int value, const EnumTable& table) {
    if (const char* name = table.nameOf(value)) {
        writeToken(name);
        return;
    }
    // Without this option an unnamed value is an error; with it the plain number is written, which
    // readEnum accepts in both modes.
    if (!m_options.unnamedEnumAsNumber)
        sys_error(err::WriteFailed, "value " + std::to_string(value) + " has no name");
    writeLong(value);
}

int SatTextStream::readEnum(const EnumTable& table) {
    long number = 0;
    std::string_view t;
    if (m_options.strict) {
        skipSpace();
        if (startsNumber(peek()))
            return static_cast<int>(readLong());
        t = token(kMaxNumberLength);
    } else {
        t = token(kUnbounded);
        if (parseLong(t, number))
            return static_cast<int>(number);
    }
    // The table lookup takes a NUL-terminated string, and the token view has no NUL after it, so a
    // copy is needed.
    std::string name(t);
    int value = 0;
    if (name.empty() || !table.valueOf(name.c_str(), value))
        malformed(err::BadToken, "unknown value " + shown(t));
    return value;
}

void SatTextStream::writeChar(char c) {
    put(std::string_view(&c, 1));
}

// Takes the next byte as it is, blanks included. The '\0' returned at the end looks the same as a
// NUL byte in the text.
char SatTextStream::readChar() {
    if (m_pos >= m_in.size())
        return '\0';
    return m_in[m_pos++];
}

void SatTextStream::writeShort(short value) {
    writeLong(value);
}

long SatTextStream::readLong() {
    std::string_view t = token(kMaxNumberLength);
    long v = 0;
    if (t.empty())
        malformed(err::UnexpectedEnd, "number expected");
    if (!parseLong(t, v))
        malformed(err::BadToken, "expected an integer, found " + shown(t));
    return v;
}

void SatTextStream::writeLong(long value) {
    char buffer[32];
    // The last byte of the buffer is held back for the blank that separates this number from the
    // next token.
    auto res = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *res.ptr++ = ' ';
    put(std::string_view(buffer, static_cast<std::size_t>(res.ptr - buffer)));
}

long SatTextStream::readLong(long& out) {
    out = readLong();
    return out;
}

// A positive digits value is the number of significant digits, so 3.14159 with 3 gives "3.14 ";
// zero or less asks for the shortest text that reads back to the same double.
void SatTextStream::writeNumber(double value, int digits) {
    char buffer[64];
    auto res = digits > 0 ? std::to_chars(buffer, buffer + sizeof buffer - 1, value,
                                          std::chars_format::general, digits)
                          : std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *res.ptr++ = ' ';
    put(std::string_view(buffer, static_cast<std::size_t>(res.ptr - buffer)));
}

void SatTextStream::writeFloat(float value) {
    writeNumber(static_cast<double>(value), m_options.floatDigits);
}

float SatTextStream::readFloat() {
    return static_cast<float>(readDouble());
}

void SatTextStream::writeDouble(double value) {
    writeNumber(value, m_options.doubleDigits);
}

double SatTextStream::readDouble() {
    std::string_view t = token(kMaxNumberLength);
    double v = 0;
    if (t.empty())
        malformed(err::UnexpectedEnd, "number expected");
    if (!parseDouble(t, v))
        malformed(err::BadToken, "expected a number, found " + shown(t));
    return v;
}

// Writes the byte count, one blank, the raw bytes and a separator, so "abc" becomes "3 abc ". The
// count lets the text itself hold blanks or line ends. A null pointer is written as an empty
// string.
void SatTextStream::writeString(const char* text) {
    std::size_t n = text ? std::strlen(text) : 0;
    writeLong(static_cast<long>(n));
    put(std::string_view(text ? text : "", n));
    if (m_options.stringEndsLine)
        writeNewline(1);
    else
        put(" ");
}

// Reads the length and leaves m_pos on the first byte of the string. Exactly one separator is
// dropped, because further blanks belong to the string: "2  a" has the text " a". A "0" ending the
// input is an empty string in lenient mode and an error in strict mode.
long SatTextStream::readCount() {
    long n = readLong();
    if (n < 0)
        malformed(err::BadToken, "negative string length");
    if (!atEnd())
        ++m_pos; // the one separator
    else if (m_options.strict)
        malformed(err::UnexpectedEnd, "string expected");
    // Keeps the later memcpy inside the input. The subtraction cannot wrap, since m_pos never
    // passes the end here.
    if (static_cast<std::size_t>(n) > m_in.size() - m_pos)
        malformed(err::UnexpectedEnd, "string runs past the end");
    return n;
}

int SatTextStream::readStringInto(char* buffer, unsigned capacity) {
    long n = readCount();
    // The text and its NUL must both fit.
    if (capacity != 0 && static_cast<unsigned long>(n) >= capacity)
        malformed(err::TooLarge, "string longer than its buffer");
    std::memcpy(buffer, m_in.data() + m_pos, static_cast<std::size_t>(n));
    buffer[n] = '\0';
    m_pos += static_cast<std::size_t>(n);
    return static_cast<int>(n);
}

// The block comes from kernelAlloc with one extra byte for the NUL. The stream keeps no pointer to
// it, so releasing it falls to the caller.
char* SatTextStream::readStringAlloc(int& length) {
    long n = readCount();
    auto* text = static_cast<char*>(kernelAlloc(static_cast<std::size_t>(n) + 1));
    std::memcpy(text, m_in.data() + m_pos, static_cast<std::size_t>(n));
    text[n] = '\0';
    m_pos += static_cast<std::size_t>(n);
    length = static_cast<int>(n);
    return text;
}

void SatTextStream::writeToken(const char* text) {
    if (text)
        put(text);
    put(" ");
}

void SatTextStream::writePosition(const SPAposition& p) {
    writeDouble(p.x());
    writeDouble(p.y());
    writeDouble(p.z());
}

SPAposition SatTextStream::readPosition() {
    // Separate statements fix the reading order to x, y, z, matching writePosition.
    double x = readDouble();
    double y = readDouble();
    double z = readDouble();
    return {x, y, z};
}

void SatTextStream::writeVector(const SPAvector& v) {
    writeDouble(v.x());
    writeDouble(v.y());
    writeDouble(v.z());
}

SPAvector SatTextStream::readVector() {
    double x = readDouble();
    double y = readDouble();
    double z = readDouble();
    return {x, y, z};
}

// No blank goes between the mark and the number: index 12 gives "$12 ". The lenient reader depends
// on this, as it takes both as one token.
void SatTextStream::writePointer(long index) {
    put("$");
    writeLong(index);
}

long SatTextStream::readPointer() {
    if (m_options.strict) {
        skipSpace();
        if (peek() != '$')
            malformed(err::BadToken, "pointer expected");
        // Only the mark is consumed here; readLong then skips blanks, so strict mode also takes "$
        // 12".
        ++m_pos;
        return readLong();
    }
    std::string_view t = token(kUnbounded);
    long v = 0;
    if (t.size() < 2 || t[0] != '$' || !parseLong(t.substr(1), v))
        sys_error(err::BadToken, "expected a pointer, found " + shown(t));
    return v;
}

void SatTextStream::writeHeader(long version, long records, long entities, long flags) {
    writeLong(version);
    writeLong(records);
    writeLong(entities);
    writeLong(flags);
    writeNewline(1);
}

// Returns 1 with m_pos on the first byte after the header. If nothing but blanks follows the four
// numbers, it goes back to where it started and returns 0, with the outputs already set. Text that
// ends before the fourth number raises an error instead.
int SatTextStream::readHeader(long& version, long& records, long& entities, long& flags) {
    std::size_t mark = m_pos;
    version = readLong();
    records = readLong();
    entities = readLong();
    flags = readLong();
    skipSpace();
    if (atEnd()) {
        m_pos = mark;
        return 0;
    }
    return 1;
}

// A level of 2 or more ends the name with '-' to join it to the next one: "plane" at level 2, then
// "surface" at level 1, give "plane-surface ". readIdentifier returns such a chain as one name,
// because it stops only at blanks or, in strict mode, at a NUL.
void SatTextStream::writeIdentifier(const char* name, int level) {
    if (name)
        put(name);
    put(level < 2 ? " " : "-");
}

int SatTextStream::readIdentifier(char* buffer, int capacity) {
    if (capacity <= 0)
        sys_error(err::ReadError, "no room for a name");
    buffer[0] = '\0';
    std::string_view t = token(kUnbounded);
    if (m_options.strict) {
        if (t.empty())
            malformed(err::UnexpectedEnd, "name expected");
        refuseNul(); // a NUL inside the name
    }
    // capacity counts the NUL, so 8 bytes hold a name of at most 7. A longer name is cut to fit
    // and terminated before the error is raised, leaving the buffer a valid string.
    if (t.size() >= static_cast<std::size_t>(capacity)) {
        std::memcpy(buffer, t.data(), static_cast<std::size_t>(capacity - 1));
        buffer[capacity - 1] = '\0';
        malformed(err::BadToken, "name too long: " + shown(t));
    }
    std::memcpy(buffer, t.data(), t.size());
    buffer[t.size()] = '\0';
    return static_cast<int>(t.size());
}

void SatTextStream::writeSequence(long number) {
    put("-");
    writeLong(number);
}

// Returns -1 when no sequence number is present, having consumed only blanks. Lenient mode also
// wants a digit right after the '-', so "-abc" stays unread; strict mode commits on the '-' and
// lets readLong raise the error.
long SatTextStream::readSequence() {
    skipSpace();
    if (peek() != '-')
        return -1;
    if (!m_options.strict && !(m_pos + 1 < m_in.size() && m_in[m_pos + 1] >= '0' && m_in[m_pos + 1] <= '9'))
        return -1;
    ++m_pos;
    return readLong();
}

void SatTextStream::writeNewline(int count) {
    for (int i = 0; i < count; ++i)
        put(m_options.lineEnd);
}

void SatTextStream::writeTerminator() {
    put("#");
    writeNewline(1);
}

void SatTextStream::writeOpenBrace() {
    put("{ ");
}

// On false only blanks have been consumed, so the caller can try to read something else at the
// same place.
bool SatTextStream::readOpenBrace() {
    skipSpace();
    if (peek() != '{')
        return false;
    ++m_pos;
    return true;
}

void SatTextStream::writeCloseBrace() {
    put("} ");
}

bool SatTextStream::readCloseBrace() {
    skipSpace();
    if (peek() != '}')
        return false;
    ++m_pos;
    return true;
}

// Returns the next piece of a record as a new SatItem that the caller must delete. A null result
// means the terminator was consumed, not that reading failed; failures raise an error.
SatItem* SatTextStream::readItem() {
    skipSpace();
    if (atEnd()) // (the reader names the record unless the text starts with "record")
        malformed(err::UnexpectedEnd, m_options.strict ? "item expected" : "record without its terminator");
    switch (m_in[m_pos]) {
    case '$':
        return new SatItem(SatItem::Pointer, readPointer(), nullptr, 0);
    case '{':
        ++m_pos;
        return new SatItem(SatItem::OpenBrace, 0, nullptr, 0);
    case '}':
        ++m_pos;
        return new SatItem(SatItem::CloseBrace, 0, nullptr, 0);
    case '#':
        ++m_pos;
        // Lenient: records may share a line, so only the terminator goes.
        if (m_options.strict) {
            // Strict mode passes over whatever follows '#' on its line and insists on a line end,
            // then skips blanks so that m_pos stands at the next record.
            while (!atEnd() && m_in[m_pos] != '\r' && m_in[m_pos] != '\n')
                ++m_pos;
            if (atEnd())
                malformed(err::UnexpectedEnd, "line end expected after #");
            skipSpace();
        }
        return nullptr;
    case '\0':
        refuseNul();
        break;
    default:
        break;
    }
    // A text item runs to the next mark and keeps its inner and trailing blanks: "plane 1 $2"
    // yields "plane 1 ". It is passed as a pointer into the input and a length, with no NUL after
    // it.
    std::size_t start = m_pos;
    auto special = [](char ch) { return ch == '#' || ch == '$' || ch == '{' || ch == '}' || ch == '\0'; };
    while (m_pos < m_in.size() && !special(m_in[m_pos]))
        ++m_pos;
    if (m_options.strict)
        refuseNul(); // the text's end
    return new SatItem(SatItem::Text, 0, m_in.data() + start, m_pos - start);
}

// Gives the read offset for a stream built on text and the number of bytes written otherwise. A
// read offset can be handed to seek to return there.
long SatTextStream::tell() {
    return static_cast<long>(m_reading ? m_pos : m_out.size());
}

// Looks ahead as every stream's readChar-based look-ahead does: any white
// space separates, strict or not.
std::size_t SatTextStream::peekToken(char* buffer, std::size_t capacity) {
    // Works on a copy of the position, so m_pos stays put and the token can still be read
    // normally.
    std::size_t at = m_pos;
    while (at < m_in.size() && kWhiteSpace[static_cast<unsigned char>(m_in[at])])
        ++at;
    std::size_t n = 0;
    // The n + 1 test keeps room for the NUL: a capacity of 4 over "plane" gives "pla" and returns
    // 3. With a capacity of 0 nothing is written at all.
    while (at < m_in.size() && !kWhiteSpace[static_cast<unsigned char>(m_in[at])] && m_in[at] != '\0' &&
           n + 1 < capacity)
        buffer[n++] = m_in[at++];
    if (capacity)
        buffer[n] = '\0';
    return n;
}

void SatTextStream::seek(long position) {
    // The sign is tested before the cast, which would turn a negative value into a huge one. A
    // position equal to the size is allowed and means the end of the text.
    if (position < 0 || static_cast<std::size_t>(position) > m_in.size())
        sys_error(err::ReadError, "seek outside the text");
    m_pos = static_cast<std::size_t>(position);
}

} // namespace kernel
