// The kernel's SAT text stream over a string, the one token stream that
// every SAT text in memory and in files goes through.
#pragma once
#include "kernel/FileInterface.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kernel {

// How a text stream writes its tokens and how it reads them. The defaults
// are the kernel's own form; a channel with a written form of its own sets
// the fields.
struct SatTextOptions {
    // Significant digits of a written double and float; 0 writes the shortest
    // text that reads back to the same double.
    int doubleDigits = 0;
    int floatDigits = 0;
    const char* lineEnd = "\n";
    // A counted string ends its line instead of taking one blank.
    bool stringEndsLine = false;
    // An enumeration value without a name is written as its number; without
    // this the write fails.
    bool unnamedEnumAsNumber = false;
    // Reading text that may have been damaged on its way. Without it tokens
    // end at any white space and a read that finds no token or a malformed
    // one raises err::UnexpectedEnd, err::BadToken or err::TooLarge. With it:
    // - only blank, tab, CR and LF separate tokens;
    // - a NUL byte is refused wherever a read meets it (err::BadToken): no
    //   read consumes one, so a reader stepping over items would stand on it;
    // - a number has at most 199 characters and a logical word at most 51;
    // - every other failure is err::ReadError, with the byte offset;
    // - a logical word may be an abbreviation of its text; a logical or an
    //   enumeration that starts with a digit or "-" is a number;
    // - "$" of a pointer and "-" of a sequence number take the number after
    //   them; the terminator "#" of readItem ends its line.
    bool strict = false;
};

// Writing: the text grows. Reading: the caller's bytes (no terminating NUL
// needed) are read in place, never written or freed. Numbers use the
// classic locale; the end of input inside a token is a read error.
class SatTextStream : public FileInterface {
public:
    explicit SatTextStream(const SatTextOptions& options = {});
    explicit SatTextStream(std::string_view text, const SatTextOptions& options = {});
    ~SatTextStream() override;
    const std::string& text() const { return m_out; } // what was written

    void writeLogical(int value, const char* falseText, const char* trueText) override;
    int readLogical(const char* falseText, const char* trueText) override;
    void writeEnum(int value, const EnumTable& table) override;
    int readEnum(const EnumTable& table) override;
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
    void writePosition(const SPAposition& p) override;
    SPAposition readPosition() override;
    void writeVector(const SPAvector& v) override;
    SPAvector readVector() override;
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
    SatItem* readItem() override;
    long tell() override; // the read position, or the length written
    void seek(long position) override;
    std::size_t peekToken(char* buffer, std::size_t capacity) override;

protected:
    // For derived streams over other byte sources.
    virtual void put(std::string_view bytes);

private:
    bool blank(char c) const { return m_blanks[static_cast<unsigned char>(c)]; }
    bool atEnd() const { return m_pos >= m_in.size(); }
    int peek() const;
    void skipSpace();
    // The next token, up to white space (strict: or a NUL), at most
    // maxLength characters when strict; empty only at the end when strict.
    std::string_view token(std::size_t maxLength);
    void writeNumber(double value, int digits);
    long readCount(); // a counted string's length and its separator
    void refuseNul() const;
    // A read that cannot deliver: code, or err::ReadError when strict.
    [[noreturn]] void malformed(int code, const std::string& what) const;

    SatTextOptions m_options;
    const bool* m_blanks;
    std::string m_out;
    std::string_view m_in;
    std::size_t m_pos = 0;
    bool m_reading = false;
};

// Writes numbers the way every kernel stream does: shortest text that reads
// back to the same double, classic locale.
std::string formatDouble(double v);
// Parses a whole token as a number; false when it is not one.
bool parseDouble(std::string_view token, double& v);
bool parseLong(std::string_view token, long& v);

} // namespace kernel
