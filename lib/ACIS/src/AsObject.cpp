/*
 * Deletes, moves and measures a cached object's body; a move is applied to the display list too,
 * after the kernel has accepted it.
 */
#include "ACIS/AsObject.h"

#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"

#include <kernel/Api.h>
#include <kernel/Topology.h>

CAsObj::~CAsObj() {
    if (m_body)
        CDeleteEntity::destroyQuiet(m_body);
}

void CAsObj::transform(const kernel::SPAtransf& t) {
    checkOutcome(kernel::api_apply_transf(m_body, t));
    m_display.transform(t);
}

kernel::SPAbox CAsObj::getBox() const {
    kernel::SPAbox box;
    checkOutcome(kernel::api_get_entity_box(m_body, box));
    return box;
}
