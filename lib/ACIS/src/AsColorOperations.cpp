// The interface's colour operations on whole bodies, faces and edges.
#include "ACIS/AsColors.h"
#include "ACIS/AsError.h"
#include "ACIS/AsResults.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <kernel/Api.h>
#include <kernel/Topology.h>

namespace {

// Call it while the entry still holds its object; the pointer it gives is borrowed, not owned.
kernel::BODY* bodyOf(CacheEntry& entry) {
    if (!entry.object || !entry.object->getBody())
        failBridgeCheck();
    return entry.object->getBody();
}

// Host handles must be live sub-entities of the body they were picked on.
void requireOwnedBy(const kernel::ENTITY* sub, const kernel::BODY* body) {
    // A handle from another body, or from this one before it was rebuilt, stops the operation with
    // an error instead of colouring something else.
    if (!kernel::belongs_to(sub, body))
        checkOutcome(kernel::outcome(kernel::err::NotAlive));
}

} // namespace

int CAsModeler::setColor(const CDbAcisEntityData& entity, int colour, CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    return runOperation(cache(), 0, [&] {
        CacheEntry entry = cache().take(entity);
        // Overwrites the colour of the body's faces and edges, including those set singly before.
        if (!setBodyColor(bodyOf(entry), colour))
            return 0;
        deliverEditedBody(cache(), entry, entity.getType(), out);
        return 1;
    });
}

int CAsModeler::setFaceColor(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                             const std::vector<FACE*>* faces, int colour) {
    lastErrorCode = 0;
    if (!out || !faces || faces->empty())
        return 0;
    return runOperation(cache(), 0, [&] {
        CacheEntry entry = cache().take(entity);
        kernel::BODY* body = bodyOf(entry);
        // All handles are tested before the first colour is set, so one wrong handle does not
        // leave the body half coloured.
        for (FACE* f : *faces)
            requireOwnedBy(f, body);
        for (FACE* f : *faces) {
            setEntityColor(f, colour);
            kernel::ENTITY_LIST edges;
            // A face whose edges cannot be listed still keeps its new colour. Otherwise its edges
            // lose their own colours, and an edge shared with a neighbouring face changes for
            // both.
            if (kernel::api_get_edges(f, edges).ok())
                for (kernel::ENTITY* e : edges)
                    setEntityColor(e, colour);
        }
        // The display keeps its mode and shows the new colours, the coloured
        // faces last within the body.
        entry.object->rebuildDisplay();
        for (FACE* f : *faces)
            entry.object->getDisplay().raiseEntity(f);
        // Written after the colouring, so the attributes are part of the text that becomes the
        // record.
        std::size_t length = 0;
        TAutoPtr<char, TDeleteArray<char>> sat(saveBodyToSat(body, &length));
        out->setSat(std::string(sat.get(), length));
        out->setType(entity.getType());
        // Files the edited object under the new record, so a later call with *out finds this body.
        cache().insert(*out, entry);
        return 1;
    });
}

int CAsModeler::setEdgeColor(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                             const std::vector<EDGE*>* edges, int colour) {
    lastErrorCode = 0;
    if (!out || !edges || edges->empty())
        return 0;
    return runOperation(cache(), 0, [&] {
        CacheEntry entry = cache().take(entity);
        kernel::BODY* body = bodyOf(entry);
        // As for faces, the whole list is checked before anything changes.
        for (EDGE* e : *edges)
            requireOwnedBy(e, body);
        // Only the edges take the colour; the faces beside them keep theirs.
        for (EDGE* e : *edges)
            setEntityColor(e, colour);
        // Has to come before the raising below, which acts on the rebuilt display.
        entry.object->rebuildDisplay();
        for (EDGE* e : *edges)
            entry.object->getDisplay().raiseEntity(e);
        std::size_t length = 0;
        TAutoPtr<char, TDeleteArray<char>> sat(saveBodyToSat(body, &length));
        out->setSat(std::string(sat.get(), length));
        out->setType(entity.getType());
        cache().insert(*out, entry);
        return 1;
    });
}
