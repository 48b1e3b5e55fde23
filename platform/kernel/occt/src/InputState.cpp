/*
 * Takes a snapshot of the data in vertices, edges and faces that can be altered in place, tells
 * later whether it differs, and writes it back. The constructor makes the entries, and changed and
 * restore walk them in the same way, reaching the live data through the handle in each. The
 * snapshot shares an edge's curve objects with the edge, so their ranges and parameter curves are
 * saved apart, in the order of the curve list.
 */
#include "InputState.h"

#include <BRep_GCurve.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_TFace.hxx>
#include <BRep_TVertex.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

namespace kernel::occt {

namespace {

// Compares by identity, not by value, so a curve replaced by an equal copy counts as a change. The
// sizes are compared first because the loop tests only the end of b.
template <typename List> bool sameHandles(const List& a, const List& b) {
    if (a.Size() != b.Size())
        return false;
    auto ia = a.cbegin();
    for (auto ib = b.cbegin(); ib != b.cend(); ++ia, ++ib)
        if (ia->get() != ib->get())
            return false;
    return true;
}

// Passes over representations that are no BRep_GCurve, such as polygons. Callers match the curves
// to the saved ranges by the order of these calls.
template <typename Fn> void eachRange(const BRep_ListOfCurveRepresentation& curves, Fn fn) {
    for (const Handle(BRep_CurveRepresentation) & c : curves)
        if (auto* g = dynamic_cast<BRep_GCurve*>(c.get()))
            fn(g);
}

} // namespace

InputState::Range InputState::rangeOf(const BRep_GCurve* g) {
    Range r{g->First(), g->Last(), {}, {}};
    // An edge on a seam has two parameter curves on the one surface; other edges leave pcurve2
    // null.
    if (g->IsCurveOnSurface())
        r.pcurve = g->PCurve();
    if (g->IsCurveOnClosedSurface())
        r.pcurve2 = g->PCurve2();
    return r;
}

InputState::InputState(std::initializer_list<TopoDS_Shape> shapes) {
    // The map takes a shape once, however many of the given shapes share it. Its indices run from
    // 1.
    TopTools_IndexedMapOfShape all;
    for (const TopoDS_Shape& s : shapes) {
        if (s.IsNull())
            continue;
        TopExp::MapShapes(s, TopAbs_VERTEX, all);
        TopExp::MapShapes(s, TopAbs_EDGE, all);
        TopExp::MapShapes(s, TopAbs_FACE, all);
    }
    m_entries.reserve(static_cast<std::size_t>(all.Extent()));
    for (int i = 1; i <= all.Extent(); ++i) {
        Entry e;
        // The TShape holds the data itself, without location or orientation, and the handle keeps
        // it alive as long as the snapshot.
        e.shape = all(i).TShape();
        if (auto* v = dynamic_cast<BRep_TVertex*>(e.shape.get())) {
            e.tolerance = v->Tolerance();
            e.points = v->Points();
        } else if (auto* ed = dynamic_cast<BRep_TEdge*>(e.shape.get())) {
            e.tolerance = ed->Tolerance();
            e.curves = ed->Curves();
            eachRange(e.curves, [&](BRep_GCurve* g) { e.ranges.push_back(rangeOf(g)); });
        } else if (auto* f = dynamic_cast<BRep_TFace*>(e.shape.get())) {
            e.tolerance = f->Tolerance();
        }
        m_entries.push_back(std::move(e));
    }
}

bool InputState::changed() const {
    for (const Entry& e : m_entries) {
        if (auto* v = dynamic_cast<BRep_TVertex*>(e.shape.get())) {
            if (v->Tolerance() != e.tolerance || !sameHandles(v->Points(), e.points))
                return true;
        } else if (auto* ed = dynamic_cast<BRep_TEdge*>(e.shape.get())) {
            if (ed->Tolerance() != e.tolerance || !sameHandles(ed->Curves(), e.curves))
                return true;
            std::size_t i = 0;
            bool moved = false;
            // The lists were just found to hold the same objects, so reading the saved list gives
            // the edge's current ranges.
            eachRange(e.curves, [&](BRep_GCurve* g) {
                const Range now = rangeOf(g);
                const Range& was = e.ranges[i];
                moved = moved || now.first != was.first || now.last != was.last || now.pcurve != was.pcurve ||
                        now.pcurve2 != was.pcurve2;
                ++i;
            });
            if (moved)
                return true;
        } else if (auto* f = dynamic_cast<BRep_TFace*>(e.shape.get())) {
            if (f->Tolerance() != e.tolerance)
                return true;
        }
    }
    return false;
}

void InputState::restore() const {
    for (const Entry& e : m_entries) {
        if (auto* v = dynamic_cast<BRep_TVertex*>(e.shape.get())) {
            v->Tolerance(e.tolerance);
            v->ChangePoints() = e.points;
        } else if (auto* ed = dynamic_cast<BRep_TEdge*>(e.shape.get())) {
            ed->Tolerance(e.tolerance);
            // Putting the list back drops curves added since and returns those taken away. The
            // curve objects may have been altered themselves, so their ranges and parameter curves
            // are written back after it.
            ed->ChangeCurves() = e.curves;
            std::size_t i = 0;
            eachRange(e.curves, [&](BRep_GCurve* g) {
                const Range& was = e.ranges[i];
                g->SetRange(was.first, was.last);
                if (!was.pcurve.IsNull())
                    g->PCurve(was.pcurve);
                if (!was.pcurve2.IsNull())
                    g->PCurve2(was.pcurve2);
                ++i;
            });
        } else if (auto* f = dynamic_cast<BRep_TFace*>(e.shape.get())) {
            f->Tolerance(e.tolerance);
        }
    }
}

} // namespace kernel::occt
