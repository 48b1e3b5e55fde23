// libFuzzer target for registry files, read both as an import and as the
// store's own file: anything must parse or fail with an error, and what
// parses and applies must come back whole from the store's text.
#include "registry/Key.h"
#include "registry/RegFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace registry;

namespace {

void check(std::string_view bytes, regfile::Reading reading) {
    auto parsed = regfile::parse(bytes, reading);
    if (!parsed)
        return;
    Key hkcu;
    if (!regfile::apply(parsed.value(), hkcu))
        return;
    auto again = regfile::parse(regfile::storeText(hkcu), regfile::Reading::Store);
    if (!again)
        __builtin_trap(); // the store could not read what it wrote
    Key back;
    if (!regfile::apply(again.value(), back) || !(back == hkcu))
        __builtin_trap(); // a store write lost or changed something
    // Exports are read by imports.
    if (!regfile::parse(regfile::exportUtf16(hkcu, "HKEY_CURRENT_USER")))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(bytes, regfile::Reading::Import);
    check(bytes, regfile::Reading::Store);
    return 0;
}
