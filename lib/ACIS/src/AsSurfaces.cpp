// Sheets made from the host's curves: ruled between two curves, covers of a
// closed chain, revolutions about an axis and sweeps along a curve.
#include "ACIS/AsColors.h"
#include "ACIS/AsCurveChains.h"
#include "ACIS/AsCurves.h"
#include "ACIS/AsError.h"
#include "ACIS/AsIsRegion.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <kernel/Api.h>
#include <kernel/Topology.h>
#include <kernel_occt/Surfaces.h>

#include <cmath>

namespace {

using BodyPtr = THolder<kernel::BODY, CDeleteEntity>;

// The common ending: the body is coloured, checked, written into out and
// handed to the cache.
int deliverNewBody(CAsCache& cache, BodyPtr& body, int colour, CDbAcisEntityData::EType type,
                   CDbAcisEntityData* out) {
    // On failure the caller's holder still has the body and destroys it.
    if (!setBodyColor(body.get(), colour))
        return 0;
    deliverCreatedBody(cache, body, type, out);
    return 1;
}

// A flat result may qualify as a region, so the type is taken from the finished body and not from
// the kind of request.
CDbAcisEntityData::EType regionOrSheet(const kernel::BODY* body) {
    return isRegion(body) ? CDbAcisEntityData::Region : CDbAcisEntityData::Sheet;
}

} // namespace

// Skins a surface between the two curves. The temporary wires stay with their holders and are
// destroyed on return; only the skinned sheet is delivered.
int CAsModeler::createRuledSurface(const geodata::curve* first, const geodata::curve* second, int colour,
                                   CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!first || !second || !out)
        return 0;
    return runOperation(cache(), 0, [&] {
        BodyPtr w1(curveToWire(first));
        BodyPtr w2(curveToWire(second));
        kernel::BODY* wires[] = {w1.get(), w2.get()};
        BodyPtr sheet;
        checkOutcome(kernel::api_skin_wires(2, wires, *sheet.receive()));
        // An open sheet encloses no material, so its faces are made double-sided; every creator
        // here does this before delivery.
        checkOutcome(kernel::api_make_double_sided(sheet.get()));
        return deliverNewBody(cache(), sheet, colour, regionOrSheet(sheet.get()), out);
    });
}

int CAsModeler::coverCurves(const Curves* curves, int colour, CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!curves || !out)
        return 0;
    // Null entries are turned away before any kernel work, since the sorting and wire building
    // below take each pointer as valid.
    for (const geodata::curve* c : *curves)
        if (!c)
            return 0;
    return runOperation(cache(), 0, [&] {
        // Sorting works on a copy of the pointer list, so the caller's list keeps its order.
        // Curves that do not sort into a chain end the request with 0.
        std::vector<geodata::curve*> chain(curves->begin(), curves->end());
        if (!sortCurveChain(chain))
            return 0;
        std::vector<kernel::BODY*> wires;
        // Watches the vector itself, so wires still listed in it are destroyed if a later
        // conversion or union throws.
        TAsDeleteEntityVector<kernel::BODY> heldWires(&wires);
        for (const geodata::curve* c : chain)
            wires.push_back(curveToWire(c));
        BodyPtr body(new kernel::BODY());
        // Gathers the single-curve wires into one body, working from the back. Each wire is popped
        // only after its union succeeded, so the vector never lists one that has already been
        // consumed.
        while (!wires.empty()) {
            checkOutcome(kernel::api_unite_wires(wires.back(), body.get()));
            wires.pop_back(); // consumed by the union
        }
        kernel::WIRE* wire = firstWire(body.get());
        if (!wire)
            return 0;
        kernel::FACE* face = nullptr;
        // The face is made on the wire inside body, so body itself becomes the sheet and face
        // needs no separate handling.
        checkOutcome(kernel::api_cover_wire(wire, face));
        checkOutcome(kernel::api_make_double_sided(body.get()));
        return deliverNewBody(cache(), body, colour, CDbAcisEntityData::Sheet, out);
    });
}

int CAsModeler::createRevolvedSurface(const geodata::curve* profile, const geodata::curve* axis,
                                      double startAngle, double sweepAngle, int colour,
                                      CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!profile || !axis || !out)
        return 0;
    return runOperation(cache(), 0, [&] {
        BodyPtr wire(curveToWire(profile));
        CurveAxis about;
        if (!curveToAxis(axis, about))
            return 0;
        // The rotation acts about the origin, so the profile is moved there, turned and moved
        // back. With the root at (5,0,0), a z axis and a quarter turn, the point (7,0,0) goes to
        // (2,0,0), then (0,2,0), then (5,2,0). A start angle within tolerance of zero skips all
        // three steps.
        if (std::abs(startAngle) > kernel::SPAresabs) {
            const kernel::SPAvector toRoot = about.root - kernel::SPAposition(0, 0, 0);
            checkOutcome(kernel::api_apply_transf(wire.get(), kernel::translate_transf(-toRoot)));
            checkOutcome(kernel::api_apply_transf(
                wire.get(), kernel::rotate_transf(startAngle, kernel::SPAvector(about.direction))));
            checkOutcome(kernel::api_apply_transf(wire.get(), kernel::translate_transf(toRoot)));
        }
        // The sweep converts the wire body in place, so the same holder now has the finished
        // surface.
        checkOutcome(kernel::api_sweep_about_axis(wire.get(), about.root, about.direction, sweepAngle));
        checkOutcome(kernel::api_make_double_sided(wire.get()));
        return deliverNewBody(cache(), wire, colour, regionOrSheet(wire.get()), out);
    });
}

int CAsModeler::createTabulatedSurface(const geodata::curve* profile, const geodata::curve* direction,
                                       int colour, CDbAcisEntityData* out) {
    lastErrorCode = 0;
    if (!profile || !direction || !out)
        return 0;
    return runOperation(cache(), 0, [&] {
        BodyPtr p(curveToWire(profile));
        BodyPtr d(curveToWire(direction));
        // Moves the path so that it starts where the profile starts; only its shape and direction
        // matter, not where the host drew it. A profile starting at (1,0,0) and a path starting at
        // (4,4,0) give a shift of (-3,-4,0).
        const kernel::SPAvector shift = wireStartPoint(p.get()) - wireStartPoint(d.get());
        checkOutcome(kernel::api_apply_transf(d.get(), kernel::translate_transf(shift)));
        // The profile body becomes the swept sheet, while the path stays with d and is destroyed
        // on return.
        checkOutcome(kernel::api_sweep_along_path(p.get(), d.get()));
        checkOutcome(kernel::api_make_double_sided(p.get()));
        return deliverNewBody(cache(), p, colour, regionOrSheet(p.get()), out);
    });
}
