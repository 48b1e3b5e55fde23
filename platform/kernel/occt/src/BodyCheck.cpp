/*
 * Tests the engine's shape of a body and reports what is wrong with it as problems tied to the
 * body's own entities. The checker converts the body, maps the engine's vertices, edges and faces
 * back to the entities they came from, and runs its tests in a fixed order: the engine's validity
 * analysis, tolerances, closure and volume of solids, and on request self-intersection. The tests
 * share one problem list, which drops repeats. One entry point fills the caller's list, the other
 * throws the first problem found.
 */
#include "kernel_occt/BodyCheck.h"

#include "BodyShapes.h"
#include "EngineCalls.h"
#include "OcctConvert.h"
#include "ResultCheck.h"

#include "EngineTolerances.h"
#include "kernel/Math.h"
#include "kernel/Tolerances.h"
#include "kernel/Topology.h"

#include <BOPAlgo_ArgumentAnalyzer.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace kernel {

namespace {

using occt::shapeKey;

// Many engine statuses fold into a few kernel codes, and one without a case becomes the general
// BodyInvalid. As add keeps one problem per entity and code, two statuses of a group on one edge
// give one problem, with the first one's text.
int codeOf(BRepCheck_Status s) {
    switch (s) {
    case BRepCheck_InvalidPointOnCurve:
    case BRepCheck_InvalidPointOnCurveOnSurface:
    case BRepCheck_InvalidPointOnSurface:
    case BRepCheck_InvalidCurveOnSurface:
    case BRepCheck_InvalidCurveOnClosedSurface:
    case BRepCheck_InvalidToleranceValue:
        return err::OffGeometry;
    case BRepCheck_InvalidSameRangeFlag:
    case BRepCheck_InvalidSameParameterFlag:
        return err::EdgeCurvesDisagree;
    case BRepCheck_NotClosed:
    case BRepCheck_FreeEdge:
        return err::ShellNotClosed;
    case BRepCheck_BadOrientation:
    case BRepCheck_BadOrientationOfSubshape:
        return err::FacesInward;
    case BRepCheck_SelfIntersectingWire:
    case BRepCheck_IntersectingWires:
        return err::SelfIntersects;
    default:
        return err::BodyInvalid;
    }
}

class GeometryChecker {
public:
    GeometryChecker(BODY* body, std::vector<BodyProblem>& problems, bool openShells = false)
        : m_body(body), m_problems(problems), m_openShells(openShells) {}

    void run(BodyCheckLevel level) {
        // The conversion is kept with the body: the check of an operation's
        // result is also the conversion the next operation on it would make.
        std::shared_ptr<const occt::BodyShape> held;
        try {
            held = occt::shapeOf(m_body);
        } catch (const KernelError& e) {
            // What the engine cannot take in is refused whole.
            add(m_body, e.code() == err::EngineFailure ? err::BodyInvalid : e.code(),
                e.detail().empty() ? errorText(e.code()) : e.detail());
            return;
        }
        const occt::ShapeMap& map = held->map;
        // Filled before any test, since ownerOf looks problems up here. An entity can have several
        // images; where two entities claim the same key, emplace keeps the first.
        for (const auto* list : {&map.vertices, &map.edges, &map.faces})
            for (const auto& [ours, images] : *list)
                for (const TopoDS_Shape& s : images)
                    m_owner.emplace(shapeKey(s), ours);
        // The held shape is shared and must stay as it is, so the tests get a new compound around
        // the same pieces. Faces, edges and vertices in it are the old ones, and their keys still
        // find their owners.
        const TopoDS_Shape shape = regionsAsSheets(held->shape, m_openShells);
        analyze(shape);
        tolerances(shape);
        solids(shape);
        // Compared with the count at construction rather than with zero, because the caller's list
        // may already hold problems: with 3 entries before and 3 now, this run has added none and
        // the test goes ahead.
        if (level == BodyCheckLevel::Thorough && m_problems.size() == m_before)
            selfIntersections(shape);
    }

private:
    BODY* m_body;
    std::vector<BodyProblem>& m_problems;
    bool m_openShells;
    // The initializer reads m_problems, so this member must stay declared after it: members are
    // initialized in declaration order.
    std::size_t m_before = m_problems.size();
    std::unordered_map<const void*, ENTITY*> m_owner;

    ENTITY* ownerOf(const TopoDS_Shape& s) {
        // A shell, a solid or anything else without an entry is reported against the whole body.
        auto it = m_owner.find(shapeKey(s));
        return it == m_owner.end() ? m_body : it->second;
    }

    void add(ENTITY* e, int code, std::string text) {
        // The explorers visit a vertex or edge once for every use of it; without this scan a bad
        // one would be listed each time.
        for (const BodyProblem& p : m_problems)
            if (p.entity == e && p.code == code)
                return;
        m_problems.push_back({e, code, std::move(text)});
    }

    void addStatus(const TopoDS_Shape& s, const BRepCheck_ListOfStatus& list) {
        for (BRepCheck_Status st : list) {
            if (st == BRepCheck_NoError)
                continue;
            std::ostringstream text;
            BRepCheck::Print(st, text);
            std::string t = text.str();
            while (!t.empty() && (t.back() == '\n' || t.back() == ' '))
                t.pop_back();
            add(ownerOf(s), codeOf(st), errorText(codeOf(st)) + " (" + t + ")");
        }
    }

    // A region is a lump of one-sided faces in one plane, a half-space a
    // lump of whole planes: the engine gets them as solids, but they have no
    // closed shell to have.
    static bool regionLike(const TopoDS_Shape& solid) {
        std::optional<gp_Pln> plane;
        for (TopExp_Explorer fx(solid, TopAbs_FACE); fx.More(); fx.Next()) {
            Handle(Geom_Plane) p =
                Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(TopoDS::Face(fx.Current())));
            if (p.IsNull())
                return false;
            // A planar face without a single edge is unbounded, which settles the answer without a
            // look at the remaining faces.
            if (!TopExp_Explorer(fx.Current(), TopAbs_EDGE).More())
                return true;
            const gp_Pln pln = p->Pln();
            if (!plane)
                plane = pln;
            else if (!plane->Axis().IsParallel(pln.Axis(), kAngleSlack) ||
                     plane->Distance(pln.Location()) > SPAresabs)
                return false;
        }
        return plane.has_value();
    }

    // Every edge of every shell run by two faces (or more, in pairs).
    static bool closedShells(const TopoDS_Shape& solid) {
        // The explorer visits an edge once for each face that uses it. A closed cube gives 24
        // visits to 12 edges, so n is 2 everywhere; without one face, four edges drop to 1 and the
        // solid counts as open.
        std::unordered_map<const void*, int> uses;
        for (TopExp_Explorer ex(solid, TopAbs_EDGE); ex.More(); ex.Next())
            if (!BRep_Tool::Degenerated(TopoDS::Edge(ex.Current())))
                ++uses[shapeKey(ex.Current())];
        for (const auto& [key, n] : uses)
            if (n % 2 != 0)
                return false;
        return true;
    }

    // Solids that are region-like, or open where open shells are allowed, give way to their bare
    // shells. From then on analyze treats these as sheets and solids does not meet them, so
    // neither closure nor volume is asked of them.
    static TopoDS_Shape regionsAsSheets(const TopoDS_Shape& shape, bool openShells) {
        BRep_Builder b;
        TopoDS_Compound out;
        b.MakeCompound(out);
        for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
            if (it.Value().ShapeType() == TopAbs_SOLID &&
                ((openShells && !closedShells(it.Value())) || regionLike(it.Value()))) {
                for (TopoDS_Iterator sh(it.Value()); sh.More(); sh.Next())
                    b.Add(out, sh.Value());
            } else {
                b.Add(out, it.Value());
            }
        }
        return out;
    }

    void analyze(const TopoDS_Shape& shape) {
        BRepCheck_Analyzer analyzer(shape, Standard_True);
        if (analyzer.IsValid())
            return;
        TopTools_IndexedMapOfShape all, solidShells;
        TopExp::MapShapes(shape, all);
        // A shell taken from the map does not tell whether a solid holds it, so the solids' shells
        // are gathered beforehand.
        for (TopExp_Explorer sx(shape, TopAbs_SOLID); sx.More(); sx.Next())
            TopExp::MapShapes(sx.Current(), TopAbs_SHELL, solidShells);
        for (int i = 1; i <= all.Extent(); ++i) {
            const TopoDS_Shape& s = all(i);
            if (s.ShapeType() == TopAbs_COMPOUND)
                continue;
            Handle(BRepCheck_Result) r = analyzer.Result(s);
            if (r.IsNull())
                continue;
            // A sheet may gather faces that do not meet; a solid's shell may not.
            if (s.ShapeType() == TopAbs_SHELL && !solidShells.Contains(s)) {
                BRepCheck_ListOfStatus kept;
                for (BRepCheck_Status st : r->Status())
                    if (st != BRepCheck_NotConnected)
                        kept.Append(st);
                addStatus(s, kept);
                continue;
            }
            addStatus(s, r->Status());
            // Some faults show only in relation to a neighbouring shape, such as an edge that is
            // off one of its faces. Those statuses are kept per context, and Status alone would
            // miss them.
            for (r->InitContextIterator(); r->MoreShapeInContext(); r->NextShapeInContext())
                addStatus(s, r->StatusOnShape());
        }
    }

    // The engine widens a vertex's tolerance to reach its curves; a wide one
    // is a point off its geometry, not a tolerance.
    void tolerances(const TopoDS_Shape& shape) {
        Bnd_Box box;
        BRepBndLib::Add(shape, box, Standard_False);
        // The limit grows with the body once the fraction of the box's diagonal exceeds the fixed
        // width. A box of 3 by 4 by 12 has a square extent of 169 and so a diagonal of 13.
        const double limit = box.IsVoid()
                                 ? occt::kWidestTolerance
                                 : std::max(occt::kWidestTolerance,
                                            occt::kVertexToleranceFraction * std::sqrt(box.SquareExtent()));
        for (TopExp_Explorer vx(shape, TopAbs_VERTEX); vx.More(); vx.Next())
            if (BRep_Tool::Tolerance(TopoDS::Vertex(vx.Current())) > limit)
                add(ownerOf(vx.Current()), err::OffGeometry,
                    "vertex lies off its edges' curves or its faces' surfaces");
        for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next())
            if (BRep_Tool::Tolerance(TopoDS::Edge(ex.Current())) > limit)
                add(ownerOf(ex.Current()), err::OffGeometry, "edge lies off its faces' surfaces");
    }

    void solids(const TopoDS_Shape& shape) {
        for (TopExp_Explorer sx(shape, TopAbs_SOLID); sx.More(); sx.Next()) {
            bool closed = true;
            for (TopExp_Explorer hx(sx.Current(), TopAbs_SHELL); hx.More(); hx.Next())
                closed = shell(hx.Current()) && closed;
            // A volume integrated over an open boundary means nothing, so an open solid ends with
            // its edge problems.
            if (!closed)
                continue;
            GProp_GProps props;
            BRepGProp::VolumeProperties(sx.Current(), props);
            const double v = props.Mass();
            // The sign follows the faces' orientation: a unit cube gives 1, and -1 with all its
            // faces turned.
            if (!std::isfinite(v) || v < 0)
                add(m_body, err::FacesInward, "solid is inside out (its faces face inwards)");
            else if (v == 0)
                add(m_body, err::NoPositiveVolume, errorText(err::NoPositiveVolume));
        }
    }

    // Every edge of a closed shell is run once each way by its faces.
    bool shell(const TopoDS_Shape& sh) {
        std::unordered_map<const void*, std::pair<int, int>> uses; // occurrences, sum of senses
        std::unordered_map<const void*, TopoDS_Shape> edges;
        for (TopExp_Explorer fx(sh, TopAbs_FACE); fx.More(); fx.Next())
            for (TopExp_Explorer ex(fx.Current(), TopAbs_EDGE); ex.More(); ex.Next()) {
                const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
                if (BRep_Tool::Degenerated(e))
                    continue;
                // In a sound cube an edge ends with 2 uses and a sum of 1 - 1 = 0. Flip one face,
                // and its four edges end with 2 uses and a sum of 2 or -2. A cylinder's seam is
                // run both ways by the same face and also gives 2 and 0.
                auto& u = uses[shapeKey(e)];
                ++u.first;
                u.second += e.Orientation() == TopAbs_FORWARD    ? 1
                            : e.Orientation() == TopAbs_REVERSED ? -1
                                                                 : 0;
                edges.emplace(shapeKey(e), e);
            }
        bool closed = true;
        for (const auto& [key, u] : uses) {
            if (u.first % 2 != 0) {
                add(ownerOf(edges[key]), err::ShellNotClosed, "edge bounds only one face of a solid's shell");
                closed = false;
            } else if (u.second != 0) {
                // A wrong sense does not make the shell open, so the volume is still measured
                // afterwards.
                add(ownerOf(edges[key]), err::FacesInward,
                    "faces on both sides of an edge run it the same way");
            }
        }
        return closed;
    }

    void selfIntersections(const TopoDS_Shape& shape) {
        BOPAlgo_ArgumentAnalyzer analyzer;
        analyzer.SetShape1(shape);
        analyzer.ArgumentTypeMode() = Standard_False;
        analyzer.SelfInterMode() = Standard_True;
        analyzer.SmallEdgeMode() = Standard_False;
        analyzer.RebuildFaceMode() = Standard_False;
        analyzer.TangentMode() = Standard_False;
        analyzer.MergeVertexMode() = Standard_False;
        analyzer.MergeEdgeMode() = Standard_False;
        analyzer.ContinuityMode() = Standard_False;
        analyzer.CurveOnSurfaceMode() = Standard_False;
        analyzer.Perform();
        if (analyzer.HasFaulty())
            add(m_body, err::SelfIntersects, "faces of the body intersect each other");
    }
};

} // namespace

// Problems are appended to the caller's list and do not by themselves make the outcome a failure.
// A body without lumps adds none.
outcome api_check_body_geometry(BODY* body, std::vector<BodyProblem>& problems, BodyCheckLevel level,
                                bool openShells) {
    return occt::guardedEngine([&] {
        occt::requireBody(body);
        if (!body->lump())
            return;
        GeometryChecker(body, problems, openShells).run(level);
    });
}

namespace occt {

// The first problem in test order supplies the code and text that are thrown. The check goes
// through shapeOf, so a body with lumps that passes is left with its conversion kept.
void requireSoundBody(BODY* body, BodyCheckLevel level) {
    if (!body || !body->lump())
        return;
    std::vector<BodyProblem> problems;
    GeometryChecker(body, problems).run(level);
    if (!problems.empty())
        throw KernelError(problems.front().code, problems.front().text);
}

} // namespace occt

} // namespace kernel
