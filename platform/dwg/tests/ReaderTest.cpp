// The helper process: real drawings come back as JSON, and every way the
// helper can fail (missing, hanging, flooding, crashing, garbage) comes back
// as an error instead of a hang or a crash.
#include "dwg/DwgReader.h"
#include "dwg/Scene.h"

#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

TEST(DwgReaderTest, EveryFixtureReadsOrFailsCleanly) {
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testing_support::fixture("dwg"))) {
        if (entry.path().extension() != ".dwg")
            continue;
        auto d = dwg::readDrawing(entry.path());
        if (d) {
            ++read;
            dwg::vectorizeActiveLayout(*d.value()); // must not throw or crash
        } else {
            EXPECT_NE(d.error().code, dwg::TimedOut) << entry.path().filename();
        }
    }
    EXPECT_GT(read, 20); // the reader handles R14 to 2018
}

TEST(DwgReaderTest, ANonDrawingFails) {
    auto d = dwg::readDrawing(testing_support::fixture("images/pillow_hopper.png"));
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().code, dwg::HelperFailed);
}

// Node's variables in the caller's environment are not the helper's: a
// NODE_OPTIONS that would load a missing module leaves the reading as it is.
TEST(DwgReaderTest, TheCallersNodeVariablesDoNotReachTheHelper) {
    const auto path = testing_support::fixture("dwg/R2000_Line.dwg");
    const auto clean = dwg::runReader(path);
    ASSERT_TRUE(clean.ok()) << clean.error().text;
    ::setenv("NODE_OPTIONS", "--require /nonexistent/preload.js", 1);
    ::setenv("NODE_PATH", "/nonexistent", 1);
    const auto withThem = dwg::runReader(path);
    ::unsetenv("NODE_OPTIONS");
    ::unsetenv("NODE_PATH");
    ASSERT_TRUE(withThem.ok()) << withThem.error().text;
    EXPECT_TRUE(withThem.value() == clean.value());
}

struct HelperCase {
    const char* name;
    const char* script; // body of read-dwg.mjs; null: no script at all
    const char* node;
    int timeoutMs;
    size_t cap;
    int expected;
    friend std::ostream& operator<<(std::ostream& os, const HelperCase& c) { return os << c.name; }
};

class HelperFailureTest : public testing::TestWithParam<HelperCase> {};

TEST_P(HelperFailureTest, GivesAnError) {
    const auto& c = GetParam();
    testing_support::TempDir dir;
    if (c.script)
        std::ofstream(dir.path() / "read-dwg.mjs") << c.script;
    dwg::ReaderOptions options;
    options.helperDir = dir.path();
    options.node = c.node;
    options.timeout = std::chrono::milliseconds(c.timeoutMs);
    options.outputCap = c.cap;
    auto start = std::chrono::steady_clock::now();
    auto d = dwg::readDrawing(testing_support::fixture("dwg/R2000_Line.dwg"), options);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().code, c.expected) << d.error().text;
    // Killed at the limit, not left to run.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

const HelperCase kHelperCases[] = {
    {"no_script", nullptr, "node", 5000, 1 << 20, dwg::HelperMissing},
    {"no_node", "", "no-such-node-program", 5000, 1 << 20, dwg::HelperMissing},
    {"hangs", "setInterval(() => {}, 1000);", "node", 700, 1 << 20, dwg::TimedOut},
    {"hangs_printing", "setInterval(() => process.stdout.write('x'), 10);", "node", 700, 1 << 20,
     dwg::TimedOut},
    {"floods", "import { writeSync } from 'node:fs'; const s = 'x'.repeat(65536); for (;;) writeSync(1, s);",
     "node", 10000, 1 << 20, dwg::OutputTooLarge},
    {"fails", "process.stderr.write('bad'); process.exit(4);", "node", 5000, 1 << 20, dwg::HelperFailed},
    {"crashes", "process.kill(process.pid, 'SIGSEGV');", "node", 5000, 1 << 20, dwg::HelperFailed},
    {"prints_garbage", "process.stdout.write('{not json');", "node", 5000, 1 << 20, dwg::BadOutput},
    {"prints_wrong_shape", "process.stdout.write('[1,2,3]');", "node", 5000, 1 << 20, dwg::BadOutput},
};

INSTANTIATE_TEST_SUITE_P(Helpers, HelperFailureTest, testing::ValuesIn(kHelperCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
