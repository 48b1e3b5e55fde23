/*
 * Checks the .reg text code on key trees in memory, with no store file involved. Text goes through
 * regfile::parse, and regfile::apply then replays the result on a Key that starts empty. One set
 * of cases fixes what given lines must read as; the round trip feeds storeText's own output back
 * in and compares whole trees. Key paths are checked on their own through splitKeyPath.
 */
#include "registry/RegFile.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

using namespace registry;

namespace {

struct ParseCase {
    const char* name;
    std::string text;
    std::string valueName;
    DWORD type;
    std::string data;
    friend std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.name; }
};

// Must stay above kParseCases, whose initialisers copy it: within one file, such objects are
// initialised in the order they are defined.
const std::string kHead = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n";

// In utf16_payload_of_version5 the bytes e9,00,00,00 are the UTF-16 units 00E9 and 0000, kept as
// C3 A9 00; under the REGEDIT4 header 61,00,00 stays byte for byte.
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
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // Includes data that plain quoted text or a dword: line cannot carry: text without a final
    // NUL, bytes that are not UTF-8, a REG_DWORD of one byte.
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
    auto parsed = regfile::parse(regfile::storeText(root));
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    Key back;
    ASSERT_TRUE(regfile::apply(parsed.value(), back).ok());
    EXPECT_TRUE(back == root);
}

// Hive names match in any letter case, and HKEY_CLASSES_ROOT becomes Software\Classes. Another
// hive, a trailing backslash and the short form HKCU are errors.
TEST(RegFileTest, KeyPathsMapTheHives) {
    auto cr = regfile::splitKeyPath("hkey_classes_root\\CLSID");
    ASSERT_TRUE(cr.ok());
    EXPECT_EQ(cr.value(), (std::vector<std::string>{"Software", "Classes", "CLSID"}));
    EXPECT_FALSE(regfile::splitKeyPath("HKEY_LOCAL_MACHINE\\Software").ok());
    EXPECT_FALSE(regfile::splitKeyPath("HKEY_CURRENT_USER\\").ok());
    EXPECT_FALSE(regfile::splitKeyPath("HKCU\\Software").ok());
}

} // namespace
