// Measures of bodies that leave them unchanged: boxes, perimeters, areas and
// the mass properties of solids and plane regions.
#include "ACIS/AsConstructor.h"
#include "ACIS/AsEntityLists.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsRegions.h"
#include "ACIS/AsTools.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <kernel/Api.h>
#include <kernel/Geometry.h>
#include <kernel/Topology.h>
#include <kernel_occt/Boolean.h>
#include <kernel_occt/MassProperties.h>

#include <cmath>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Plane regions are measured as plates this thick; their moments are
// scaled back to area moments.
constexpr double kPlate = 1e-6;
// The inverse of the plate thickness. A region of area 50 has a plate volume of 5e-5, and 5e-5
// times 1e6 gives 50 again, so the two constants must change together.
constexpr double kPlateScale = 1e6;
// Below this the radii of gyration are not computed, to avoid dividing by almost nothing. For a
// plate it corresponds to an area of 1e-5.
constexpr double kZeroVolume = 1e-11;

using BodyOwner = TAutoPtr<kernel::BODY, CDeleteEntity>;

// The body returned still belongs to the cache. Callers that transform or combine it work on a
// copy.
kernel::BODY* cachedBody(CAsCache& cache, const CDbAcisEntityData& entity) {
    CAsObj* object = cache.getObject(entity);
    if (!object || !object->getBody())
        failBridgeCheck();
    return object->getBody();
}

// Looks only at the first shell of the first lump. Null comes back for a missing body or an empty
// one, so callers that can meet such a body must test the result.
kernel::FACE* firstFace(kernel::BODY* body) {
    if (!body || !body->lump() || !body->lump()->shell())
        return nullptr;
    return body->lump()->shell()->first_face();
}

// At most five integrations: the first at 1 %, the later ones aiming at an
// absolute error of 1e-4.
double computeArea(kernel::ENTITY* entity) {
    double requested = 0.01;
    for (int tries = 0;;) {
        double area = 0, achieved = 0;
        checkOutcome(kernel::api_ent_area(entity, requested, area, achieved));
        // The achieved error is relative, so its product with the area is the absolute error. An
        // area of 100 at 0.01 is off by up to 1, and the next try asks for 1e-4 / 100 = 1e-6. A
        // zero area passes this test at once and never reaches the division.
        if (achieved * area <= 1e-4)
            return area;
        if (++tries == 5)
            throw std::exception();
        requested = 1e-4 / area;
    }
}

// Adds the length of each edge the kernel lists for the entity; passing a face rather than its
// body limits the sum to that face. With no edges the result is 0.
double sumEdgeLengths(kernel::ENTITY* entity) {
    kernel::ENTITY_LIST edges;
    checkOutcome(kernel::api_get_edges(entity, edges));
    double total = 0;
    for (int i = 0; i < edges.count(); ++i) {
        double length = 0;
        checkOutcome(kernel::api_edge_length(static_cast<kernel::EDGE*>(edges[i]), length));
        total += length;
    }
    return total;
}

// A copy of the body under transform t, for measures in that frame.
BodyOwner transformedCopy(kernel::BODY* body, const kernel::SPAtransf& t) {
    BodyOwner copy;
    checkOutcome(kernel::api_copy_body(body, *copy.receive()));
    checkOutcome(kernel::api_apply_transf(copy.get(), t));
    return copy;
}

kernel::SPAbox boxOf(kernel::BODY* body) {
    kernel::SPAbox box;
    checkOutcome(kernel::api_body_box(body, box));
    return box;
}

// Meant for unit vectors: the length of the cross product is then the sine of the angle between
// them, and the positive dot product rules out the opposite direction. (0,0,1) against (0,0,-1)
// has a zero cross product but a dot product of -1, so it does not match.
bool sameDirection(const kernel::SPAvector& a, const kernel::SPAvector& b) {
    return (a * b).len() <= kernel::SPAresnor && a % b > 0;
}

// Takes the copy over into the accumulator, made empty on first use.
void combineInto(BodyOwner& accumulator, BodyOwner& copy) {
    if (!accumulator)
        accumulator.reset(new kernel::BODY());
    checkOutcome(kernel::api_combine_body(copy.get(), accumulator.get()));
    // Given up only after the combine has succeeded, because the accumulator then holds its
    // contents. If the combine throws, the copy still has its owner and is freed.
    copy.release();
}

// Fills the host's flat array by position, so the order is part of the interface: box in 0 to 5,
// volume in 6, centroid in 7 to 9, inertia in 10 to 15, radii of gyration in 16 to 18, principal
// moments in 19 to 21 and their axes in 22 to 30. The body must already be in the measuring frame.
void fillSolids(kernel::BODY* solids, SolidMassProperties& out) {
    const kernel::SPAbox box = boxOf(solids);
    double* v = out.values;
    v[0] = box.low().x();
    v[1] = box.low().y();
    v[2] = box.low().z();
    v[3] = box.high().x();
    v[4] = box.high().y();
    v[5] = box.high().z();
    kernel::MassProperties p;
    checkOutcome(kernel::api_body_mass_props(solids, 0.001, 0.0, p));
    v[6] = p.volume;
    v[7] = p.centroid.x();
    v[8] = p.centroid.y();
    v[9] = p.centroid.z();
    v[10] = p.inertia[0][0];
    v[11] = p.inertia[1][1];
    v[12] = p.inertia[2][2];
    // The products of inertia go in the order xy, yz, xz.
    v[13] = p.inertia[0][1];
    v[14] = p.inertia[1][2];
    v[15] = p.inertia[0][2];
    // For an almost empty volume slots 16 to 18 are not written and keep what the caller had
    // there. Otherwise an inertia of 200 with a volume of 50 gives a radius of 2.
    if (std::fabs(p.volume) > kZeroVolume) {
        v[16] = std::sqrt(p.inertia[0][0] / p.volume);
        v[17] = std::sqrt(p.inertia[1][1] / p.volume);
        v[18] = std::sqrt(p.inertia[2][2] / p.volume);
    }
    for (int i = 0; i < 3; ++i) {
        v[19 + i] = p.moments[i];
        // Three slots for each axis: axis 1 lands in 25, 26 and 27.
        v[22 + 3 * i] = p.axes[i].x();
        v[23 + 3 * i] = p.axes[i].y();
        v[24 + 3 * i] = p.axes[i].z();
    }
}

// Everything but area and perimeter, from the plates of the regions.
void fillRegions(kernel::BODY* regions, double offset, RegionMassProperties& out) {
    const kernel::SPAbox box = boxOf(regions);
    double* v = out.values;
    v[0] = box.low().x();
    v[1] = box.low().y();
    v[2] = offset;
    v[3] = box.high().x();
    v[4] = box.high().y();
    v[5] = offset;
    kernel::MassProperties p;
    // The last argument gives the sheet its plate thickness; solids pass 0 there.
    checkOutcome(kernel::api_body_mass_props(regions, 1e-6, kPlate, p));
    v[8] = p.centroid.x();
    v[9] = p.centroid.y();
    v[10] = offset;
    v[11] = p.inertia[0][0] * kPlateScale;
    v[12] = p.inertia[1][1] * kPlateScale;
    v[13] = p.inertia[0][1] * kPlateScale;
    if (std::fabs(p.volume) > kZeroVolume) {
        // Both terms carry the plate scale, so it cancels: the radius is that of the area. As with
        // solids, the two slots are left alone when the volume is too small.
        v[14] = std::sqrt(v[11] / (p.volume * kPlateScale));
        v[15] = std::sqrt(v[12] / (p.volume * kPlateScale));
    }
    v[16] = p.moments[0] * kPlateScale;
    v[17] = p.moments[1] * kPlateScale;
    for (int i = 0; i < 2; ++i) {
        v[18 + 3 * i] = p.axes[i].x();
        v[19 + 3 * i] = p.axes[i].y();
        v[20 + 3 * i] = offset;
    }
}

// The regions of one measuring plane: the first region parallel to the
// measuring direction fixes the plane, later ones must lie in it.
struct RegionPlane {
    kernel::SPAvector direction;
    bool set = false;
    kernel::SPAvector normal;
    double offset = 0;

    bool admits(const kernel::PLANE& plane) {
        const kernel::SPAvector n = plane.normal();
        const kernel::SPAposition& r = plane.root_point();
        // The position of the plane along the measuring direction: a root point (3,4,5) with
        // direction (0,0,1) gives 5. For a plane square to the direction, the choice of root point
        // makes no difference.
        const double along = kernel::SPAvector(r.x(), r.y(), r.z()) % direction;
        if (!set) {
            if (sameDirection(n, direction)) {
                set = true;
                normal = n;
                offset = along;
            }
            return true;
        }
        // Parallel is not enough: a region facing the same way but at another height is refused,
        // and so is one in the same plane with its normal turned over.
        return sameDirection(n, normal) && std::fabs(along - offset) <= kernel::SPAresabs;
    }
};

// Loosens the kernel's tolerances for one cover and puts back the values
// read, whatever happens.
class LooseTolerances {
public:
    // The tolerances are kernel globals, so while this object lives they affect every kernel call,
    // not just the cover. Keep its scope as small as possible.
    LooseTolerances() : m_resabs(kernel::SPAresabs), m_resnor(kernel::SPAresnor) {
        kernel::SPAresabs = m_resabs * 100;
        kernel::SPAresnor = m_resnor * 100;
    }
    ~LooseTolerances() {
        kernel::SPAresabs = m_resabs;
        kernel::SPAresnor = m_resnor;
    }
    // A copy would write the saved values back a second time, at a moment of its own.
    LooseTolerances(const LooseTolerances&) = delete;
    LooseTolerances& operator=(const LooseTolerances&) = delete;

private:
    double m_resabs, m_resnor;
};

// One sheet body of the regions the curves' closed loops bound, the first
// loop's face first; null when no loop can be covered.
BodyOwner regionSheet(geodata::curve* const* curves, int count) {
    std::vector<AsLoop*> found;
    buildLoops(std::vector<geodata::curve*>(curves, curves + count), found);
    std::vector<std::unique_ptr<AsLoop>> loops;
    // The loops come as plain pointers; from here on they are freed however the function ends.
    for (AsLoop* loop : found)
        loops.emplace_back(loop);
    BodyOwner sheet;
    for (const auto& loop : loops) {
        BodyOwner piece(loop->makeWireBody());
        if (!piece)
            continue;
        {
            // The inner block ends the loosened tolerances before the piece is combined, and also
            // when a failed cover skips to the next loop. The skipped piece is freed by its owner.
            LooseTolerances loose;
            if (coverPlanarWire(piece.get(), nullptr) != CoverDone)
                continue;
        }
        combineInto(sheet, piece);
    }
    return sheet;
}

int boundingBox(CAsCache& cache, const CDbAcisEntityData& entity, Point3* min, Point3* max,
                const HostMatrix* m) {
    lastErrorCode = 0;
    if (!min || !max)
        return 0;
    return runOperation(cache, 0, [&] {
        kernel::BODY* body = cachedBody(cache, entity);
        // Boxing the transformed copy is tighter than transforming the box: a disc of radius 1
        // turned by 45 degrees about its axis is still 2 wide, while its turned box would measure
        // about 2.83. The copy also keeps the cached body where it is.
        BodyOwner copy = transformedCopy(body, toKernelTransform(m));
        const kernel::SPAbox box = boxOf(copy.get());
        *min = Point3{box.low().x(), box.low().y(), box.low().z()};
        *max = Point3{box.high().x(), box.high().y(), box.high().z()};
        return 1;
    });
}

// Accepts regions only and measures the first face of the body. A region without a face fails the
// operation, so out is written only when there is a length to report.
int perimeter(CAsCache& cache, const CDbAcisEntityData& entity, double* out) {
    lastErrorCode = 0;
    if (!out || entity.getType() != CDbAcisEntityData::Region)
        return 0;
    return runOperation(cache, 0, [&] {
        kernel::FACE* face = firstFace(cachedBody(cache, entity));
        if (!face)
            failBridgeCheck();
        *out = sumEdgeLengths(face);
        return 1;
    });
}

} // namespace

int CAsViewer::getBoundingBox(const CDbAcisEntityData& entity, Point3* min, Point3* max,
                              const HostMatrix* m) {
    return boundingBox(m_cache, entity, min, max, m);
}

int CAsViewer::getPerimeter(const CDbAcisEntityData& entity, double* out) {
    return perimeter(m_cache, entity, out);
}

// Measures the cached body itself, with no copy, as integration does not change it. An area that
// misses the accuracy after five tries makes the call return 0 with out unwritten.
int CAsModeler::getArea(const CDbAcisEntityData& entity, double* out) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    return runOperation(cache(), 0, [&] {
        *out = computeArea(cachedBody(cache(), entity));
        return 1;
    });
}

// Sorts copies of the entities into one combined body of solids and one of regions, then measures
// each once. The returned flags tell which output was filled; 0 means that nothing was measured or
// that the operation failed. An entity listed twice is counted twice.
int CAsModeler::getMassProperties(const Entities* in, const HostMatrix* m, SolidMassProperties* solids,
                                  RegionMassProperties* regions) {
    lastErrorCode = 0;
    if (!in || !solids || !regions)
        return 0;
    return runOperation(cache(), 0, [&] {
        const kernel::SPAtransf t = toKernelTransform(m);
        RegionPlane plane;
        // Regions are tested before t is applied to them, so the z axis of the measuring frame is
        // taken back through the inverse. It is normalised because t may scale, and the direction
        // tests need unit length.
        plane.direction = kernel::normalise(kernel::SPAvector(0, 0, 1) * t.inverse());
        regions->values[6] = 0;
        regions->values[7] = 0;
        BodyOwner solidBody, regionBody;
        for (const CDbAcisEntityData& entity : *in) {
            BodyOwner copy;
            checkOutcome(kernel::api_copy_body(cachedBody(cache(), entity), *copy.receive()));
            if (entity.getType() != CDbAcisEntityData::Region) {
                combineInto(solidBody, copy);
                continue;
            }
            // Dropping the body's own transform moves it into the geometry, so the planes of
            // different regions can be compared in the same coordinates.
            checkOutcome(kernel::api_change_body_trans(copy.get(), nullptr));
            const kernel::SURFACE* surface = firstFaceSurface(copy.get());
            // The surface type is tested first, as the cast is valid only for a plane. A region
            // refused here is left out without an error and adds nothing to area or perimeter.
            if (!surface || surface->identity() != kernel::EntityType::Plane ||
                !plane.admits(*static_cast<const kernel::PLANE*>(surface)))
                continue;
            kernel::FACE* face = firstFace(copy.get());
            // Area and perimeter are summed region by region, since fillRegions leaves slots 6 and
            // 7 to its callers.
            regions->values[6] += computeArea(face);
            regions->values[7] += sumEdgeLengths(face);
            combineInto(regionBody, copy);
        }
        int flags = 0;
        if (solidBody) {
            checkOutcome(kernel::api_apply_transf(solidBody.get(), t));
            fillSolids(solidBody.get(), *solids);
            flags |= MassSolidsFilled;
        }
        if (regionBody) {
            checkOutcome(kernel::api_apply_transf(regionBody.get(), t));
            fillRegions(regionBody.get(), plane.offset, *regions);
            flags |= MassRegionsFilled;
        }
        return flags;
    });
}

// Builds a sheet from the curves' closed loops and measures it in the frame of m. The unnamed
// argument is not used. It returns 2 when measured, and 0 for bad arguments, for a failure or when
// no loop could be covered.
int CAsModeler::getRegionProperties(geodata::curve* const* curves, int count, const HostMatrix* m, int,
                                    RegionMassProperties* out) {
    lastErrorCode = 0;
    if (!curves || count <= 0 || !out)
        return 0;
    // All the pointers are checked before the operation starts, so a null curve leaves the output
    // untouched.
    for (int i = 0; i < count; ++i)
        if (!curves[i])
            return 0;
    return runOperation(cache(), 0, [&] {
        const kernel::SPAtransf t = toKernelTransform(m);
        out->values[6] = 0;
        out->values[7] = 0;
        BodyOwner sheet = regionSheet(curves, count);
        if (!sheet)
            return 0;
        checkOutcome(kernel::api_apply_transf(sheet.get(), t));
        // Area and perimeter come from the first face alone, while the box, centroid and moments
        // below come from the whole sheet.
        kernel::FACE* face = firstFace(sheet.get());
        out->values[6] = computeArea(face);
        out->values[7] = sumEdgeLengths(face);
        fillRegions(sheet.get(), 0.0, *out);
        return 2;
    });
}
