/*
 * Converts numbers, names, strings and record markers to text appended to m_out, and parses such
 * text back from m_in with m_pos as the shared read cursor. Numbers are written with a trailing
 * space because the readers build on token(), which runs to the next whitespace. Counted strings
 * and readItem() move the cursor by other rules, by length and by marker character. The text
 * carries no field names, so values must be read in the order they were written. Bad input goes to
 * sys_error, and the code relies on that call not returning.
 */
#include "kernel/Allocator.h"
#include "kernel/Outcome.h"
#include "kernel/Sat.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

namespace kernel {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Quotes a token for an error message, cut to 40 characters so that a huge run of input can't
// flood it; a 41-character token shows 40 and then "...".
std::string shown(std::string_view token) {
    std::string s(token.substr(0, 40));
    if (token.size() > 40)
        s += "...";
    return "'" + s + "'";
}

} // namespace

// With no precision given, to_chars yields the shortest text that parses back to the same double,
// so 0.1 gives "0.1".
std::string formatDouble(double v) {
    char buffer[64];
    auto res = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, res.ptr);
}

// Succeeds only if the whole token is a number. The leading plus is stepped over by hand because
// from_chars doesn't accept one.
bool parseDouble(std::string_view token, double& v) {
    if (token.empty())
        return false;
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (*begin == '+')
        ++begin;
    auto res = std::from_chars(begin, end, v);
    return res.ec == std::errc() && res.ptr == end;
}

// Same rules as parseDouble: "+5" gives 5, while "12x" and values too big for a long fail. On
// "12x" v has already become 12, so use v only after a true result.
bool parseLong(std::string_view token, long& v) {
    if (token.empty())
        return false;
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (*begin == '+')
        ++begin;
    auto res = std::from_chars(begin, end, v);
    return res.ec == std::errc() && res.ptr == end;
}

SatTextStream::SatTextStream() = default;

SatTextStream::SatTextStream(std::string_view text) : m_in(text) {}

SatTextStream::~SatTextStream() = default;

void SatTextStream::put(std::string_view bytes) {
    m_out.append(bytes);
}

// The cast keeps bytes of 0x80 and above positive, so that 0xFF can't be mistaken for the -1 that
// marks the end.
int SatTextStream::peek() const {
    return m_pos < m_in.size() ? static_cast<unsigned char>(m_in[m_pos]) : -1;
}

void SatTextStream::skipSpace() {
    while (m_pos < m_in.size() && isSpace(m_in[m_pos]))
        ++m_pos;
}

// The result is a view into the input, not NUL-terminated, so callers that need a C string must
// copy it. Running out of input is an error here, never an empty token.
std::string_view SatTextStream::token() {
    skipSpace();
    if (m_pos >= m_in.size())
        sys_error(err::UnexpectedEnd);
    std::size_t start = m_pos;
    while (m_pos < m_in.size() && !isSpace(m_in[m_pos]))
        ++m_pos;
    return m_in.substr(start, m_pos - start);
}

void SatTextStream::writeLogical(int value, const char* falseText, const char* trueText) {
    put(value ? trueText : falseText);
    put(" ");
}

int SatTextStream::readLogical(const char* falseText, const char* trueText) {
    std::string_view t = token();
    // A number is tried before the two words, and anything but zero counts as true: "2" reads as
    // 1.
    long number = 0;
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
    const char* name = table.nameOf(value);
    if (!name)
        sys_error(err::WriteFailed, "value " + std::to_string(value) + " has no name");
    writeToken(name);
}

int SatTextStream::readEnum(const EnumTable& table) {
    std::string_view t = token();
    // Numeric values are taken as they are, without a lookup in the table; only names have to be
    // known to it.
    long number = 0;
    if (parseLong(t, number))
        return static_cast<int>(number);
    std::string name(t);
    int value = 0;
    if (!table.valueOf(name.c_str(), value))
        sys_error(err::BadToken, "unknown value " + shown(t));
    return value;
}

void SatTextStream::writeChar(char c) {
    put(std::string_view(&c, 1));
}

// Takes the raw next character, whitespace included, and gives NUL at the end instead of an error.
char SatTextStream::readChar() {
    if (m_pos >= m_in.size())
        return '\0';
    return m_in[m_pos++];
}

void SatTextStream::writeShort(short value) {
    writeLong(value);
}

long SatTextStream::readLong() {
    std::string_view t = token();
    long v = 0;
    if (!parseLong(t, v))
        sys_error(err::BadToken, "expected an integer, found " + shown(t));
    return v;
}

void SatTextStream::writeLong(long value) {
    char buffer[32];
    // One byte is held back from to_chars so that the separator always fits.
    auto res = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *res.ptr++ = ' ';
    put(std::string_view(buffer, static_cast<std::size_t>(res.ptr - buffer)));
}

long SatTextStream::readLong(long& out) {
    out = readLong();
    return out;
}

void SatTextStream::writeFloat(float value) {
    writeDouble(static_cast<double>(value));
}

// Narrowing undoes the widening in writeFloat exactly, so a finite float survives the round trip.
float SatTextStream::readFloat() {
    return static_cast<float>(readDouble());
}

void SatTextStream::writeDouble(double value) {
    char buffer[64];
    auto res = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *res.ptr++ = ' ';
    put(std::string_view(buffer, static_cast<std::size_t>(res.ptr - buffer)));
}

double SatTextStream::readDouble() {
    std::string_view t = token();
    double v = 0;
    if (!parseDouble(t, v))
        sys_error(err::BadToken, "expected a number, found " + shown(t));
    return v;
}

// The length prefix lets the text hold spaces or newlines: "a b" is written as "3 a b ".
void SatTextStream::writeString(const char* text) {
    std::size_t n = std::strlen(text);
    writeLong(static_cast<long>(n));
    put(std::string_view(text, n));
    put(" ");
}

int SatTextStream::readStringInto(char* buffer, unsigned capacity) {
    long n = readLong();
    if (n < 0)
        sys_error(err::BadToken, "negative string length");
    // Skips exactly one character, not all whitespace, since the string itself may start with a
    // space: "3  ab" holds " ab".
    if (m_pos < m_in.size())
        ++m_pos; // the one separator
    // The negative check above must come first, as the cast would turn a negative length into a
    // huge one.
    if (static_cast<std::size_t>(n) > m_in.size() - m_pos)
        sys_error(err::UnexpectedEnd, "string runs past the end");
    // Equality is refused too, because the NUL needs a byte: a capacity of 4 takes up to 3
    // characters. Zero turns this check off, so the buffer must then be known to hold n + 1 bytes.
    if (capacity != 0 && static_cast<unsigned long>(n) >= capacity)
        sys_error(err::TooLarge, "string longer than its buffer");
    std::memcpy(buffer, m_in.data() + m_pos, static_cast<std::size_t>(n));
    buffer[n] = '\0';
    m_pos += static_cast<std::size_t>(n);
    return static_cast<int>(n);
}

// Hands the caller a new block from kernelAlloc. The length is checked against the remaining input
// before allocating, so a false length neither claims memory nor leaks it.
char* SatTextStream::readStringAlloc(int& length) {
    long n = readLong();
    if (n < 0)
        sys_error(err::BadToken, "negative string length");
    if (m_pos < m_in.size())
        ++m_pos;
    if (static_cast<std::size_t>(n) > m_in.size() - m_pos)
        sys_error(err::UnexpectedEnd, "string runs past the end");
    auto* text = static_cast<char*>(kernelAlloc(static_cast<std::size_t>(n) + 1));
    std::memcpy(text, m_in.data() + m_pos, static_cast<std::size_t>(n));
    text[n] = '\0';
    m_pos += static_cast<std::size_t>(n);
    length = static_cast<int>(n);
    return text;
}

void SatTextStream::writeToken(const char* text) {
    put(text);
    put(" ");
}

void SatTextStream::writePosition(const SPAposition& p) {
    writeDouble(p.x());
    writeDouble(p.y());
    writeDouble(p.z());
}

SPAposition SatTextStream::readPosition() {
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

void SatTextStream::writePointer(long index) {
    put("$");
    writeLong(index);
}

long SatTextStream::readPointer() {
    std::string_view t = token();
    long v = 0;
    // The size test rejects a lone "$"; "$12" gives 12 and "$-1" gives -1.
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

int SatTextStream::readHeader(long& version, long& records, long& entities, long& flags) {
    std::size_t mark = m_pos;
    version = readLong();
    records = readLong();
    entities = readLong();
    flags = readLong();
    skipSpace();
    // Four numbers with nothing after them don't count as a header: the cursor goes back and 0 is
    // returned, though the outputs have been overwritten.
    if (m_pos >= m_in.size()) {
        m_pos = mark;
        return 0;
    }
    return 1;
}

void SatTextStream::writeIdentifier(const char* name, int level) {
    put(name);
    // From level 2 up the name is joined to whatever follows, so "a" at level 2 and "b" at level 1
    // make "a-b ", which readIdentifier takes as one token.
    put(level < 2 ? " " : "-");
}

int SatTextStream::readIdentifier(char* buffer, int capacity) {
    if (capacity <= 0)
        sys_error(err::ReadError, "no room for a name");
    std::string_view t = token();
    // The buffer gets a terminated, shortened name before the error is raised, so it is never left
    // unfilled.
    if (t.size() >= static_cast<std::size_t>(capacity)) {
        std::memcpy(buffer, t.data(), static_cast<std::size_t>(capacity - 1));
        buffer[capacity - 1] = '\0';
        sys_error(err::BadToken, "name too long: " + shown(t));
    }
    std::memcpy(buffer, t.data(), t.size());
    buffer[t.size()] = '\0';
    return static_cast<int>(t.size());
}

void SatTextStream::writeSequence(long number) {
    put("-");
    writeLong(number);
}

long SatTextStream::readSequence() {
    skipSpace();
    // The minus is a marker, not a sign: "-12" yields 12. Without a digit behind it nothing but
    // whitespace is consumed and -1 reports that no number was there.
    if (m_pos + 1 < m_in.size() && m_in[m_pos] == '-' &&
        std::isdigit(static_cast<unsigned char>(m_in[m_pos + 1]))) {
        ++m_pos;
        return readLong();
    }
    return -1;
}

void SatTextStream::writeNewline(int count) {
    for (int i = 0; i < count; ++i)
        put("\n");
}

void SatTextStream::writeTerminator() {
    put("#");
    writeNewline(1);
}

void SatTextStream::writeOpenBrace() {
    put("{ ");
}

// Consumes just the brace, so text may follow it directly. When there is none, only whitespace has
// been passed and another reader can try.
bool SatTextStream::readOpenBrace() {
    skipSpace();
    if (peek() == '{') {
        ++m_pos;
        return true;
    }
    return false;
}

void SatTextStream::writeCloseBrace() {
    put("} ");
}

bool SatTextStream::readCloseBrace() {
    skipSpace();
    if (peek() == '}') {
        ++m_pos;
        return true;
    }
    return false;
}

SatItem* SatTextStream::readItem() {
    skipSpace();
    if (m_pos >= m_in.size())
        sys_error(err::UnexpectedEnd, "record without its terminator");
    char c = m_in[m_pos];
    if (c == '$') {
        // The cursor stays on the "$" because readPointer checks for it itself.
        return new SatItem(SatItem::Pointer, readPointer(), nullptr, 0);
    }
    if (c == '{') {
        ++m_pos;
        return new SatItem(SatItem::OpenBrace, 0, nullptr, 0);
    }
    if (c == '}') {
        ++m_pos;
        return new SatItem(SatItem::CloseBrace, 0, nullptr, 0);
    }
    if (c == '#') {
        ++m_pos; // records may share a line: only the terminator goes
        return nullptr;
    }
    if (c == '\0')
        sys_error(err::BadToken, "NUL byte in SAT text");
    std::size_t start = m_pos;
    auto special = [](char ch) { return ch == '#' || ch == '$' || ch == '{' || ch == '}' || ch == '\0'; };
    // Whitespace doesn't end a text item, so one item can span several values and keeps its
    // trailing space.
    while (m_pos < m_in.size() && !special(m_in[m_pos]))
        ++m_pos;
    return new SatItem(SatItem::Text, 0, m_in.data() + start, m_pos - start);
}

long SatTextStream::tell() {
    return static_cast<long>(m_pos);
}

// Looks ahead without moving m_pos. A long token is cut to fit: "abcdef" with capacity 4 gives
// "abc" and 3. At the end of input the result is empty rather than an error.
std::size_t SatTextStream::peekToken(char* buffer, std::size_t capacity) {
    std::size_t at = m_pos;
    while (at < m_in.size() && isSpace(m_in[at]))
        ++at;
    std::size_t n = 0;
    while (at < m_in.size() && !isSpace(m_in[at]) && m_in[at] != '\0' && n + 1 < capacity)
        buffer[n++] = m_in[at++];
    if (capacity)
        buffer[n] = '\0';
    return n;
}

void SatTextStream::seek(long position) {
    // The offset just past the last character is allowed, since tell() returns it once all input
    // is read.
    if (position < 0 || static_cast<std::size_t>(position) > m_in.size())
        sys_error(err::ReadError, "seek outside the text");
    m_pos = static_cast<std::size_t>(position);
}

} // namespace kernel
