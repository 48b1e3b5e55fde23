// SAT text save and restore of entity lists, through a FileInterface or a
// C stream, and the kernel's own text streams.
//
// Writing: versions 2.0 to 7.0 (record layout switched on the save version).
// Reading: text written by this kernel and by other programs from version 1.6
// on (ACIS 4 to 7 layouts, the later layouts with ids, boxes and sequence
// numbers, and the ASM layout). Unknown topology or geometry records fail
// with a message naming the record; unknown attributes are skipped.
#pragma once
#include "kernel/EntityList.h"
#include "kernel/FileInterface.h"
#include "kernel/Outcome.h"
#include "kernel/Tolerances.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace kernel {

class ENTITY;

// What a restore found in the header.
struct SatHeader {
    long version = 0;
    long records = 0;
    long entities = 0;
    long flags = 0;
    std::string productId;
    std::string kernelVersion;
    std::string date;
    double units = -1;
    double resabs = kDefaultResabs;
    double resnor = kDefaultResnor;
};

// Saves the entities of list (with everything they reach) in the save version
// in force.
outcome api_save_entity_list_file(FileInterface* stream, const ENTITY_LIST& list);
// Restores the top-level entities of a SAT text into list (appended).
outcome api_restore_entity_list_file(FileInterface* stream, ENTITY_LIST& list, SatHeader* header = nullptr);

// The same through a C stream opened in text mode.
outcome api_save_entity_list(FILE* file, bool textMode, const ENTITY_LIST& list);
outcome api_restore_entity_list(FILE* file, bool textMode, ENTITY_LIST& list, SatHeader* header = nullptr);

// The kernel's own text stream over a string (writing: it grows; reading: it
// reads the caller's bytes in place). Tokens end at any white space; numbers
// use the classic locale; the end of input is a read error.
class SatTextStream : public FileInterface {
public:
    SatTextStream();                               // writing
    explicit SatTextStream(std::string_view text); // reading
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
    long tell() override;
    void seek(long position) override;
    std::size_t peekToken(char* buffer, std::size_t capacity) override;

protected:
    // For derived streams over other byte sources.
    virtual void put(std::string_view bytes);

private:
    void skipSpace();
    std::string_view token(); // next white-space delimited token (raises at end)
    int peek() const;
    std::string m_out;
    std::string_view m_in;
    std::size_t m_pos = 0;
};

// Writes numbers the way every kernel stream does: shortest text that reads
// back to the same double, classic locale.
std::string formatDouble(double v);
// Parses a whole token as a number; false when it is not one.
bool parseDouble(std::string_view token, double& v);
bool parseLong(std::string_view token, long& v);

// Helpers for attribute classes that save and restore their own fields.
class SatWriteContext {
public:
    virtual ~SatWriteContext() = default;
    virtual FileInterface& stream() = 0;
    virtual int version() const = 0; // e.g. 600
    // Writes the index of e in the saved set ($-1 for null or not saved).
    virtual void writeEntity(const ENTITY* e) = 0;
};

class SatReadContext {
public:
    virtual ~SatReadContext() = default;
    virtual FileInterface& stream() = 0;
    virtual int version() const = 0;
    // Reads a pointer; the entity is set into *slot once all records are read.
    virtual void readEntity(ENTITY** slot) = 0;
};

} // namespace kernel
