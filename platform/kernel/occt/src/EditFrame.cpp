/*
 * Runs an edit of a body through the engine and puts the result back into the same body. editBody
 * converts the body, hands shape and map to the caller's edit, checks what returns, converts it
 * back, carries attributes over by history and only then swaps the contents. The edit describes
 * its history as Images, a function from an old sub-shape to its successors, which imagesOf and
 * chained build and historyOf translates into entities. The other functions help an edit find its
 * faces and their solid and put a changed solid back among the rest.
 */
#include "EditFrame.h"

#include "BodyContents.h"
#include "EngineCalls.h"
#include "EngineTolerances.h"
#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_occt/Transfer.h"

#include <BOPAlgo_ArgumentAnalyzer.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <memory>

namespace kernel::occt {

namespace {

using Olds = std::vector<std::pair<ENTITY*, std::vector<TopoDS_Shape>>>;

// Entities without a surviving image still get an entry, with an empty list. Several engine
// shapes, or several roads to one shape, may lead to the same entity, which is listed once.
std::vector<HistoryEntry> historyOf(const Images& images, const Olds& olds, const ResultMap& made) {
    std::vector<HistoryEntry> out;
    out.reserve(olds.size());
    for (const auto& [old, shapes] : olds) {
        HistoryEntry entry{old, {}};
        for (const TopoDS_Shape& s : shapes)
            for (const TopoDS_Shape& image : images(s)) {
                auto it = made.find(shapeKey(image));
                if (it != made.end() &&
                    std::find(entry.images.begin(), entry.images.end(), it->second) == entry.images.end())
                    entry.images.push_back(it->second);
            }
        out.push_back(std::move(entry));
    }
    return out;
}

int solidCount(const TopoDS_Shape& shape) {
    int n = 0;
    for (TopExp_Explorer sx(shape, TopAbs_SOLID); sx.More(); sx.Next())
        ++n;
    return n;
}

// Every edge of the solid bounds two faces, or one face along its seam.
bool closed(const TopoDS_Shape& solid) {
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(solid, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (int i = 1; i <= edgeFaces.Extent(); ++i) {
        const TopoDS_Edge& e = TopoDS::Edge(edgeFaces.FindKey(i));
        // A degenerated edge, as at a cone's tip, has no length and borders one face by nature.
        if (BRep_Tool::Degenerated(e))
            continue;
        const TopTools_ListOfShape& faces = edgeFaces(i);
        if (faces.Extent() >= 2)
            continue;
        if (faces.Extent() == 1 && BRep_Tool::IsClosed(e, TopoDS::Face(faces.First())))
            continue;
        return false;
    }
    return true;
}

} // namespace

// The returned function keeps a reference to maker, so maker must outlive it. A shape with no
// modification maps to itself, even when the maker deleted it; historyOf then finds no entity for
// it in the result and drops it.
Images imagesOf(BRepBuilderAPI_MakeShape& maker) {
    return [&maker](const TopoDS_Shape& s) {
        const TopTools_ListOfShape& modified = maker.Modified(s);
        if (!modified.IsEmpty())
            return modified;
        TopTools_ListOfShape self;
        self.Append(s);
        return self;
    };
}

// Takes over both functions, but not what they refer to. Two middle shapes that end in the same
// image list it twice, which historyOf evens out.
Images chained(Images first, Images second) {
    return [first = std::move(first), second = std::move(second)](const TopoDS_Shape& s) {
        TopTools_ListOfShape out;
        for (const TopoDS_Shape& mid : first(s))
            for (const TopoDS_Shape& image : second(mid))
                out.Append(image);
        return out;
    };
}

BODY* bodyOfFaces(int count, FACE* const* faces) {
    if (count < 1 || !faces)
        sys_error(err::InvalidArgument, "no faces");
    BODY* body = nullptr;
    for (int i = 0; i < count; ++i) {
        FACE* f = faces[i];
        if (!f)
            sys_error(err::NullArgument, "face");
        if (!is_alive(f))
            sys_error(err::NotAlive, "face");
        if (!is_FACE(f))
            sys_error(err::WrongEntityType, "face");
        BODY* owner = owning_body(f);
        if (!owner)
            sys_error(err::NotAlive, "a face outside any body");
        if (body && owner != body)
            sys_error(err::InvalidArgument, "faces of different bodies");
        body = owner;
    }
    return body;
}

// One face may map to several engine faces, and an edit has to treat them all.
std::vector<TopoDS_Face> engineFaces(const ShapeMap& map, const FACE* face) {
    auto it =
        std::find_if(map.faces.begin(), map.faces.end(), [&](const auto& p) { return p.first == face; });
    if (it == map.faces.end() || it->second.empty())
        sys_error(err::NotAlive, "a face that is not the body's");
    std::vector<TopoDS_Face> out;
    for (const TopoDS_Shape& s : it->second)
        out.push_back(TopoDS::Face(s));
    return out;
}

TopoDS_Shape solidHolding(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& faces) {
    if (faces.empty())
        sys_error(err::InvalidArgument, "no faces");
    for (TopExp_Explorer sx(shape, TopAbs_SOLID); sx.More(); sx.Next()) {
        // All or none: with three faces, a solid holding two ends the search with an error, while
        // one holding none is passed over.
        int inside = 0;
        for (const TopoDS_Face& f : faces)
            for (TopExp_Explorer fx(sx.Current(), TopAbs_FACE); fx.More(); fx.Next())
                if (fx.Current().IsSame(f)) {
                    ++inside;
                    break;
                }
        if (inside == static_cast<int>(faces.size()))
            return sx.Current();
        if (inside > 0)
            sys_error(err::NotSupported, "faces of one lump at a time");
    }
    sys_error(err::WrongEntityType, "faces of a solid");
}

TopoDS_Shape withSolidReplaced(const TopoDS_Shape& shape, const TopoDS_Shape& old,
                               const TopoDS_Shape& result) {
    TopoDS_Compound all;
    BRep_Builder builder;
    builder.MakeCompound(all);
    // Only direct children are compared, so old must be one of them; a solid nested deeper would
    // stay beside its replacement.
    for (TopoDS_Iterator it(shape); it.More(); it.Next())
        if (!it.Value().IsSame(old))
            builder.Add(all, it.Value());
    // Only solids are taken from the result; loose shells or faces in it are left out.
    for (TopExp_Explorer sx(result, TopAbs_SOLID); sx.More(); sx.Next())
        builder.Add(all, sx.Current());
    return all;
}

// Closure is tested before volume, because a volume means little for an open boundary. A negative
// count skips the comparison of counts, and a shape without solids passes the loop untouched.
void requireSoundSolids(const TopoDS_Shape& shape, int count, bool selfInterference) {
    if (shape.IsNull())
        sys_error(err::EngineFailure, "the edit made nothing");
    BRepCheck_Analyzer analyzer(shape);
    if (!analyzer.IsValid())
        sys_error(err::EngineFailure, "the edit made an invalid body");
    if (count >= 0 && solidCount(shape) != count)
        sys_error(err::EngineFailure, "the edit changed the number of solids");
    for (TopExp_Explorer sx(shape, TopAbs_SOLID); sx.More(); sx.Next()) {
        if (!closed(sx.Current()))
            sys_error(err::EngineFailure, "the edit left a solid open");
        GProp_GProps props;
        BRepGProp::VolumeProperties(sx.Current(), props, kPropertiesPrecision);
        // Written as a negation so that a NaN volume fails too.
        if (!(props.Mass() > SPAresabs))
            sys_error(err::EngineFailure, "the edit turned a solid inside out");
    }
    if (!selfInterference)
        return;
    // The validity check above does not look for faces that cross one another, so this separate
    // search does, with the analyzer's type and small edge tests switched off.
    BOPAlgo_ArgumentAnalyzer interference;
    interference.SetShape1(shape);
    interference.ArgumentTypeMode() = Standard_False;
    interference.SelfInterMode() = Standard_True;
    interference.SmallEdgeMode() = Standard_False;
    interference.Perform();
    if (interference.HasFaulty())
        sys_error(err::EngineFailure, "the edit made a body that cuts itself");
}

outcome editBody(BODY* body, ResultKind kind,
                 const std::function<Edited(const TopoDS_Shape& shape, const ShapeMap& map)>& edit) {
    // Declared outside the guarded block so that the old contents are deleted only after it has
    // ended, when this function returns.
    std::unique_ptr<BODY, void (*)(BODY*)> oldContents(nullptr, [](BODY* b) { api_del_entity(b); });
    const outcome result = guardedEngine([&] {
        requireBody(body);
        if (body->transform())
            check_outcome(api_change_body_trans(body, nullptr));
        ShapeMap map;
        const TopoDS_Shape shape = toShape(body, map);
        const Edited done = edit(shape, map);
        if (kind != ResultKind::Unchecked)
            requireSoundSolids(done.shape, solidCount(shape), kind == ResultKind::SameSolidsUncut);
        else if (done.shape.IsNull() || !BRepCheck_Analyzer(done.shape).IsValid())
            sys_error(err::EngineFailure, "the edit made an invalid body");

        ResultMap made;
        // fromShape has to run first, as it fills the map that historyOf reads to find the new
        // entities.
        BODY* fresh = fromShape(done.shape, &map, made);
        transferAttributes(historyOf(done.images, map.vertices, made),
                           historyOf(done.images, map.edges, made), historyOf(done.images, map.faces, made));
        oldContents.reset(replaceContents(body, fresh));
    });
    if (!result.ok())
        oldContents.release(); // the block already undid it
    return result;
}

} // namespace kernel::occt
