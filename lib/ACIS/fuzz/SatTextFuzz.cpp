// libFuzzer target for the bridge's SAT text channel: any text the host hands
// over restores to one body or to nothing, never hangs or reads outside the
// text, and what restores writes a text that restores again.
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsObject.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/CAsViewer.h"

#include <kernel/Options.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        acis_bridge::startModelerKernel();
        kernel::set_save_date("Thu Jan  1 00:00:00 1970");
        return true;
    }();
    (void)started;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<CAsObj> object(
        CAsViewer::restoreFromSat(CDbAcisEntityData(text, CDbAcisEntityData::Solid)));
    if (!object)
        return 0;
    std::size_t length = 0;
    std::unique_ptr<char[]> saved;
    try {
        saved.reset(saveBodyToSat(object->getBody(), &length));
    } catch (...) {
        return 0;
    }
    const std::string first(saved.get(), length);
    std::unique_ptr<CAsObj> again(
        CAsViewer::restoreFromSat(CDbAcisEntityData(first, CDbAcisEntityData::Solid)));
    if (!again)
        __builtin_trap(); // a text the bridge wrote must read back
    return 0;
}
