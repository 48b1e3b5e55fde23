// Faces of a cached body swept within it, one after another by the marker
// walk: along a host curve, and by a distance with a draft.
#include "ACIS/AsAttrib.h"
#include "ACIS/AsCurves.h"
#include "ACIS/AsDisplayBuilders.h"
#include "ACIS/AsError.h"
#include "ACIS/AsFaceEdits.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsResults.h"
#include "ACIS/AsSweeps.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <kernel/Api.h>
#include <kernel/EntityList.h>
#include <kernel/Topology.h>
#include <kernel_occt/FaceSweeps.h>
#include <kernel_occt/Sweeps.h>

#include <functional>
#include <numbers>

namespace {

using BodyPtr = THolder<kernel::BODY, CDeleteEntity>;

kernel::sweep_options faceSweep() {
    kernel::sweep_options options;
    options.set_solid(true);
    options.set_two_sided(false);
    return options;
}

void requireFacesOf(kernel::BODY* body, const std::vector<kernel::ENTITY*>& faces) {
    for (kernel::ENTITY* f : faces)
        if (!f || !kernel::belongs_to(f, body) || !kernel::is_FACE(f))
            failBridgeCheck();
}

// The walk both sweeps share; sweep runs one kernel step on one face.
bool markerWalk(std::vector<kernel::ENTITY*>& faces, int* steps,
                const std::function<void(kernel::FACE*, kernel::BODY*)>& sweep) {
    if (faces.empty())
        return false;
    kernel::BODY* body = owningBody(static_cast<kernel::FACE*>(faces.back()));
    if (!body)
        failBridgeCheck();
    {
        // Markers a saved body brought along would pull faces nobody chose.
        kernel::ENTITY_LIST all;
        checkOutcome(kernel::api_get_faces(body, all));
        clearMarkers(all);
    }
    kernel::ENTITY* face = markAllButLast(faces);
    // Every step takes one marker; a step that copied a marked face into
    // itself again and again must not keep the walk going for ever.
    const std::size_t bound = 4 * (faces.size() + 1);
    std::size_t done = 0;
    while (face) {
        if (++done > bound)
            failBridgeCheck();
        sweep(static_cast<kernel::FACE*>(face), body);
        if (steps)
            ++*steps;
        checkBody(body);
        kernel::ENTITY_LIST list;
        checkOutcome(kernel::api_get_faces(body, list));
        face = takeMarkedEntity(list, faces);
    }
    return true;
}

} // namespace

kernel::ENTITY* takeMarkedEntity(const kernel::ENTITY_LIST& list, const std::vector<kernel::ENTITY*>& faces) {
    if (faces.empty())
        return nullptr;
    for (kernel::ENTITY* e : list)
        if (CAsAttribMarker* marker = findMarker(e)) {
            marker->lose();
            return e;
        }
    return nullptr;
}

bool sweepFacesAlongWire(std::vector<kernel::ENTITY*>& faces, kernel::BODY* path, int* steps) {
    const kernel::sweep_options options = faceSweep();
    return markerWalk(faces, steps, [&](kernel::FACE* face, kernel::BODY*) {
        kernel::BODY* copy = nullptr;
        placePathOnPlane(path, face->geometry(), &copy);
        BodyPtr placed(copy);
        checkOutcome(kernel::api_sweep_face_along_path(face, placed.get(), options));
        CDeleteEntity::destroy(placed.release());
    });
}

bool extrudeFacesByDistance(std::vector<kernel::ENTITY*>& faces, double distance, double draftAngle,
                            int* steps) {
    kernel::sweep_options options = faceSweep();
    options.set_draft_angle(kernel::reduce_to_range(draftAngle, -std::numbers::pi, 2 * std::numbers::pi));
    return markerWalk(faces, steps, [&](kernel::FACE* face, kernel::BODY*) {
        checkOutcome(kernel::api_sweep_face_by_distance(face, distance, options));
    });
}

int CAsModeler::sweepFacesAlongPath(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                                    const std::vector<FACE*>* faces, const geodata::curve* path) {
    lastErrorCode = 0;
    if (!out || !faces || !path)
        return 0;
    return runOperation(cache(), 0, [&] {
        const CDbAcisEntityData::EType type = entity.getType();
        CacheEntry entry = cache().take(entity);
        if (!entry.object || !entry.object->getBody())
            failBridgeCheck();
        kernel::BODY* body = entry.object->getBody();
        BodyPtr wire(curveToWire(path));
        std::vector<kernel::ENTITY*> copy(faces->begin(), faces->end());
        requireFacesOf(body, copy);
        if (!sweepFacesAlongWire(copy, wire.get()))
            return 0;
        CDeleteEntity::destroy(wire.release());
        deliverEditedBody(cache(), entry, type, out);
        return 1;
    });
}

// The entry stays cached while the kernel works on it; it moves under out
// only once every face is swept.
int CAsModeler::extrudeFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                             const std::vector<FACE*>* faces, double distance, double draftAngle) {
    lastErrorCode = 0;
    if (!out || !faces)
        return 0;
    return runOperation(cache(), 0, [&] {
        const CDbAcisEntityData::EType type = entity.getType();
        CacheMap::iterator position = cache().findOrRestore(entity);
        if (!position->second.object || !position->second.object->getBody())
            failBridgeCheck();
        kernel::BODY* body = position->second.object->getBody();
        std::vector<kernel::ENTITY*> copy(faces->begin(), faces->end());
        requireFacesOf(body, copy);
        int steps = 0;
        try {
            if (!extrudeFacesByDistance(copy, distance, draftAngle, &steps))
                return 0;
        } catch (...) {
            // Faces already swept would leave a body under the input's text
            // that the text no longer describes.
            if (steps > 0)
                cache().remove(position);
            throw;
        }
        CacheEntry entry = cache().remove(position);
        deliverEditedBody(cache(), entry, type, out);
        return 1;
    });
}
