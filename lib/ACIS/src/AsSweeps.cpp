// Solids swept from cached regions: along a host curve, by a height with a
// taper, and about an axis.
#include "ACIS/AsSweeps.h"

#include "ACIS/AsAttrib.h"
#include "ACIS/AsColors.h"
#include "ACIS/AsCurveChains.h"
#include "ACIS/AsCurves.h"
#include "ACIS/AsEntityLists.h"
#include "ACIS/AsError.h"
#include "ACIS/AsIsRegion.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <kernel/Api.h>
#include <kernel/EntityList.h>
#include <kernel/Geometry.h>
#include <kernel/Topology.h>
#include <kernel_occt/Sweeps.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

using BodyPtr = THolder<kernel::BODY, CDeleteEntity>;

// The result refers into the surface, so it is good for as long as the face's geometry lives. A
// null surface and a curved one are refused with the same exception.
const kernel::PLANE& planeOf(const kernel::SURFACE* surface) {
    if (!surface || !kernel::is_PLANE(surface))
        throw std::runtime_error("the region does not lie in a plane");
    return *static_cast<const kernel::PLANE*>(surface);
}

// Subtracts the signed distance along the normal, so points on either side land on the plane,
// provided the normal has unit length. With the plane z = 2 and p = (1, 1, 5) the dot product is 3
// and the result is (1, 1, 2).
kernel::SPAposition projectOntoPlane(const kernel::SPAposition& p, const kernel::PLANE& plane) {
    const kernel::SPAvector n = plane.normal();
    return p - ((p - plane.root_point()) % n) * n;
}

// Unsigned, as the engine measures it.
double distanceFromPlane(const kernel::SPAposition& p, const kernel::PLANE& plane) {
    return std::abs((p - plane.root_point()) % kernel::SPAvector(plane.normal()));
}

// Covers an entry that holds no object as well as an object without a body. The last line relies
// on failBridgeCheck() not returning.
kernel::BODY* bodyOf(CacheMap::iterator position) {
    if (!position->second.object || !position->second.object->getBody())
        failBridgeCheck();
    return position->second.object->getBody();
}

kernel::sweep_options solidSweep() {
    kernel::sweep_options options;
    options.set_solid(true);
    options.set_two_sided(false);
    return options;
}

// The common frame: the cached body is swept in place, then coloured and
// filed under out as an edited solid.
template <typename Sweep>
int sweepCached(CAsCache& cache, const CDbAcisEntityData& entity, CDbAcisEntityData* out, int colour,
                Sweep&& sweep) {
    // Reset before out is looked at, so that a refused call does not report the error of an
    // earlier one.
    lastErrorCode = 0;
    if (!out)
        return 0;
    return runOperation(cache, 0, [&] {
        CacheMap::iterator position = cache.findOrRestore(entity);
        kernel::BODY* body = bodyOf(position);
        // The sweeps below return false before the kernel has changed the body, so the entry can
        // stay cached under the input's text. A new sweep has to keep to this: after a change it
        // must throw or return true.
        if (!sweep(body))
            return 0;
        // A failed colouring leaves the swept body cached under the input's
        // text; the input's record is stale then, and the entry goes.
        if (!setBodyColor(body, colour)) {
            cache.remove(position);
            return 0;
        }
        // The body no longer matches the text it was filed under, so its entry is taken out first
        // and handed on to be filed under the new text.
        CacheEntry entry = cache.remove(position);
        deliverEditedBody(cache, entry, CDbAcisEntityData::Solid, out);
        return 1;
    });
}

} // namespace

// Moves a copy of the wire along the plane's normal until its nearer end lies on the plane; at
// equal distances it is the end point. With the plane z = 0, a start at z = 1 and an end at z = 5,
// the shift is (0, 0, -1). The input wire stays where it is, and the caller owns the copy.
int placePathOnPlane(kernel::BODY* wire, const kernel::SURFACE* surface, kernel::BODY** copy) {
    const kernel::PLANE& plane = planeOf(surface);
    const kernel::SPAposition s = wireStartPoint(wire);
    const kernel::SPAposition e = wireEndPoint(wire);
    const double ds = distanceFromPlane(s, plane);
    const double de = distanceFromPlane(e, plane);
    const kernel::SPAvector v = de > ds ? projectOntoPlane(s, plane) - s : projectOntoPlane(e, plane) - e;
    kernel::BODY* made = nullptr;
    checkOutcome(kernel::api_copy_body(wire, made));
    // Owns the copy while the transform can still fail; it is released to the caller after that,
    // so *copy is not written on failure.
    BodyPtr held(made);
    checkOutcome(kernel::api_apply_transf(held.get(), kernel::translate_transf(v)));
    *copy = held.release();
    return 1;
}

// Shortens the caller's vector as well: {a, b, c} becomes {a, b}, both marked, and c is returned
// unmarked. An empty vector gives null and marks nothing.
kernel::ENTITY* markAllButLast(std::vector<kernel::ENTITY*>& entities) {
    if (entities.empty())
        return nullptr;
    kernel::ENTITY* last = entities.back();
    entities.pop_back();
    for (kernel::ENTITY* e : entities)
        new CAsAttribMarker(e); // owned by the entity it is attached to
    return last;
}

int CAsModeler::extrudeAlongPath(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                                 const geodata::curve* path, int colour) {
    // Refused before the cache is searched, with the error code cleared here because sweepCached()
    // is not reached.
    if (!path) {
        lastErrorCode = 0;
        return 0;
    }
    return sweepCached(cache(), entity, out, colour, [&](kernel::BODY* body) {
        BodyPtr wire(curveToWire(path));
        kernel::ENTITY_LIST list;
        checkOutcome(kernel::api_get_faces(body, list));
        std::vector<kernel::ENTITY*> faces;
        appendListToVector(list, faces);
        kernel::ENTITY* last = markAllButLast(faces);
        // Without a face there is no plane to place the path on. Nothing has been marked or swept
        // yet, so the entry stays as it was.
        if (!last)
            return false;
        kernel::BODY* copy = nullptr;
        // The last face, the one left unmarked, supplies the plane. The sweep then follows the
        // placed copy, and both wires are deleted when the lambda ends.
        placePathOnPlane(wire.get(), static_cast<kernel::FACE*>(last)->geometry(), &copy);
        BodyPtr placed(copy);
        checkOutcome(kernel::api_sweep_region_along_path(body, placed.get(), solidSweep()));
        return true;
    });
}

int CAsModeler::extrude(const CDbAcisEntityData& entity, CDbAcisEntityData* out, double height,
                        double taperAngle, int colour) {
    return sweepCached(cache(), entity, out, colour, [&](kernel::BODY* body) {
        kernel::sweep_options options = solidSweep();
        options.set_draft_angle(kernel::reduce_to_range(taperAngle, -std::numbers::pi, 2 * std::numbers::pi));
        checkOutcome(kernel::api_sweep_region_by_distance(body, height, options));
        return true;
    });
}

int CAsModeler::revolve(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const Point3* axisPoint,
                        const Point3* axisDirection, double angle, int colour) {
    if (!axisPoint || !axisDirection) {
        lastErrorCode = 0;
        return 0;
    }
    return sweepCached(cache(), entity, out, colour, [&](kernel::BODY* body) {
        // Checked before the plane is taken, since the axis is laid into the plane of the first
        // face.
        if (!isRegion(body))
            return false;
        const kernel::PLANE& plane = planeOf(firstFaceSurface(body));
        const kernel::SPAposition p =
            projectOntoPlane(kernel::SPAposition(axisPoint->x, axisPoint->y, axisPoint->z), plane);
        // A direction has no position, so the projected origin is subtracted to cancel the plane's
        // offset. For the plane z = 2 the direction (0, 1, 1) gives (0, 1, 2) - (0, 0, 2) = (0, 1,
        // 0).
        const kernel::SPAvector d =
            projectOntoPlane(kernel::SPAposition(axisDirection->x, axisDirection->y, axisDirection->z),
                             plane) -
            projectOntoPlane(kernel::SPAposition(0, 0, 0), plane);
        kernel::sweep_options options = solidSweep();
        options.set_sweep_angle(angle);
        checkOutcome(kernel::api_sweep_region_about_axis(body, p, d, options));
        return true;
    });
}
