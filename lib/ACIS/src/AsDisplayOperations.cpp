// The interface's display operations: the host's records of a body's
// display, highlighting of its faces and edges, and finer redisplay.
#include "ACIS/AsError.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <cmath>

int CAsViewer::getDisplay(const CDbAcisEntityData& entity, int isolines, double resolution,
                          HostDisplayRecord** out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    bool cleared = false;
    return runOperation(
        m_cache, 0,
        [&] {
            CAsObj* object = m_cache.getObject(entity);
            *out = nullptr;
            cleared = true;
            object->updateDisplay(out, isolines, resolution);
            return 1;
        },
        [&] {
            // A failed export gives the host nothing, not a part of the list.
            if (cleared) {
                CAsDisplayObject::releaseRecords(*out);
                *out = nullptr;
            }
        });
}

int CAsModeler::highlight(const CDbAcisEntityData& entity, const ENTITY* sub) {
    lastErrorCode = 0;
    return runOperation(cache(), 0, [&] {
        cache().getObject(entity)->getDisplay().setHighlight(sub);
        return 1;
    });
}

int CAsModeler::unhighlight(const CDbAcisEntityData& entity, const ENTITY* sub) {
    lastErrorCode = 0;
    return runOperation(cache(), 0, [&] {
        cache().getObject(entity)->getDisplay().clearHighlight(sub);
        return 1;
    });
}

int CAsModeler::refineDisplay(const CDbAcisEntityData& entity, double resolution) {
    lastErrorCode = 0;
    return runOperation(cache(), 0, [&] {
        CAsObj* object = cache().getObject(entity);
        // The stored resolution is a magnitude; a request is compared as one.
        const double wanted = std::abs(resolution);
        if (object->mode != DisplayNone && wanted < object->resolution) {
            object->resolution = wanted;
            object->rebuildDisplay();
        }
        return 1;
    });
}
