/*
 * Runs saves against real files in temporary folders and checks what is left on disk: the target's
 * content, its mode and the number of entries beside it. Failures come from SaveFault, armed
 * directly or through failEachStep, which hands each failed step's status to a callback. The
 * clean-up test fakes leftovers by putting the id of an ended process, or of this one, into file
 * names.
 */
#include "files/AtomicFile.h"
#include "files/SaveFault.h"

#include "Helpers.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using files_test::countEntries;
using files_test::readText;
using files_test::writeText;

namespace {

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    // Drops the file type from st_mode and keeps the permission, set-id and sticky bits, so a
    // plain file compares equal to 0600.
    return st.st_mode & 07777;
}

// The id of a process that has ended and been reaped.
pid_t deadPid() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    // Until it is reaped the ended child is a zombie whose id still exists, so it would not yet
    // pass for dead.
    waitpid(child, &status, 0);
    return child;
}

TEST(AtomicFile, EveryFailingStepKeepsTheOldFileAndLeavesNothing) {
    testing_support::TempDir dir;
    const fs::path target = dir.path() / "data.bin";
    writeText(target, "old content");
    const std::string bytes(200000, 'n');
    const int steps =
        files::failEachStep([&] { return files::saveFile(target, bytes, 0600); },
                            [&](int step, const base::Status& st) {
                                ASSERT_FALSE(st) << "step " << step;
                                // The message has to name the target the caller asked for, not
                                // just the temporary.
                                EXPECT_NE(st.error().text.find(target.string()), std::string::npos)
                                    << st.error().text;
                                const std::string now = readText(target);
                                // Past the rename only the folder sync can fail.
                                const bool renamed = st.error().text.rfind("saved, but", 0) == 0;
                                EXPECT_EQ(now, renamed ? bytes : "old content") << "step " << step;
                                // The one entry is the target itself; a temporary left behind
                                // would make it two.
                                EXPECT_EQ(countEntries(dir.path()), 1) << "step " << step;
                            });
    // open, write, close, reopen, fchmod, fsync, rename, open folder, fsync folder
    EXPECT_GE(steps, 9);
    EXPECT_EQ(readText(target), bytes);
}

struct ModeCase {
    const char* name;
    int oldMode; // -1: no old file
    // Handed to create: permission bits, or kKeepMode to take over the old file's mode.
    int asked;
    unsigned expected;
};

TEST(AtomicFile, TheCallerChoosesTheMode) {
    // Fixed so that the last case is predictable: 0666 without 022 gives 0644. The umask belongs
    // to the whole process, hence the restore at the end.
    const mode_t umaskWas = umask(022);
    const ModeCase cases[] = {
        {"new, private", -1, 0600, 0600},
        {"replacing a readable file, private", 0644, 0600, 0600},
        {"replacing, kept", 0604, files::AtomicFile::kKeepMode, 0604},
        {"new, kept: the umask decides", -1, files::AtomicFile::kKeepMode, 0644},
    };
    for (const auto& c : cases) {
        testing_support::TempDir dir;
        const fs::path target = dir.path() / "f";
        if (c.oldMode >= 0) {
            writeText(target, "old");
            chmod(target.c_str(), mode_t(c.oldMode));
        }
        auto f = files::AtomicFile::create(target, c.asked);
        ASSERT_TRUE(f) << c.name;
        // Group and others get no access before the commit, even where the result is 0604. A new
        // file with kKeepMode is exempt, since its expected 0644 has the bits 044 set.
        if (c.asked != files::AtomicFile::kKeepMode || c.oldMode >= 0) {
            EXPECT_EQ(modeOf(f.value().tempPath()) & 077, 0u) << c.name << ": readable while written";
        }
        ASSERT_TRUE(f.value().write("new"));
        ASSERT_TRUE(f.value().commit()) << c.name;
        EXPECT_EQ(modeOf(target), c.expected) << c.name;
    }
    umask(umaskWas);
}

TEST(AtomicFile, TemporariesNameTheirProcess) {
    testing_support::TempDir dir;
    auto f = files::AtomicFile::create(dir.path() / "report.emf");
    ASSERT_TRUE(f);
    const std::string name = f.value().tempPath().filename().string();
    EXPECT_EQ(name.rfind(".report.emf.tmp-" + std::to_string(getpid()) + "-", 0), 0u) << name;
    // f is still open, so two saves of one target overlap within one process; the process id alone
    // cannot keep their names apart.
    auto g = files::AtomicFile::create(dir.path() / "report.emf");
    ASSERT_TRUE(g);
    EXPECT_NE(g.value().tempPath(), f.value().tempPath());
}

TEST(AtomicFile, StaleTemporariesOfDeadProcessesAreRemoved) {
    testing_support::TempDir dir;
    const std::string dead = std::to_string(deadPid());
    const std::string live = std::to_string(getpid());
    struct Entry {
        std::string name;
        bool removedBesideTarget;
        // Cumulative: also true for entries the earlier call for a.sat has already removed.
        bool removedInFolder;
    };
    const Entry entries[] = {
        {".a.sat.tmp-" + dead + "-0", true, true},
        {".a.sat.tmp-" + dead + "-17", true, true},
        {".a.sat.tmp-" + live + "-0", false, false}, // a save under way
        {".b.sat.tmp-" + dead + "-3", false, true},  // another target's
        {".a.sat.tmp-" + dead + "-x", false, false}, // not our pattern
        {"a.sat.tmp-" + dead + "-1", false, false},  // not hidden
        {".a.sat.tmp-" + dead, false, false},        // no counter
        {".a.sat.tmp--1-2", false, false},           // no id
        {"a.sat", false, false},
    };
    for (const auto& e : entries)
        writeText(dir.path() / e.name, "x");
    // Counters 0 and 17 of a.sat make two. The folder sweep afterwards finds only the .b.sat entry
    // left, so it answers 1, not 3.
    EXPECT_EQ(files::removeStaleTemporaries(dir.path() / "a.sat"), 2);
    for (const auto& e : entries)
        EXPECT_EQ(fs::exists(dir.path() / e.name), !e.removedBesideTarget) << e.name;
    EXPECT_EQ(files::removeStaleTemporariesIn(dir.path()), 1);
    for (const auto& e : entries)
        EXPECT_EQ(fs::exists(dir.path() / e.name), !e.removedInFolder) << e.name;
}

TEST(AtomicFile, WriterByNameIsSynced) {
    testing_support::TempDir dir;
    const fs::path target = dir.path() / "book.xlsx";
    writeText(target, "old");
    auto f = files::AtomicFile::create(target);
    ASSERT_TRUE(f);
    // Puts a different file under the temporary's name, as a writer that takes a path may do. The
    // commit must publish what the name leads to now, not the file create made.
    fs::remove(f.value().tempPath());
    writeText(f.value().tempPath(), "written by name");
    ASSERT_TRUE(f.value().commit());
    EXPECT_EQ(readText(target), "written by name");
    EXPECT_EQ(countEntries(dir.path()), 1);
}

TEST(AtomicFile, AfterAFailedWriteNothingCommits) {
    testing_support::TempDir dir;
    const fs::path target = dir.path() / "t";
    writeText(target, "old");
    auto f = files::AtomicFile::create(target);
    ASSERT_TRUE(f);
    {
        // Armed after create, so call 1 is the first one write makes. The fault is gone again
        // before commit, which therefore has to refuse because of the earlier failure, not a new
        // one.
        files::SaveFault fault(1, ENOSPC);
        auto w = f.value().write("new");
        ASSERT_FALSE(w);
        EXPECT_EQ(w.error().code, ENOSPC);
    }
    EXPECT_FALSE(f.value().commit()) << "half a file must not replace the old one";
    EXPECT_EQ(readText(target), "old");
    // f is still in scope, so the temporary must be gone before its destructor runs.
    EXPECT_EQ(countEntries(dir.path()), 1);
}

} // namespace
