/*
 * Copies entities between kernel lists and vectors, adding to what the target already holds, and
 * finds the surface of a body's first face. Only pointers are copied, so ownership does not
 * change.
 */
#include "ACIS/AsEntityLists.h"

#include <kernel/Topology.h>

void appendListToVector(const kernel::ENTITY_LIST& list, std::vector<kernel::ENTITY*>& out) {
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i)
        out[at + static_cast<std::size_t>(i)] = list[i];
}

void entityListToVector(kernel::ENTITY_LIST& list, std::vector<kernel::ENTITY*>& out) {
    // Walking with next() uses the list's own cursor, which must be rewound first; this is why the
    // list is not const.
    list.init();
    for (kernel::ENTITY* e = list.next(); e; e = list.next())
        out.push_back(e);
}

void vectorToEntityList(const std::vector<kernel::ENTITY*>& in, kernel::ENTITY_LIST& list) {
    for (kernel::ENTITY* e : in)
        list.add(e);
}

kernel::SURFACE* firstFaceSurface(const kernel::BODY* body) {
    if (!body || !body->lump() || !body->lump()->shell())
        return nullptr;
    kernel::FACE* face = body->lump()->shell()->first_face();
    return face ? face->geometry() : nullptr;
}
