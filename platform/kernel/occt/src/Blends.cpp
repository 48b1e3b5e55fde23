/*
 * Both blends run through blendBody: it converts the body to an engine shape, lets a callback set
 * up a fillet or chamfer maker on that shape, builds it, and swaps the checked result into the
 * same BODY object. The callbacks differ just in how they load the maker, so conversion, checking,
 * attribute transfer and clean-up are shared. The maps filled during conversion link old entities
 * to engine shapes and engine shapes to new entities, and the attribute transfer depends on both.
 * Work that may throw runs inside guardedEngine, and the old contents are deleted after it has
 * succeeded.
 */
#include "kernel_occt/Blends.h"
#include "BodyContents.h"
#include "BodyShapes.h"
#include "EngineCalls.h"
#include "ResultCheck.h"

#include "OcctConvert.h"
#include "kernel/Api.h"
#include "kernel/EntityList.h"
#include "kernel/Topology.h"
#include "kernel_occt/Transfer.h"

#include <BRepBuilderAPI_MakeShape.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <functional>
#include <memory>

namespace kernel {

namespace {

using occt::guardedEngine;
using occt::requireBody;
using Olds = std::vector<std::pair<ENTITY*, std::vector<TopoDS_Shape>>>;

// What became of each old entity: its modified pieces, or itself when the
// engine left it alone.
std::vector<HistoryEntry> historyOf(BRepBuilderAPI_MakeShape& maker, const Olds& olds,
                                    const occt::ResultMap& made) {
    std::vector<HistoryEntry> out;
    out.reserve(olds.size());
    for (const auto& [old, shapes] : olds) {
        HistoryEntry entry{old, {}};
        auto add = [&](const TopoDS_Shape& image) {
            auto it = made.find(occt::shapeKey(image));
            if (it != made.end() &&
                std::find(entry.images.begin(), entry.images.end(), it->second) == entry.images.end())
                entry.images.push_back(it->second);
        };
        // One entity may have become several engine shapes, so images are gathered over all of
        // them and repeats are dropped. An old face that the maker turned into A and B gives
        // images {A, B}; A then takes the attributes and B counts as a split piece.
        for (const TopoDS_Shape& s : shapes) {
            if (maker.IsDeleted(s))
                continue;
            // An empty list here means untouched, not gone, because deleted shapes were skipped
            // above; the shape then stands for itself.
            const TopTools_ListOfShape& modified = maker.Modified(s);
            if (modified.IsEmpty())
                add(s);
            for (const TopoDS_Shape& image : modified)
                add(image);
        }
        // An entity with no images is still recorded, which is how the transfer learns that it was
        // deleted.
        out.push_back(std::move(entry));
    }
    return out;
}

// The engine edges of each listed edge; each must be one of the body's.
using EngineEdges = std::vector<std::vector<TopoDS_Edge>>;
EngineEdges engineEdges(const occt::ShapeMap& map, const std::vector<ENTITY*>& edges) {
    if (edges.empty())
        sys_error(err::InvalidArgument, "no edges to blend");
    // The result has one entry per listed edge in the same order; api_fillet_edges pairs radii
    // with entries by index and relies on this.
    EngineEdges out;
    for (ENTITY* e : edges) {
        auto it =
            std::find_if(map.edges.begin(), map.edges.end(), [&](const auto& p) { return p.first == e; });
        if (!e || it == map.edges.end() || it->second.empty())
            sys_error(err::NotAlive, "an edge that is not the body's");
        out.emplace_back();
        for (const TopoDS_Shape& s : it->second)
            out.back().push_back(TopoDS::Edge(s));
    }
    return out;
}

std::vector<ENTITY*> entitiesOf(const ENTITY_LIST& list) {
    std::vector<ENTITY*> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list[i]);
    return out;
}

std::vector<TopoDS_Edge> engineFlat(const EngineEdges& engine) {
    std::vector<TopoDS_Edge> out;
    for (const auto& pieces : engine)
        out.insert(out.end(), pieces.begin(), pieces.end());
    return out;
}

// Converts, lets blend build its result and swaps it into the body.
outcome blendBody(BODY* body, const std::vector<ENTITY*>& edges,
                  const std::function<std::unique_ptr<BRepBuilderAPI_MakeShape>(const TopoDS_Shape&,
                                                                                const EngineEdges&)>& blend) {
    // Declared outside the guarded block so that the old contents outlive it and are deleted once
    // the outcome is known.
    std::unique_ptr<BODY, void (*)(BODY*)> oldContents(nullptr, [](BODY* b) { api_del_entity(b); });
    std::shared_ptr<const occt::BodyShape> checked;
    outcome result = guardedEngine([&] {
        requireBody(body);
        if (body->transform())
            check_outcome(api_change_body_trans(body, nullptr));
        occt::ShapeMap map;
        const TopoDS_Shape shape = occt::toShape(body, map);
        const EngineEdges engine = engineEdges(map, edges);
        std::unique_ptr<BRepBuilderAPI_MakeShape> maker = blend(shape, engine);
        maker->Build();
        if (!maker->IsDone())
            sys_error(err::EngineFailure, "the edges cannot be blended");
        const TopoDS_Shape& done = maker->Shape();

        occt::ResultMap made;
        BODY* fresh = occt::fromShape(done, &map, made);
        // The soundness check comes before attributes move or the body is touched, so a bad result
        // is refused while the body still has its own contents.
        occt::requireSoundBody(fresh);
        // This needs the old and the new entities alive together, hence its place before the swap.
        transferAttributes(historyOf(*maker, map.vertices, made), historyOf(*maker, map.edges, made),
                           historyOf(*maker, map.faces, made));

        checked = occt::keptShape(fresh);
        oldContents.reset(occt::replaceContents(body, fresh));
    });
    if (!result.ok()) {
        // Letting go of the pointer without deleting keeps the deleter off entities that belong to
        // the body again.
        oldContents.release(); // the block already undid it
        return result;
    }
    oldContents.reset();
    occt::keepShape(body, std::move(checked));
    return result;
}

} // namespace

bool is_blend_attrib(const ATTRIB*) {
    return false;
}

outcome api_fillet_edges(BODY* body, const ENTITY_LIST& edges, double radius) {
    std::vector<std::pair<ENTITY*, double>> each;
    for (ENTITY* e : entitiesOf(edges))
        each.emplace_back(e, radius);
    // An empty list passes through as it is and is refused in engineEdges.
    return api_fillet_edges(body, each);
}

outcome api_fillet_edges(BODY* body, const std::vector<std::pair<ENTITY*, double>>& edges) {
    std::vector<ENTITY*> listed;
    for (const auto& [e, r] : edges)
        listed.push_back(e);
    return blendBody(body, listed, [&](const TopoDS_Shape& shape, const EngineEdges& engine) {
        auto maker = std::make_unique<BRepFilletAPI_MakeFillet>(shape);
        // With radii 2 and 5, where the first edge became two engine edges, engine holds entries
        // of sizes 2 and 1: both pieces get 2 and the third edge gets 5.
        for (std::size_t i = 0; i < engine.size(); ++i) {
            const double radius = edges[i].second;
            // Written as a negated comparison so that NaN is refused along with zero, negative and
            // too small values.
            if (!(radius > SPAresabs))
                sys_error(err::InvalidArgument, "fillet radius");
            for (const TopoDS_Edge& e : engine[i])
                maker->Add(radius, e);
        }
        return std::unique_ptr<BRepBuilderAPI_MakeShape>(std::move(maker));
    });
}

outcome api_chamfer_edges(BODY* body, const ENTITY_LIST& edges, double distance1, double distance2) {
    return blendBody(body, entitiesOf(edges), [&](const TopoDS_Shape& shape, const EngineEdges& engine) {
        if (!(distance1 > SPAresabs) || !(distance2 > SPAresabs))
            sys_error(err::InvalidArgument, "chamfer distance");
        TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
        TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
        auto maker = std::make_unique<BRepFilletAPI_MakeChamfer>(shape);
        for (const TopoDS_Edge& e : engineFlat(engine)) {
            // The map counts from 1, and 0 means that the edge was not found.
            const int index = edgeFaces.FindIndex(e);
            if (index == 0 || edgeFaces(index).IsEmpty())
                sys_error(err::InvalidArgument, "a chamfered edge needs a face");
            // The first distance is measured on the edge's first face.
            maker->Add(distance1, distance2, e, TopoDS::Face(edgeFaces(index).First()));
        }
        return std::unique_ptr<BRepBuilderAPI_MakeShape>(std::move(maker));
    });
}

} // namespace kernel
