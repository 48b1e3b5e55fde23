/*
 * Checks how text bytes are told apart and read: IsTextUnicode judges a buffer by its zero bytes,
 * and LineReader hands out a stream in pieces that end at a line feed or at a size limit. The
 * encoding tests run from a table of byte strings, while the reader tests go through readPieces,
 * which drains an in-memory file. UTF-16 input is built with utf16le, and the pieces are compared
 * as UTF-8.
 */
#include "process/TextFiles.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace process;

namespace {

// Low byte first and no byte-order mark: U+4E2D becomes 2D 4E. A case that wants the mark adds it
// in front.
std::string utf16le(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

struct UnicodeCase {
    const char* name;
    std::string bytes;
    bool expected;
    friend std::ostream& operator<<(std::ostream& os, const UnicodeCase& c) { return os << c.name; }
};

// Text counts as UTF-16LE when at least a quarter of its units are ASCII with a zero high byte and
// at most an eighth have a zero low byte. The mostly Chinese case has 26 ASCII units of 34, and 26
// * 4 >= 34 passes. In the big-endian case all 9 low bytes are zero, so both conditions fail.
// Empty and one-byte input hold no whole unit and give false.
const UnicodeCase kUnicodeCases[] = {
    {"utf16_export",
     "\xFF\xFE" + utf16le(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\x]"), true},
    {"utf16_without_bom", utf16le(u"[HKEY_CURRENT_USER\\Software]\r\n@=\"x\""), true},
    {"utf16_mostly_chinese_with_key_lines", utf16le(u"[HKEY_CURRENT_USER\\配置]\r\n@=\"中文说明文字\""),
     true},
    {"ansi_text", "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\x]\r\n", false},
    {"utf8_chinese", "[HKEY_CURRENT_USER\\\xE9\x85\x8D\xE7\xBD\xAE]\r\n", false},
    // The length keeps the embedded NULs that are the point of the case.
    {"utf16_big_endian", std::string("\0[\0H\0K\0E\0Y\0_\0C\0U\0R", 18), false},
    {"empty", "", false},
    {"one_byte", "A", false},
};

class IsTextUnicodeTest : public ::testing::TestWithParam<UnicodeCase> {};

TEST_P(IsTextUnicodeTest, StatisticsTell) {
    const auto& c = GetParam();
    // The flag goes in as the request for the statistics test, without which the function returns
    // false at once, and comes out as the result.
    int flags = IS_TEXT_UNICODE_STATISTICS;
    EXPECT_EQ(IsTextUnicode(c.bytes.data(), static_cast<int>(c.bytes.size()), &flags), c.expected);
    EXPECT_EQ(flags, c.expected ? IS_TEXT_UNICODE_STATISTICS : 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, IsTextUnicodeTest, ::testing::ValuesIn(kUnicodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> readPieces(const std::string& bytes, TextEncoding enc) {
    std::FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    LineReader reader(f, enc);
    std::vector<std::string> pieces;
    std::string piece;
    while (reader.next(piece))
        pieces.push_back(piece);
    std::fclose(f);
    return pieces;
}

// A piece that fills up carries no line break, so a caller finds the end of a line by the "\n",
// not by the end of a piece. The last line comes back even without one.
TEST(LineReaderTest, AnsiLinesLongerThan1023BytesArriveInPieces) {
    const std::string longLine = std::string(1023, 'a') + std::string(10, 'b') + "\r\n";
    const auto pieces = readPieces(longLine + "short\r\nlast", TextEncoding::Ansi);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], std::string(1023, 'a'));
    EXPECT_EQ(pieces[1], std::string(10, 'b') + "\r\n");
    EXPECT_EQ(pieces[2], "short\r\n");
    EXPECT_EQ(pieces[3], "last");
}

// The limit counts UTF-16 units, not bytes: 1023 units of three UTF-8 bytes each give 3069 bytes.
// Only the line feed ends a piece, so both carriage returns stay.
TEST(LineReaderTest, Utf16PiecesConvertWholeEvenWhenLongerThanTheirUnits) {
    const std::u16string wide(1023, u'中');
    const auto pieces = readPieces(utf16le(wide + u"x\r\r\n" + u"é"), TextEncoding::Utf16le);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 1023u * 3); // nothing cut at 1024 bytes
    EXPECT_EQ(pieces[1], "x\r\r\n");
    EXPECT_EQ(pieces[2], "\xC3\xA9");
}

// With 2045 letters the split falls in the second piece: 1023 go into the first, and the other
// 1022 plus the first half of the pair fill the second, which must hold that half back for the
// third.
TEST(LineReaderTest, ACharacterOfTwoUnitsIsNeverCutAtThePiecesEnd) {
    const std::u16string face = u"\U0001F600";
    const std::string faceUtf8 = "\xF0\x9F\x98\x80";
    // The pair in units 1022-1023 (cut by a 1023-unit piece) and 1021-1022 (fits).
    for (const std::size_t before : {std::size_t(1022), std::size_t(1021), std::size_t(2045)}) {
        const auto pieces =
            readPieces(utf16le(std::u16string(before, u'a') + face + u"z\r\n"), TextEncoding::Utf16le);
        std::string whole;
        for (const auto& p : pieces)
            whole += p;
        EXPECT_EQ(whole, std::string(before, 'a') + faceUtf8 + "z\r\n") << before;
        EXPECT_EQ(whole.find("\xEF\xBF\xBD"), std::string::npos) << before; // no U+FFFD
    }
}

// Five bytes make two units and a lone byte; the units read before it must still be delivered.
TEST(LineReaderTest, AHalfUnitAtTheEndIsDropped) {
    const auto pieces = readPieces(utf16le(u"ab") + "c", TextEncoding::Utf16le);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], "ab");
}

} // namespace
