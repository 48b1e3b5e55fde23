// The helper runs under Node options of our choosing and from its startup
// snapshot; what it prints must be byte for byte what a plain
// `node read-dwg.mjs <drawing>` prints, on every drawing we have (the ones it
// refuses included: they must fail alike).
#include "dwg/DwgReader.h"

#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
    // The starts read private copies: the fixtures folder may be refreshed
    // while the suite runs. Two folders of different name lengths: a reading
    // of memory the drawing never set shows as output that changes with the
    // arguments the process got.
    testing_support::TempDir dir;
    const std::filesystem::path folders[] = {dir.path() / "a", dir.path() / std::string(77, 'b')};
    for (const auto& folder : folders) {
        std::filesystem::create_directory(folder);
        std::filesystem::copy_file(testing_support::fixture("dwg/" + GetParam()), folder / GetParam());
    }
    const Plain plain = plainRun(folders[0] / GetParam());
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.filename().string());
        const auto ours = dwg::runReader(folder / GetParam());
        ASSERT_EQ(ours.ok(), plain.ok) << (ours.ok() ? std::string() : ours.error().text);
        if (!plain.ok)
            continue;
        ASSERT_FALSE(plain.out.empty());
        EXPECT_TRUE(ours.value() == plain.out)
            << "outputs differ: " << ours.value().size() << " bytes against " << plain.out.size();
    }
}

// The reader package reads these as 3D points, past the list's end.
TEST(HelperOutput, ImageClipBoundariesAreTheirPixelPolygons) {
    int images = 0;
    for (const char* name : {"dwg/R14_Leader.dwg", "dwg/R2004_ACAD_sample_image.dwg"}) {
        SCOPED_TRACE(name);
        const auto out = dwg::runReader(testing_support::fixture(name));
        ASSERT_TRUE(out.ok()) << out.error().text;
        const auto drawing = nlohmann::json::parse(out.value());
        for (const auto& block : drawing["blocks"])
            for (const auto& e : block["entities"]) {
                if (e.value("type", "") != "IMAGE" || !e.contains("clippingBoundaryPath"))
                    continue;
                ++images;
                const auto& boundary = e["clippingBoundaryPath"];
                EXPECT_EQ(boundary.size(), e["countBoundaryPoints"].get<size_t>());
                const double width = e["imageSize"]["x"], height = e["imageSize"]["y"];
                for (const auto& p : boundary) {
                    EXPECT_FALSE(p.contains("z"));
                    EXPECT_GE(p["x"].get<double>(), -0.5);
                    EXPECT_LE(p["x"].get<double>(), width - 0.5);
                    EXPECT_GE(p["y"].get<double>(), -0.5);
                    EXPECT_LE(p["y"].get<double>(), height - 0.5);
                }
            }
    }
    EXPECT_EQ(images, 6);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HelperOutputTest, testing::ValuesIn(drawings()), [](const auto& info) {
    std::string name = info.param.substr(0, info.param.size() - 4);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

} // namespace
