/*
 * Runs a boolean in stages on the engine, sorted by dimension: solids, sheets and wires. Each
 * operand is split into three parts, and the operation decides which parts meet in which engine
 * run. The histories of the runs are kept with the parts, so that imagesOf can later follow an
 * operand's shape through them to its pieces in the result. The constructor does all of this work,
 * so the answers are ready as soon as the object exists.
 */
#include "BooleanStages.h"

#include "Crossings.h"
#include "InputState.h"
#include "ResultGroups.h"
#include "UnifyNeed.h"
#include "kernel/Outcome.h"

#include <BOPAlgo_Builder.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <memory>
#include <sstream>

namespace kernel::occt {

namespace {

TopoDS_Compound compoundOf(const std::vector<TopoDS_Shape>& shapes) {
    BRep_Builder b;
    TopoDS_Compound c;
    b.MakeCompound(c);
    for (const TopoDS_Shape& s : shapes)
        if (!s.IsNull())
            b.Add(c, s);
    return c;
}

// An edge is the least that counts as content: a compound that holds nothing, or only loose
// vertices, is treated like a missing part.
bool hasContent(const TopoDS_Shape& s) {
    return !s.IsNull() && TopExp_Explorer(s, TopAbs_EDGE).More();
}

// Crossings of each stage's operands the material check looks beside.
constexpr int kCrossingsPerStage = 4;

struct Stage {
    TopoDS_Shape shape;
    Handle(BRepTools_History) history;
    std::vector<Crossing> crossings;
    TopTools_DataMapOfShapeListOfShape splits; // the operands' shapes that the engine split
};

std::unique_ptr<UnifyingBoolean> built(BOPAlgo_Operation kind, const TopoDS_Shape& object,
                                       const TopoDS_Shape& tool) {
    auto algo = std::make_unique<UnifyingBoolean>(kind);
    TopTools_ListOfShape objects, tools;
    objects.Append(object);
    tools.Append(tool);
    algo->SetArguments(objects);
    algo->SetTools(tools);
    algo->SetRunParallel(Standard_False);
    // Keeps the boolean itself from altering the operands, whose shapes are shared with what the
    // bodies keep.
    algo->SetNonDestructive(Standard_True);
    algo->Build();
    if (algo->HasErrors() || !algo->IsDone()) {
        std::ostringstream text;
        algo->DumpErrors(text);
        throw KernelError(err::EngineFailure, "boolean failed " + text.str());
    }
    return algo;
}

Stage run(BOPAlgo_Operation kind, const TopoDS_Shape& object, const TopoDS_Shape& tool, bool& inputsChanged) {
    // Taken before the first run, since the later test and the restore refer to the operands as
    // they were here.
    const InputState inputs{object, tool};
    std::unique_ptr<UnifyingBoolean> algo = built(kind, object, tool);
    // Held aside as the yardstick for unifierSpoiled, once the merge may have replaced the
    // algorithm's shape.
    const TopoDS_Shape plain = algo->Shape();
    // Coplanar and cocylindrical pieces become one face again, where there
    // are any. The unifier gives up on some periodic faces (whole tori); the
    // result is then kept as the boolean made it. Where it spoils the result
    // instead, the boolean runs again and its result stays unmerged.
    try {
        unifyWhereNeeded(*algo);
    } catch (const Standard_Failure&) {
    }
    if (unifierSpoiled(plain, algo->Shape())) {
        // The unified result goes; the operands come back as they were, so
        // that the boolean runs again on what it was given.
        algo.reset();
        if (inputs.changed())
            inputs.restore();
        // This time unifyWhereNeeded is not called, so the second result keeps its faces split.
        algo = built(kind, object, tool);
    }
    inputsChanged = inputsChanged || inputs.changed();
    return {algo->Shape(), algo->History(), crossingsOf(*algo, kCrossingsPerStage),
            algo->Builder()->Images()};
}

} // namespace

StagedBoolean::StagedBoolean(const TopoDS_Shape& blank, const TopoDS_Shape& tool, BoolOp op) {
    const auto split = [](const TopoDS_Shape& s, Part* parts) {
        // Index 2 takes solids, 1 takes shells and faces outside them, 0 takes wires and edges
        // outside faces. The explorer's third argument names what not to enter, so a solid's own
        // shells do not turn up again as sheets. Loose vertices fall into no group.
        std::vector<TopoDS_Shape> byDim[3];
        for (TopExp_Explorer x(s, TopAbs_SOLID); x.More(); x.Next())
            byDim[2].push_back(x.Current());
        for (TopExp_Explorer x(s, TopAbs_SHELL, TopAbs_SOLID); x.More(); x.Next())
            byDim[1].push_back(x.Current());
        for (TopExp_Explorer x(s, TopAbs_FACE, TopAbs_SHELL); x.More(); x.Next())
            byDim[1].push_back(x.Current());
        for (TopExp_Explorer x(s, TopAbs_WIRE, TopAbs_FACE); x.More(); x.Next())
            byDim[0].push_back(x.Current());
        for (TopExp_Explorer x(s, TopAbs_EDGE, TopAbs_WIRE); x.More(); x.Next())
            byDim[0].push_back(x.Current());
        for (int d = 0; d < 3; ++d) {
            if (byDim[d].empty())
                continue;
            parts[d].shape = compoundOf(byDim[d]);
            TopExp::MapShapes(parts[d].shape, parts[d].members);
        }
    };
    split(blank, m_blank);
    split(tool, m_tool);
    switch (op) {
    case BoolOp::Unite:
        unite();
        break;
    case BoolOp::Intersect:
        intersect();
        break;
    case BoolOp::Subtract:
        subtract();
        break;
    }
}

void StagedBoolean::unite() {
    // Dimension by dimension from the solids down; what a higher dimension
    // already covers is cut away from the lower ones.
    std::vector<TopoDS_Shape> above;
    for (int d = 2; d >= 0; --d) {
        Part& a = m_blank[d];
        Part& b = m_tool[d];
        TopoDS_Shape united;
        if (hasContent(a.shape) && hasContent(b.shape)) {
            Stage s = run(BOPAlgo_FUSE, a.shape, b.shape, m_inputsChanged);
            a.stages.push_back({s.history});
            b.stages.push_back({s.history});
            // Crossings and split faces are taken from the solids' run alone; keepPieces looks
            // only at the parts of dimension 2.
            if (d == 2) {
                m_crossings = std::move(s.crossings);
                keepPieces(s.splits);
            }
            united = s.shape;
        } else {
            // With one side missing there is nothing to fuse, and the other passes on as it is,
            // without a history.
            united = hasContent(a.shape) ? a.shape : b.shape;
        }
        if (!hasContent(united))
            continue;
        if (!above.empty()) {
            Stage s = run(BOPAlgo_CUT, united, compoundOf(above), m_inputsChanged);
            // The cut works on what the fuse made, so its history continues the same chain: a
            // sheet's face goes through the fuse, then the cut. A part that skipped the fuse gets
            // an empty chain to start from.
            for (Part* p : {&a, &b}) {
                if (p->stages.empty())
                    p->stages.push_back({});
                p->stages.front().push_back(s.history);
            }
            united = s.shape;
        }
        if (hasContent(united))
            above.push_back(united);
    }
    m_shape = resultGroups(compoundOf(above));
}

void StagedBoolean::intersect() {
    // The engine's common takes any dimensions at once.
    std::vector<TopoDS_Shape> blank, tool;
    for (int d = 0; d < 3; ++d) {
        if (hasContent(m_blank[d].shape))
            blank.push_back(m_blank[d].shape);
        if (hasContent(m_tool[d].shape))
            tool.push_back(m_tool[d].shape);
    }
    Stage s = run(BOPAlgo_COMMON, compoundOf(blank), compoundOf(tool), m_inputsChanged);
    m_crossings = std::move(s.crossings);
    keepPieces(s.splits);
    // One run served all dimensions, so each part gets the same history as its only stage.
    for (int d = 0; d < 3; ++d) {
        m_blank[d].stages.push_back({s.history});
        m_tool[d].stages.push_back({s.history});
    }
    m_shape = resultGroups(s.shape);
}

void StagedBoolean::subtract() {
    // Each dimension of the blank loses what tools of its own dimension or
    // higher cover; tools of lower dimension take nothing away from it.
    std::vector<TopoDS_Shape> pieces;
    // A blank with a solid and a sheet, cut by a solid tool, takes two runs: d = 1 cuts the sheet
    // and d = 2 the solid, both with the same tool.
    for (int d = 0; d < 3; ++d) {
        Part& a = m_blank[d];
        if (!hasContent(a.shape))
            continue;
        std::vector<TopoDS_Shape> tools;
        for (int t = d; t < 3; ++t)
            if (hasContent(m_tool[t].shape))
                tools.push_back(m_tool[t].shape);
        // Nothing can cut this dimension. It joins the result whole, and as its part has no stage,
        // imagesOf answers with the shape itself.
        if (tools.empty()) {
            pieces.push_back(a.shape);
            continue;
        }
        Stage s = run(BOPAlgo_CUT, a.shape, compoundOf(tools), m_inputsChanged);
        if (d == 2) {
            m_crossings = std::move(s.crossings);
            keepPieces(s.splits);
        }
        a.stages.push_back({s.history});
        // Each run starts from the tool as it was given, so it opens a new chain instead of
        // extending one. A solid tool that cut both a sheet and a solid ends with two chains.
        for (int t = d; t < 3; ++t)
            if (hasContent(m_tool[t].shape))
                m_tool[t].stages.push_back({s.history});
        pieces.push_back(s.shape);
    }
    m_shape = resultGroups(compoundOf(pieces));
}

void StagedBoolean::keepPieces(const TopTools_DataMapOfShapeListOfShape& splits) {
    for (int which = 0; which < 2; ++which) {
        const TopTools_IndexedMapOfShape& members = (which == 0 ? m_blank : m_tool)[2].members;
        // Faces the engine left whole have no entry in splits and are skipped.
        for (int i = 1; i <= members.Extent(); ++i)
            if (members(i).ShapeType() == TopAbs_FACE && splits.IsBound(members(i)))
                for (const TopoDS_Shape& piece : splits(members(i)))
                    m_pieces[which].push_back(TopoDS::Face(piece));
    }
}

std::vector<TopoDS_Shape> StagedBoolean::imagesOf(const TopoDS_Shape& s) const {
    const Part* part = nullptr;
    for (const Part* p : {&m_blank[0], &m_blank[1], &m_blank[2], &m_tool[0], &m_tool[1], &m_tool[2]})
        if (!part && p->members.Contains(s))
            part = p;
    if (!part)
        return {};
    if (part->stages.empty())
        return {s};
    // Each chain is one road through the stages; the images are all roads' ends.
    std::vector<TopoDS_Shape> out;
    for (const std::vector<Handle(BRepTools_History)>& chain : part->stages) {
        std::vector<TopoDS_Shape> current{s};
        for (const Handle(BRepTools_History) & h : chain) {
            if (h.IsNull())
                continue;
            std::vector<TopoDS_Shape> next;
            // A face split in two by one stage, with one half removed by the next, ends as one
            // image. An empty Modified means the stage left the shape alone, so it goes on as
            // itself. A removed shape drops out of this chain but may survive in another.
            for (const TopoDS_Shape& c : current) {
                if (h->IsRemoved(c))
                    continue;
                const TopTools_ListOfShape& modified = h->Modified(c);
                if (modified.IsEmpty())
                    next.push_back(c);
                for (const TopoDS_Shape& m : modified)
                    next.push_back(m);
            }
            current = std::move(next);
        }
        // Two chains may end in the same shape; such repeats stay in the list.
        out.insert(out.end(), current.begin(), current.end());
    }
    return out;
}

} // namespace kernel::occt
