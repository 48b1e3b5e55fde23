// The helper runs under Node options of our choosing and from its startup
// snapshot; what it prints must be byte for byte what a plain
// `node read-dwg.mjs <drawing>` prints, on every drawing we have (the ones it
// refuses included: they must fail alike).
#include "dwg/DwgReader.h"

#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <vector>

namespace {

struct Plain {
    std::string out;
    bool ok = false;
};

// The helper as anyone would start it by hand, through the shell.
Plain plainRun(const std::filesystem::path& drawing) {
    std::string command = "node '" + (dwg::defaultHelperDir() / "read-dwg.mjs").string() + "' '" +
                          drawing.string() + "' 2>/dev/null";
    Plain p;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return p;
    char buf[65536];
    std::size_t got = 0;
    while ((got = fread(buf, 1, sizeof buf, pipe)) > 0)
        p.out.append(buf, got);
    int status = pclose(pipe);
    p.ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return p;
}

std::vector<std::string> drawings() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(testing_support::fixtureRoot() / "dwg", ec))
        if (entry.path().extension() == ".dwg")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The build makes the snapshot, so the comparison below is of the snapshot's
// start, not of a plain start with itself.
TEST(HelperSnapshotInUse, TheInstalledHelperStartsFromItsSnapshot) {
    EXPECT_FALSE(dwg::helperSnapshot().empty()) << "no current read-dwg.blob beside the helper script";
}

class HelperOutputTest : public testing::TestWithParam<std::string> {};

TEST_P(HelperOutputTest, SameBytesAsPlainNode) {
    // Both starts read one private copy: the fixtures folder may be
    // refreshed while the suite runs.
    testing_support::TempDir dir;
    const auto path = dir.path() / GetParam();
    std::filesystem::copy_file(testing_support::fixture("dwg/" + GetParam()), path);
    const Plain plain = plainRun(path);
    const auto ours = dwg::runReader(path);
    ASSERT_EQ(ours.ok(), plain.ok) << (ours.ok() ? std::string() : ours.error().text);
    if (!plain.ok)
        return;
    ASSERT_FALSE(plain.out.empty());
    EXPECT_TRUE(ours.value() == plain.out)
        << "outputs differ: " << ours.value().size() << " bytes against " << plain.out.size();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HelperOutputTest, testing::ValuesIn(drawings()), [](const auto& info) {
    std::string name = info.param.substr(0, info.param.size() - 4);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

} // namespace
