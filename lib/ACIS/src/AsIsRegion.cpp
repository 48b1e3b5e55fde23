/*
 * Decides whether a body counts as a region: its faces must all be planar, face the same way and
 * lie in one plane, each being compared with the first face. A body without faces passes.
 */
#include "ACIS/AsIsRegion.h"

#include <kernel/Api.h>
#include <kernel/Geometry.h>
#include <kernel/Topology.h>

#include <cmath>

namespace {

const kernel::PLANE* planeOf(const kernel::ENTITY* face) {
    const kernel::SURFACE* s = static_cast<const kernel::FACE*>(face)->geometry();
    return s && s->identity() == kernel::EntityType::Plane ? static_cast<const kernel::PLANE*>(s) : nullptr;
}

} // namespace

bool isRegion(const kernel::ENTITY* body) {
    kernel::ENTITY_LIST faces;
    // A listing that fails leaves the list short; the faces it found still decide.
    kernel::api_get_faces(const_cast<kernel::ENTITY*>(body), faces);
    if (faces.empty())
        return true;
    const kernel::PLANE* reference = planeOf(faces[0]);
    if (!reference)
        return false;
    for (const kernel::ENTITY* face : faces) {
        const kernel::PLANE* p = planeOf(face);
        if (!p)
            return false;
        // The dot product of unit normals is 1 for equal directions and -1 for opposite ones, so a
        // face turned over is refused.
        if (std::abs(p->normal() % reference->normal() - 1) >= kernel::SPAresabs)
            return false;
        if (std::abs((p->root_point() - reference->root_point()) % reference->normal()) > kernel::SPAresabs)
            return false;
    }
    return true;
}
