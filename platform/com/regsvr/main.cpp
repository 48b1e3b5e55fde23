// regsvr [-u] <module>: registers (or with -u unregisters) an in-process
// server in the registry store by calling its DllRegisterServer or
// DllUnregisterServer. The module is loaded by the path given, never searched
// for. Exit status 0 on success, 1 on failure with the reason on stderr.
#include "com/Types.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

int main(int argc, char** argv) {
    bool unregister = false;
    const char* path = nullptr;
    int modules = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0) {
            unregister = true;
        } else {
            path = argv[i];
            ++modules;
        }
    }
    if (modules != 1) {
        std::fprintf(stderr, "usage: regsvr [-u] <module>\n");
        return 1;
    }
    if (!std::strchr(path, '/')) {
        std::fprintf(stderr, "regsvr: give the module's path (./%s for one in this folder)\n", path);
        return 1;
    }
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "regsvr: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto call = reinterpret_cast<HRESULT (*)()>(dlsym(module, entry));
    if (!call) {
        std::fprintf(stderr, "regsvr: %s has no %s\n", path, entry);
        dlclose(module);
        return 1;
    }
    HRESULT hr = call();
    dlclose(module);
    if (FAILED(hr)) {
        std::fprintf(stderr, "regsvr: %s failed with 0x%08X\n", entry, unsigned(hr));
        return 1;
    }
    return 0;
}
