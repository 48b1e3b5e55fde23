/*
 * Sets the kernel options for modeling on construction, and on destruction empties the cache
 * before stopping the modeler kernel, so that cached bodies go while it still runs.
 */
#include "ACIS/CAsModeler.h"

#include "ACIS/AsError.h"
#include "ACIS/AsKernelStart.h"

#include <kernel/Options.h>

CAsModeler::CAsModeler() {
    checkOutcome(kernel::api_set_int_option("lop_repair_self_int", 1));
    checkOutcome(kernel::api_set_int_option("lop_check_invert", 0));
    checkOutcome(kernel::api_set_int_option("lop_ff_int", 0));
    checkOutcome(kernel::api_set_int_option("check_level", 10));
}

CAsModeler::~CAsModeler() {
    try {
        cache().clear();
        acis_bridge::stopModelerKernel(acis_bridge::lastObject());
    } catch (...) {
    }
}

bool CAsModeler::canModel() {
    return true;
}

// Needs neither cache nor kernel; a null output or a failed copy gives 0 without touching the
// error word.
int CAsModeler::copyEntity(const CDbAcisEntityData& in, CDbAcisEntityData* out) {
    if (!out)
        return 0;
    try {
        *out = in;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CAsModeler::setCacheFlag() {
    cache().setFlag(true);
    return 1;
}

int CAsModeler::clearCacheFlag() {
    cache().clearFlag();
    return 1;
}
