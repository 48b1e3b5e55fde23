// libFuzzer target for dialog templates written as resource-script text:
// any text must give a template or an error, never more controls than the
// script has statements.
#include "ui/DialogScript.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    auto parsed = ui::parseDialogScript(script);
    if (parsed && parsed.value().controls.size() >
                      static_cast<std::size_t>(std::count(script.begin(), script.end(), '\n')) + 1)
        __builtin_trap();
    return 0;
}
