/*
 * Tests command-line splitting, program starts and searches, temporary files and error texts. The
 * ProcessTest fixture puts a private bin folder at the front of PATH; stub() writes shell scripts
 * there, and a recording script reports its arguments through the file named by STUB_OUT, which
 * argvSeen() reads back. A test must wait for the child before reading that file. Environment and
 * current directory belong to the whole process: TearDown restores PATH, while tests that change
 * the directory put it back themselves.
 */
#include "process/Process.h"
#include "process/SystemError.h"
#include "process/TempFiles.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace process;

namespace {

struct SplitCase {
    const char* name;
    const char* parameters;
    std::vector<std::string> expected;
    friend std::ostream& operator<<(std::ostream& os, const SplitCase& c) { return os << c.name; }
};

const SplitCase kSplitCases[] = {
    {"blanks_separate", "  a\tb  c ", {"a", "b", "c"}},
    {"quotes_group",
     " /s /e \"my file\" \"HKEY_CURRENT_USER\\a b\"",
     {"/s", "/e", "my file", "HKEY_CURRENT_USER\\a b"}},
    {"quote_inside_an_argument", " /P\"my name\"", {"/Pmy name"}},
    {"switch_then_quoted_name", " /p \"my name\"", {"/p", "my name"}},
    {"backslashes_before_text_are_literal", "a\\\\b c\\", {"a\\\\b", "c\\"}},
    {"escaped_quote", "a\\\"b", {"a\"b"}},
    {"even_backslashes_then_quote", "\"a\\\\\" b", {"a\\", "b"}},
    {"odd_backslashes_then_quote", "\"a\\\\\\\"b\"", {"a\\\"b"}},
    {"empty_quotes", "\"\" x", {"", "x"}},
    {"doubled_quote_inside_quotes", "\"a\"\"b\"", {"a\"b"}},
    {"unclosed_quote_runs_to_the_end", "\"a b", {"a b"}},
    {"nothing", "", {}},
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, FollowsTheWindowsRules) {
    EXPECT_EQ(splitCommandLine(GetParam().parameters), GetParam().expected);
}

// The row name becomes part of the gtest name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, SplitTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string readText(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_bin = m_home.root() / "bin";
        std::filesystem::create_directories(m_bin);
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The stub folder comes first so that stubs win over installed programs, and the old PATH
        // stays behind it because the scripts need tools such as sleep.
        setenv("PATH", (m_bin.string() + ":" + m_oldPath).c_str(), 1);
        setenv("STUB_OUT", (m_home.root() / "argv.txt").c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", m_oldPath.c_str(), 1);
        unsetenv("STUB_OUT");
    }
    void stub(const std::string& name, const std::string& body, bool executable = true) {
        const auto p = m_bin / name;
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        ::chmod(p.c_str(), executable ? 0755 : 0644);
    }
    std::string argvSeen() { return readText(m_home.root() / "argv.txt"); }

    testing_support::TempHome m_home;
    std::filesystem::path m_bin;
    std::string m_oldPath;
};

TEST_F(ProcessTest, ShellExecuteSplitsTheParametersAndWaits) {
    // The sleep makes a wait that returns too early show up as missing output. printf repeats its
    // format for each argument, so the brackets show where one ends, and an empty one appears as
    // [].
    stub("recorder", "sleep 0.2; printf '[%s]' \"$@\" > \"$STUB_OUT\"; exit 3");
    SHELLEXECUTEINFOA info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = "recorder";
    info.lpParameters = " /s /e \"a \\\"b\" \"HKEY_CURRENT_USER\\x\"";
    ASSERT_TRUE(ShellExecuteExA(&info));
    EXPECT_GT(info.hInstApp, 32);
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(argvSeen(), "[/s][/e][a \"b][HKEY_CURRENT_USER\\x]");
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_FALSE(CloseHandle(info.hProcess));
}

TEST_F(ProcessTest, ArgumentVectorsReachTheProgramUntouched) {
    stub("recorder", "printf '[%s]' \"$@\" > \"$STUB_OUT\"");
    // A vector must not go through the splitting rules or a shell: the quotes, the empty argument
    // and $HOME;x have to arrive as written.
    const StartResult r = shellExecute({"recorder", {"a \"quoted\" name", "", "$HOME;x"}, "", true});
    ASSERT_GT(r.hInstApp, 32);
    WaitForSingleObject(r.hProcess, INFINITE);
    CloseHandle(r.hProcess);
    EXPECT_EQ(argvSeen(), "[a \"quoted\" name][][$HOME;x]");
}

struct FailureCase {
    const char* name;
    const char* file;
    std::intptr_t expected;
    friend std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }
};

// Success gives an hInstApp above 32, so a failure puts its error number there, at 32 or below. A
// missing folder reports file not found, not path not found.
const FailureCase kFailures[] = {
    {"missing_program", "no-such-program-here", ERROR_FILE_NOT_FOUND},
    {"not_executable", "plain-file", ERROR_ACCESS_DENIED},
    {"missing_folder", "/no/such/folder/prog", ERROR_FILE_NOT_FOUND},
    {"not_a_program", "garbage", ERROR_BAD_FORMAT},
};

class ProcessFailureTest : public ProcessTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProcessFailureTest, GivesTheErrorAsInstanceValue) {
    stub("plain-file", "true", false);
    // Has the execute bit but is neither a script nor a valid binary, so it must fail on its
    // format and not on its permissions.
    std::ofstream(m_bin / "garbage") << "\x7f"
                                     << "nothing";
    ::chmod((m_bin / "garbage").c_str(), 0755);
    SHELLEXECUTEINFOA info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = GetParam().file;
    EXPECT_FALSE(ShellExecuteExA(&info));
    EXPECT_EQ(info.hInstApp, GetParam().expected);
    EXPECT_LE(info.hInstApp, 32);
    EXPECT_EQ(info.hProcess, nullptr);
    EXPECT_TRUE(systemErrorText(static_cast<std::uint32_t>(info.hInstApp)).has_value());
}

INSTANTIATE_TEST_SUITE_P(Starts, ProcessFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Children of this process, running or zombie.
int children() {
    int count = 0;
    DIR* d = opendir("/proc");
    while (dirent* e = readdir(d)) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        // /proc also lists entries that are no processes, and a process may end during the scan;
        // both give no line and are skipped.
        if (!std::getline(stat, line))
            continue;
        // The program name stands in parentheses and may itself hold blanks or ')', so parsing
        // starts after the last one: "7 (a) b) S 42" gives state S and parent 42.
        const auto close = line.rfind(')');
        char state = 0;
        int ppid = 0;
        if (close != std::string::npos &&
            std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid())
            ++count;
    }
    closedir(d);
    return count;
}

TEST_F(ProcessTest, DetachedStartsAndClosedHandlesLeaveNoZombie) {
    stub("quick", "exit 0");
    SHELLEXECUTEINFOA detached;
    detached.lpFile = "quick";
    ASSERT_TRUE(ShellExecuteExA(&detached));
    // Without SEE_MASK_NOCLOSEPROCESS the caller gets no handle, so it has no means of its own to
    // wait for this child.
    EXPECT_EQ(detached.hProcess, nullptr);
    SHELLEXECUTEINFOA kept;
    kept.fMask = SEE_MASK_NOCLOSEPROCESS;
    kept.lpFile = "quick";
    ASSERT_TRUE(ShellExecuteExA(&kept));
    CloseHandle(kept.hProcess); // never waited
    // Both end at once; a child still listed after that is a zombie nobody reaped.
    int left = 0;
    // Polls up to 100 times at 50 ms, about 5 seconds, since reaping may come some time after the
    // close.
    for (int i = 0; i < 100 && (left = children()) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(left, 0);
}

TEST_F(ProcessTest, SearchPathNeverLooksInTheCurrentDirectory) {
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(m_home.root());
    std::ofstream("Host.exe") << "x";
    std::ofstream(m_bin / "Other.exe") << "x";
    // The empty entry, "." and "relative" all lead to or below the current directory and must be
    // passed over; only the absolute entry counts.
    setenv("PATH", (std::string(":.:relative:") + m_bin.string()).c_str(), 1);
    char buf[520];
    char* part = nullptr;
    EXPECT_EQ(SearchPathA(nullptr, "Host.exe", nullptr, sizeof buf, buf, &part), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SearchPathA(nullptr, "./Host.exe", nullptr, sizeof buf, buf, &part), 0u);
    const DWORD n = SearchPathA(nullptr, "Other", ".exe", sizeof buf, buf, &part);
    EXPECT_EQ(std::string(buf, n), (m_bin / "Other.exe").string());
    EXPECT_STREQ(part, "Other.exe");
    // Four bytes cannot hold the path, so the answer is the size with the NUL, one more than the
    // length n.
    EXPECT_EQ(SearchPathA(nullptr, "Other.exe", nullptr, 4, buf, nullptr), n + 1); // size needed
    std::filesystem::current_path(cwd);
}

TEST_F(ProcessTest, ShellExecuteDoesNotRunAProgramOfTheCurrentDirectory) {
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(m_home.root());
    std::ofstream("planted") << "#!/bin/sh\ntouch \"$STUB_OUT\"\n";
    ::chmod("planted", 0755);
    // Both entries of this PATH, the empty one and ".", mean the current directory to a POSIX
    // search, which would find the file.
    setenv("PATH", ":.", 1);
    SHELLEXECUTEINFOA info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = "planted";
    EXPECT_FALSE(ShellExecuteExA(&info));
    EXPECT_EQ(info.hInstApp, ERROR_FILE_NOT_FOUND);
    std::filesystem::current_path(cwd);
}

TEST_F(ProcessTest, TempFileNamesAreMadeInTheTemporaryFolder) {
    char dir[260];
    const DWORD n = GetTempPathA(sizeof dir, dir);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::string(dir, n), m_home.tmp().string() + "/");
    char a[260], b[260];
    ASSERT_NE(GetTempFileNameA(dir, "prf", 0, a), 0u);
    ASSERT_NE(GetTempFileNameA(dir, "prf", 0, b), 0u);
    EXPECT_STRNE(a, b);
    for (const char* p : {a, b}) {
        const std::filesystem::path path(p);
        EXPECT_EQ(path.parent_path(), m_home.tmp());
        EXPECT_EQ(path.filename().string().substr(0, 3), "prf");
        EXPECT_EQ(path.extension(), ".tmp");
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
    }
    EXPECT_EQ(GetTempFileNameA((m_home.root() / "missing").c_str(), "prf", 0, a), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // An absolute TMPDIR that is no folder makes GetTempPathA fail; it does not fall back to /tmp.
    setenv("TMPDIR", (m_home.root() / "missing").c_str(), 1);
    EXPECT_EQ(GetTempPathA(sizeof dir, dir), 0u);
}

TEST(SystemErrorTest, UnknownNumbersHaveNoText) {
    EXPECT_EQ(systemErrorText(2).value(), "The system cannot find the file specified.\r\n");
    EXPECT_FALSE(systemErrorText(123456).has_value());
}

} // namespace
