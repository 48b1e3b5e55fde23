// The store file under several writers, killed writers and damage.
#include "registry/Store.h"
#include "files/SaveFault.h"
#include "registry/Registry.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

using namespace registry;

namespace {

// A file that can't be opened gives an empty string, and binary mode keeps carriage returns and
// NULs as stored.
std::string readBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Creates the key when it is missing and answers the first failing call's code, so a test can
// compare a store error directly. No handle outlives the call.
LONG setDword(const char* key, const std::string& name, DWORD v) {
    HKEY k = nullptr;
    LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    rc = RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    RegCloseKey(k);
    return rc;
}

class StoreTest : public ::testing::Test {
protected:
    testing_support::TempHome m_home;
};

TEST_F(StoreTest, LivesUnderTheConfigFolderUnlessTheSettingSaysOtherwise) {
    EXPECT_EQ(storeFile(), m_home.configHome() / "platform-registry" / "HKCU.reg");
    // The setting changes after storeFile() has already answered once, so the next check also
    // shows that the path is not fixed at first use.
    setenv("PROJECT_REGISTRY_DIR", (m_home.root() / "elsewhere").c_str(), 1);
    EXPECT_EQ(storeFile(), m_home.root() / "elsewhere" / "HKCU.reg");
    ASSERT_EQ(setDword("K", "v", 1), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(m_home.root() / "elsewhere" / "HKCU.reg"));
    // The environment belongs to the whole process, so a later test in it would otherwise look for
    // its store here.
    unsetenv("PROJECT_REGISTRY_DIR");
}

TEST_F(StoreTest, ADamagedStoreIsNeverOverwritten) {
    std::filesystem::create_directories(storeFolder());
    // The header and the key line are well formed; only the value's data is bad, since "zz" is not
    // a pair of hex digits.
    const std::string damaged = "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:zz\n";
    { std::ofstream(storeFile(), std::ios::binary) << damaged; }
    EXPECT_EQ(setDword("B", "v", 1), ERROR_BADDB);
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_READ, &k), ERROR_BADDB);
    // A transaction that can't read the store reports it twice: at once through status(), and
    // again from commit(), which must not replace the file.
    Transaction tx;
    EXPECT_EQ(tx.status(), ERROR_BADDB);
    EXPECT_EQ(tx.commit(), ERROR_BADDB);
    EXPECT_EQ(readBytes(storeFile()), damaged);
}

TEST_F(StoreTest, AWriteFailingAtAnyStepKeepsAWholeStoreLeavesNothingAndSaysSo) {
    // A successful write comes first, so every failure below has a complete earlier store to
    // preserve.
    ASSERT_EQ(setDword("K", "v", 1), ERROR_SUCCESS);
    const std::string before = readBytes(storeFile());
    std::string after;
    const int steps = files::failEachStep(
        [&] { return setDword("K", "w", 2); },
        [&](int step, LONG rc) {
            EXPECT_EQ(rc, ERROR_CANTWRITE) << "step " << step;
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(storeFolder()))
                names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            // The exact list catches a leftover temporary file as an extra name. It is sorted
            // first because directory iteration has no fixed order.
            EXPECT_EQ(names, (std::vector<std::string>{"HKCU.reg", "HKCU.reg.lock"})) << "step " << step;
            const std::string now = readBytes(storeFile());
            // Only a failed sync of the folder comes after the rename.
            if (now != before)
                after = now;
            // The first changed content becomes `after`, so it passes here by construction; later
            // steps must match it or `before`. Whether `after` is the right content is settled
            // below, against a write that succeeds.
            EXPECT_TRUE(now == before || now == after) << "step " << step;
        });
    // Guards against passing without any failure having been tried.
    EXPECT_GE(steps, 4);
    ASSERT_EQ(setDword("K", "w", 2), ERROR_SUCCESS);
    EXPECT_TRUE(after.empty() || after == readBytes(storeFile()));
    // The mask keeps just the nine permission bits, which must be exactly 0600: nothing for group
    // or others.
    EXPECT_EQ(std::filesystem::status(storeFile()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(StoreTest, ValuesOfEveryKindReadBackAfterAWrite) {
    HKEY k = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Kinds", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
        ERROR_SUCCESS);
    // Explicit lengths carry NULs that a plain C string would lose. "lines" has ten written
    // characters, the last a NUL, and its length of 11 also takes in the literal's own terminator,
    // so it ends in two NULs.
    const std::pair<const char*, std::string> values[] = {
        {"lines", std::string("a\r\nb\n\"c\"\\\0", 11)},
        {"no terminator", "abc"},
        {"inner nul", std::string("a\0b\0", 4)},
        {"not utf8", "\xff\xfe\0"},
        {"", std::string("default\0", 8)},
    };
    for (const auto& [name, data] : values)
        ASSERT_EQ(RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    // Read through a fresh parse of the file, not the writer's cache.
    const std::string text = readBytes(storeFile());
    // The key handle stays open while the file is replaced by a new one with the same bytes, so
    // the queries below must cope with that too.
    std::filesystem::remove(storeFile());
    { std::ofstream(storeFile(), std::ios::binary) << text; }
    for (const auto& [name, data] : values) {
        // 32 bytes exceed the longest value, 11. The query turns cb from the buffer's capacity
        // into the stored size, and cutting the buffer to it makes the comparison cover length and
        // trailing NULs.
        std::string got(32, '\0');
        DWORD cb = 32, type = 0;
        ASSERT_EQ(RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(got.data()), &cb),
                  ERROR_SUCCESS)
            << name;
        got.resize(cb);
        EXPECT_EQ(got, data) << name;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    }
    RegCloseKey(k);
}

// All 6 x 60 = 360 values have distinct names, p0_0 to p5_59, in one key of one file. A writer
// saving over a stale copy would therefore show up as a missing name.
TEST_F(StoreTest, ProcessesWritingAtOnceLoseNoWrite) {
    constexpr int kProcesses = 6;
    constexpr int kWrites = 60;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kWrites; ++i)
                failures += setDword("Shared", "p" + std::to_string(p) + "_" + std::to_string(i), i) != 0;
            // _exit skips destructors and exit handlers, so the child neither tears down the
            // fixture it shares with the parent nor runs on into the test runner.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Shared", 0, KEY_READ, &k), ERROR_SUCCESS);
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kWrites; ++i) {
            // cb is both input and output, so it is set afresh for each query.
            DWORD v = 0, cb = 4;
            const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
            ASSERT_EQ(RegQueryValueExA(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb),
                      ERROR_SUCCESS)
                << name;
            EXPECT_EQ(v, static_cast<DWORD>(i));
        }
    RegCloseKey(k);
}

// A child rewrites a large store again and again, every value of a round
// holding the round's number; it is killed at varying moments. What is left
// must always be one whole round.
TEST_F(StoreTest, AWriterKilledMidWriteLeavesTheOldStore) {
    constexpr int kValues = 200; // of 20 kB each, so that most of a round is spent writing
    for (int attempt = 0; attempt < 8; ++attempt) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The loop has no end; only the parent's SIGKILL stops the child.
            for (DWORD round = 1;; ++round) {
                // Opened before the key is touched, so that all 200 values reach the file in a
                // single commit. Written one by one, a kill could leave values of two rounds side
                // by side.
                Transaction tx;
                HKEY k = nullptr;
                RegCreateKeyExA(HKEY_CURRENT_USER, "Big", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                nullptr);
                // The round number leads the text, so round 12 stores "12xxx..." and values of
                // different rounds never compare equal.
                const std::string data = std::to_string(round) + std::string(20000, 'x');
                for (int i = 0; i < kValues; ++i) {
                    const std::string name = "v" + std::to_string(i);
                    RegSetValueExA(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                   static_cast<DWORD>(data.size() + 1));
                }
                RegCloseKey(k);
                tx.commit();
            }
        }
        // The delay grows from 30 ms to 30 + 7 x 23 = 191 ms, spreading the kills over different
        // points of a round.
        usleep(static_cast<useconds_t>(30000 + attempt * 23000));
        kill(pid, SIGKILL);
        int status = 0;
        // The kill takes effect asynchronously; waiting makes sure the child is gone before its
        // store is read.
        waitpid(pid, &status, 0);

        auto store = readStore();
        ASSERT_TRUE(store.ok()) << store.error().text;
        const Key* big = store.value()->findChild("Big");
        if (!big)
            continue; // killed before its first round was written
        // The count catches a store cut short, the comparison below one that mixes rounds. The
        // store carries over between attempts, so a child killed before its first commit leaves an
        // earlier attempt's round.
        ASSERT_EQ(big->values().size(), static_cast<std::size_t>(kValues));
        const std::string first = big->values().front().data;
        for (const Value& v : big->values())
            ASSERT_EQ(v.data, first);
    }
    // The next writer clears the killed writers' temporary files.
    ASSERT_EQ(setDword("After", "v", 1), ERROR_SUCCESS);
    for (const auto& entry : std::filesystem::directory_iterator(storeFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
}

TEST_F(StoreTest, ChangesOfAnotherProcessAreSeen) {
    ASSERT_EQ(setDword("Seen", "v", 1), ERROR_SUCCESS);
    HKEY k = nullptr;
    // This handle is opened once and kept through all rounds, so each query must notice a file
    // changed since the handle was opened and since the previous query.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Seen", 0, KEY_READ, &k), ERROR_SUCCESS);
    for (DWORD round = 2; round < 6; ++round) {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(setDword("Seen", "v", round) == ERROR_SUCCESS ? 0 : 1);
        int status = 0;
        // The child has finished its write before the parent queries, so an old value can't be
        // blamed on timing.
        waitpid(pid, &status, 0);
        DWORD v = 0, cb = 4;
        ASSERT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb),
                  ERROR_SUCCESS);
        EXPECT_EQ(v, round); // same size, same inode maybe, same coarse time: still seen
    }
    RegCloseKey(k);
}

} // namespace
