// Local operations on a cached body's faces: move, rotate, offset, taper,
// delete and hollow. Each takes the entry out of the cache, edits its body
// and files it under the output record; a failure destroys the entry.
#include "ACIS/AsFaceEdits.h"

#include "ACIS/AsCurves.h"
#include "ACIS/AsError.h"
#include "ACIS/AsResults.h"
#include "ACIS/AsTools.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <host/HostMatrix.h>

#include <kernel/Api.h>
#include <kernel/EntityList.h>
#include <kernel/Math.h>
#include <kernel/Topology.h>
#include <kernel_occt/LocalOps.h>

#include <algorithm>
#include <cmath>

namespace {

using Type = CDbAcisEntityData::EType;

// Both corners lie at the origin. The face operations below all pass this one box.
const kernel::SPAbox kZeroBox(kernel::SPAposition(0, 0, 0), kernel::SPAposition(0, 0, 0));

// The bound is inclusive, and a NaN does not count as zero.
bool kernelZero(double d) {
    return std::fabs(d) <= kernel::SPAresabs;
}

kernel::BODY* bodyOfEntry(const CacheEntry& entry) {
    if (!entry.object || !entry.object->getBody())
        failBridgeCheck();
    return entry.object->getBody();
}

// The host's handles must be faces of this very body.
void requireFacesOf(kernel::BODY* body, const std::vector<kernel::FACE*>& faces) {
    for (kernel::FACE* f : faces)
        if (!f || !kernel::belongs_to(f, body) || !kernel::is_FACE(f))
            failBridgeCheck();
}

// Called after an edit and before the body check, so that the check sees the body without a
// separate transform.
void foldTransform(kernel::BODY* body) {
    if (body->transform())
        checkOutcome(kernel::api_change_body_trans(body, nullptr));
}

// The frame of the local operations on listed faces.
template <typename Edit>
int editListedFaces(CAsCache& cache, const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                    const std::vector<kernel::FACE*>& faces, Edit&& edit) {
    // The type is read up front because deliverEditedBody needs it at the end. From take onwards
    // the local entry owns the body, so a throw from any later step destroys it and nothing is
    // filed. The body is checked before delivery for the same reason.
    return runOperation(cache, 0, [&] {
        const Type type = entity.getType();
        CacheEntry entry = cache.take(entity);
        kernel::BODY* body = bodyOfEntry(entry);
        requireFacesOf(body, faces);
        // The kernel wants a plain array it may write to, while the host's list is const, so the
        // pointers are copied.
        std::unique_ptr<kernel::FACE*[]> array;
        if (!toEntityArray(faces, array))
            return 0;
        checkOutcome(edit(static_cast<int>(faces.size()), array.get()));
        // The edit may have removed some of these faces, so the pointers are dropped as soon as it
        // is done.
        array.reset();
        foldTransform(body);
        checkBody(body);
        deliverEditedBody(cache, entry, type, out);
        return 1;
    });
}

} // namespace

// False means an empty list and a null array. editListedFaces stops on that, while shell goes on
// with a count of 0.
bool toEntityArray(const std::vector<kernel::FACE*>& faces, std::unique_ptr<kernel::FACE*[]>& array) {
    array.reset();
    if (faces.empty())
        return false;
    array = std::make_unique<kernel::FACE*[]>(faces.size());
    std::copy(faces.begin(), faces.end(), array.get());
    return true;
}

// Null when any link on the way from face to shell to lump to body is absent.
kernel::BODY* owningBody(const kernel::FACE* face) {
    if (!face || !face->shell() || !face->shell()->lump())
        return nullptr;
    return face->shell()->lump()->body();
}

int CAsModeler::moveFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                          const std::vector<FACE*>* faces, const HostMatrix* m) {
    lastErrorCode = 0;
    // Bad arguments return 0 before the cache is touched, so the entry stays where it is. The
    // other face operations follow the same order.
    if (!out || !faces || faces->empty() || !m)
        return 0;
    return editListedFaces(cache(), entity, out, *faces, [&](int n, kernel::FACE** array) {
        return kernel::api_move_faces(n, array, toKernelTransform(m), kZeroBox);
    });
}

int CAsModeler::rotateFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                            const std::vector<FACE*>* faces, const Point3* axisPoint,
                            const Point3* axisDirection, double angle) {
    lastErrorCode = 0;
    if (!out || !faces || faces->empty() || !axisPoint || !axisDirection)
        return 0;
    // A zero angle still has to produce an output record, so the entity is copied. This is tested
    // before the axis, so a zero angle succeeds even with an axis of no length.
    if (kernelZero(angle))
        return copyEntity(entity, out);
    const kernel::SPAvector axis(axisDirection->x, axisDirection->y, axisDirection->z);
    // Written as a negated comparison so that a NaN axis is refused as well as a short one.
    if (!(axis.len_sq() >= resabsSquared()))
        return 0;
    return editListedFaces(cache(), entity, out, *faces, [&](int n, kernel::FACE** array) {
        const kernel::SPAvector toOrigin(-axisPoint->x, -axisPoint->y, -axisPoint->z);
        // The factors apply from left to right: bring the axis point to the origin, rotate, and go
        // back. With axis point (1,0,0), direction z and a quarter turn, (2,0,0) goes to (1,0,0),
        // then (0,1,0), and ends at (1,1,0).
        const kernel::SPAtransf r = kernel::translate_transf(toOrigin) * kernel::rotate_transf(angle, axis) *
                                    kernel::translate_transf(-1.0 * toOrigin);
        return kernel::api_move_faces(n, array, r, kZeroBox);
    });
}

int CAsModeler::offsetFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                            const std::vector<FACE*>* faces, double distance) {
    lastErrorCode = 0;
    if (!out || !faces || faces->empty())
        return 0;
    // An offset within tolerance leaves the faces alone, and the output is a plain copy.
    if (kernelZero(distance))
        return copyEntity(entity, out);
    return editListedFaces(cache(), entity, out, *faces, [&](int n, kernel::FACE** array) {
        return kernel::api_offset_faces(n, array, distance, kZeroBox);
    });
}

int CAsModeler::taperFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                           const std::vector<FACE*>* faces, const Point3* point, const Point3* direction,
                           double angle) {
    lastErrorCode = 0;
    if (!out || !faces || faces->empty() || !point || !direction)
        return 0;
    if (kernelZero(angle))
        return copyEntity(entity, out);
    return editListedFaces(cache(), entity, out, *faces, [&](int n, kernel::FACE** array) {
        const kernel::SPAvector d(direction->x, direction->y, direction->z);
        // The test comes before the unit vector is built, since a zero direction cannot be
        // normalised. The outcome returned here goes through checkOutcome in editListedFaces, so
        // it is recorded and thrown like an error of the kernel's own.
        if (d.is_zero(kernel::SPAresnor))
            return kernel::outcome(kernel::err::ZeroVector, "taper direction");
        return kernel::api_taper_faces(n, array, kernel::SPAposition(point->x, point->y, point->z),
                                       kernel::SPAunit_vector(d), angle, kZeroBox, 1);
    });
}

int CAsModeler::deleteFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                            const std::vector<FACE*>* faces) {
    lastErrorCode = 0;
    if (!out || !faces || faces->empty())
        return 0;
    return editListedFaces(cache(), entity, out, *faces, [&](int n, kernel::FACE** array) {
        return kernel::api_remove_faces(n, array, kZeroBox);
    });
}

int CAsModeler::shell(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                      const std::vector<FACE*>* faces, double thickness) {
    lastErrorCode = 0;
    // An empty face list is allowed here, unlike in the other operations: no face is opened and
    // all of them are kept.
    if (!out || !faces)
        return 0;
    return runOperation(cache(), 0, [&] {
        const Type type = entity.getType();
        CacheEntry entry = cache().take(entity);
        kernel::BODY* body = bodyOfEntry(entry);
        // The host names the faces it opens; the kernel keeps the others.
        kernel::ENTITY_LIST all;
        checkOutcome(kernel::api_get_faces(body, all));
        // The list is turned round: opening 1 face of a 6-faced box passes the 5 others to the
        // kernel.
        std::vector<kernel::FACE*> kept;
        for (kernel::ENTITY* f : all)
            if (std::find(faces->begin(), faces->end(), f) == faces->end())
                kept.push_back(static_cast<kernel::FACE*>(f));
        std::unique_ptr<kernel::FACE*[]> array;
        // The result is ignored because having no kept faces is not an error at this point; the
        // kernel then gets a null array with count 0 and its outcome decides.
        toEntityArray(kept, array);
        checkOutcome(
            kernel::api_hollow_body(body, static_cast<int>(kept.size()), array.get(), thickness, kZeroBox));
        array.reset();
        checkBody(body);
        deliverEditedBody(cache(), entry, type, out);
        return 1;
    });
}
