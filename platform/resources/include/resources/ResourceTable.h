// The table a resource library exports: every resource as its type, its
// number (or name) and its bytes. A resource library is a shared library
// built from such a table; programs load it with resources::LoadLibraryA.
#pragma once
#include <cstddef>

namespace resources {

enum ResourceType : unsigned {
    RT_BITMAP = 2,
    RT_DIALOG = 5,
    RT_STRING = 6,
    RT_GROUP_ICON = 14,
};

struct ResourceEntry {
    unsigned type;
    unsigned id;      // 0 when the resource is known by name
    const char* name; // null when known by number
    const void* data; // strings: UTF-8 without the terminator
    std::size_t size;
};

// The one symbol a resource library exports.
using ResourceTableFunction = const ResourceEntry* (*)(std::size_t* count);
inline constexpr const char* kResourceTableSymbol = "project_resource_table";

} // namespace resources

// Defines the exported table function of a resource library over a const
// array of ResourceEntry.
#define PROJECT_RESOURCE_TABLE(array)                                                                        \
    extern "C" __attribute__((visibility("default"))) const ::resources::ResourceEntry*                      \
    project_resource_table(std::size_t* count) {                                                             \
        if (count)                                                                                           \
            *count = sizeof(array) / sizeof((array)[0]);                                                     \
        return array;                                                                                        \
    }
