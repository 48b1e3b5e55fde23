// Bodies cut by a plane: the section curves as host curves, the cross-section
// as a region, and the parts on either side of the plane.
#include "ACIS/AsSections.h"

#include "ACIS/AsColors.h"
#include "ACIS/AsConstructor.h"
#include "ACIS/AsCurves.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <host/geodata.h>

#include <kernel/Api.h>
#include <kernel/ApiBlock.h>
#include <kernel/CurveQueries.h>
#include <kernel/Geometry.h>
#include <kernel/Topology.h>
#include <kernel_occt/Boolean.h>
#include <kernel_occt/Section.h>

#include <cmath>
#include <memory>

namespace {

kernel::SPAposition toPosition(const Point3& p) {
    return kernel::SPAposition(p.x, p.y, p.z);
}

// A face without loops on the plane, not yet in a body.
kernel::FACE* loopFreeFace(kernel::PLANE* plane, kernel::REVBIT sense, kernel::SidednessType sides) {
    // Without loops the face covers the whole unbounded plane, so a sheet made from it cuts a body
    // of any size.
    auto* face = new kernel::FACE(nullptr, nullptr, plane, sense);
    face->set_sides(sides);
    face->set_cont(kernel::BOTH_OUTSIDE);
    return face;
}

kernel::BODY* bodyOf(CacheMap::iterator position) {
    if (!position->second.object || !position->second.object->getBody())
        failBridgeCheck();
    return position->second.object->getBody();
}

// For an entry already taken out of the cache, where no iterator is left to go through; like the
// overload above it fails instead of returning null.
kernel::BODY* bodyOf(CacheEntry& entry) {
    if (!entry.object || !entry.object->getBody())
        failBridgeCheck();
    return entry.object->getBody();
}

// The host curve of one section edge; null for curves the host has no
// record for.
geodata::curve* sectionCurve(kernel::EDGE* edge) {
    const kernel::CURVE* curve = edge->geometry();
    const int type = curve->type();
    if (type != kernel::CurveStraight && type != kernel::CurveEllipse && type != kernel::CurveSpline)
        return nullptr;
    // Held until the end because the planarity queries below may still throw.
    std::unique_ptr<geodata::curve> made(edgeToCurve(edge));
    if (type == kernel::CurveSpline && made) {
        auto* spline = static_cast<geodata::aspline*>(made.get());
        kernel::BsplineCurve form;
        bool planar = false;
        kernel::SPAunit_vector normal;
        // The planar flag is decided afresh from the kernel's own test. If either query fails or
        // the spline is not planar, the flag stays cleared and planeNormal is not touched.
        spline->flags &= ~geodata::SplinePlanar;
        if (kernel::api_curve_bspline(curve, form).ok() &&
            kernel::api_bspline_planar(form, planar, normal).ok() && planar) {
            spline->flags |= geodata::SplinePlanar;
            spline->planeNormal = toHostVector(normal);
        }
    }
    return made.release();
}

} // namespace

kernel::BODY* makePlaneSheet(const Point3& point, const Point3& normal) {
    // Declared outside the API block so that the face is still reachable for wrapping once the
    // block's outcome has been checked.
    kernel::FACE* face = nullptr;
    API_BEGIN
    const kernel::SPAunit_vector n(normal.x, normal.y, normal.z);
    face = loopFreeFace(new kernel::PLANE(toPosition(point), n), kernel::FORWARD, kernel::DOUBLE_SIDED);
    API_END
    checkOutcome(result);
    return wrapInBody(face);
}

// Builds the half space that contains sidePoint, for use as an intersection tool. A sidePoint
// within SPAresabs of the plane picks no side and is a failure.
kernel::BODY* makeHalfSpaceSheet(const Point3& point, const Point3& normal, const Point3& sidePoint) {
    kernel::FACE* face = nullptr;
    bool onPlane = false;
    API_BEGIN
    const kernel::SPAunit_vector n(normal.x, normal.y, normal.z);
    // Signed distance of sidePoint from the plane along the normal. A single-sided face has its
    // material behind its normal, so a positive distance needs the reversed sense. With the plane
    // through the origin, normal (0,0,1) and sidePoint (0,0,5), d is 5 and the REVERSED face keeps
    // z > 0; with (0,0,-5) the FORWARD face keeps z < 0.
    const double d = (toPosition(sidePoint) - toPosition(point)) % n;
    if (std::abs(d) <= kernel::SPAresabs) {
        // Only noted here; the failure is raised after the block has closed and its outcome has
        // been checked.
        onPlane = true;
        return;
    }
    face = loopFreeFace(new kernel::PLANE(toPosition(point), n),
                        d > kernel::SPAresabs ? kernel::REVERSED : kernel::FORWARD, kernel::SINGLE_SIDED);
    API_END
    checkOutcome(result);
    if (onPlane)
        failBridgeCheck();
    return wrapInBody(face);
}

// first receives the half space behind the normal and second the one in front of it. Both faces
// are built on the same PLANE, so the two parts meet exactly at the cut.
void makeHalfSpaceSheets(kernel::BODY*& first, kernel::BODY*& second, const Point3& point,
                         const Point3& normal) {
    first = second = nullptr;
    kernel::FACE* negative = nullptr;
    kernel::FACE* positive = nullptr;
    API_BEGIN
    const kernel::SPAunit_vector n(normal.x, normal.y, normal.z);
    auto* plane = new kernel::PLANE(toPosition(point), n);
    negative = loopFreeFace(plane, kernel::FORWARD, kernel::SINGLE_SIDED);
    positive = loopFreeFace(plane, kernel::REVERSED, kernel::SINGLE_SIDED);
    API_END
    checkOutcome(result);
    // Holds the first body while the second is wrapped; if that throws, the first is destroyed and
    // both outputs remain null.
    THolder<kernel::BODY, CDeleteEntity> held(wrapInBody(negative));
    second = wrapInBody(positive);
    first = held.release();
}

// Appends to out without clearing it, and the caller takes ownership of the curves. Edges without
// geometry or of a curve type the host cannot record are skipped, so a return of 1 does not
// promise that every section edge is present.
int CAsModeler::sectionCurves(const CDbAcisEntityData& entity, Curves* out, const Point3* point,
                              const Point3* normal) {
    lastErrorCode = 0;
    if (!out || !point || !normal)
        return 0;
    return runOperation(cache(), 0, [&] {
        kernel::BODY* body = cache().getObject(entity)->getBody();
        if (!body)
            failBridgeCheck();
        kernel::BODY* c = nullptr;
        // The slice is given a copy, so the cached body is not put at risk by the operation.
        checkOutcome(kernel::api_copy_body(body, c));
        THolder<kernel::BODY, CDeleteEntity> copy(c);
        THolder<kernel::BODY, CDeleteEntity> sheet(makePlaneSheet(*point, *normal));
        kernel::BODY* g = nullptr;
        checkOutcome(kernel::api_slice(sheet.get(), copy.get(), g));
        THolder<kernel::BODY, CDeleteEntity> graph(g);
        kernel::ENTITY_LIST edges;
        checkOutcome(kernel::api_get_edges(graph.get(), edges));
        for (int i = 0; i < edges.count(); ++i) {
            auto* edge = static_cast<kernel::EDGE*>(edges[i]);
            if (!edge->geometry())
                continue;
            if (geodata::curve* made = sectionCurve(edge))
                out->push_back(made);
        }
        return 1;
    });
}

int CAsModeler::sectionRegion(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const Point3* point,
                              const Point3* normal, int colour) {
    lastErrorCode = 0;
    if (!out || !point || !normal)
        return 0;
    return runOperation(cache(), 0, [&] {
        kernel::BODY* body = cache().getObject(entity)->getBody();
        if (!body)
            failBridgeCheck();
        kernel::BODY* c = nullptr;
        checkOutcome(kernel::api_copy_body(body, c));
        THolder<kernel::BODY, CDeleteEntity> copy(c);
        THolder<kernel::BODY, CDeleteEntity> sheet(makePlaneSheet(*point, *normal));
        // Intersecting the double-sided sheet with the solid turns copy into the part of the plane
        // inside it, which is the cross-section. The cached body stays as it was because only the
        // copy is operated on.
        checkOutcome(kernel::api_boolean(sheet.get(), copy.get(), kernel::BoolOp::Intersect));
        sheet.release(); // the kernel consumed the tool
        // A plane that misses the body leaves nothing worth a record.
        if (!kernel::body_has_lump(copy.get()))
            failBridgeCheck();
        if (!setBodyColor(copy.get(), colour))
            failBridgeCheck();
        deliverCreatedBody(cache(), copy, CDbAcisEntityData::Region, out);
        return 1;
    });
}

// out must point to two records. Without sidePoint, out[0] gets the part behind the normal and
// out[1] the part in front; with it, only the part on that side is made, and it goes to out[0].
// For a box from z = 0 to 10 cut at z = 4 with normal (0,0,1), the parts are 0 to 4 and 4 to 10; a
// sidePoint at z = 9 puts 4 to 10 in out[0].
int CAsModeler::slice(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const Point3* point,
                      const Point3* normal, const Point3* sidePoint) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    const auto clearBoth = [&] {
        out[0].clear();
        out[1].clear();
    };
    if (!point || !normal) {
        clearBoth();
        return 0;
    }
    // Read before anything is cleared, so the type is still right if entity is itself one of the
    // out records.
    const CDbAcisEntityData::EType type = entity.getType();
    return runOperation(
        cache(), 0,
        [&] {
            CacheMap::iterator position = cache().findOrRestore(entity);
            kernel::BODY* body = bodyOf(position);
            if (sidePoint) {
                THolder<kernel::BODY, CDeleteEntity> sheet(makeHalfSpaceSheet(*point, *normal, *sidePoint));
                checkOutcome(kernel::api_boolean(sheet.get(), body, kernel::BoolOp::Intersect));
                sheet.release();
                // The boolean has changed the body in place, so it no longer matches the entity it
                // was cached under. The local entry keeps the body for delivery.
                CacheEntry entry = cache().remove(position);
                clearBoth();
                if (kernel::body_has_lump(body))
                    deliverEditedBody(cache(), entry, type, &out[0]);
                return 1;
            }
            kernel::BODY* first = nullptr;
            kernel::BODY* second = nullptr;
            makeHalfSpaceSheets(first, second, *point, *normal);
            THolder<kernel::BODY, CDeleteEntity> negative(first), positive(second);
            kernel::BODY* c = nullptr;
            // The copy must be taken before the first intersection, which cuts the cached body
            // itself down to the negative part.
            checkOutcome(kernel::api_copy_body(body, c));
            THolder<kernel::BODY, CDeleteEntity> copy(c);
            checkOutcome(kernel::api_boolean(negative.get(), body, kernel::BoolOp::Intersect));
            negative.release();
            // Taken out before the second boolean: if that one fails, the cache must not keep a
            // half-cut body under the original entity.
            CacheEntry entry = cache().remove(position);
            checkOutcome(kernel::api_boolean(positive.get(), copy.get(), kernel::BoolOp::Intersect));
            positive.release();
            clearBoth();
            // An empty part gets no record and no cache entry.
            if (kernel::body_has_lump(bodyOf(entry)))
                deliverEditedBody(cache(), entry, type, &out[0]);
            if (kernel::body_has_lump(copy.get()))
                deliverCreatedBody(cache(), copy, type, &out[1]);
            return 1;
        },
        clearBoth);
}
