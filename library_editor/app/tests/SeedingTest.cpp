// The program as built: started from its program folder with an empty
// library folder, it fills that folder from the seed folder beside it.
#include "store/LibData.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Every file below top, by its path relative to top, with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& top) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        out[fs::relative(it->path(), top).string()] = bytes.str();
    }
    return out;
}

TEST(Seeding, AnEmptyLibraryFolderIsFilledFromTheFolderBesideTheProgram) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display: run under xvfb-run -a";
    const fs::path program(PARTAVO_PROGRAM);
    const fs::path seed = program.parent_path() / "Partavo";
    const auto shipped = filesBelow(seed);
    ASSERT_FALSE(shipped.empty()) << "the build lays out no seed folder at " << seed;

    testing_support::TempHome home;
    const fs::path root = home.dataHome() / "Tarnwick" / "Tarnwick CAD" / "8.1" / "Partavo";
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ), 0);
    std::map<std::string, std::string> seeded;
    for (int i = 0; i < 300 && seeded != shipped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seeded = filesBelow(root);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(seeded.size(), shipped.size());
    EXPECT_TRUE(seeded == shipped) << "the library folder does not hold the seed";

    // What was seeded is a library the program reads.
    LibData d;
    ASSERT_TRUE(d.OpenDatabase(CString::fromUtf8((root / "示例" / "常用螺栓.std").string()), 1, 1, 1, 0));
    EXPECT_EQ(d.Type, LibType::Std);
    ASSERT_EQ(d.Fields.GetSize(), 2);
    EXPECT_EQ(d.Fields[0]->Name, CString(u"规格"));
    EXPECT_EQ(d.Entries.GetSize(), 6);
}

} // namespace
