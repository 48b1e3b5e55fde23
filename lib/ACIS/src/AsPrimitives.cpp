// Boxes, spheres, tori, wedges, cones, cylinders, dishes, domes and polyhedra
// made from the host's numbers. Every member checks its numbers first (a
// refusal makes no kernel call and leaves out and the last error alone), then
// makes the body, checks it, places it, colours it and files it under out.
#include "ACIS/AsColors.h"
#include "ACIS/AsConstructor.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsPolyhedra.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <kernel/Primitives.h>
#include <kernel/Topology.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using BodyHolder = THolder<kernel::BODY, CDeleteEntity>;
using MakeBody = std::function<kernel::BODY*()>;

constexpr double kPi = 3.14159265358979323846;

// Numbers within SPAresabs of 0 on either side count as zero, and isNegative starts beyond that
// band, so no number is both. badRadius therefore refuses everything up to and including
// SPAresabs.
bool isZero(double d) {
    return std::fabs(d) <= kernel::SPAresabs;
}

bool isNegative(double d) {
    return d < -kernel::SPAresabs;
}

bool badRadius(double r) {
    return isZero(r) || isNegative(r);
}

kernel::SPAposition position(const Point3& p) {
    return {p.x, p.y, p.z};
}

// The axis of the elliptic members is a vector from the base centre; one
// shorter than 1e-6 fixes no direction.
bool badMajorAxis(const Point3& axis) {
    // Compares squared lengths, 1e-12 being 1e-6 squared. An axis of (0, 0, 5e-7) gives 2.5e-13
    // and is refused; (1e-5, 0, 0) gives 1e-10 and passes.
    return axis.x * axis.x + axis.y * axis.y + axis.z * axis.z < 1e-12;
}

double lengthOf(const Point3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The steps every member shares once its numbers passed: make, place,
// colour, check, write the text into out and file the body under it.
int finishBody(CAsCache& cache, const MakeBody& make, const HostMatrix* m, int colour,
               CDbAcisEntityData::EType type, CDbAcisEntityData* out) {
    return runOperation(cache, 0, [&] {
        // The holder owns the body until deliverCreatedBody releases it into the cache; a return
        // or failure before that destroys it.
        BodyHolder body(make());
        if (!body.get())
            return 0;
        // Placing and colouring must come before delivery, because the SAT text is written there;
        // a later change would be in the cached body but not in the text.
        transformUnlessIdentity(body.get(), m);
        if (!setBodyColor(body.get(), colour))
            return 0;
        deliverCreatedBody(cache, body, type, out);
        return 1;
    });
}

// A body from a cylinder-or-cone call; the direction point only for the
// elliptic members.
MakeBody frustum(const Point3& base, const Point3& top, double major, double minor, double topMajor,
                 const Point3* directionPoint) {
    // The closure runs later, inside finishBody. It holds copies of the points and of the
    // direction, so the caller's pointer is read here and not kept.
    const bool directed = directionPoint != nullptr;
    const kernel::SPAposition direction = directed ? position(*directionPoint) : kernel::SPAposition();
    return [=] {
        kernel::BODY* body = nullptr;
        // major and minor describe the base and topMajor the top: 0 ends the body in a point, and
        // a value equal to major makes a cylinder.
        checkOutcome(kernel::api_make_frustum(position(base), position(top), major, minor, topMajor,
                                              directed ? &direction : nullptr, body));
        return body;
    };
}

// Defers a mesh builder until finishBody asks for the body. A false from it becomes a null body,
// which finishBody answers with a plain 0 and not with a kernel error.
MakeBody polyface(std::function<bool(std::vector<Point3>&, std::vector<MeshFace>&)> mesh) {
    return [mesh = std::move(mesh)]() -> kernel::BODY* {
        std::vector<Point3> vertices;
        std::vector<MeshFace> faces;
        if (!mesh(vertices, faces))
            return nullptr;
        return makePolyfaceBody(vertices, faces);
    };
}

// Half a sphere as a sheet: the band from the equator to the pole on the
// side that pole points to, double-sided with both sides outside.
MakeBody halfSphere(const Point3& centre, double radius, double poleSign) {
    return [=] {
        kernel::FACE* free = nullptr;
        // The angles run from 0 to pi/2 between equator and pole and from 0 to 2 pi around. With
        // the centre at the origin and radius 5, poleSign 1 covers z from 0 to 5 and -1 covers z
        // from -5 to 0.
        checkOutcome(kernel::api_make_spherical_face(position(centre), radius, {0, radius, 0},
                                                     {0, 0, poleSign * radius}, 0, kPi / 2, 0, 2 * kPi,
                                                     free));
        // The sheet is built from a copy; this face goes when the member ends.
        THolder<kernel::FACE, CDeleteEntity> face(free);
        // Both flags are set before the sheet is built, since the body receives a copy of the face
        // as it is then. On import, isSheet in AsSatFiles.cpp knows a sheet by its double-sided
        // first face.
        face.get()->set_sides(kernel::DOUBLE_SIDED);
        face.get()->set_cont(kernel::BOTH_OUTSIDE);
        kernel::FACE* faces[] = {face.get()};
        kernel::BODY* body = nullptr;
        checkOutcome(kernel::api_sheet_from_faces(1, faces, body));
        return body;
    };
}

} // namespace

int CAsModeler::createBox(const Point3* corner1, const Point3* corner2, const HostMatrix* m, int colour,
                          CDbAcisEntityData* out) {
    // The error number is reset before the arguments are tested, so here and in the other members
    // a refusal returns 0 with lastErrorCode 0. Corners at the same height are refused because the
    // box would be flat.
    lastErrorCode = 0;
    if (!corner1 || !corner2 || !out || isZero(corner1->z - corner2->z) || corner1->samePoint(*corner2))
        return 0;
    const Point3 a = *corner1, b = *corner2;
    return finishBody(
        cache(),
        [=] {
            kernel::BODY* body = nullptr;
            checkOutcome(kernel::api_make_cuboid(position(a), position(b), body));
            return body;
        },
        m, colour, CDbAcisEntityData::Solid, out);
}

int CAsModeler::createSphere(const Point3* centre, double radius, const HostMatrix* m, int colour,
                             CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!centre || !out || badRadius(radius))
        return 0;
    const Point3 c = *centre;
    return finishBody(
        cache(),
        [=] {
            kernel::BODY* body = nullptr;
            checkOutcome(kernel::api_make_sphere(position(c), radius, body));
            return body;
        },
        m, colour, CDbAcisEntityData::Solid, out);
}

int CAsModeler::createTorus(const Point3* centre, double majorRadius, double minorRadius, const HostMatrix* m,
                            int colour, CDbAcisEntityData* out) {
    lastErrorCode = 0;
    // Each radius is tested by itself. The two are not compared, so a minor radius larger than the
    // major one goes on to the kernel and the body check.
    if (!centre || !out || isZero(majorRadius) || isZero(minorRadius) || isNegative(majorRadius) ||
        isNegative(minorRadius))
        return 0;
    const Point3 c = *centre;
    return finishBody(
        cache(),
        [=] {
            kernel::BODY* body = nullptr;
            checkOutcome(kernel::api_make_torus(position(c), majorRadius, minorRadius, body));
            return body;
        },
        m, colour, CDbAcisEntityData::Solid, out);
}

int CAsModeler::createWedge(const Point3* p1, const Point3* p2, double height, const HostMatrix* m,
                            int colour, CDbAcisEntityData* out) {
    lastErrorCode = 0;
    // Just a zero height is refused; a negative one is passed on to makeWedgeMesh.
    if (!p1 || !p2 || !out || isZero(height) || p1->samePoint(*p2))
        return 0;
    const Point3 a = *p1, b = *p2;
    return finishBody(cache(), polyface([=](auto& v, auto& f) { return makeWedgeMesh(a, b, height, v, f); }),
                      m, colour, CDbAcisEntityData::Solid, out);
}

int CAsModeler::createEllipticCone(const Point3* baseCentre, const Point3* majorAxis, double ratio,
                                   const Point3* apex, const HostMatrix* m, int colour,
                                   CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!baseCentre || !majorAxis || !apex || !out || badRadius(ratio) || baseCentre->samePoint(*apex) ||
        badMajorAxis(*majorAxis))
        return 0;
    const double length = lengthOf(*majorAxis);
    // frustum takes a point, not a vector, so the axis is added to the base centre. Base (1, 0,
    // 0), axis (0, 4, 0) and ratio 0.5 give the point (1, 4, 0), with radii 4 and 2 at the base
    // and 0 at the apex.
    const Point3 direction{baseCentre->x + majorAxis->x, baseCentre->y + majorAxis->y,
                           baseCentre->z + majorAxis->z};
    return finishBody(cache(), frustum(*baseCentre, *apex, length, length * ratio, 0, &direction), m, colour,
                      CDbAcisEntityData::Solid, out);
}

int CAsModeler::createCone(const Point3* baseCentre, double baseRadius, const Point3* topCentre,
                           double topRadius, const HostMatrix* m, int colour, CDbAcisEntityData* out) {
    lastErrorCode = 0;
    // The top radius may be zero, which makes a pointed cone, so it is tested with isNegative and
    // not with badRadius.
    if (!baseCentre || !topCentre || !out || badRadius(baseRadius) || isNegative(topRadius) ||
        baseCentre->samePoint(*topCentre))
        return 0;
    return finishBody(cache(), frustum(*baseCentre, *topCentre, baseRadius, baseRadius, topRadius, nullptr),
                      m, colour, CDbAcisEntityData::Solid, out);
}

int CAsModeler::createEllipticCylinder(const Point3* baseCentre, const Point3* majorAxis, double ratio,
                                       const Point3* topCentre, const HostMatrix* m, int colour,
                                       CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!baseCentre || !majorAxis || !topCentre || !out || badRadius(ratio) ||
        baseCentre->samePoint(*topCentre) || badMajorAxis(*majorAxis))
        return 0;
    const double length = lengthOf(*majorAxis);
    const Point3 direction{baseCentre->x + majorAxis->x, baseCentre->y + majorAxis->y,
                           baseCentre->z + majorAxis->z};
    // The top gets the same major radius as the base, which keeps the section constant where the
    // elliptic cone passes 0.
    return finishBody(cache(), frustum(*baseCentre, *topCentre, length, length * ratio, length, &direction),
                      m, colour, CDbAcisEntityData::Solid, out);
}

int CAsModeler::createCylinder(const Point3* baseCentre, double radius, const Point3* topCentre,
                               const HostMatrix* m, int colour, CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!baseCentre || !topCentre || !out || badRadius(radius) || baseCentre->samePoint(*topCentre))
        return 0;
    return finishBody(cache(), frustum(*baseCentre, *topCentre, radius, radius, radius, nullptr), m, colour,
                      CDbAcisEntityData::Solid, out);
}

int CAsModeler::createDish(const Point3* centre, double radius, const HostMatrix* m, int colour,
                           CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!centre || !out || badRadius(radius))
        return 0;
    // Pole sign -1 puts the bowl below the centre before m is applied; createDome passes 1. The
    // type is Sheet, so the check on delivery is not made as for a solid.
    return finishBody(cache(), halfSphere(*centre, radius, -1), m, colour, CDbAcisEntityData::Sheet, out);
}

int CAsModeler::createDome(const Point3* centre, double radius, const HostMatrix* m, int colour,
                           CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!centre || !out || badRadius(radius))
        return 0;
    return finishBody(cache(), halfSphere(*centre, radius, 1), m, colour, CDbAcisEntityData::Sheet, out);
}

int CAsModeler::createPolyhedron(const Point3* p1, const Point3* p2, const Point3* p3, const Point3* p4,
                                 const Point3* p5, const Point3* p6, const Point3* p7, const Point3* p8,
                                 unsigned kind, const HostMatrix* m, int colour, CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (kind > 3 || !out)
        return 0;
    // Only the slots a kind uses must be given.
    const bool given = kind == 0   ? p1 && p2 && p3 && p4 && p5 && p6 && p7 && p8
                       : kind == 1 ? p1 && p2 && p3 && p4 && p5 && p6
                       : kind == 2 ? p1 && p2 && p3 && p5
                                   : p1 && p2 && p3 && p5 && p6 && p7;
    // Kinds with a triangular base leave p4 out, yet their top still starts at p5: kind 2 needs
    // p1, p2, p3 and p5, and kind 3 needs p1 to p3 and p5 to p7.
    if (!given)
        return 0;
    // A null slot becomes a default point so that both arrays can be filled without further tests.
    // Such fillers do not reach a mesh builder, because each kind passes on just the slots tested
    // above.
    auto at = [](const Point3* p) { return p ? *p : Point3{}; };
    const std::array<Point3, 4> base{at(p1), at(p2), at(p3), at(p4)};
    const std::array<Point3, 4> top{at(p5), at(p6), at(p7), at(p8)};
    auto mesh = [=](std::vector<Point3>& v, std::vector<MeshFace>& f) {
        // These views point into the arrays the closure has copied, so they are made inside it.
        const std::span<const Point3, 3> base3(base.data(), 3);
        const std::span<const Point3, 3> top3(top.data(), 3);
        switch (kind) {
        case 0:
            return makeHexahedronMesh(base, top, v, f);
        case 1:
            return makePyramidMesh(base, std::span<const Point3, 2>(top.data(), 2), v, f);
        case 2:
            return makeTetrahedronMesh(base3, top[0], v, f);
        default:
            return makePrismMesh(base3, top3, v, f);
        }
    };
    return finishBody(cache(), polyface(mesh), m, colour, CDbAcisEntityData::Solid, out);
}
