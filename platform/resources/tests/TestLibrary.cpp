/*
 * Exports a small table for lookups, in which a string and a dialog share number 101 and a bitmap
 * goes by name.
 */
#include "resources/ResourceTable.h"

namespace {
constexpr char kHello[] = "Hello";
constexpr char kFormat[] = "Name: %s";
constexpr unsigned char kBits[] = {0x89, 'P', 'N', 'G', 0};
constexpr resources::ResourceEntry kTable[] = {
    {resources::RT_STRING, 101, nullptr, kHello, sizeof(kHello) - 1},
    {resources::RT_STRING, 115, nullptr, kFormat, sizeof(kFormat) - 1},
    {resources::RT_BITMAP, 0, "LINKU", kBits, sizeof(kBits)},
    {resources::RT_DIALOG, 101, nullptr, kFormat, 4},
};
} // namespace

PROJECT_RESOURCE_TABLE(kTable)
