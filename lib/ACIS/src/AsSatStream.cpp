#include "ACIS/AsSatStream.h"

#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsObject.h"
#include "ACIS/CAsViewer.h"

#include <kernel/Allocator.h>
#include <kernel/EntityList.h>
#include <kernel/Outcome.h>
#include <kernel/Sat.h>
#include <kernel/Topology.h>

#include <charconv>
#include <cstring>

namespace {

// Numeric tokens are at most this long; logical words at most 51 characters.
constexpr std::size_t maxNumberLength = 199;
constexpr std::size_t maxLogicalLength = 51;

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool startsNumber(int c) {
    return (c >= '0' && c <= '9') || c == '-';
}

void appendNumber(std::string& out, double value, int precision) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    out.append(buffer, result.ptr);
    out += ' ';
}

void appendLong(std::string& out, long value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace

CAsSatStream::CAsSatStream() = default;

CAsSatStream::CAsSatStream(const char* text, std::size_t length) : m_in(text, length), m_reading(true) {}

CAsSatStream::~CAsSatStream() = default;

void CAsSatStream::readError(const char* what) const {
    kernel::sys_error(kernel::err::ReadError, std::string(what) + " at byte " + std::to_string(m_pos));
}

// A NUL is no token and no separator: nothing could consume it, so a reader
// stepping over unknown items would stand on it for ever.
void CAsSatStream::refuseNul() const {
    if (!atEnd() && peek() == 0)
        kernel::sys_error(kernel::err::BadToken, "NUL byte in SAT text at byte " + std::to_string(m_pos));
}

void CAsSatStream::skipSpace() {
    while (!atEnd() && isSpace(peek()))
        ++m_pos;
}

std::string_view CAsSatStream::readToken(std::size_t maxLength) {
    skipSpace();
    refuseNul();
    std::size_t start = m_pos;
    while (!atEnd() && !isSpace(peek()) && peek() != 0)
        ++m_pos;
    if (m_pos - start > maxLength)
        readError("over-long token");
    return m_in.substr(start, m_pos - start);
}

void CAsSatStream::writeLogical(int value, const char* falseText, const char* trueText) {
    m_out += value ? trueText : falseText;
    m_out += ' ';
}

// A word matches a text it is a prefix of, so abbreviated words read; the
// empty word (the end of the text) matches nothing.
int CAsSatStream::readLogical(const char* falseText, const char* trueText) {
    skipSpace();
    if (startsNumber(peek()))
        return readLong() != 0 ? 1 : 0;
    std::string_view word = readToken(maxLogicalLength);
    if (word.empty())
        readError("logical expected");
    auto prefixOf = [&](const char* text) {
        return text && word.size() <= std::strlen(text) && std::memcmp(text, word.data(), word.size()) == 0;
    };
    if (prefixOf(falseText))
        return 0;
    if (prefixOf(trueText))
        return 1;
    readError("unknown logical");
}

void CAsSatStream::writeEnum(int value, const kernel::EnumTable& table) {
    if (const char* name = table.nameOf(value)) {
        writeToken(name);
        return;
    }
    writeLong(value); // a value without a name reads back as a number
}

int CAsSatStream::readEnum(const kernel::EnumTable& table) {
    skipSpace();
    if (startsNumber(peek()))
        return int(readLong());
    std::string word(readToken(maxNumberLength));
    int value = 0;
    if (word.empty() || !table.valueOf(word.c_str(), value))
        readError("unknown enumeration value");
    return value;
}

void CAsSatStream::writeChar(char c) {
    m_out += c;
}

char CAsSatStream::readChar() {
    return atEnd() ? '\0' : m_in[m_pos++];
}

void CAsSatStream::writeShort(short value) {
    writeLong(value);
}

long CAsSatStream::readLong() {
    std::string_view token = readToken(maxNumberLength);
    long value = 0;
    if (token.empty())
        readError("number expected");
    if (!kernel::parseLong(token, value))
        readError("bad integer");
    return value;
}

void CAsSatStream::writeLong(long value) {
    appendLong(m_out, value);
    m_out += ' ';
}

long CAsSatStream::readLong(long& out) {
    out = readLong();
    return out;
}

void CAsSatStream::writeFloat(float value) {
    appendNumber(m_out, value, 6);
}

float CAsSatStream::readFloat() {
    return float(readDouble());
}

void CAsSatStream::writeDouble(double value) {
    appendNumber(m_out, value, 15);
}

double CAsSatStream::readDouble() {
    std::string_view token = readToken(maxNumberLength);
    double value = 0;
    if (token.empty())
        readError("number expected");
    if (!kernel::parseDouble(token, value))
        readError("bad number");
    return value;
}

void CAsSatStream::writeString(const char* text) {
    std::size_t length = text ? std::strlen(text) : 0;
    writeLong(long(length));
    m_out.append(text ? text : "", length);
    writeNewline(1);
}

// The count of a counted string and its one separator; the count must fit
// what is left of the text.
long CAsSatStream::readCount() {
    long length = readLong();
    if (atEnd())
        readError("string expected");
    ++m_pos;
    if (length < 0 || std::size_t(length) > m_in.size() - m_pos)
        readError("string length out of range");
    return length;
}

int CAsSatStream::readStringInto(char* buffer, unsigned capacity) {
    long length = readCount();
    // The text and its NUL must both fit.
    if (capacity != 0 && std::size_t(length) >= capacity)
        readError("string longer than its buffer");
    std::memcpy(buffer, m_in.data() + m_pos, std::size_t(length));
    buffer[length] = '\0';
    m_pos += std::size_t(length);
    return int(length);
}

char* CAsSatStream::readStringAlloc(int& length) {
    long count = readCount();
    auto* block = static_cast<char*>(kernel::kernelAlloc(std::size_t(count) + 1));
    std::memcpy(block, m_in.data() + m_pos, std::size_t(count));
    block[count] = '\0';
    m_pos += std::size_t(count);
    length = int(count);
    return block;
}

void CAsSatStream::writeToken(const char* text) {
    m_out += text ? text : "";
    m_out += ' ';
}

void CAsSatStream::writePosition(const kernel::SPAposition& p) {
    writeDouble(p.x());
    writeDouble(p.y());
    writeDouble(p.z());
}

kernel::SPAposition CAsSatStream::readPosition() {
    double x = readDouble();
    double y = readDouble();
    double z = readDouble();
    return {x, y, z};
}

void CAsSatStream::writeVector(const kernel::SPAvector& v) {
    writeDouble(v.x());
    writeDouble(v.y());
    writeDouble(v.z());
}

kernel::SPAvector CAsSatStream::readVector() {
    double x = readDouble();
    double y = readDouble();
    double z = readDouble();
    return {x, y, z};
}

void CAsSatStream::writePointer(long index) {
    m_out += '$';
    writeLong(index);
}

long CAsSatStream::readPointer() {
    skipSpace();
    if (peek() != '$')
        readError("pointer expected");
    ++m_pos;
    return readLong();
}

void CAsSatStream::writeHeader(long version, long records, long entities, long flags) {
    writeLong(version);
    writeLong(records);
    writeLong(entities);
    writeLong(flags);
    writeNewline(1);
}

int CAsSatStream::readHeader(long& version, long& records, long& entities, long& flags) {
    std::size_t start = m_pos;
    version = readLong();
    records = readLong();
    entities = readLong();
    flags = readLong();
    skipSpace();
    if (atEnd()) {
        m_pos = start;
        return 0;
    }
    return 1;
}

void CAsSatStream::writeIdentifier(const char* name, int level) {
    m_out += name ? name : "";
    m_out += level < 2 ? ' ' : '-';
}

int CAsSatStream::readIdentifier(char* buffer, int capacity) {
    if (capacity <= 0)
        readError("no room for a name");
    buffer[0] = '\0';
    skipSpace();
    if (atEnd())
        readError("name expected");
    std::size_t start = m_pos;
    while (!atEnd() && !isSpace(peek())) {
        refuseNul();
        ++m_pos;
    }
    std::size_t length = m_pos - start;
    if (length >= std::size_t(capacity)) {
        std::memcpy(buffer, m_in.data() + start, std::size_t(capacity) - 1);
        buffer[capacity - 1] = '\0';
        readError("over-long name");
    }
    std::memcpy(buffer, m_in.data() + start, length);
    buffer[length] = '\0';
    return int(length);
}

void CAsSatStream::writeSequence(long number) {
    m_out += '-';
    writeLong(number);
}

long CAsSatStream::readSequence() {
    skipSpace();
    if (peek() != '-')
        return -1;
    ++m_pos;
    return readLong();
}

void CAsSatStream::writeNewline(int count) {
    for (int i = 0; i < count; ++i)
        m_out += "\r\n";
}

void CAsSatStream::writeTerminator() {
    m_out += '#';
    writeNewline(1);
}

void CAsSatStream::writeOpenBrace() {
    m_out += "{ ";
}

bool CAsSatStream::readOpenBrace() {
    skipSpace();
    if (peek() != '{')
        return false;
    ++m_pos;
    return true;
}

void CAsSatStream::writeCloseBrace() {
    m_out += "} ";
}

bool CAsSatStream::readCloseBrace() {
    skipSpace();
    if (peek() != '}')
        return false;
    ++m_pos;
    return true;
}

kernel::SatItem* CAsSatStream::readItem() {
    skipSpace();
    if (atEnd())
        readError("item expected");
    switch (peek()) {
    case '$': {
        ++m_pos;
        long index = readLong();
        return new kernel::SatItem(kernel::SatItem::Pointer, index, nullptr, 0);
    }
    case '{':
        ++m_pos;
        return new kernel::SatItem(kernel::SatItem::OpenBrace, 0, nullptr, 0);
    case '}':
        ++m_pos;
        return new kernel::SatItem(kernel::SatItem::CloseBrace, 0, nullptr, 0);
    case '#':
        ++m_pos;
        while (!atEnd() && peek() != '\r' && peek() != '\n')
            ++m_pos;
        if (atEnd())
            readError("line end expected after #");
        skipSpace();
        return nullptr;
    default: {
        std::size_t start = m_pos;
        for (; !atEnd(); ++m_pos) {
            refuseNul();
            if (std::strchr("#${}", peek()))
                break;
        }
        return new kernel::SatItem(kernel::SatItem::Text, 0, m_in.data() + start, m_pos - start);
    }
    }
}

long CAsSatStream::tell() {
    return long(m_reading ? m_pos : m_out.size());
}

void CAsSatStream::seek(long position) {
    if (position < 0 || std::size_t(position) > m_in.size())
        readError("seek outside the text");
    m_pos = std::size_t(position);
}

int CAsSatStream::alwaysTrue() {
    return 1;
}

char* saveBodyToSat(kernel::BODY* body, std::size_t* length) {
    if (!body)
        failBridgeCheck();
    CAsSatStream stream;
    kernel::ENTITY_LIST list;
    list.add(body);
    checkOutcome(kernel::api_save_entity_list_file(&stream, list));
    stream.writeChar(0);
    const std::string& text = stream.written();
    char* buffer = new char[text.size()];
    std::memcpy(buffer, text.data(), text.size());
    if (length)
        *length = text.size() - 1;
    return buffer;
}

CAsObj* CAsViewer::restoreFromSat(const CDbAcisEntityData& entity) {
    lastErrorCode = 0;
    try {
        const std::string& text = entity.getSat();
        if (text.empty())
            return nullptr;
        CAsSatStream stream(text.data(), text.size());
        kernel::ENTITY_LIST list;
        kernel::outcome result = kernel::api_restore_entity_list_file(&stream, list);
        checkOutcome(result);
        if (list.count() == 1 && kernel::is_BODY(list[0])) {
            TAutoPtr<kernel::BODY, CDeleteEntity> body(static_cast<kernel::BODY*>(list[0]));
            auto* object = new CAsObj(body.get());
            body.release();
            return object;
        }
        // Anything but one body is refused; what was restored goes.
        for (kernel::ENTITY* e : list)
            CDeleteEntity::destroyQuiet(e);
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}
