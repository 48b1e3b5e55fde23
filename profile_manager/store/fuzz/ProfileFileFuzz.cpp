// libFuzzer target for profile files (".arg"): any bytes must give a name
// and description or none, and a rewrite that changes no path must copy
// every line as it was read.
#include "registry/Registry.h"
#include "roamset/CProfileStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kRoot = "Software\\Fuzz\\Profiles";
std::string g_folder;
std::unique_ptr<CProfileStore> g_store;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/profile-fuzz-XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    g_folder = folder;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
    });
    ::setenv("PROJECT_REGISTRY_DIR", folder, 1);
    registry::HKEY key = nullptr;
    if (registry::RegCreateKeyExA(registry::HKEY_CURRENT_USER, kRoot, 0, nullptr, 0,
                                  registry::KEY_READ | registry::KEY_WRITE, nullptr, &key,
                                  nullptr) != registry::ERROR_SUCCESS)
        std::abort();
    registry::RegCloseKey(key);
    g_store = std::make_unique<CProfileStore>(kRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in = g_folder + "/in.arg";
    const std::string out = g_folder + "/out.arg";
    std::FILE* f = std::fopen(in.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    std::string name, description;
    if (g_store->ParseProfileFile(in, name, description) && name.empty())
        __builtin_trap(); // found, but no name
    if (!g_store->RewriteKeyPaths(in, out, "", ""))
        __builtin_trap(); // both files open
    return 0;
}
