/*
 * Runs .reg text through the parser and checks the keys and values that come out. regfile::parse
 * turns text into a list of operations or an error, and regfile::apply carries the operations out
 * on an empty Key that the test then looks into. Tables hold the inputs for values, 8-bit text and
 * size limits; other tests send a tree through storeText and back with Reading::Store, the mode
 * the store itself is loaded in. The tables are built at start-up in the order of the file, so a
 * string that a table uses must be defined above it.
 */
#include "registry/RegFile.h"
#include "registry/Registry.h"
#include "testing/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace registry;

namespace {

// gtest prints a failing parameter through operator<<, so a failure shows the case's name instead
// of a dump of the struct.
struct ParseCase {
    const char* name;
    std::string text;
    std::string valueName;
    DWORD type;
    std::string data;
    friend std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.name; }
};

const std::string kHead = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n";

// Data with a zero byte is built with an explicit length, because a plain literal would end there:
// c, quote, d, backslash and NUL make 5 bytes. dword:10 is hexadecimal and is stored little-endian
// as 10 00 00 00. Under the version 5 header e9,00,00,00 is U+00E9 and a NUL in UTF-16LE and comes
// out as C3 A9 00; under REGEDIT4 61,00,00 is 8-bit text and stays as it is.
const ParseCase kParseCases[] = {
    {"escapes", kHead + "\"a\\\\b\"=\"c\\\"d\\\\\"\r\n", "a\\b", REG_SZ, std::string("c\"d\\\0", 5)},
    {"unknown_escape_kept", kHead + "\"v\"=\"a\\nb\"\r\n", "v", REG_SZ, std::string("a\\nb\0", 5)},
    {"multi_line_text", kHead + "@=\"one\r\ntwo\"\r\n", "", REG_SZ, std::string("one\ntwo\0", 8)},
    {"blanks_around_equals", kHead + "\"v\" = dword:10\r\n", "v", REG_DWORD, std::string("\x10\0\0\0", 4)},
    {"utf16_payload_of_version5", kHead + "\"v\"=hex(1):e9,00,00,00\r\n", "v", REG_SZ,
     "\xC3\xA9" + std::string(1, '\0')},
    {"utf16_payload_of_regedit4", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=hex(7):61,00,00\n", "v",
     REG_MULTI_SZ, std::string("a\0\0", 3)},
    {"empty_hex", kHead + "\"v\"=hex:\r\n", "v", REG_BINARY, ""},
    {"high_type_number", kHead + "\"v\"=hex(ffff0001):01\r\n", "v", 0xffff0001u, "\x01"},
};

class RegFileParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RegFileParseTest, ReadsTheValue) {
    const ParseCase& c = GetParam();
    auto parsed = regfile::parse(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    Key root;
    ASSERT_TRUE(regfile::apply(parsed.value(), root).ok());
    const Key* k = root.findChild("K");
    ASSERT_NE(k, nullptr);
    const Value* v = k->findValue(c.valueName);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, c.type);
    EXPECT_EQ(v->data, c.data);
}

INSTANTIATE_TEST_SUITE_P(Lines, RegFileParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegFileTest, StoreTextGivesEveryValueBackByteForByte) {
    Key root;
    Key& k = root.child("Sub");
    // Holds each byte value from 0 to 255 once, so the text types also carry embedded NULs,
    // control bytes and invalid UTF-8.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // Payloads need not fit their type: a REG_DWORD of one byte and a REG_SZ without a NUL must
    // come back with the same length.
    const std::pair<DWORD, std::string> values[] = {
        {REG_SZ, std::string("plain\0", 6)},
        {REG_SZ, all},
        {REG_SZ, ""},
        {REG_EXPAND_SZ, all},
        {REG_MULTI_SZ, all},
        {REG_BINARY, all},
        {REG_DWORD, "\x01\x02\x03\x04"},
        {REG_DWORD, "\x01"},
        {REG_NONE, ""},
        {REG_SZ, std::string("x\0", 2)},
    };
    int n = 0;
    for (const auto& [type, data] : values)
        k.setValue("v" + std::to_string(n++), type, data);
    k.setValue("quote\" back\\slash [x] = y", REG_SZ, std::string("z\0", 2));
    auto parsed = regfile::parse(regfile::storeText(root), regfile::Reading::Store);
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    Key back;
    ASSERT_TRUE(regfile::apply(parsed.value(), back).ok());
    EXPECT_TRUE(back == root);
}

// 8-bit files from outside: UTF-8 when the bytes are valid UTF-8, else the
// system's 8-bit code page, GB18030; quoted text and string payloads alike.
struct EightBitCase {
    const char* name;
    std::string line;
    DWORD type;
    std::string data; // empty: the file is refused
    friend std::ostream& operator<<(std::ostream& os, const EightBitCase& c) { return os << c.name; }
};

const std::string kZhongUtf8 = "\xE4\xB8\xAD"; // U+4E2D
// The GB18030 bytes D6 D0 and the UTF-8 bytes E4 B8 AD are the same character, so both spellings
// expect kZhongUtf8. FF is valid in neither encoding, nor is 80 followed by 00, so those two files
// are refused. Plain hex is binary and is not decoded.
const EightBitCase kEightBitCases[] = {
    {"quoted_utf8", "\"v\"=\"" + kZhongUtf8 + "\"", REG_SZ, kZhongUtf8 + '\0'},
    {"quoted_gb18030", "\"v\"=\"\xD6\xD0\"", REG_SZ, kZhongUtf8 + '\0'},
    {"hex2_utf8", "\"v\"=hex(2):e4,b8,ad,00", REG_EXPAND_SZ, kZhongUtf8 + '\0'},
    {"hex2_gb18030", "\"v\"=hex(2):d6,d0,00", REG_EXPAND_SZ, kZhongUtf8 + '\0'},
    {"hex7_gb18030", "\"v\"=hex(7):d6,d0,00,61,00,00", REG_MULTI_SZ, kZhongUtf8 + std::string("\0a\0\0", 4)},
    {"quoted_neither", "\"v\"=\"\xFF\"", REG_SZ, ""},
    {"hex2_neither", "\"v\"=hex(2):80,00", REG_EXPAND_SZ, ""},
    {"binary_stays_raw", "\"v\"=hex:d6,d0", REG_BINARY, "\xD6\xD0"},
};

class EightBitTest : public ::testing::TestWithParam<EightBitCase> {};

TEST_P(EightBitTest, ReadsUtf8OrGb18030) {
    const EightBitCase& c = GetParam();
    auto parsed = regfile::parse("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n" + c.line + "\r\n");
    if (c.data.empty()) {
        EXPECT_FALSE(parsed.ok());
        return;
    }
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    Key root;
    ASSERT_TRUE(regfile::apply(parsed.value(), root).ok());
    const Value* v = root.findChild("K")->findValue("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, c.type);
    EXPECT_EQ(v->data, c.data);
}

INSTANTIATE_TEST_SUITE_P(Files, EightBitTest, ::testing::ValuesIn(kEightBitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegFileTest, TheStoreFileIsReadByteForByte) {
    // The store's own payloads are what a program wrote, not text to decode.
    auto parsed =
        regfile::parse("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=hex(2):d6,d0,00\n", regfile::Reading::Store);
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    // The last operation is the one that sets the value. Its D6 D0 00 is kept, where the default
    // reading would give E4 B8 AD 00.
    EXPECT_EQ(parsed.value().operations.back().data, std::string("\xD6\xD0\0", 3));
    // Quoted text has no fallback to GB18030 in this mode, so invalid UTF-8 refuses the file.
    EXPECT_FALSE(
        regfile::parse("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"\xD6\xD0\"\n", regfile::Reading::Store)
            .ok());
}

// deepPath(2) is HKEY_CURRENT_USER\d\d; the hive itself does not count as a level.
std::string deepPath(std::size_t levels) {
    std::string path = "HKEY_CURRENT_USER";
    for (std::size_t i = 0; i < levels; ++i)
        path += "\\d";
    return path;
}

struct BoundCase {
    const char* name;
    std::string body;
    bool accepted;
    friend std::ostream& operator<<(std::ostream& os, const BoundCase& c) { return os << c.name; }
};

// HKEY_CLASSES_ROOT stands for Software\Classes: substr(17) cuts off the 17 characters of
// HKEY_CURRENT_USER, leaving 511 levels, and 511 + 2 = 513 is one too many. The last name has
// 16383 characters in 32766 bytes and is accepted.
const BoundCase kBoundCases[] = {
    {"512_levels", "[" + deepPath(512) + "]", true},
    {"513_levels", "[" + deepPath(513) + "]", false},
    {"classes_root_counts_its_two_levels", "[HKEY_CLASSES_ROOT" + deepPath(511).substr(17) + "]", false},
    {"value_name_16383", "[HKEY_CURRENT_USER\\K]\r\n\"" + std::string(16383, 'n') + "\"=\"\"", true},
    {"value_name_16384", "[HKEY_CURRENT_USER\\K]\r\n\"" + std::string(16384, 'n') + "\"=\"\"", false},
    {"value_name_counts_characters_not_bytes",
     "[HKEY_CURRENT_USER\\K]\r\n\"" +
         [] {
             std::string s;
             for (int i = 0; i < 16383; ++i)
                 s += "\xC3\xA9";
             return s;
         }() +
         "\"=\"\"",
     true},
};

class BoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundTest, RefusesTheWholeFileBeyondTheRegistrysLimits) {
    const BoundCase& c = GetParam();
    // The valid key in front shows that one line over a limit fails the whole parse, not just its
    // own key.
    auto parsed = regfile::parse("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Before]\r\n" + c.body + "\r\n");
    EXPECT_EQ(parsed.ok(), c.accepted) << (parsed.ok() ? "" : parsed.error().text);
}

INSTANTIATE_TEST_SUITE_P(Files, BoundTest, ::testing::ValuesIn(kBoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegFileTest, AFileOf50000LevelsIsRefusedQuickly) {
    std::ifstream f(testing_support::fixture("hostile/reg-deep-50000-keys.reg"), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(f), {}};
    auto parsed = regfile::parse(bytes);
    ASSERT_FALSE(parsed.ok());
    // The message is checked as well, so a refusal for some other reason does not pass.
    EXPECT_NE(parsed.error().text.find("512 levels"), std::string::npos) << parsed.error().text;
}

TEST(RegFileTest, TheStoreKeepsTheOrderValuesWereWrittenIn) {
    std::ifstream f(testing_support::fixture("hostile/reg-value-order-changes.reg"), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(f), {}};
    auto parsed = regfile::parse(bytes);
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    Key root;
    ASSERT_TRUE(regfile::apply(parsed.value(), root).ok());
    auto names = [](const Key& hkcu) {
        std::vector<std::string> out;
        const Key* k = hkcu.findChild("Software")->findChild("Test")->findChild("Tree")->findChild("Alpha");
        for (const Value& v : k->values())
            out.push_back(v.name);
        return out;
    };
    // x comes before the default value, whose name is empty. The names are compared in order after
    // the round trip, besides the comparison of the trees.
    ASSERT_EQ(names(root), (std::vector<std::string>{"x", ""}));
    auto again = regfile::parse(regfile::storeText(root), regfile::Reading::Store);
    ASSERT_TRUE(again.ok()) << again.error().text;
    Key back;
    ASSERT_TRUE(regfile::apply(again.value(), back).ok());
    EXPECT_EQ(names(back), names(root));
    EXPECT_TRUE(back == root);
}

// A lower-case hive name is accepted, and HKEY_CLASSES_ROOT becomes two path parts below
// HKEY_CURRENT_USER. Another hive, an empty last part and the short form HKCU are errors.
TEST(RegFileTest, KeyPathsMapTheHives) {
    auto cr = regfile::splitKeyPath("hkey_classes_root\\CLSID");
    ASSERT_TRUE(cr.ok());
    EXPECT_EQ(cr.value(), (std::vector<std::string>{"Software", "Classes", "CLSID"}));
    EXPECT_FALSE(regfile::splitKeyPath("HKEY_LOCAL_MACHINE\\Software").ok());
    EXPECT_FALSE(regfile::splitKeyPath("HKEY_CURRENT_USER\\").ok());
    EXPECT_FALSE(regfile::splitKeyPath("HKCU\\Software").ok());
}

} // namespace
