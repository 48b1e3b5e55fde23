/*
 * Carries attributes from old entities to the new ones that continue them, following a history of
 * old entities and their images. The first old entity to name an image claims it, so the order of
 * entries matters. Vertices, edges and faces go through separate passes, each with its own claims.
 */
#include "kernel_occt/Transfer.h"

#include "kernel/ApiBlock.h"
#include "kernel/Attrib.h"
#include "kernel_occt/AttribEvents.h"

#include <unordered_map>

namespace kernel {

namespace {

// A snapshot, because changing an attribute's owner relinks the chain being walked. The counter
// and the self-link test end the walk on a chain that loops.
std::vector<ATTRIB*> attributesOf(const ENTITY* e) {
    std::vector<ATTRIB*> out;
    int guard = 0;
    for (ATTRIB* a = e->attrib(); a && guard++ < 1000000; a = a->next()) {
        out.push_back(a);
        if (a->next() == a)
            break;
    }
    return out;
}

// A further piece of a split owner: the attribute class decides; kernel
// attributes without a say are copied onto the piece.
void splitOnto(ATTRIB* a, ENTITY* piece) {
    if (auto* events = dynamic_cast<AttribEvents*>(a)) {
        events->split_owner(piece);
        return;
    }
    if (ATTRIB* copy = a->copy_attrib())
        copy->set_owner(piece);
}

// With A continuing as P and Q, and B as P, A's attributes move to P and are split or copied onto
// Q; B's are then told of a merge into P.
void transferKind(const std::vector<HistoryEntry>& entries) {
    std::unordered_map<ENTITY*, ENTITY*> claimedBy;
    for (const HistoryEntry& h : entries) {
        if (!h.old || h.images.empty())
            continue; // deleted: its attributes go with it
        const std::vector<ATTRIB*> attribs = attributesOf(h.old);
        ENTITY* first = h.images.front();
        auto claim = claimedBy.find(first);
        if (claim == claimedBy.end()) {
            claimedBy.emplace(first, h.old);
            for (ATTRIB* a : attribs)
                a->set_owner(first);
        } else {
            // Merged into an entity another old one already continues.
            for (ATTRIB* a : attribs)
                if (auto* events = dynamic_cast<AttribEvents*>(a))
                    events->merge_owner(first, true);
            for (ATTRIB* a : attributesOf(first))
                if (auto* events = dynamic_cast<AttribEvents*>(a))
                    events->merge_owner(h.old, false);
        }
        for (std::size_t i = 1; i < h.images.size(); ++i) {
            ENTITY* piece = h.images[i];
            // The emplace both tests and records the claim; a piece already claimed gets nothing
            // more.
            if (claimedBy.emplace(piece, h.old).second == false)
                continue;
            for (ATTRIB* a : attribs)
                if (is_alive(a))
                    splitOnto(a, piece);
        }
    }
}

} // namespace

void transferAttributes(const std::vector<HistoryEntry>& vertices, const std::vector<HistoryEntry>& edges,
                        const std::vector<HistoryEntry>& faces) {
    try {
        transferKind(vertices);
        transferKind(edges);
        transferKind(faces);
    } catch (const KernelError&) {
        throw;
    } catch (...) {
        throw KernelError(err::ApiFailed, "attribute transfer");
    }
}

} // namespace kernel
