// The regedit program's work, callable in-process (its tests fail its saves
// through the save seam).
#include "Regedit.h"

#include "files/AtomicFile.h"
#include "registry/RegFile.h"
#include "registry/Registry.h"
#include "registry/Store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Output {
    bool silent = false;
    std::FILE* out;
    std::FILE* err;
};

// Points at a local of runRegedit, so the helpers that use it may be called only from within a
// run, and one run at a time.
Output* g_output = nullptr; // of the run under way

// Silence drops the message but not the exit code: 2 for wrong usage, 1 for work that failed.
int failure(int code, const std::string& text) {
    if (!g_output->silent)
        std::fprintf(g_output->err, "regedit: %s\n", text.c_str());
    return code;
}

// The letter must be given in lower case; its capital is computed from it. The length check keeps
// a path such as "/system" an operand.
bool isSwitch(std::string_view arg, char letter) {
    return arg.size() == 2 && (arg[0] == '/' || arg[0] == '-') &&
           (arg[1] == letter || arg[1] == letter - 'a' + 'A');
}

base::Result<std::string> readFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return base::Error{errno, "cannot open " + path + ": " + std::strerror(errno)};
    std::string bytes;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    // fread returns 0 both at the end and on an error, so the stream has to be asked, and before
    // fclose ends it.
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad)
        return base::Error{EIO, "cannot read " + path};
    return bytes;
}

int exportKey(const std::string& file, const std::string& keyPath) {
    auto parts = registry::regfile::splitKeyPath(keyPath);
    if (!parts)
        return failure(1, parts.error().text);
    auto store = registry::readStore();
    if (!store)
        return failure(1, store.error().text);
    // Points into the tree that store owns, so store must live until the export text is made. The
    // walk starts at HKEY_CURRENT_USER for either hive, since splitKeyPath has turned
    // HKEY_CLASSES_ROOT into Software\Classes; a bare HKEY_CURRENT_USER leaves no parts and
    // exports the root.
    const registry::Key* key = store.value().get();
    for (const auto& name : parts.value())
        if (!(key = key->findChild(name)))
            return failure(1, "no such key: " + keyPath);
    // The top key goes out as it was asked for, hive name canonical, so that
    // the caller finds its own spelling of the path in the key lines.
    const std::size_t slash = keyPath.find('\\');
    // splitKeyPath has refused other hives, so what is not the one is the other.
    // "hkey_classes_root\Foo" goes out as "HKEY_CLASSES_ROOT\Foo"; without a backslash, substr
    // takes the whole path as the hive.
    std::string top = registry::sameName(keyPath.substr(0, slash), "HKEY_CLASSES_ROOT") ? "HKEY_CLASSES_ROOT"
                                                                                        : "HKEY_CURRENT_USER";
    if (slash != std::string::npos)
        top += keyPath.substr(slash);
    // Written whole or not at all, readable by the user only: profile data.
    files::removeStaleTemporaries(file);
    if (auto st = files::saveFile(file, registry::regfile::exportUtf16(*key, top), 0600); !st)
        return failure(1, st.error().text);
    return 0;
}

int importFile(const std::string& file) {
    auto bytes = readFile(file);
    if (!bytes)
        return failure(1, bytes.error().text);
    auto parsed = registry::regfile::parse(bytes.value());
    if (!parsed)
        return failure(1, file + ": " + parsed.error().text);
    // apply can fail halfway with some operations done, but it works on the copy updateStore
    // provides, which is written only on success. An import therefore lands whole or not at all,
    // and a file that does not parse never gets as far as the store.
    auto st = registry::updateStore(
        [&](registry::Key& hkcu) { return registry::regfile::apply(parsed.value(), hkcu); });
    if (!st)
        return failure(1, file + ": " + st.error().text);
    if (!g_output->silent)
        std::fprintf(g_output->out, "The keys and values in %s have been added to the registry.\n",
                     file.c_str());
    return 0;
}

} // namespace

// Switches may stand anywhere among the operands. Usage is checked after the loop, so a trailing
// /s silences those messages too. Import is the default, which is why /i changes nothing and /e
// wins when both are given.
int runRegedit(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    Output output{false, out, err};
    g_output = &output;
    bool doExport = false;
    std::vector<std::string> operands;
    for (const std::string& a : arguments) {
        const std::string_view arg = a;
        if (isSwitch(arg, 's'))
            output.silent = true;
        else if (isSwitch(arg, 'e'))
            doExport = true;
        else if (isSwitch(arg, 'i'))
            continue;
        else
            operands.emplace_back(arg);
    }
    if (doExport) {
        if (operands.empty() || operands.size() > 2)
            return failure(2, "usage: regedit [/s] /e <file> [<key>]");
        return exportKey(operands[0], operands.size() == 2 ? operands[1] : "HKEY_CURRENT_USER");
    }
    if (operands.size() != 1)
        return failure(2, "usage: regedit [/s] [/i] <file> | regedit [/s] /e <file> [<key>]");
    return importFile(operands[0]);
}
