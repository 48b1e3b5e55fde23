// How operations hand bodies back to the host. A created body goes out as
// SAT text in the output record and into the cache under that record; an
// edited body goes back into the cache under the output record with the
// statistics of the entry it was taken from. The output record is written
// only once the text exists, so a failure leaves it as the host had it.
#pragma once
#include "ACIS/AsKernelOwners.h"
#include "ACIS/CAsCache.h"

#include <host/CDbAcisEntityData.h>

struct HostMatrix;

// Moves the body by the host matrix unless its identity flag is set.
void transformUnlessIdentity(kernel::BODY* body, const HostMatrix* m);

// Writes the body's text and the type into out and hands the body to the
// cache (which keeps an entry already cached under that text and deletes
// the new body). The holder lets go of the body once the cache has it.
void deliverCreatedBody(CAsCache& cache, THolder<kernel::BODY, CDeleteEntity>& body,
                        CDbAcisEntityData::EType type, CDbAcisEntityData* out);

// The same for a body taken out of the cache and changed: it goes back in a
// fresh cached object (empty display) under out.
void deliverEditedBody(CAsCache& cache, CacheEntry& entry, CDbAcisEntityData::EType type,
                       CDbAcisEntityData* out);
