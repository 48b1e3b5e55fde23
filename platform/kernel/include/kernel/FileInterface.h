// FileInterface: the token stream that SAT save and restore drive. A stream
// class derives from it; the kernel writes and reads every token through these
// operations, in this virtual order.
#pragma once
#include "kernel/Allocator.h"
#include "kernel/Math.h"

#include <cstddef>

namespace kernel {

// Names of an enumerated value in SAT ("forward"/"reversed" ...).
struct EnumEntry {
    int value;
    const char* name;
};
struct EnumTable {
    const EnumEntry* entries;
    int count;
    const char* nameOf(int value) const; // null when not in the table
    bool valueOf(const char* name, int& value) const;
};

extern const EnumTable sense_table;       // forward / reversed
extern const EnumTable sidedness_table;   // single / double
extern const EnumTable containment_table; // out / in
extern const EnumTable reverse_v_table;   // forward_v / reverse_v

// Generic SAT item of readItem, made with the kernel's allocator; free it
// with delete (it is an ACIS_OBJECT).
class SatItem : public ACIS_OBJECT {
public:
    static constexpr int Pointer = 12;
    static constexpr int OpenBrace = 15;
    static constexpr int CloseBrace = 16;
    static constexpr int Text = 18;

    SatItem(int tag, long pointer, const char* text, std::size_t length);
    ~SatItem();
    SatItem(const SatItem&) = delete;
    SatItem& operator=(const SatItem&) = delete;
    int tag() const { return m_tag; }
    long pointer() const { return m_pointer; }
    const char* text() const { return m_text ? m_text : ""; }
    std::size_t length() const { return m_length; }

private:
    int m_tag;
    long m_pointer;
    char* m_text = nullptr;
    std::size_t m_length = 0;
};

// What the kernel relies on when it reads through a stream:
// - readChar gives '\0' at the end of input (tell and seek then still work),
//   so that the kernel can look at the next token without consuming it;
// - a read operation that cannot deliver raises sys_error (err::ReadError, or
//   a more precise number); the restore then fails with that outcome;
// - readStringInto never writes more than capacity bytes, NUL included.
class FileInterface {
public:
    virtual ~FileInterface();

    virtual void writeLogical(int value, const char* falseText, const char* trueText) = 0;
    virtual int readLogical(const char* falseText, const char* trueText) = 0;
    virtual void writeEnum(int value, const EnumTable& table) = 0;
    virtual int readEnum(const EnumTable& table) = 0;
    virtual void writeChar(char c) = 0;
    // One character; '\0' at the end of input.
    virtual char readChar() = 0;
    virtual void writeShort(short value) = 0;
    virtual long readLong() = 0;
    virtual void writeLong(long value) = 0;
    // Second form: the value is also stored into out.
    virtual long readLong(long& out) = 0;
    virtual void writeFloat(float value) = 0;
    virtual float readFloat() = 0;
    virtual void writeDouble(double value) = 0;
    virtual double readDouble() = 0;
    virtual void writeString(const char* text) = 0;
    // Reads a counted string into buffer (NUL-terminated); capacity 0 means
    // unchecked. Returns the length.
    virtual int readStringInto(char* buffer, unsigned capacity) = 0;
    // Reads a counted string into a block from kernelAlloc (freed by the
    // caller with kernelFree).
    virtual char* readStringAlloc(int& length) = 0;
    virtual void writeToken(const char* text) = 0;
    virtual void writePosition(const SPAposition& p) = 0;
    virtual SPAposition readPosition() = 0;
    virtual void writeVector(const SPAvector& v) = 0;
    virtual SPAvector readVector() = 0;
    virtual void writePointer(long index) = 0;
    virtual long readPointer() = 0;
    virtual void writeHeader(long version, long records, long entities, long flags) = 0;
    // 0 when the input ends right after the four numbers (position restored).
    virtual int readHeader(long& version, long& records, long& entities, long& flags) = 0;
    virtual void writeIdentifier(const char* name, int level) = 0;
    virtual int readIdentifier(char* buffer, int capacity) = 0;
    virtual void writeSequence(long number) = 0;
    virtual long readSequence() = 0;
    virtual void writeNewline(int count) = 0;
    virtual void writeTerminator() = 0;
    virtual void writeOpenBrace() = 0;
    virtual bool readOpenBrace() = 0;
    virtual void writeCloseBrace() = 0;
    virtual bool readCloseBrace() = 0;
    // Kernel's own: whether records are written with sequence numbers.
    virtual bool writesSequenceNumbers() const;
    // Next generic item, or null after a terminator "#".
    virtual SatItem* readItem() = 0;
    virtual long tell() = 0;
    virtual void seek(long position) = 0;
    // Kernel's own: copies the next white-space delimited token into buffer
    // (at most capacity - 1 characters, NUL-terminated) without consuming it;
    // 0 at the end of input. The default works through readChar, tell, seek.
    virtual std::size_t peekToken(char* buffer, std::size_t capacity);
    virtual int alwaysTrue() { return 1; }

protected:
    FileInterface() = default;
};

} // namespace kernel
