// The regedit program, run as a child process over the test's own store.
#include "Regedit.h"
#include "files/SaveFault.h"
#include "registry/Registry.h"
#include "registry/Store.h"
#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves this for the program to declare. Handing it to the child lets regedit find the
// store through the same PROJECT_REGISTRY_DIR, XDG_CONFIG_HOME and HOME that storeFolder reads
// here.
extern char** environ;

using namespace registry;

namespace {

// Runs regedit; its standard output and error go to outputFile when given.
int runRegedit(std::vector<std::string> args, const std::string& outputFile = "") {
    // The program path becomes argv[0]. It goes in before any pointer is taken, because inserting
    // can move the strings that argv points into.
    args.insert(args.begin(), REGEDIT_PATH);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputFile.empty()) {
        // The child opens the file as descriptor 1 and then copies that to 2, in this order, so
        // both streams share one open file and append to it.
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno; anything but 0 means
    // there is no child to wait for.
    const int rc = posix_spawn(&pid, REGEDIT_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, outside the 0 to 255 an exit code can have, so a crash
    // does not pass for an expected failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// the same as an empty file.
std::string readBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// Puts the byte order mark FF FE in front and a zero byte after each char, so d becomes 64 00.
// That is UTF-16LE for ASCII alone; a two-byte UTF-8 character would come out as two characters.
std::string utf16(const std::string& utf8Ascii) {
    std::string out = "\xFF\xFE";
    for (char c : utf8Ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Opens the key if it exists and creates it otherwise, missing parents included; the caller closes
// the handle. EXPECT is used because gtest's ASSERT macros need a function returning void.
HKEY create(const char* path) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    return k;
}

// Passes on exactly the bytes given, so callers add a string's NUL themselves, as sz does. A null
// name sets the default value. A failed ASSERT leaves this helper, not the test that called it.
void set(HKEY k, const char* name, DWORD type, const std::string& data) {
    ASSERT_EQ(RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
}

std::string sz(const std::string& s) {
    return s + '\0';
}

// Strings that the export has to escape or encode: a line break, quotes and a final backslash in
// the text, a quote in a name, non-ASCII text, an empty text and the default value.
void makeStrings() {
    HKEY k = create("Software\\Test\\Strings");
    set(k, nullptr, REG_SZ, sz("Line one\r\nLine \"two\" C:\\dir\\"));
    set(k, "empty", REG_SZ, sz(""));
    set(k, "名前", REG_SZ, sz("中文 é"));
    set(k, "quote\"name", REG_SZ, sz("x"));
    RegCloseKey(k);
}

// The short dword has two bytes instead of four, so writing it as an ordinary dword would lose its
// length. The 40 bytes of long need 119 characters as a comma-separated hex list.
void makeTypes() {
    HKEY k = create("Software\\Test\\Types");
    set(k, "dw", REG_DWORD, std::string("\x2a\0\0\0", 4));
    set(k, "bin", REG_BINARY, std::string("\x00\x01\xfe\xff", 4));
    std::string longBytes;
    for (int i = 0; i < 40; ++i)
        longBytes += static_cast<char>(i);
    set(k, "long", REG_BINARY, longBytes);
    set(k, "exp", REG_EXPAND_SZ, sz("%PATH%"));
    set(k, "multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5));
    set(k, "none", REG_NONE, "");
    set(k, "q", REG_QWORD, std::string("\x01\0\0\0\0\0\0\0", 8));
    set(k, "short dword", REG_DWORD, "\x01\x02");
    RegCloseKey(k);
}

void makeTree() {
    HKEY k = create("Software\\Test\\Tree");
    RegCloseKey(create("Software\\Test\\Tree\\beta"));
    HKEY a = create("Software\\Test\\Tree\\Alpha");
    set(a, "x", REG_DWORD, std::string("\x01\0\0\0", 4));
    // The parent is spelt alpha here but was created as Alpha. Key names ignore case, so Deep
    // lands below the existing key, which keeps its first spelling.
    HKEY d = create("Software\\Test\\Tree\\alpha\\Deep");
    set(d, nullptr, REG_SZ, sz("deep"));
    RegCloseKey(create("Software\\Test\\Tree\\Gamma"));
    for (HKEY h : {k, a, d})
        RegCloseKey(h);
}

// Returns a copy, so the result does not change or vanish with the store's shared tree. A path
// that does not exist yields a placeholder key, which makes a comparison fail instead of following
// a null pointer.
Key snapshot(const std::vector<std::string>& path) {
    auto store = readStore();
    EXPECT_TRUE(store.ok());
    const Key* k = store.value().get();
    for (const auto& n : path) {
        k = k->findChild(n);
        if (!k)
            return Key("<missing>");
    }
    return *k;
}

struct ExportCase {
    const char* name;
    void (*make)();
    const char* leaf;
    const char* expectedFile;
    friend std::ostream& operator<<(std::ostream& os, const ExportCase& c) { return os << c.name; }
};

const ExportCase kExportCases[] = {
    {"strings", makeStrings, "Strings", "strings.reg"},
    {"types", makeTypes, "Types", "types.reg"},
    {"tree", makeTree, "Tree", "tree.reg"},
};

class RegeditExportTest : public ::testing::TestWithParam<ExportCase> {
protected:
    // gtest builds a new fixture object for each test, so this member exists before the body runs
    // and is destroyed after it, even when an ASSERT returns early.
    testing_support::TempHome m_home;
};

TEST_P(RegeditExportTest, ExportMatchesTheHandMadeFileAndImportGivesTheKeysBack) {
    const ExportCase& c = GetParam();
    c.make();
    const std::vector<std::string> path = {"Software", "Test", c.leaf};
    const Key original = snapshot(path);
    const auto out = m_home.tmp() / "out.reg";
    ASSERT_EQ(
        runRegedit({"/s", "/e", out.string(), std::string("HKEY_CURRENT_USER\\Software\\Test\\") + c.leaf}),
        0);
    const auto expectedPath = std::filesystem::path(REGEDIT_DATA) / c.expectedFile;
    // A comparison of bytes, so it also covers the encoding, the line ends and the order of keys
    // and values.
    EXPECT_EQ(readBytes(out), readBytes(expectedPath));

    // With the whole of Test gone, what the snapshot finds afterwards comes from the import, which
    // reads the hand-made file and not the export just written.
    ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Test"), ERROR_SUCCESS);
    ASSERT_EQ(runRegedit({"/s", "/i", expectedPath.string()}), 0);
    EXPECT_TRUE(snapshot(path) == original);
}

INSTANTIATE_TEST_SUITE_P(Files, RegeditExportTest, ::testing::ValuesIn(kExportCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RegeditTest : public ::testing::Test {
protected:
    testing_support::TempHome m_home;
};

TEST_F(RegeditTest, ExportWritesTheTopKeyAsAskedFor) {
    makeTree();
    const auto out = m_home.tmp() / "out.reg";
    ASSERT_EQ(runRegedit({"/s", "/e", out.string(), "hkey_current_user\\software\\TEST\\tree"}), 0);
    const std::string bytes = readBytes(out);
    // The path asked for keeps the caller's spelling while the keys below it keep their stored
    // one. substr(2) drops the byte order mark, which stands at the start of the file and not in
    // front of this line.
    EXPECT_NE(bytes.find(utf16("[HKEY_CURRENT_USER\\software\\TEST\\tree\\Alpha\\Deep]").substr(2)),
              std::string::npos);
}

TEST_F(RegeditTest, ExportsAreReadableByTheirOwnerOnly) {
    makeTree();
    const auto out = m_home.tmp() / "out.reg";
    // A temporary file the caller made for it, as a profile copy does.
    writeBytes(out, "");
    std::filesystem::permissions(out,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(runRegedit({"/s", "/e", out.string(), "HKEY_CURRENT_USER\\Software\\Test"}), 0);
    EXPECT_EQ(std::filesystem::status(out).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(m_home.tmp()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"out.reg"});
}

TEST_F(RegeditTest, AnExportThatCannotBeWrittenSaysSoAndLeavesNothing) {
    makeTree();
    // A folder where the file should go: the replace step fails.
    const auto out = m_home.tmp() / "out.reg";
    // A rename cannot put a file in place of a folder, and the entry inside shows afterwards that
    // the folder was neither removed nor emptied.
    std::filesystem::create_directories(out / "inside");
    const auto messages = m_home.tmp() / "messages.txt";
    EXPECT_EQ(runRegedit({"/e", out.string(), "HKEY_CURRENT_USER\\Software\\Test"}, messages.string()), 1);
    EXPECT_NE(readBytes(messages).find(out.string()), std::string::npos) << readBytes(messages);
    EXPECT_TRUE(std::filesystem::is_directory(out / "inside"));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(m_home.tmp()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"messages.txt", "out.reg"}));
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// regedit's work run in this process, its messages caught.
struct RunResult {
    int code;
    std::string messages;
};
// Calls the three-argument runRegedit, which takes open streams, instead of the helper above that
// spawns a child. Both streams go to one temporary file that vanishes when it is closed.
RunResult runHere(const std::vector<std::string>& args) {
    std::FILE* err = std::tmpfile();
    const int code = runRegedit(args, err, err);
    std::string messages(4096, '\0');
    // Going from writing to reading on one stream needs a rewind between them. The buffer takes up
    // to 4096 bytes and is then cut to what fread returned.
    std::rewind(err);
    messages.resize(std::fread(messages.data(), 1, messages.size(), err));
    std::fclose(err);
    return {code, messages};
}

// Only a failed sync of the folder comes after the rename: the file is then
// the new one, whole, and the failure is still reported.
TEST_F(RegeditTest, AnExportOrImportFailingAtAnySaveStepKeepsAWholeFileLeavesNothingAndSaysSo) {
    makeTree();
    const auto out = m_home.tmp() / "out.reg";
    writeBytes(out, "old export");
    // Collects the file's contents after each failed step. Erasing the old and the new contents at
    // the end must empty it, which allows either one at any step without knowing where the rename
    // comes.
    std::set<std::string> seen;
    const std::vector<std::string> exportArgs = {"/e", out.string(), "HKEY_CURRENT_USER\\Software\\Test"};
    const int exportSteps =
        files::failEachStep([&] { return runHere(exportArgs); },
                            [&](int step, const RunResult& run) {
                                EXPECT_EQ(run.code, 1) << "step " << step;
                                EXPECT_NE(run.messages.find(out.string()), std::string::npos)
                                    << "step " << step << ": " << run.messages;
                                seen.insert(readBytes(out));
                                EXPECT_EQ(namesIn(m_home.tmp()), std::vector<std::string>{"out.reg"})
                                    << "step " << step;
                            });
    // The checks above sit in a callback for failed steps; without a lower bound, a run with no
    // steps at all would pass unnoticed.
    EXPECT_GE(exportSteps, 4);
    ASSERT_EQ(runHere(exportArgs).code, 0);
    seen.erase("old export");
    seen.erase(readBytes(out));
    EXPECT_TRUE(seen.empty()) << "a failed export left a file that is neither the old nor the new one";

    const auto in = m_home.tmp() / "in.reg";
    writeBytes(in, "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Imported]\r\n\"v\"=dword:00000001\r\n");
    const std::string storeBefore = readBytes(storeFile());
    const auto storeNames = namesIn(storeFolder());
    const int importSteps =
        files::failEachStep([&] { return runHere({in.string()}); },
                            [&](int step, const RunResult& run) {
                                EXPECT_EQ(run.code, 1) << "step " << step;
                                EXPECT_NE(run.messages.find("registry store"), std::string::npos)
                                    << "step " << step << ": " << run.messages;
                                seen.insert(readBytes(storeFile()));
                                EXPECT_EQ(namesIn(storeFolder()), storeNames) << "step " << step;
                            });
    EXPECT_GE(importSteps, 4);
    ASSERT_EQ(runHere({in.string()}).code, 0);
    seen.erase(storeBefore);
    seen.erase(readBytes(storeFile()));
    EXPECT_TRUE(seen.empty()) << "a failed import left a store that is neither the old nor the new one";
}

TEST_F(RegeditTest, ExportOfAMissingKeyFailsAndWritesNothing) {
    const auto out = m_home.tmp() / "out.reg";
    EXPECT_EQ(runRegedit({"/s", "/e", out.string(), "HKEY_CURRENT_USER\\Nothing"}), 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    // An export without its file name returns 2, apart from the 1 of an export that was tried and
    // failed.
    EXPECT_EQ(runRegedit({"/s", "/e"}), 2);
}

struct ImportCase {
    const char* name;
    std::string file;      // bytes of the imported file
    const char* valuePath; // key checked afterwards, below HKEY_CURRENT_USER
    const char* valueName;
    // Type 0 is also REG_NONE, so a row cannot expect a value of that type.
    DWORD type;
    std::string data; // expected data; empty with type 0 = value must be missing
    friend std::ostream& operator<<(std::ostream& os, const ImportCase& c) { return os << c.name; }
};

// Each test starts with a = 1 and b = 2 in Test\Existing and s in its subkey Sub. The merge row
// writes b but looks at a, which must still be 1; the next writes B and finds b as 3, since names
// ignore case. Deleting Test\existing takes Sub with it. In the row with the doubled carriage
// return, the last CR LF is read as a plain LF and the first CR stays, which leaves one CR LF.
const ImportCase kImportCases[] = {
    {"regedit4_expand_string_is_8_bit",
     "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Test\\R4]\r\n\"e\"=hex(2):25,50,25,00\r\n", "Test\\R4", "e",
     REG_EXPAND_SZ, std::string("%P%\0", 4)},
    {"version5_utf16",
     utf16("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Test\\U]\r\n@=\"d\"\r\n"),
     "Test\\U", "", REG_SZ, std::string("d\0", 2)},
    {"utf8_with_bom",
     "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Test\\B]\n\"v\"=\"é\"\n",
     "Test\\B", "v", REG_SZ, "é" + std::string(1, '\0')},
    {"merges_into_existing_key",
     "REGEDIT4\r\n[HKEY_CURRENT_USER\\Test\\Existing]\r\n\"b\"=dword:00000003\r\n", "Test\\Existing", "a",
     REG_DWORD, std::string("\x01\0\0\0", 4)},
    {"replaces_a_value", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Test\\Existing]\r\n\"B\"=dword:00000003\r\n",
     "Test\\Existing", "b", REG_DWORD, std::string("\x03\0\0\0", 4)},
    {"deletes_a_value", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Test\\Existing]\r\n\"a\"=-\r\n", "Test\\Existing",
     "a", 0, ""},
    {"deletes_a_key", "REGEDIT4\r\n[-HKEY_CURRENT_USER\\Test\\existing]\r\n", "Test\\Existing\\Sub", "s", 0,
     ""},
    {"classes_root_lands_in_software_classes", "REGEDIT4\r\n[HKEY_CLASSES_ROOT\\.arg]\r\n@=\"x\"\r\n",
     "Software\\Classes\\.arg", "", REG_SZ, std::string("x\0", 2)},
    {"carriage_return_doubled_reads_as_crlf",
     "REGEDIT4\r\n[HKEY_CURRENT_USER\\Test\\M]\r\n@=\"a\r\r\nb\"\r\n; comment\r\n", "Test\\M", "", REG_SZ,
     std::string("a\r\nb\0", 5)},
    {"ansi_text_is_gb18030", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Test\\A]\r\n\"v\"=\"\xD6\xD0\xCE\xC4\"\r\n",
     "Test\\A", "v", REG_SZ, "\xE4\xB8\xAD\xE6\x96\x87" + std::string(1, '\0')},
    {"hex_list_continued", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Test\\H]\r\n\"h\"=hex:01,02,\\\r\n  03\r\n",
     "Test\\H", "h", REG_BINARY, "\x01\x02\x03"},
};

class RegeditImportTest : public ::testing::TestWithParam<ImportCase> {
protected:
    testing_support::TempHome m_home;
};

TEST_P(RegeditImportTest, ImportMergesAsRegeditDoes) {
    const ImportCase& c = GetParam();
    HKEY existing = create("Test\\Existing");
    set(existing, "a", REG_DWORD, std::string("\x01\0\0\0", 4));
    set(existing, "b", REG_DWORD, std::string("\x02\0\0\0", 4));
    HKEY sub = create("Test\\Existing\\Sub");
    set(sub, "s", REG_SZ, sz("s"));
    RegCloseKey(sub);
    RegCloseKey(existing);
    const auto file = m_home.tmp() / "in.reg";
    writeBytes(file, c.file);
    ASSERT_EQ(runRegedit({"/s", file.string()}), 0);

    HKEY k = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, c.valuePath, 0, KEY_READ, &k);
    if (c.type == 0) {
        // When the key itself was deleted, the open fails and that is enough; when it is still
        // there, the value must be missing from it.
        if (rc == ERROR_SUCCESS) {
            DWORD cb = 0;
            EXPECT_EQ(RegQueryValueExA(k, c.valueName, nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
            RegCloseKey(k);
        }
        return;
    }
    ASSERT_EQ(rc, ERROR_SUCCESS);
    std::string data(64, '\0');
    // cb goes in as the size of the buffer and comes back as the size of the data. The longest
    // expected value has 7 bytes; one over 64 would make the query fail.
    DWORD cb = 64, type = 0;
    ASSERT_EQ(RegQueryValueExA(k, c.valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &cb),
              ERROR_SUCCESS);
    data.resize(cb);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
    RegCloseKey(k);
}

INSTANTIATE_TEST_SUITE_P(Files, RegeditImportTest, ::testing::ValuesIn(kImportCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadImportCase {
    const char* name;
    std::string file;
    friend std::ostream& operator<<(std::ostream& os, const BadImportCase& c) { return os << c.name; }
};

// Each starts with good lines, so a half-done import would show.
const std::string kGood = "REGEDIT4\r\n[HKEY_CURRENT_USER\\Test\\New]\r\n\"n\"=dword:00000001\r\n"
                          "[-HKEY_CURRENT_USER\\Test\\Keep]\r\n";

// The lines of kGood create Test\New and delete Test\Keep, so applying them before the error is
// found would change the store. 123456789 has nine digits where a dword takes eight. The odd
// UTF-16 file has 5 bytes after its mark, and 41 alone is half a UTF-16 unit.
const BadImportCase kBadImports[] = {
    {"no_header", "[HKEY_CURRENT_USER\\Test\\New]\r\n"},
    {"stray_line", kGood + "this is not a registry line\r\n"},
    {"unterminated_text", kGood + "[HKEY_CURRENT_USER\\Test\\X]\r\n\"v\"=\"open\r\n"},
    {"bad_hex_byte", kGood + "[HKEY_CURRENT_USER\\Test\\X]\r\n\"v\"=hex:0g\r\n"},
    {"too_long_dword", kGood + "[HKEY_CURRENT_USER\\Test\\X]\r\n\"v\"=dword:123456789\r\n"},
    {"foreign_hive", kGood + "[HKEY_LOCAL_MACHINE\\Software]\r\n"},
    {"empty_key_name", kGood + "[HKEY_CURRENT_USER\\Test\\\\X]\r\n"},
    {"value_before_any_key", "REGEDIT4\r\n\"v\"=\"x\"\r\n"},
    {"odd_utf16", std::string("\xFF\xFEW\0i\0n", 7)},
    {"neither_utf8_nor_gb18030", kGood + "[HKEY_CURRENT_USER\\Test\\\x80]\r\n"},
    {"deeper_than_512_levels",
     [] {
         std::ifstream f(testing_support::fixture("hostile/reg-deep-50000-keys.reg"), std::ios::binary);
         return std::string{std::istreambuf_iterator<char>(f), {}};
     }()},
    {"odd_utf16_payload",
     "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Test\\X]\r\n\"v\"=hex(1):41\r\n"},
};

class RegeditBadImportTest : public ::testing::TestWithParam<BadImportCase> {
protected:
    testing_support::TempHome m_home;
};

TEST_P(RegeditBadImportTest, FailsAndChangesNothing) {
    // Gives the delete line in kGood a key to remove, and the comparison below a store file to
    // read.
    RegCloseKey(create("Test\\Keep"));
    const std::string storeBefore = readBytes(storeFile());
    const auto file = m_home.tmp() / "bad.reg";
    writeBytes(file, GetParam().file);
    EXPECT_EQ(runRegedit({"/s", "/i", file.string()}), 1);
    EXPECT_EQ(readBytes(storeFile()), storeBefore);
}

INSTANTIATE_TEST_SUITE_P(Files, RegeditBadImportTest, ::testing::ValuesIn(kBadImports),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegeditTest, SilentMeansNothingIsPrinted) {
    const auto bad = m_home.tmp() / "bad.reg";
    writeBytes(bad, "not a registry file\r\n");
    const auto quiet = m_home.tmp() / "quiet.txt";
    const auto loud = m_home.tmp() / "loud.txt";
    // /s drops the message but not the exit code.
    EXPECT_EQ(runRegedit({"/s", bad.string()}, quiet.string()), 1);
    EXPECT_EQ(runRegedit({bad.string()}, loud.string()), 1);
    EXPECT_EQ(readBytes(quiet), "");
    // The header belongs on the first line, so that is the line the message has to name.
    EXPECT_NE(readBytes(loud).find("line 1"), std::string::npos);
}

TEST_F(RegeditTest, MissingFileFails) {
    EXPECT_EQ(runRegedit({"/s", (m_home.tmp() / "none.reg").string()}), 1);
}

} // namespace
