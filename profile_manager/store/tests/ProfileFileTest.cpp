#include "StoreFixture.h"

namespace {

struct RewriteCase {
    const char* name;
    std::string in;
    std::string out;
    // GoogleTest prints a parameter through this operator, so a failure shows the case name
    // instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const RewriteCase& c) { return os << c.name; }
};

// Three rules are pinned here. Only the first match in a line is exchanged, letter case must match
// exactly, and a quoted value of exactly one control character (0x1A or 0x7F) is emptied, while
// two of them stay.
const RewriteCase kRewriteCases[] = {
    {"key_line", "[HKEY_CURRENT_USER\\R\\Old\\Sub]\r\n", "[HKEY_CURRENT_USER\\R\\Brand New\\Sub]\r\n"},
    {"first_occurrence_only", "\"R\\Old\"=\"R\\Old\"\r\n", "\"R\\Brand New\"=\"R\\Old\"\r\n"},
    {"exact_case_only", "[HKEY_CURRENT_USER\\r\\old]\r\n", "[HKEY_CURRENT_USER\\r\\old]\r\n"},
    {"no_path", "\"v\"=dword:00000001\r\n", "\"v\"=dword:00000001\r\n"},
    {"lone_control_character_goes", "\"v\"=\"\x1a\"\r\n", "\"v\"=\"\"\r\n"},
    {"lone_delete_character_goes", "@=\"\x7f\"\r\n", "@=\"\"\r\n"},
    {"lone_letter_stays", "\"v\"=\"x\"\r\n", "\"v\"=\"x\"\r\n"},
    {"two_characters_stay", "\"v\"=\"\x1a\x1a\"\r\n", "\"v\"=\"\x1a\x1a\"\r\n"},
    {"doubled_carriage_return_kept", "@=\"a\r\r\n", "@=\"a\r\r\n"},
    {"line_grows_past_1024_bytes", "[" + std::string(1000, 'x') + "R\\Old]\r\n",
     "[" + std::string(1000, 'x') + "R\\Brand New]\r\n"},
};

class RewriteTest : public StoreFixture, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(RewriteTest, ExchangesTheFirstPathOfEachLine) {
    const auto& c = GetParam();
    CProfileStore store(kRoot);
    const auto in = m_home.root() / "in.arg";
    const auto out = m_home.root() / "out.arg";
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (bool wide : {false, true}) {
        writeBytes(in, wide ? utf16(header + c.in) : header + c.in);
        ASSERT_TRUE(store.RewriteKeyPaths(in.string(), out.string(), "R\\Old", "R\\Brand New"));
        // Always written as 8-bit text, whatever came in.
        EXPECT_EQ(readBytes(out), header + c.out) << (wide ? "UTF-16 input" : "8-bit input");
    }
}

// The case name becomes part of the test name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, RewriteTest, ::testing::ValuesIn(kRewriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFixture, RewriteFailsOnlyWhenAFileWontOpen) {
    CProfileStore store(kRoot);
    const auto in = m_home.root() / "in.arg";
    writeBytes(in, "x\r\n");
    EXPECT_FALSE(
        store.RewriteKeyPaths((m_home.root() / "none").string(), (m_home.root() / "o").string(), "a", "b"));
    EXPECT_FALSE(store.RewriteKeyPaths(in.string(), (m_home.root() / "no" / "dir").string(), "a", "b"));
    // The missing input must make the call fail without leaving an output file behind.
    EXPECT_FALSE(std::filesystem::exists(m_home.root() / "o"));
}

TEST_F(StoreFixture, AUtf16FileWithoutByteOrderMarkKeepsItsFirstCharacter) {
    CProfileStore store(kRoot);
    const auto in = m_home.root() / "in.arg";
    const auto out = m_home.root() / "out.arg";
    // Cutting two bytes removes the byte-order mark, so only the statistics test can tell the
    // encoding. The reader must then start at offset 0, or the W of the header is lost.
    writeBytes(in, utf16("Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\x]\r\n").substr(2));
    ASSERT_TRUE(store.RewriteKeyPaths(in.string(), out.string(), "", ""));
    EXPECT_EQ(readBytes(out), "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\x]\r\n");
}

struct ParseCase {
    const char* name;
    std::string body; // after the header; {root} is the store's root
    bool found;
    const char* profile;
    std::string description;
    friend std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.name; }
};

const ParseCase kParseCases[] = {
    {"plain", "[HKEY_CURRENT_USER\\{root}\\P1]\r\n@=\"hello\"\r\n", true, "P1", "hello"},
    {"sub_key_line_gives_the_profile", "[HKEY_CURRENT_USER\\{root}\\P1\\Sub]\r\n@=\"x\"\r\n", true, "P1",
     "x"},
    {"escaped_quote", "[HKEY_CURRENT_USER\\{root}\\P]\r\n@=\"say \\\"hi\\\"\"\r\n", true, "P", "say \"hi\""},
    {"escaped_backslashes", "[HKEY_CURRENT_USER\\{root}\\P]\r\n@=\"C:\\\\dir\\\\\"\r\n", true, "P",
     "C:\\dir\\"},
    {"multi_line_with_doubled_carriage_return",
     "[HKEY_CURRENT_USER\\{root}\\P]\r\n@=\"one\r\r\ntwo\r\r\n\"\r\n", true, "P", "one\r\ntwo\r\n"},
    {"named_values_after_it_stay_out",
     "[HKEY_CURRENT_USER\\{root}\\P]\r\n@=\"d\"\r\n\"v\"=\"quoted \\\"x\\\"\"\r\n", true, "P", "d"},
    {"no_closing_quote_ends_at_the_next_key",
     "[HKEY_CURRENT_USER\\{root}\\P]\r\n@=\"broken\r\nmore\r\n[HKEY_CURRENT_USER\\{root}\\P\\S]\r\n", true,
     "P", "broken\r\nmore"},
    {"no_closing_quote_keeps_the_next_key_out",
     "[HKEY_CURRENT_USER\\{root}\\P]\r\n@=\"broken\r\n[HKEY_CURRENT_USER\\{root}\\P\\S]\r\n\"v\"=\"x\"\r\n",
     true, "P", "broken"},
    {"a_bracketed_line_inside_the_text_stays",
     "[HKEY_CURRENT_USER\\{root}\\P]\r\n@=\"a\r\r\n[note]\r\r\nb\"\r\n", true, "P", "a\r\n[note]\r\nb"},
    {"mostly_chinese",
     "[HKEY_CURRENT_USER\\{root}\\P]\r\n@=\"" +
         [] {
             std::string s;
             for (int i = 0; i < 416; ++i)
                 s += "\xE4\xB8\xAD";
             return s;
         }() +
         "\"\r\n",
     true, "P",
     [] {
         std::string s;
         for (int i = 0; i < 416; ++i)
             s += "\xE4\xB8\xAD";
         return s;
     }()},
    {"no_default_value", "[HKEY_CURRENT_USER\\{root}\\P]\r\n\"v\"=\"x\"\r\n", true, "P", ""},
    {"the_roots_own_line_is_passed_over",
     "[HKEY_CURRENT_USER\\{root}]\r\n@=\"cur\"\r\n\r\n[HKEY_CURRENT_USER\\{root}\\Q]\r\n@=\"q\"\r\n", true,
     "Q", "q"},
    {"a_sibling_root_is_no_profile", "[HKEY_CURRENT_USER\\{root}Old\\X]\r\n", false, "", ""},
    {"another_root", "[HKEY_CURRENT_USER\\Software\\Else\\P]\r\n@=\"d\"\r\n", false, "", ""},
    {"root_in_other_case", "[HKEY_CURRENT_USER\\software\\test\\R1\\Profiles\\P]\r\n", false, "", ""},
    {"long_description_in_pieces",
     "[HKEY_CURRENT_USER\\{root}\\P]\r\n@=\"" + std::string(3000, 'd') + "\"\r\n", true, "P",
     std::string(3000, 'd')},
};

class ParseTest : public StoreFixture, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ParseTest, FindsNameAndDescription) {
    const auto& c = GetParam();
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n" + c.body;
    // The search starts from the front after each exchange, so it ends only because kRoot does not
    // itself contain {root}.
    for (std::size_t at; (at = text.find("{root}")) != std::string::npos;)
        text.replace(at, 6, kRoot);
    // The root key has to exist before the store is built, since a root that cannot be opened is
    // refused.
    registry::RegCloseKey(key(kRoot));
    CProfileStore store(kRoot);
    const auto file = m_home.root() / "p.arg";
    for (bool wide : {false, true}) {
        writeBytes(file, wide ? utf16(text) : text);
        // The old contents prove that a file without a matching profile clears both results.
        std::string name = "stale", description = "stale";
        EXPECT_EQ(store.ParseProfileFile(file.string(), name, description), c.found);
        EXPECT_EQ(name, c.profile);
        EXPECT_EQ(description, c.description) << (wide ? "UTF-16" : "8-bit");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
