#include "HelperSnapshot.h"
#include "base/RetryOnSignal.h"
#include "dwg/DwgReader.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace dwg {

namespace {

// Searches PATH only, skipping empty and relative entries, so a drawing's
// folder or the current folder can never supply the program.
std::string findOnPath(const std::string& program) {
    // A name with a slash is taken as a path and is not searched for.
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = getenv("PATH");
    std::string all = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The bound is inclusive so that start can equal the length after a trailing colon. For
    // "/a:/b" start goes 0, 3, 6 and the loop ends.
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos)
            end = all.size();
        std::string dir = all.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Owns one descriptor. Copying is deleted because two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset() {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

} // namespace

// Node's variables are of no use to the helper, which reads one local file:
// NODE_OPTIONS or NODE_PATH could change what it runs, and
// NODE_EXTRA_CA_CERTS alone makes Node parse a certificate bundle before the
// script starts (about 55 ms a drawing).
std::vector<std::string> helperEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "NODE_", 5) != 0)
            env.emplace_back(*e);
    return env;
}

std::filesystem::path defaultHelperDir() {
    return DWG_HELPER_DIR;
}

namespace {

// What one start of the helper came to.
struct Run {
    std::string out;
    base::Error failure{0, ""}; // set: the run was stopped (time, output cap) or could not start
    int status = 0;             // from waitpid, when it ran to its end
};

Run runHelper(const std::string& node, std::vector<std::string> args,
              std::chrono::steady_clock::time_point deadline, const ReaderOptions& options) {
    Run run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        run.failure = base::Error{HelperFailed, std::string("pipe: ") + strerror(errno)};
        return run;
    }
    Fd readEnd(fds[0]), writeEnd(fds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    std::string program = node;
    std::vector<char*> argv{program.data()};
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = helperEnvironment();
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, node.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    writeEnd.reset();
    if (rc != 0) {
        run.failure = base::Error{HelperMissing, std::string("cannot start Node: ") + strerror(rc)};
        return run;
    }

    auto killChild = [&] {
        kill(-pid, SIGKILL); // its own process group: nothing it started survives
        kill(pid, SIGKILL);
    };
    char buf[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.failure = base::Error{TimedOut, "the DWG helper took longer than " +
                                                    std::to_string(options.timeout.count()) + " ms"};
            break;
        }
        pollfd p{readEnd.get(), POLLIN, 0};
        const int wait = int(std::min<long long>(left.count(), 1000));
        if (base::retryOnSignal([&] { return poll(&p, 1, wait); }) == 0)
            continue; // the time left is counted again
        const ssize_t got = base::retryOnSignal([&] { return read(readEnd.get(), buf, sizeof buf); });
        if (got <= 0)
            break;
        if (run.out.size() + size_t(got) > options.outputCap) {
            run.failure = base::Error{OutputTooLarge, "the DWG helper printed more than " +
                                                          std::to_string(options.outputCap) + " bytes"};
            break;
        }
        run.out.append(buf, size_t(got));
    }
    if (run.failure.code)
        killChild();
    readEnd.reset();
    base::retryOnSignal([&] { return waitpid(pid, &run.status, 0); });
    return run;
}

// Node's exit code when it cannot load a startup snapshot (one made by
// another Node or under other options, or gone since it was looked at).
constexpr int kSnapshotRefused = 14;

// The helper's V8 options; build-snapshot.sh makes the snapshot under the
// same ones, as Node requires. The reader is WebAssembly that runs once: its
// baseline code is all the run needs, and without the optimising tier Node
// has no background compiles to wait for at exit (about half the helper's
// time). Its output is the same either way.
const char* const kBaselineOnly = "--liftoff-only";

} // namespace

std::filesystem::path helperSnapshot(const ReaderOptions& options) {
    const std::string node = findOnPath(options.node);
    if (node.empty())
        return {};
    return currentSnapshot(options.helperDir.empty() ? defaultHelperDir() : options.helperDir, node);
}

base::Result<std::string> runReader(const std::filesystem::path& drawing, const ReaderOptions& options) {
    std::filesystem::path dir = options.helperDir.empty() ? defaultHelperDir() : options.helperDir;
    std::filesystem::path script = dir / "read-dwg.mjs";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(script, ec))
        return base::Error{HelperMissing, "the DWG helper script is missing: " + script.string()};
    std::string node = findOnPath(options.node);
    if (node.empty())
        return base::Error{HelperMissing, "Node (" + options.node + ") was not found on PATH"};
    std::string drawingArg = std::filesystem::absolute(drawing, ec).string();
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;

    // From the snapshot, Node starts with the reader's JavaScript loaded; the
    // snapshot's main reads the drawing exactly as the script does.
    Run run;
    const std::filesystem::path snapshot = currentSnapshot(dir, node);
    if (!snapshot.empty())
        run = runHelper(node, {"--snapshot-blob=" + snapshot.string(), kBaselineOnly, drawingArg}, deadline,
                        options);
    if (snapshot.empty() || (!run.failure.code && run.out.empty() && WIFEXITED(run.status) &&
                             WEXITSTATUS(run.status) == kSnapshotRefused))
        run = runHelper(node, {kBaselineOnly, script.string(), drawingArg}, deadline, options);
    if (run.failure.code)
        return run.failure;
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
        return base::Error{HelperFailed, WIFEXITED(run.status) ? "the DWG helper failed with code " +
                                                                     std::to_string(WEXITSTATUS(run.status))
                                                               : "the DWG helper was killed by signal " +
                                                                     std::to_string(WTERMSIG(run.status))};
    return std::move(run.out);
}

} // namespace dwg
