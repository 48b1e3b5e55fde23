// Loading a resource library and looking its resources up by type and
// number, as LoadLibrary, FindResource and LoadString do. A library named
// without a folder is looked for beside the running program only, never on
// a search path or in the current directory.
#pragma once
#include "base/Result.h"
#include "resources/ResourceTable.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace resources {

class ResourceModule {
public:
    // Opens the library at an absolute path.
    static base::Result<std::unique_ptr<ResourceModule>> open(const std::string& path);
    ~ResourceModule();
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;

    // The bytes of a resource, or none.
    std::optional<std::string_view> find(unsigned type, unsigned id) const;
    std::optional<std::string_view> find(unsigned type, std::string_view name) const;
    // String id of the string table; empty when it has none.
    std::string loadString(unsigned id) const;
    const std::string& path() const { return m_path; }

private:
    ResourceModule() = default;
    void* m_handle = nullptr;
    const ResourceEntry* m_table = nullptr;
    std::size_t m_count = 0;
    std::string m_path;
};

using HINSTANCE = ResourceModule*;

// The path a library name stands for: a name without '/' lies beside the
// running program.
std::string libraryPath(const std::string& fileName);

// Loads the library (see libraryPath) and keeps it until FreeLibrary;
// null when it can't be loaded.
HINSTANCE LoadLibraryA(const char* fileName);
bool FreeLibrary(HINSTANCE module);

// The module every resource lookup of the program goes to.
void AfxSetResourceHandle(HINSTANCE module);
HINSTANCE AfxGetResourceHandle();
// String id from the resource handle; empty without one.
std::string LoadString(unsigned id);

} // namespace resources
