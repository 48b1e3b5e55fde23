// regedit: export and import of registry files over the per-user store.
//   regedit [/s] /e <file> [<key>]   export key (default HKEY_CURRENT_USER) and its sub-keys
//   regedit [/s] [/i] <file>         import (merge) a file
// /s keeps it silent. Exit code 0 on success, 1 on any failure, 2 for a bad
// command line. An import is applied in one store write, or not at all.
#include "base/RetryOnSignal.h"
#include "registry/RegFile.h"
#include "registry/Registry.h"
#include "registry/Store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

bool g_silent = false;

int failure(int code, const std::string& text) {
    if (!g_silent)
        std::fprintf(stderr, "regedit: %s\n", text.c_str());
    return code;
}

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
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad)
        return base::Error{EIO, "cannot read " + path};
    return bytes;
}

// Writes beside the target and renames over it, so a failed export leaves
// the old file (or none), never half a file.
base::Status writeFile(const std::string& path, std::string_view bytes) {
    const std::string tmp = path + ".regedit." + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return base::Error{errno, "cannot create " + tmp + ": " + std::strerror(errno)};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            base::retryOnSignal([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return base::Error{e, "cannot write " + path + ": " + std::strerror(e)};
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return base::Error{e, "cannot write " + path + ": " + std::strerror(e)};
    }
    return {};
}

int exportKey(const std::string& file, const std::string& keyPath) {
    auto parts = registry::regfile::splitKeyPath(keyPath);
    if (!parts)
        return failure(1, parts.error().text);
    auto store = registry::readStore();
    if (!store)
        return failure(1, store.error().text);
    const registry::Key* key = store.value().get();
    for (const auto& name : parts.value())
        if (!(key = key->findChild(name)))
            return failure(1, "no such key: " + keyPath);
    // The top key goes out as it was asked for, hive name canonical, so that
    // the caller finds its own spelling of the path in the key lines.
    const std::size_t slash = keyPath.find('\\');
    std::string top = registry::sameName(keyPath.substr(0, slash), "HKEY_CLASSES_ROOT") ? "HKEY_CLASSES_ROOT"
                                                                                        : "HKEY_CURRENT_USER";
    if (slash != std::string::npos)
        top += keyPath.substr(slash);
    if (auto st = writeFile(file, registry::regfile::exportUtf16(*key, top)); !st)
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
    auto st = registry::updateStore(
        [&](registry::Key& hkcu) { return registry::regfile::apply(parsed.value(), hkcu); });
    if (!st)
        return failure(1, file + ": " + st.error().text);
    if (!g_silent)
        std::printf("The keys and values in %s have been added to the registry.\n", file.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool doExport = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (isSwitch(arg, 's'))
            g_silent = true;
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
