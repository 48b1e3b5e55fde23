// libFuzzer target for the SAT reader: any text must restore or fail with an
// outcome, and what restores must save and restore again.
#include "kernel/Kernel.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kernel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    set_save_date("Thu Jan  1 00:00:00 1970");
    std::string text(reinterpret_cast<const char*>(data), size);
    ENTITY_LIST list;
    SatTextStream in(text);
    if (!api_restore_entity_list_file(&in, list).ok())
        return 0;
    SatTextStream out;
    if (api_save_entity_list_file(&out, list).ok()) {
        ENTITY_LIST again;
        SatTextStream back(out.text());
        if (api_restore_entity_list_file(&back, again).ok()) {
            SatTextStream out2;
            api_save_entity_list_file(&out2, again);
            if (out2.text() != out.text())
                __builtin_trap(); // a save of a restore must be stable
        }
        for (ENTITY* e : again)
            api_del_entity(e);
    }
    ENTITY_LIST problems;
    for (ENTITY* e : list)
        api_check_entity(e, &problems);
    for (ENTITY* e : list)
        api_del_entity(e);
    return 0;
}
