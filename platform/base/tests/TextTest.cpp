/*
 * Pins the encoding conversions: a table of UTF-8 inputs with their expected UTF-16, then round
 * trips and error cases for UTF-8 output and GBK. Malformed UTF-8 and lone surrogates are expected
 * to turn into U+FFFD, whereas malformed GBK has to fail.
 */
#include "base/Text.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace base;

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    // Lets gtest print a failing case by its name.
    friend std::ostream& operator<<(std::ostream& os, const Utf8Case& c) { return os << c.name; }
};

class Utf8ToUtf16 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, Converts) {
    EXPECT_EQ(utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// The malformed cases expect one U+FFFD for the whole bad sequence, not one per byte: the three
// bytes ED A0 80 give a single one. In stray_continuation the literal is split because "\x80b"
// would be read as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToUtf16,
                         ::testing::Values(Utf8Case{"empty", "", u""},
                                           Utf8Case{"ascii", "M8 bolt", u"M8 bolt"},
                                           Utf8Case{"chinese", "主视图", u"主视图"},
                                           Utf8Case{"astral", "\xF0\x9F\x98\x80", u"\U0001F600"},
                                           Utf8Case{"stray_continuation",
                                                    "a\x80"
                                                    "b",
                                                    u"a\uFFFDb"},
                                           Utf8Case{"truncated", "a\xE4\xB8", u"a\uFFFD"},
                                           Utf8Case{"overlong", "\xC0\xAF", u"\uFFFD"},
                                           Utf8Case{"surrogate_encoded", "\xED\xA0\x80", u"\uFFFD"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16ToUtf8, RoundTripsAndReplacesLoneSurrogates) {
    EXPECT_EQ(utf16ToUtf8(u"左视图 \U0001F600"), "左视图 \xF0\x9F\x98\x80");
    // EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Gbk, RoundTripsChineseAndRejectsInvalidBytes) {
    auto gbk = utf16ToGbk(u"主视图,M8");
    ASSERT_TRUE(gbk);
    // Each Chinese character takes two bytes, while the ASCII part keeps its single bytes.
    EXPECT_EQ(gbk.value(), "\xD6\xF7\xCA\xD3\xCD\xBC,M8");
    auto back = gbkToUtf16(gbk.value());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), u"主视图,M8");

    // A lead byte without its trail byte.
    auto bad = gbkToUtf16("ab\xD6");
    ASSERT_FALSE(bad);
    // 'a' and 'b' occupy offsets 0 and 1, so the incomplete character starts at byte 2.
    EXPECT_NE(bad.error().text.find("byte 2"), std::string::npos) << bad.error().text;
}

TEST(Gbk, KeepsCharactersOutsideGbkThroughGb18030) {
    const std::u16string text = u"\U0001F600€";
    auto gbk = utf16ToGbk(text);
    ASSERT_TRUE(gbk);
    // Checks the text after the round trip and leaves the encoded bytes open.
    EXPECT_EQ(gbkToUtf16(gbk.value()).value(), text);
}
