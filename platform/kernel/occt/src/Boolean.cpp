/*
 * Unites, intersects and subtracts bodies, tests whether two touch, merges them without a boolean
 * and measures them. A boolean takes both bodies through their kept engine shapes, has the stages
 * computed, checks the outcome and builds it as a fresh body; only then is that swapped into the
 * blank. The operands' entities and geometry travel along in maps, so that attributes and geometry
 * records find their successors. The tool and the old contents are deleted once the guarded block
 * has succeeded.
 */
#include "kernel_occt/Boolean.h"
#include "BodyContents.h"
#include "EngineCalls.h"

#include "BodyShapes.h"
#include "BooleanStages.h"
#include "EngineTolerances.h"
#include "OcctConvert.h"
#include "PlaneTools.h"
#include "PointStates.h"
#include "ResultCheck.h"
#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/Topology.h"
#include "kernel/Walks.h"
#include "kernel_occt/Transfer.h"

#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Message_Report.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <memory>

namespace kernel {

namespace {

using occt::guardedEngine;
using occt::requireBody;

// True when a vertex of inner lies inside a solid of outer.
bool inside(const TopoDS_Shape& inner, const TopoDS_Shape& outer) {
    // Only the first vertex found is classified; one that lies on a solid's boundary within
    // SPAresabs is ON, not IN, and does not count.
    TopExp_Explorer vx(inner, TopAbs_VERTEX);
    if (!vx.More())
        return false;
    const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(vx.Current()));
    for (TopExp_Explorer sx(outer, TopAbs_SOLID); sx.More(); sx.Next()) {
        BRepClass3d_SolidClassifier classifier(sx.Current(), p, SPAresabs);
        if (classifier.State() == TopAbs_IN)
            return true;
    }
    return false;
}

bool emptyBody(const BODY* b) {
    return !b->lump() && !b->wire();
}

using occt::appendContents;

// The images of one old shape in the result, as our new entities.
std::vector<ENTITY*> imagesIn(const occt::StagedBoolean& staged, const std::vector<TopoDS_Shape>& shapes,
                              const occt::ResultMap& made) {
    std::vector<ENTITY*> out;
    for (const TopoDS_Shape& s : shapes)
        for (const TopoDS_Shape& image : staged.imagesOf(s)) {
            auto it = made.find(occt::shapeKey(image));
            // Two engine images can stand for the same entity, which is then listed once. Images
            // that have no entity in the result, such as pieces cut away, are passed over.
            if (it != made.end() && std::find(out.begin(), out.end(), it->second) == out.end())
                out.push_back(it->second);
        }
    return out;
}

std::vector<HistoryEntry> historyOf(const occt::StagedBoolean& staged,
                                    const std::vector<std::pair<ENTITY*, std::vector<TopoDS_Shape>>>& olds,
                                    const occt::ResultMap& made) {
    std::vector<HistoryEntry> out;
    out.reserve(olds.size());
    for (const auto& [old, shapes] : olds)
        out.push_back({old, imagesIn(staged, shapes, made)});
    return out;
}

void concat(std::vector<std::pair<ENTITY*, std::vector<TopoDS_Shape>>>& to,
            const std::vector<std::pair<ENTITY*, std::vector<TopoDS_Shape>>>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

bool body_has_lump(const BODY* body) {
    return body && body->lump();
}

bool body_has_wire(const BODY* body) {
    if (!body)
        return false;
    if (body->wire())
        return true;
    // Wires may hang from the body itself or from a shell inside a lump, so both places are
    // searched.
    for (LUMP* l : chainFrom(body->lump()))
        for (SHELL* s : chainFrom(l->shell()))
            if (s->wire())
                return true;
    return false;
}

outcome api_boolean(BODY* tool, BODY* blank, BoolOp op) {
    // Holds the blank's old contents until success is certain. Resetting it or leaving the scope
    // deletes them through api_del_entity, so the failure path has to release it first.
    std::unique_ptr<BODY, void (*)(BODY*)> oldContents(nullptr, [](BODY* b) { api_del_entity(b); });
    std::shared_ptr<const occt::BodyShape> checked;
    bool operandsSpoiled = false;
    outcome result = guardedEngine([&] {
        requireBody(tool);
        requireBody(blank);
        if (tool == blank)
            sys_error(err::InvalidArgument, "a body cannot be its own tool");
        if (op != BoolOp::Unite && op != BoolOp::Intersect && op != BoolOp::Subtract)
            sys_error(err::InvalidArgument, "boolean operation");
        // The contents change bodies further down while a transform belongs to its body, so
        // transforms have to be dealt with before any shape is made.
        if (tool->transform())
            check_outcome(api_change_body_trans(tool, nullptr));
        if (blank->transform())
            check_outcome(api_change_body_trans(blank, nullptr));

        // Empty operands: the engine refuses them, the answers are plain.
        if (emptyBody(tool) || emptyBody(blank)) {
            auto* holder = new BODY();
            // Whichever operand is empty, the union is the contents of both and the intersection
            // is nothing, so the blank's contents go to the holder for deletion. Subtract needs no
            // step: the blank stays as it is, empty or not.
            if (op == BoolOp::Unite) {
                appendContents(tool, blank);
            } else if (op == BoolOp::Intersect) {
                appendContents(blank, holder);
            }
            oldContents.reset(holder);
            return;
        }

        // Bodies converted before and unchanged since come as they were.
        const auto blankHeld = occt::shapeOf(blank);
        const auto toolHeld = occt::shapeOf(tool);
        const TopoDS_Shape& blankShape = blankHeld->shape;
        // The tool may be replaced by a bounded one below, while toolHeld still serves its maps.
        TopoDS_Shape toolShape = toolHeld->shape;
        // The union with a whole plane or half-space has no finite answer.
        if (op == BoolOp::Unite && occt::loopFreePlane(toolShape))
            sys_error(err::InvalidArgument, "an unbounded tool cannot be united");
        toolShape = occt::boundedPlaneTool(toolShape, blankShape);
        // The geometry both operands came from, to come back as the same records.
        occt::ShapeMap map;
        map.curves = blankHeld->map.curves;
        map.curves.insert(toolHeld->map.curves.begin(), toolHeld->map.curves.end());
        map.surfaces = blankHeld->map.surfaces;
        map.surfaces.insert(toolHeld->map.surfaces.begin(), toolHeld->map.surfaces.end());
        // Copied, because the tool's entries are appended and the kept map is shared. From then on
        // these lists hold the entities of both operands, whatever their names say.
        auto blankVertices = blankHeld->map.vertices, blankEdges = blankHeld->map.edges,
             blankFaces = blankHeld->map.faces;
        concat(blankVertices, toolHeld->map.vertices);
        concat(blankEdges, toolHeld->map.edges);
        concat(blankFaces, toolHeld->map.faces);

        const occt::StagedBoolean staged(blankShape, toolShape, op);
        const TopoDS_Shape& shape = staged.shape();
        // The unifier can change the operands' shapes in place where the
        // result shares their pieces: refused, the bodies keep them no more.
        operandsSpoiled = staged.inputsChanged();
        occt::requireConsistentStates(blankShape, toolShape, shape, op, staged.crossings(),
                                      staged.pieces(true), staged.pieces(false));

        occt::ResultMap made;
        BODY* fresh = occt::fromShape(shape, &map, made);
        occt::requireSoundBody(fresh);
        transferAttributes(historyOf(staged, blankVertices, made), historyOf(staged, blankEdges, made),
                           historyOf(staged, blankFaces, made));

        // Swap the result into the blank: the BODY object stays the same.
        auto* holder = new BODY();
        appendContents(blank, holder);
        appendContents(tool, holder);
        // Taken while fresh still has its memo, which the check in requireSoundBody filled; the
        // next two lines empty fresh and lose it.
        checked = occt::keptShape(fresh);
        appendContents(fresh, blank);
        fresh->lose();
        oldContents.reset(holder);
        // The blank's shape is the operand's no more; its memory goes now.
        blank->set_memo(nullptr);
    });
    if (!result.ok()) {
        oldContents.release(); // the block already undid it
        if (operandsSpoiled) {
            blank->set_memo(nullptr);
            tool->set_memo(nullptr);
        }
        return result;
    }
    // Deleting waits until here because a failure inside the block must leave both operands whole.
    api_del_entity(tool);
    // The deletions come before keepShape, which stamps the shape with the current change count:
    // the stamp has to cover the swap and whatever the deletions touch. After the path for empty
    // operands, checked is null and nothing is kept.
    oldContents.reset();
    // The check converted the result; that is the blank's shape now.
    occt::keepShape(blank, std::move(checked));
    return result;
}

outcome api_entity_entity_touch(ENTITY* a, ENTITY* b, bool& touch) {
    touch = false;
    return guardedEngine([&] {
        requireBody(a);
        requireBody(b);
        auto* ba = static_cast<BODY*>(a);
        auto* bb = static_cast<BODY*>(b);
        if (emptyBody(ba) || emptyBody(bb))
            return;
        const auto heldA = occt::shapeOf(ba), heldB = occt::shapeOf(bb);
        const TopoDS_Shape& sa = heldA->shape;
        const TopoDS_Shape& sb = heldB->shape;
        BRepExtrema_DistShapeShape dist(sa, sb);
        if (!dist.IsDone())
            throw KernelError(err::EngineFailure, "distance");
        // Distance alone can miss a body lying clear inside another: a unit cube in the middle of
        // a cube of 10 is 4.5 from its walls. The inner tests catch that, in both directions, as
        // either body may be the outer one.
        touch = dist.Value() <= SPAresabs || dist.InnerSolution() || inside(sa, sb) || inside(sb, sa);
    });
}

// No boolean takes place: lumps that overlap stay separate lumps of into. By the time from is
// deleted it is empty.
outcome api_combine_body(BODY* from, BODY* into) {
    outcome result = guardedEngine([&] {
        requireBody(from);
        requireBody(into);
        if (from == into)
            sys_error(err::InvalidArgument);
        // The moved lumps leave their body's transform behind.
        for (BODY* b : {from, into})
            if (b->transform())
                check_outcome(api_change_body_trans(b, nullptr));
        appendContents(from, into);
    });
    if (result.ok())
        api_del_entity(from);
    return result;
}

outcome api_body_mass(BODY* body, double& volume, double& area) {
    volume = 0;
    area = 0;
    return guardedEngine([&] {
        requireBody(body);
        if (emptyBody(body))
            return;
        const auto held = occt::shapeOf(body);
        const TopoDS_Shape& shape = held->shape;
        // Sheets enclose nothing: only solids count towards the volume.
        for (TopExp_Explorer sx(shape, TopAbs_SOLID); sx.More(); sx.Next()) {
            GProp_GProps v;
            BRepGProp::VolumeProperties(sx.Current(), v, occt::kPropertiesPrecision);
            volume += v.Mass();
        }
        // The area covers solids and sheets alike. A solid box of 2 by 3 by 4 with a free sheet of
        // 1 by 1 gives a volume of 24 and an area of 52 + 1 = 53.
        GProp_GProps s;
        BRepGProp::SurfaceProperties(shape, s, occt::kPropertiesPrecision);
        area = s.Mass();
    });
}

} // namespace kernel
