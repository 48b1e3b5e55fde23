/*
 * Turns a face's edges and isolines into entities, and those entities into polyline chains on a
 * display object. addFaceIsolines lists the edges first and the isolines after them, and
 * addEdgePolylines relies on that order to tell them apart by index. Markers left on the edges
 * record what has been drawn, so that a later pass flags the same edge as repeated; clearMarkers
 * removes them so that drawing can start afresh.
 */
#include "ACIS/AsDisplayBuilders.h"

#include "ACIS/AsAttrib.h"
#include "ACIS/AsColors.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/CAsDisplayObject.h"

#include <kernel/Api.h>
#include <kernel/ApiBlock.h>
#include <kernel/EntityList.h>
#include <kernel/Topology.h>
#include <kernel_occt/CurveTessellation.h>
#include <kernel_occt/Isolines.h>

#include <vector>

namespace {

constexpr int kFirstCapacity = 100;

// The polyline of the curve over the range; the buffer doubles while the
// kernel fills it (the kernel bounds the count, so this ends).
std::vector<double> tessellate(const kernel::CURVE* curve, const kernel::SPAinterval& range, double tolerance,
                               int& count) {
    int capacity = kFirstCapacity;
    std::vector<kernel::SPAposition> points;
    for (;;) {
        points.resize(static_cast<std::size_t>(capacity));
        kernel::check_outcome(
            kernel::api_tessellate_curve(curve, range, tolerance, points.data(), capacity, count));
        // A completely full buffer may have cut the curve short, so only a count below the
        // capacity is accepted. A curve of 250 points takes three rounds: 100, 200, then 400.
        if (count < capacity)
            break;
        capacity *= 2;
    }
    std::vector<double> flat;
    flat.reserve(3 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const kernel::SPAposition& p = points[static_cast<std::size_t>(i)];
        flat.insert(flat.end(), {p.x(), p.y(), p.z()});
    }
    return flat;
}

} // namespace

void addFaceIsolines(kernel::FACE* face, int isolines, std::vector<kernel::ENTITY*>* out,
                     unsigned* edgeCount) {
    kernel::ENTITY_LIST edges;
    kernel::api_get_edges(face, edges); // a failed listing draws no edge of this face
    out->insert(out->end(), edges.begin(), edges.end());
    *edgeCount = static_cast<unsigned>(edges.count());
    if (!kernel::surface_has_isolines(face))
        return;
    // Some surfaces carry isolines in their first direction only; the second count is then 0.
    const int second = kernel::surface_isolines_first_only(face) ? 0 : isolines;
    kernel::ENTITY_LIST made;
    checkOutcome(kernel::api_face_isolines(face, isolines, second, kernel::SPAtransf(), made));
    std::vector<kernel::ENTITY*> lines(made.begin(), made.end());
    // Until disarm, the guard deletes the new isolines if colouring them or growing the output
    // list throws. Afterwards they are the caller's.
    TAsDeleteEntityVector<kernel::ENTITY> owned(&lines);
    const int colour = getEntityColor(face);
    for (kernel::ENTITY* e : lines)
        setEntityColor(e, colour);
    out->insert(out->end(), lines.begin(), lines.end());
    owned.disarm();
}

void addEdgePolylines(const std::vector<kernel::ENTITY*>* entities, int edgeCount, double resolution,
                      CAsDisplayObject* display) {
    API_BEGIN
    for (int i = static_cast<int>(entities->size()) - 1; i >= 0; --i) {
        auto* edge = dynamic_cast<kernel::EDGE*>((*entities)[static_cast<std::size_t>(i)]);
        if (!edge || !edge->geometry())
            continue;
        // This must be read before the marker is added, or each edge would look already drawn.
        const bool drawnBefore = findMarker(edge) != nullptr;
        if (!drawnBefore)
            new CAsAttribMarker(edge);
        // The edge's range is in its own sense. For a reversed edge, -5 to -2 becomes 2 to 5 on
        // the curve, with the ends swapped to keep the range ascending.
        kernel::SPAinterval range = kernel::edge_param_range(edge);
        if (!kernel::usable_param_range(range))
            continue;
        // The polyline runs along the curve.
        if (edge->sense() == kernel::REVERSED)
            range = kernel::SPAinterval(-range.end_pt(), -range.start_pt());
        int count = 0;
        std::vector<double> points = tessellate(edge->geometry(), range, resolution, count);
        int flags = kernel::edge_closed(edge) ? CAsDisplayObject::ChainDrawn | CAsDisplayObject::ChainClosed
                                              : CAsDisplayObject::ChainDrawn;
        if (drawnBefore)
            flags |= CAsDisplayObject::ChainRepeated;
        // Edges are marked with themselves, while isolines share one common mark.
        kernel::ENTITY* mark = i < edgeCount ? edge : CAsDisplayObject::isolineMark();
        display->addEntityMark(mark);
        display->addChain(points.data(), count, flags, getEntityColor(edge));
        display->addEntityMark(mark);
    }
    API_END
    checkOutcome(result);
}

void clearMarkers(const kernel::ENTITY_LIST& entities) {
    for (kernel::ENTITY* e : entities) {
        // The guard bounds the loop at 1001 markers for one entity, should findMarker keep finding
        // one.
        int guard = 0;
        while (CAsAttribMarker* marker = findMarker(e)) {
            marker->lose();
            if (++guard > 1000)
                break;
        }
    }
}
