/*
 * Frees kernel entities and position arrays for owning pointers; the quiet forms never throw, so
 * destructors can call them.
 */
#include "ACIS/AsKernelOwners.h"

#include "ACIS/AsError.h"

#include <kernel/Allocator.h>
#include <kernel/Api.h>

void CDeleteEntity::destroy(kernel::ENTITY* e) {
    checkOutcome(kernel::api_del_entity(e));
}

void CDeleteEntity::destroyQuiet(kernel::ENTITY* e) noexcept {
    try {
        // A refused deletion only leaves its error number behind; exceptions are swallowed.
        kernel::outcome result = kernel::api_del_entity(e);
        if (!result.ok())
            lastErrorCode = result.error_number();
    } catch (...) {
    }
}

void TDeleteArray<kernel::SPAposition>::destroy(kernel::SPAposition* p) {
    kernel::kernelFreePositions(p);
}

void TDeleteArray<kernel::SPAposition>::destroyQuiet(kernel::SPAposition* p) noexcept {
    kernel::kernelFreePositions(p);
}
