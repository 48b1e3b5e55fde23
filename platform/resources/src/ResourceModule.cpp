/*
 * Loads shared libraries that export a table of resources and finds entries in it by type and by
 * number or name. An opened module owns its dlopen handle and closes it on destruction. Above this
 * sits a process-wide registry, guarded by one mutex, that owns the modules given out as handles
 * and remembers which of them is current. LoadString reads from the current module, so a library
 * must be loaded and then made current before it gives any text. Freeing the current handle also
 * unsets it.
 */
#include "resources/ResourceModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace resources {
namespace {

std::string programFolder() {
    char buffer[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

struct Loaded {
    std::mutex mutex;
    // Keyed by the handle itself, so FreeLibrary can test an unknown or already freed handle
    // without dereferencing it.
    std::map<ResourceModule*, std::unique_ptr<ResourceModule>> modules;
    HINSTANCE current = nullptr;
};

Loaded& loaded() {
    static Loaded l;
    return l;
}

} // namespace

base::Result<std::unique_ptr<ResourceModule>> ResourceModule::open(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return base::Error{87, "a resource library is opened by its absolute path: \"" + path + "\""};
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return base::Error{126, "can't load " + path + (why ? std::string(": ") + why : std::string())};
    }
    auto table = reinterpret_cast<ResourceTableFunction>(::dlsym(handle, kResourceTableSymbol));
    if (!table) {
        ::dlclose(handle);
        return base::Error{127, path + " holds no resource table"};
    }
    std::unique_ptr<ResourceModule> module(new ResourceModule);
    module->m_handle = handle;
    // The table function returns the first entry and writes the count through its argument. A null
    // table forces the count to 0, which keeps both find loops from touching it.
    module->m_table = table(&module->m_count);
    module->m_path = path;
    if (!module->m_table)
        module->m_count = 0;
    return module;
}

ResourceModule::~ResourceModule() {
    if (m_handle)
        ::dlclose(m_handle);
}

std::optional<std::string_view> ResourceModule::find(unsigned type, unsigned id) const {
    for (std::size_t i = 0; i < m_count; ++i) {
        const ResourceEntry& e = m_table[i];
        // Named entries are skipped even if their id matches. The view returned points into the
        // library's own data and is valid only while this module lives.
        if (e.type == type && !e.name && e.id == id)
            return std::string_view(static_cast<const char*>(e.data), e.size);
    }
    return std::nullopt;
}

std::optional<std::string_view> ResourceModule::find(unsigned type, std::string_view name) const {
    for (std::size_t i = 0; i < m_count; ++i) {
        const ResourceEntry& e = m_table[i];
        if (e.type == type && e.name && name == e.name)
            return std::string_view(static_cast<const char*>(e.data), e.size);
    }
    return std::nullopt;
}

std::string ResourceModule::loadString(unsigned id) const {
    const auto text = find(RT_STRING, id);
    return text ? std::string(*text) : std::string();
}

std::string libraryPath(const std::string& fileName) {
    if (fileName.find('/') != std::string::npos)
        return fileName;
    return programFolder() + "/" + fileName;
}

HINSTANCE LoadLibraryA(const char* fileName) {
    if (!fileName || !*fileName)
        return nullptr;
    auto module = ResourceModule::open(libraryPath(fileName));
    if (!module)
        return nullptr;
    Loaded& l = loaded();
    std::lock_guard lock(l.mutex);
    // Taken before the move empties the result. Moving the unique_ptr leaves the module at the
    // same address, so the handle stays valid.
    HINSTANCE h = module.value().get();
    l.modules.emplace(h, std::move(module).value());
    return h;
}

bool FreeLibrary(HINSTANCE module) {
    Loaded& l = loaded();
    std::lock_guard lock(l.mutex);
    if (l.current == module)
        l.current = nullptr;
    return l.modules.erase(module) > 0;
}

void AfxSetResourceHandle(HINSTANCE module) {
    Loaded& l = loaded();
    std::lock_guard lock(l.mutex);
    l.current = module;
}

HINSTANCE AfxGetResourceHandle() {
    Loaded& l = loaded();
    std::lock_guard lock(l.mutex);
    return l.current;
}

std::string LoadString(unsigned id) {
    HINSTANCE h = AfxGetResourceHandle();
    return h ? h->loadString(id) : std::string();
}

} // namespace resources
