// The SAT text channel: the token stream through which the kernel writes a
// body into SAT text in memory and reads it back, and the two routines built
// on it. Every token is followed by exactly one separator (one blank unless
// noted), so texts written here read back token for token.
//
// Reading is strict where silent misreading would hurt: numbers must be
// whole numeric tokens, counted strings must fit their buffer and the text,
// a pointer must start with "$", and the end of the text inside a token is
// a read error (the kernel's read error number, which ends the restore).
#pragma once
#include <kernel/Allocator.h>
#include <kernel/FileInterface.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kernel {
class BODY;
} // namespace kernel
class CAsObj;

class CAsSatStream : public kernel::FileInterface {
public:
    // Writing: the stream grows its own buffer.
    CAsSatStream();
    // Reading: the caller's bytes (no terminating NUL needed), read in place
    // and never written or freed.
    CAsSatStream(const char* text, std::size_t length);
    ~CAsSatStream() override;

    // What was written so far.
    const std::string& written() const { return m_out; }

    void writeLogical(int value, const char* falseText, const char* trueText) override;
    int readLogical(const char* falseText, const char* trueText) override;
    void writeEnum(int value, const kernel::EnumTable& table) override;
    int readEnum(const kernel::EnumTable& table) override;
    void writeChar(char c) override;
    char readChar() override;
    void writeShort(short value) override;
    long readLong() override;
    void writeLong(long value) override;
    long readLong(long& out) override;
    void writeFloat(float value) override;
    float readFloat() override;
    void writeDouble(double value) override;
    double readDouble() override;
    void writeString(const char* text) override;
    int readStringInto(char* buffer, unsigned capacity) override;
    char* readStringAlloc(int& length) override;
    void writeToken(const char* text) override;
    void writePosition(const kernel::SPAposition& p) override;
    kernel::SPAposition readPosition() override;
    void writeVector(const kernel::SPAvector& v) override;
    kernel::SPAvector readVector() override;
    void writePointer(long index) override;
    long readPointer() override;
    void writeHeader(long version, long records, long entities, long flags) override;
    int readHeader(long& version, long& records, long& entities, long& flags) override;
    void writeIdentifier(const char* name, int level) override;
    int readIdentifier(char* buffer, int capacity) override;
    void writeSequence(long number) override;
    long readSequence() override;
    void writeNewline(int count) override;
    void writeTerminator() override;
    void writeOpenBrace() override;
    bool readOpenBrace() override;
    void writeCloseBrace() override;
    bool readCloseBrace() override;
    kernel::SatItem* readItem() override;
    long tell() override;
    void seek(long position) override;
    int alwaysTrue() override;

private:
    void skipSpace();
    void refuseNul() const;
    bool atEnd() const { return m_pos >= m_in.size(); }
    int peek() const { return atEnd() ? -1 : static_cast<unsigned char>(m_in[m_pos]); }
    // The next token: up to a blank, a line end, a tab, a NUL or the end.
    std::string_view readToken(std::size_t maxLength);
    long readCount();
    [[noreturn]] void readError(const char* what) const;

    std::string m_out;
    std::string_view m_in;
    std::size_t m_pos = 0;
    bool m_reading = false;
};

// The body as SAT text in the save version in force, in a NUL-terminated
// buffer from new[] that the caller frees with delete[] (hold it in
// TAutoPtr<char, TDeleteArray<char>>). length, when given, receives the text's
// length without the NUL. A kernel failure throws std::exception.
char* saveBodyToSat(kernel::BODY* body, std::size_t* length = nullptr);
