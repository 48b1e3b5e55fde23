// One cached body turned into several records: every face apart, chosen
// faces copied out, lumps separated.
#include "ACIS/AsError.h"
#include "ACIS/AsFaceEdits.h"
#include "ACIS/AsIsRegion.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsResults.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/AsTools.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <kernel/Api.h>
#include <kernel/BodySplits.h>
#include <kernel/EntityList.h>
#include <kernel/Topology.h>

#include <algorithm>
#include <memory>

namespace {

using BodyPtr = THolder<kernel::BODY, CDeleteEntity>;
using Type = CDbAcisEntityData::EType;

Type sheetOrRegion(kernel::BODY* piece) {
    return isRegion(piece) ? CDbAcisEntityData::Region : CDbAcisEntityData::Sheet;
}

// Files the piece under a new record at the end of out; the cache owns it
// from then on, and the slot in pieces is cleared.
void fileUnder(CAsCache& cache, kernel::BODY*& piece, Type type, CModeler::Entities* out) {
    // The holder takes the body and the slot is emptied before anything can throw, so the caller's
    // guard and this holder never both own the piece.
    BodyPtr held(piece);
    piece = nullptr;
    CDbAcisEntityData record;
    deliverCreatedBody(cache, held, type, &record);
    out->push_back(record);
}

} // namespace

bool splitFacesIntoBodies(kernel::BODY* body, std::vector<kernel::BODY*>& pieces) {
    // The faces are cut from a copy, so the caller's body keeps its topology whether this succeeds
    // or throws.
    kernel::BODY* made = nullptr;
    checkOutcome(kernel::api_copy_body(body, made));
    BodyPtr copy(made);
    // The transform is taken off before cutting, so the pieces come from a body that has none.
    if (copy->transform())
        checkOutcome(kernel::api_change_body_trans(copy.get(), nullptr));
    kernel::ENTITY_LIST faces;
    checkOutcome(kernel::api_get_faces(copy.get(), faces));
    std::vector<kernel::BODY*> made_pieces;
    // Until disarm below, a throw destroys the pieces made so far; afterwards they belong to the
    // caller's vector.
    TAsDeleteEntityVector<kernel::BODY> guard(&made_pieces);
    for (kernel::ENTITY* f : faces) {
        kernel::BODY* piece = nullptr;
        checkOutcome(kernel::api_unhook_face(static_cast<kernel::FACE*>(f), piece));
        // Stored before the 2D conversion so that the guard already covers this piece if the
        // conversion fails.
        made_pieces.push_back(piece);
        checkOutcome(kernel::api_body_to_2d(piece));
    }
    // Every face has left the copy's shells; the empty copy goes.
    CDeleteEntity::destroy(copy.release());
    guard.disarm();
    pieces.insert(pieces.end(), made_pieces.begin(), made_pieces.end());
    return true;
}

int CAsModeler::explodeFaces(const CDbAcisEntityData& entity, Entities* out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    // A size is enough for the rollback here because this method only appends. With 2 records on
    // entry and 3 appended before a failure, the list is cut from 5 back to 2.
    const std::size_t hostHad = out->size();
    std::vector<kernel::BODY*> pieces;
    // Declared outside the operation, so pieces not yet filed are destroyed when the method
    // leaves, on failure as well.
    TAsDeleteEntityVector<kernel::BODY> guard(&pieces);
    return runOperation(
        cache(), 0,
        [&] {
            CacheEntry entry = cache().take(entity);
            if (!entry.object || !entry.object->getBody())
                failBridgeCheck();
            if (!splitFacesIntoBodies(entry.object->getBody(), pieces) || pieces.empty())
                return 0;
            // Filed from last to first: faces 1, 2, 3 give records for 3, 2, 1.
            for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
                fileUnder(cache(), *it, sheetOrRegion(*it), out);
            return 1;
        },
        // The host's own records stay; only what this call appended goes.
        [&] { out->resize(std::min(out->size(), hostHad)); });
}

int CAsModeler::copyFaces(const CDbAcisEntityData& entity, const std::vector<FACE*>* faces, Entities* out,
                          const HostMatrix* m) {
    lastErrorCode = 0;
    if (!out || !faces || faces->empty() || !m)
        return 0;
    // A full copy rather than a size, because out is cleared on the way and the rollback has to
    // bring the old records back.
    const Entities hostHad = *out;
    std::vector<kernel::BODY*> pieces;
    TAsDeleteEntityVector<kernel::BODY> guard(&pieces);
    return runOperation(
        cache(), 0,
        [&] {
            CAsObj* object = cache().getObject(entity);
            if (!object || !object->getBody())
                failBridgeCheck();
            kernel::BODY* input = object->getBody();
            // All handles are checked before the first change, so a face that is null or belongs
            // to another body stops the call with the cached body intact.
            for (FACE* f : *faces)
                if (!f || !kernel::belongs_to(f, input) || !kernel::is_FACE(f))
                    failBridgeCheck();
            // The cached object keeps an equal copy; the handles' body goes.
            kernel::BODY* made = nullptr;
            checkOutcome(kernel::api_copy_body(input, made));
            // The caller's face handles point into the old body, so that one is cut up while the
            // cache gets the copy. After success those handles no longer lead to the cached body.
            object->setBody(made);
            BodyPtr held(input);
            const kernel::SPAtransf t = toKernelTransform(m);
            for (FACE* f : *faces) {
                kernel::BODY* piece = nullptr;
                checkOutcome(kernel::api_unhook_face(f, piece));
                pieces.push_back(piece);
                checkOutcome(kernel::api_apply_transf(piece, t));
            }
            // The old records go only once every piece has been cut and transformed; the new ones
            // follow the order of the given faces.
            out->clear();
            for (kernel::BODY*& piece : pieces)
                fileUnder(cache(), piece, sheetOrRegion(piece), out);
            CDeleteEntity::destroy(held.release());
            return 1;
        },
        [&] { *out = hostHad; });
}

int CAsModeler::separateLumps(const CDbAcisEntityData& entity, Entities* out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    const Entities hostHad = *out;
    std::vector<kernel::BODY*> pieces;
    TAsDeleteEntityVector<kernel::BODY> guard(&pieces);
    return runOperation(
        cache(), 0,
        [&] {
            const Type type = entity.getType();
            CacheMap::iterator position = cache().findOrRestore(entity);
            if (!position->second.object || !position->second.object->getBody())
                failBridgeCheck();
            int count = 0;
            kernel::BODY** bodies = nullptr;
            checkOutcome(kernel::api_separate_body(position->second.object->getBody(), count, bodies));
            // Frees the array when the operation ends; the bodies in it live on through pieces.
            std::unique_ptr<kernel::BODY*, void (*)(kernel::BODY**)> array(bodies,
                                                                           kernel::api_release_bodies);
            CacheEntry entry = cache().remove(position);
            // The separated bodies replace the original, so the object must let go of its pointer
            // before entry is destroyed.
            entry.object->setBody(nullptr);
            pieces.assign(array.get(), array.get() + count);
            out->clear();
            // Lumps are filed from last to first, each with the input's type instead of a type
            // worked out per piece.
            for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
                fileUnder(cache(), *it, type, out);
            return 1;
        },
        [&] { *out = hostHad; });
}
