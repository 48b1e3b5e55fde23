// Fillets and chamfers of a cached body's edges, edited in place in the
// cache, and the test whether an edge still waits for a blend.
#include "ACIS/AsAttrib.h"
#include "ACIS/AsColors.h"
#include "ACIS/AsEntityLists.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <kernel/Api.h>
#include <kernel/Attrib.h>
#include <kernel/Entity.h>
#include <kernel/EntityList.h>
#include <kernel/Topology.h>
#include <kernel_occt/Blends.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

struct RadiusLess {
    // Radii closer than 1e-6 count as one key: 1.0 and 1.0000005 differ by 5e-7, so they share a
    // group, which keeps the radius inserted first.
    bool operator()(double a, double b) const { return a - b < -1e-6; }
};

// Colours the faces, then the edges, that show no colour of their own yet:
// the blend's new faces and edges take the colour, trimmed faces keep theirs.
bool fillBodyColor(kernel::BODY* body, int colour) {
    // An exception becomes false, on which fillet and chamfer return 0 before they move the cache
    // entry or write to out. Entities coloured up to that point keep the colour.
    try {
        kernel::ENTITY_LIST faces;
        checkOutcome(kernel::api_get_faces(body, faces));
        for (kernel::ENTITY* f : faces)
            if (!findColorAttrib(f))
                setEntityColor(f, colour);
        kernel::ENTITY_LIST edges;
        checkOutcome(kernel::api_get_edges(body, edges));
        for (kernel::ENTITY* e : edges)
            if (!findColorAttrib(e))
                setEntityColor(e, colour);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

kernel::BODY* bodyAt(CacheMap::iterator position) {
    // Relies on failBridgeCheck not returning, since the next statement dereferences the object.
    if (!position->second.object || !position->second.object->getBody())
        failBridgeCheck();
    return position->second.object->getBody();
}

} // namespace

// The cached entry stays under the input record until the edit succeeded.
int CAsModeler::fillet(const CDbAcisEntityData& entity, int colour, CDbAcisEntityData* out,
                       const std::vector<FilletEdge>* edges) {
    lastErrorCode = 0;
    if (!out || !edges)
        return 0;
    return runOperation(cache(), 0, [&] {
        std::map<double, std::vector<kernel::EDGE*>, RadiusLess> groups;
        for (const FilletEdge& f : *edges)
            groups[f.radius].push_back(f.edge);
        // Read before out is written, so it holds even if the caller passes one record as both
        // input and output.
        const CDbAcisEntityData::EType type = entity.getType();
        auto position = cache().findOrRestore(entity);
        kernel::BODY* body = bodyAt(position);
        kernel::ENTITY_LIST current;
        checkOutcome(kernel::api_get_edges(body, current));
        // The groups are rounded in one kernel call: a blend rebuilds the
        // body's edges, so a later group's handles would no longer be there.
        std::vector<std::pair<kernel::ENTITY*, double>> rounded;
        // The map runs from the smallest radius to the largest, which decides which radius wins
        // for an edge named in several groups.
        for (const auto& [radius, group] : groups) {
            kernel::ENTITY_LIST list;
            for (kernel::EDGE* e : group)
                list.add(e);
            // A group is taken whole or not at all: one edge that is not in the body's current
            // list drops its entire group, while the other groups still go ahead.
            bool allThere = true;
            for (kernel::ENTITY* e : list)
                allThere = allThere && current.lookup(e) >= 0;
            if (!allThere)
                continue;
            // Each edge is passed to the kernel once. An edge listed under 1.0 and 2.0 is rounded
            // with 1.0, because that group comes first.
            for (kernel::ENTITY* e : list)
                if (std::find_if(rounded.begin(), rounded.end(),
                                 [&](const auto& p) { return p.first == e; }) == rounded.end())
                    rounded.emplace_back(e, radius);
        }
        // With no group left the kernel call is skipped, but the body is still coloured, saved and
        // filed under out.
        if (!rounded.empty())
            checkOutcome(kernel::api_fillet_edges(body, rounded));
        if (!fillBodyColor(body, colour))
            return 0;
        // The position must not be used after this; the body pointer stays usable because entry
        // now holds the object.
        CacheEntry entry = cache().remove(position);
        std::size_t length = 0;
        // The buffer is an array the caller must free, and the string is built from its length
        // rather than from a terminator.
        TAutoPtr<char, TDeleteArray<char>> sat(saveBodyToSat(body, &length));
        out->setSat(std::string(sat.get(), length));
        out->setType(type);
        cache().putBack(*out, entry);
        return 1;
    });
}

int CAsModeler::edgeHasNoBlend(const CDbAcisEntityData&, const ENTITY* edge, bool* out) {
    lastErrorCode = 0;
    // The return value says only whether the question could be answered; the answer itself is in
    // out, which stays untouched when 0 is returned.
    if (!out || !kernel::is_EDGE(edge))
        return 0;
    *out = true;
    // A link that points to itself counts as the end of the chain.
    for (kernel::ATTRIB* a = edge->attrib(); a; a = a->next() == a ? nullptr : a->next())
        if (kernel::is_blend_attrib(a)) {
            *out = false;
            break;
        }
    return 1;
}

int CAsModeler::chamfer(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                        const std::vector<EDGE*>* edges, double distance1, double distance2, int colour) {
    lastErrorCode = 0;
    if (!out || !edges)
        return 0;
    return runOperation(cache(), 0, [&] {
        kernel::ENTITY_LIST list;
        vectorToEntityList(std::vector<kernel::ENTITY*>(edges->begin(), edges->end()), list);
        const CDbAcisEntityData::EType type = entity.getType();
        auto position = cache().findOrRestore(entity);
        kernel::BODY* body = bodyAt(position);
        checkOutcome(kernel::api_chamfer_edges(body, list, distance1, distance2));
        if (!fillBodyColor(body, colour))
            return 0;
        // The text is produced before the entry leaves its place, so an exception while saving
        // reaches runOperation with the entry still under the input record.
        std::size_t length = 0;
        TAutoPtr<char, TDeleteArray<char>> sat(saveBodyToSat(body, &length));
        out->setSat(std::string(sat.get(), length));
        out->setType(type);
        CacheEntry entry = cache().remove(position);
        cache().putBack(*out, entry);
        return 1;
    });
}
