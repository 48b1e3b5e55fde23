#include "ACIS/AsTools.h"

#include "ACIS/AsError.h"

#include <host/HostMatrix.h>

#include <kernel/Api.h>
#include <kernel/Math.h>
#include <kernel/Topology.h>

#include <cmath>

kernel::SPAtransf toKernelTransform(const HostMatrix* m) {
    if (!m)
        failBridgeCheck();
    auto vec = [](const Point3& p) { return kernel::SPAvector(p.x, p.y, p.z); };
    const kernel::SPAvector x = vec(m->X), y = vec(m->Y), z = vec(m->Z), o = vec(m->O);
    // Singular relative to the size of the axes, so that a small uniform
    // scale is still a transform; the kernel keeps the whole matrix and
    // derives scale, rotation and reflection from it.
    const double d = x % (y * z);
    const double size = x.len() * y.len() * z.len();
    if (!std::isfinite(d) || !std::isfinite(o.len()) || !(std::fabs(d) > 1e-12 * size))
        failBridgeCheck();
    try {
        return kernel::SPAtransf(x, y, z, o);
    } catch (const kernel::KernelError&) {
        failBridgeCheck();
    }
}

namespace {

kernel::ENTITY_LIST liveHandles(kernel::BODY* body) {
    kernel::ENTITY_LIST live;
    if (!body)
        return live;
    checkOutcome(kernel::api_get_faces(body, live));
    checkOutcome(kernel::api_get_edges(body, live));
    checkOutcome(kernel::api_get_vertices(body, live));
    return live;
}

void refuseStale() {
    checkOutcome(kernel::outcome(kernel::err::NotAlive));
}

} // namespace

bool isHandleOf(kernel::BODY* body, const kernel::ENTITY* handle) {
    return handle && liveHandles(body).lookup(handle) >= 0;
}

void checkHandle(kernel::BODY* body, const kernel::ENTITY* handle) {
    if (!isHandleOf(body, handle))
        refuseStale();
}

template <typename H> void checkHandles(kernel::BODY* body, const std::vector<H*>& handles) {
    kernel::ENTITY_LIST live = liveHandles(body);
    for (const H* h : handles) {
        // The address alone is compared; a stale handle is never followed.
        const kernel::ENTITY* e = h;
        if (!e || live.lookup(e) < 0)
            refuseStale();
    }
}

template void checkHandles(kernel::BODY*, const std::vector<kernel::ENTITY*>&);
template void checkHandles(kernel::BODY*, const std::vector<kernel::FACE*>&);
template void checkHandles(kernel::BODY*, const std::vector<kernel::EDGE*>&);
template void checkHandles(kernel::BODY*, const std::vector<kernel::VERTEX*>&);
