/*
 * Holds small shared parts of the SAT text stream: tables that map integers to SAT words and back,
 * items that own their text, and a token lookahead. The lookahead uses only tell(), readChar() and
 * seek(), so it depends on those three alone. Both table lookups scan the entries in order and
 * report an unknown key through their result.
 */
#include "kernel/FileInterface.h"

#include "kernel/Allocator.h"

#include <cstring>

namespace kernel {
namespace {

constexpr EnumEntry kSense[] = {{0, "forward"}, {1, "reversed"}};
constexpr EnumEntry kSides[] = {{0, "single"}, {1, "double"}};
constexpr EnumEntry kCont[] = {{0, "out"}, {1, "in"}};
constexpr EnumEntry kReverseV[] = {{0, "forward_v"}, {1, "reverse_v"}};

} // namespace

const EnumTable sense_table{kSense, 2};
const EnumTable sidedness_table{kSides, 2};
const EnumTable containment_table{kCont, 2};
const EnumTable reverse_v_table{kReverseV, 2};

const char* EnumTable::nameOf(int value) const {
    for (int i = 0; i < count; ++i)
        if (entries[i].value == value)
            return entries[i].name;
    return nullptr;
}

// An unknown name gives false and leaves value untouched. In sense_table "reversed" gives 1; the
// comparison is case-sensitive.
bool EnumTable::valueOf(const char* name, int& value) const {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(entries[i].name, name) == 0) {
            value = entries[i].value;
            return true;
        }
    return false;
}

SatItem::SatItem(int tag, long pointer, const char* text, std::size_t length)
    : m_tag(tag), m_pointer(pointer), m_length(text ? length : 0) {
    if (text) {
        // One extra byte holds the terminator; m_length does not count it.
        m_text = static_cast<char*>(kernelAlloc(length + 1));
        std::memcpy(m_text, text, length);
        m_text[length] = '\0';
    }
}

SatItem::~SatItem() {
    kernelFree(m_text);
}

FileInterface::~FileInterface() = default;

bool FileInterface::writesSequenceNumbers() const {
    return false;
}

std::size_t FileInterface::peekToken(char* buffer, std::size_t capacity) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    long mark = tell();
    char c;
    do
        c = readChar();
    while (c && blank(c));
    std::size_t n = 0;
    // n + 1 < capacity keeps room for the terminator: a capacity of 4 cuts "plane" to "pla".
    while (c && !blank(c) && n + 1 < capacity) {
        buffer[n++] = c;
        c = readChar();
    }
    if (capacity)
        buffer[n] = '\0';
    // Going back to the mark is what makes this a lookahead, blanks included.
    seek(mark);
    return n;
}

} // namespace kernel
