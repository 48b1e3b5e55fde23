/*
 * Decides from file times alone whether a prebuilt snapshot may stand in for the files it was made
 * from. The blob's modification time is the reference, and one source that is newer or cannot be
 * examined turns the answer into an empty path.
 */
#include "HelperSnapshot.h"

#include <sys/stat.h>

namespace dwg {

namespace {

// When the file's content or its place last changed: npm and dpkg give the
// files they unpack old modification times, but not old change times.
bool lastChange(const std::filesystem::path& file, timespec& when) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0)
        return false;
    when = st.st_mtim;
    if (st.st_ctim.tv_sec > when.tv_sec ||
        (st.st_ctim.tv_sec == when.tv_sec && st.st_ctim.tv_nsec > when.tv_nsec))
        when = st.st_ctim;
    return true;
}

// Strict, so a source stamped at exactly the same time as the blob does not rule it out.
bool later(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

} // namespace

std::filesystem::path currentSnapshot(const std::filesystem::path& helperDir,
                                      const std::filesystem::path& node) {
    const std::filesystem::path blob = helperDir / "read-dwg.blob";
    struct stat st {};
    if (stat(blob.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // The blob's change time is left out: a rename or chmod would move it forward and hide a stale
    // snapshot.
    const timespec made = st.st_mtim;
    std::error_code ec;
    const std::filesystem::path nodeFile = std::filesystem::canonical(node, ec);
    if (ec)
        return {};
    const std::filesystem::path sources[] = {
        nodeFile,
        helperDir / "read-dwg.mjs",
        helperDir / "drawing-json.cjs",
        helperDir / "snapshot.cjs",
        helperDir / "build-snapshot.sh",
        helperDir / "package-lock.json",
        helperDir / "node_modules" / ".package-lock.json",
    };
    for (const auto& source : sources) {
        timespec changed{};
        // A source that has gone missing counts as changed.
        if (!lastChange(source, changed) || later(changed, made))
            return {};
    }
    return blob;
}

} // namespace dwg
