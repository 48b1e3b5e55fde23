// Reading text files the way the profile files are read: the encoding guess
// and line-by-line reading of UTF-16LE and 8-bit text in pieces of at most
// 1023 units, as fgetws and fgets into 1024-unit buffers give them.
// UTF-16 is handled as 16-bit units, never as wchar_t (4 bytes here).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace process {

inline constexpr int IS_TEXT_UNICODE_STATISTICS = 0x0002;

// The statistics test of IsTextUnicode, the only one offered: true when the
// bytes look like UTF-16LE text (many units with a zero high byte, almost no
// zero low byte). 8-bit text without NUL bytes never passes. With lpiResult,
// it must ask for IS_TEXT_UNICODE_STATISTICS and gets it back or 0.
bool IsTextUnicode(const void* lpv, int iSize, int* lpiResult);

enum class TextEncoding { Utf16le, Ansi };

// Reads lines from an open file at its current position. A piece ends after
// a line feed or after 1023 units (1022 when the 1023rd would split a
// surrogate pair); a longer line arrives in several pieces.
class LineReader {
public:
    LineReader(std::FILE* file, TextEncoding encoding) : m_file(file), m_encoding(encoding) {}

    // The next piece, as UTF-8 text (UTF-16 converted; unpaired surrogates
    // become U+FFFD); false when nothing is left.
    bool next(std::string& piece);

    static constexpr std::size_t kPieceUnits = 1023;

private:
    std::FILE* m_file;
    TextEncoding m_encoding;
    char16_t m_pending = 0; // the first half of a surrogate pair cut by the piece's end
};

} // namespace process
