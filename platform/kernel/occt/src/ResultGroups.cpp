/*
 * Regroups a shape into one flat compound, going down from solids to faces to edges and taking at
 * the lower levels just what lies outside the level above. The explorers skip faces inside solids
 * and edges inside faces, while seen and edgeSeen drop repeats. The engine splits the loose faces
 * into connected blocks; loose edges go to addChains, which splits them itself by counting edge
 * ends at vertices.
 */
#include "ResultGroups.h"

#include <BOPTools_AlgoTools.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kernel::occt {

namespace {

// Identity is the shared TShape alone, so orientation and location do not count: an edge met once
// forward and once reversed gives one key.
const void* keyOf(const TopoDS_Shape& s) {
    return s.TShape().get();
}

// Edges in chains that end at free ends and branch points; closed rings last.
void addChains(const std::vector<TopoDS_Edge>& edges, BRep_Builder& b, TopoDS_Compound& out) {
    std::unordered_map<const void*, std::vector<std::size_t>> atVertex;
    std::vector<std::pair<TopoDS_Vertex, TopoDS_Vertex>> ends;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        TopoDS_Vertex v0, v1;
        TopExp::Vertices(TopoDS::Edge(edges[i].Oriented(TopAbs_FORWARD)), v0, v1);
        ends.emplace_back(v0, v1);
        if (!v0.IsNull())
            atVertex[keyOf(v0)].push_back(i);
        if (!v1.IsNull())
            atVertex[keyOf(v1)].push_back(i);
    }
    std::vector<bool> used(edges.size(), false);
    // Counts edge ends, not edges: a closed edge is listed twice at its vertex and gives 2, like a
    // plain joint. A missing vertex gives 0, so that end starts or stops a chain.
    auto degree = [&](const TopoDS_Vertex& v) { return v.IsNull() ? 0 : atVertex[keyOf(v)].size(); };
    auto walk = [&](std::size_t first, const TopoDS_Vertex& from) {
        TopoDS_Wire w;
        b.MakeWire(w);
        TopoDS_Vertex at = from;
        std::size_t current = first;
        for (;;) {
            used[current] = true;
            // Edges are turned to run head to tail. If an edge runs from P to Q and the walk
            // arrives at Q, it is added reversed and the walk goes on from P.
            const bool forward = at.IsNull() || ends[current].first.IsSame(at);
            b.Add(w, edges[current].Oriented(forward ? TopAbs_FORWARD : TopAbs_REVERSED));
            at = forward ? ends[current].second : ends[current].first;
            if (at.IsNull() || at.IsSame(from) || degree(at) != 2)
                break;
            std::size_t next = current;
            // With two edge ends here and one belonging to the current edge, at most one unused
            // edge can be found.
            for (std::size_t j : atVertex[keyOf(at)])
                if (!used[j])
                    next = j;
            if (next == current)
                break;
            current = next;
        }
        if (!from.IsNull() && at.IsSame(from))
            w.Closed(Standard_True);
        b.Add(out, w);
    };
    // Open chains must go first, since a walk begun in the middle of one would cut it in two.
    // Three edges meeting at one vertex give three wires. What is still unused afterwards has
    // degree 2 all round and forms rings.
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (const TopoDS_Vertex& v : {ends[i].first, ends[i].second})
            if (!used[i] && degree(v) != 2)
                walk(i, v);
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (!used[i])
            walk(i, ends[i].first);
}

} // namespace

TopoDS_Shape resultGroups(const TopoDS_Shape& s) {
    BRep_Builder b;
    TopoDS_Compound out;
    b.MakeCompound(out);
    TopTools_MapOfShape seen;
    for (TopExp_Explorer x(s, TopAbs_SOLID); x.More(); x.Next())
        if (seen.Add(x.Current()))
            b.Add(out, x.Current());

    TopoDS_Compound faces;
    b.MakeCompound(faces);
    bool anyFace = false;
    for (TopExp_Explorer x(s, TopAbs_FACE, TopAbs_SOLID); x.More(); x.Next())
        if (seen.Add(x.Current())) {
            b.Add(faces, x.Current());
            anyFace = true;
        }
    if (anyFace) {
        TopTools_ListOfShape blocks;
        BOPTools_AlgoTools::MakeConnexityBlocks(faces, TopAbs_EDGE, TopAbs_FACE, blocks);
        for (const TopoDS_Shape& block : blocks) {
            TopoDS_Shell shell;
            b.MakeShell(shell);
            for (TopExp_Explorer fx(block, TopAbs_FACE); fx.More(); fx.Next())
                b.Add(shell, fx.Current());
            b.Add(out, shell);
        }
    }

    std::vector<TopoDS_Edge> edges;
    std::unordered_set<const void*> edgeSeen;
    for (TopExp_Explorer x(s, TopAbs_EDGE, TopAbs_FACE); x.More(); x.Next())
        if (edgeSeen.insert(keyOf(x.Current())).second)
            edges.push_back(TopoDS::Edge(x.Current()));
    if (!edges.empty())
        addChains(edges, b, out);
    return out;
}

} // namespace kernel::occt
