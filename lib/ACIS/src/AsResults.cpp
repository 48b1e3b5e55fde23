/*
 * Finishes a body that an operation has made or edited: places it, checks it, writes its SAT text
 * and type into the caller's record and hands it to the cache. Both deliveries check first and
 * touch the record last, so a refused body leaves the record unchanged.
 */
#include "ACIS/AsResults.h"

#include "ACIS/AsError.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/AsTools.h"

#include <host/HostMatrix.h>

#include <kernel/Api.h>
#include <kernel/Math.h>
#include <kernel/Topology.h>

namespace {

std::string satText(kernel::BODY* body) {
    std::size_t length = 0;
    TAutoPtr<char, TDeleteArray<char>> text(saveBodyToSat(body, &length));
    return std::string(text.get(), length);
}

} // namespace

void transformUnlessIdentity(kernel::BODY* body, const HostMatrix* m) {
    if (!m || m->identity)
        return;
    checkOutcome(kernel::api_apply_transf(body, toKernelTransform(m)));
}

void deliverCreatedBody(CAsCache& cache, THolder<kernel::BODY, CDeleteEntity>& body,
                        CDbAcisEntityData::EType type, CDbAcisEntityData* out) {
    checkBody(body.get(), type == CDbAcisEntityData::Solid);
    std::string text = satText(body.get());
    out->setSat(text);
    out->setType(type);
    // The record must be complete by now, since the body is filed under it; release ends the
    // holder's ownership.
    cache.add(*out, body.release());
}

void deliverEditedBody(CAsCache& cache, CacheEntry& entry, CDbAcisEntityData::EType type,
                       CDbAcisEntityData* out) {
    if (!entry.object || !entry.object->getBody())
        failBridgeCheck();
    checkBody(entry.object->getBody(), type == CDbAcisEntityData::Solid);
    std::string text = satText(entry.object->getBody());
    out->setSat(text);
    out->setType(type);
    cache.putBack(*out, entry);
}
