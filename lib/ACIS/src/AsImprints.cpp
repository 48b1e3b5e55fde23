// Imprints of host curves and of another cached body on a cached body, and
// the clean that merges the faces an imprint split.
#include "ACIS/AsCurves.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <kernel/Api.h>
#include <kernel/Topology.h>
#include <kernel_occt/Imprints.h>

namespace {

using BodyPtr = THolder<kernel::BODY, CDeleteEntity>;

// Gives the entry's body without taking it over: the entry still owns it, so the pointer is good
// only as long as the entry is. An entry with no object or no body fails the check.
kernel::BODY* bodyOfEntry(const CacheEntry& entry) {
    if (!entry.object || !entry.object->getBody())
        failBridgeCheck();
    return entry.object->getBody();
}

} // namespace

// Imprints the curves one by one on the same body, so later curves meet edges made by earlier
// ones. The body is checked once, after the last. Any failure returns 0 before the result is
// delivered; an empty list still delivers the body and returns 1.
int CAsModeler::imprintCurves(const CDbAcisEntityData& entity, const Curves* curves, CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!out || !curves)
        return 0;
    return runOperation(cache(), 0, [&] {
        const CDbAcisEntityData::EType type = entity.getType();
        CacheEntry entry = cache().take(entity);
        kernel::BODY* body = bodyOfEntry(entry);
        for (const geodata::curve* c : *curves) {
            // The holder frees the wire if the imprint fails; on success it is released and
            // destroyed here, before the next curve is converted.
            BodyPtr wire(curveToWire(c));
            checkOutcome(kernel::api_imprint(wire.get(), body));
            CDeleteEntity::destroyQuiet(wire.release());
        }
        checkBody(body);
        deliverEditedBody(cache(), entry, type, out);
        return 1;
    });
}

int CAsModeler::imprintEntity(const CDbAcisEntityData& entity, const CDbAcisEntityData* tool,
                              CDbAcisEntityData* out, int consume) {
    lastErrorCode = 0;
    if (!out || !tool)
        return 0;
    return runOperation(cache(), 0, [&] {
        const CDbAcisEntityData::EType type = entity.getType();
        CacheEntry entry = cache().take(entity);
        kernel::BODY* body = bodyOfEntry(entry);
        // Only the low byte counts as the flag: 1 consumes the tool, while 0x100 masks to 0 and
        // keeps it.
        if ((consume & 0xff) != 0) {
            // The tool's entry ends with the operation, whatever its outcome.
            CacheEntry toolEntry = cache().take(*tool);
            checkOutcome(kernel::api_imprint(bodyOfEntry(toolEntry), body));
        } else {
            CAsObj* object = cache().getObject(*tool);
            if (!object || !object->getBody())
                failBridgeCheck();
            kernel::BODY* made = nullptr;
            // The tool stays cached in this branch, so the imprint works on a copy and whatever it
            // does to its first body does not reach the cached one.
            checkOutcome(kernel::api_copy_body(object->getBody(), made));
            BodyPtr copy(made);
            checkOutcome(kernel::api_imprint(copy.get(), body));
            CDeleteEntity::destroy(copy.release());
        }
        checkBody(body);
        deliverEditedBody(cache(), entry, type, out);
        return 1;
    });
}

// Follows the same order as the imprints: take the entry, edit its body, check it, and only then
// deliver it to out.
int CAsModeler::cleanEntity(const CDbAcisEntityData& entity, CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    return runOperation(cache(), 0, [&] {
        const CDbAcisEntityData::EType type = entity.getType();
        CacheEntry entry = cache().take(entity);
        kernel::BODY* body = bodyOfEntry(entry);
        checkOutcome(kernel::api_clean_body(body));
        checkBody(body);
        deliverEditedBody(cache(), entry, type, out);
        return 1;
    });
}
