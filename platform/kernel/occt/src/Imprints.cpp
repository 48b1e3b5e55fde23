/*
 * Cuts the faces of one body along the curves where another body meets it, and merges neighbouring
 * faces and edges that lie on the same geometry. Both operations give occt::editBody a lambda that
 * turns the body's engine shape into an occt::Edited: the new shape, with a function from an old
 * shape to its images. They ask for ResultKind::Unchecked and compare the solids before and after
 * themselves.
 */
#include "kernel_occt/Imprints.h"

#include "EditFrame.h"
#include "EngineCalls.h"
#include "kernel/ApiBlock.h"
#include "kernel/Topology.h"

#include <BRepAlgoAPI_Section.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepTools_History.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>

#include <memory>

namespace kernel {

namespace {

bool hasFaces(const TopoDS_Shape& s) {
    return TopExp_Explorer(s, TopAbs_FACE).More();
}

// The edges that cut the blank's faces.
TopTools_ListOfShape cuttingEdges(const TopoDS_Shape& blank, const TopoDS_Shape& tool) {
    // A tool without faces, such as a wire, cuts with its own edges as they stand. No intersection
    // is worked out for it here, so edges that miss the blank are in the list too.
    TopTools_ListOfShape edges;
    if (!hasFaces(tool)) {
        for (TopExp_Explorer ex(tool, TopAbs_EDGE); ex.More(); ex.Next())
            edges.Append(ex.Current());
        return edges;
    }
    // Standard_False holds the computation back until Build, so that the options set below still
    // count. An upright box standing in the top face of a plate gives the four edges of its
    // outline there. Where the two do not meet the list stays empty, which is no error here.
    BRepAlgoAPI_Section section(blank, tool, Standard_False);
    section.Approximation(Standard_True);
    section.SetRunParallel(Standard_False);
    section.Build();
    if (!section.IsDone() || section.HasErrors())
        sys_error(err::EngineFailure, "the tool's intersection with the blank");
    for (TopExp_Explorer ex(section.Shape(), TopAbs_EDGE); ex.More(); ex.Next())
        edges.Append(ex.Current());
    return edges;
}

} // namespace

outcome api_imprint(BODY* tool, BODY* blank) {
    // editBody is given the blank alone, so the tool is checked here, before any edit begins.
    const outcome checked = runQuery([&] {
        occt::requireBody(tool);
        occt::requireBody(blank);
        if (tool == blank)
            sys_error(err::InvalidArgument, "a body cannot imprint itself");
    });
    if (!checked.ok())
        return checked;
    // imagesOf is given the object and not the shared pointer. Made outside the lambda, the
    // splitter lives until editBody has returned.
    auto splitter = std::make_shared<BRepAlgoAPI_Splitter>();
    return occt::editBody(blank, occt::ResultKind::Unchecked,
                          [&](const TopoDS_Shape& shape, const occt::ShapeMap&) {
                              occt::ShapeMap toolMap;
                              const TopoDS_Shape toolShape = occt::toShape(tool, toolMap);
                              const TopTools_ListOfShape edges = cuttingEdges(shape, toolShape);
                              // With nothing to cut, the blank goes back as it came and each shape
                              // is its own image, so an imprint that misses succeeds without a
                              // change.
                              if (edges.IsEmpty())
                                  return occt::Edited{shape, [](const TopoDS_Shape& s) {
                                                          TopTools_ListOfShape self;
                                                          self.Append(s);
                                                          return self;
                                                      }};
                              TopTools_ListOfShape arguments;
                              arguments.Append(shape);
                              // The blank is the only argument and the edges are the tools. Edges
                              // divide faces, not solids, which is why the number of solids must
                              // come out the same below.
                              splitter->SetArguments(arguments);
                              splitter->SetTools(edges);
                              splitter->SetRunParallel(Standard_False);
                              splitter->Build();
                              if (!splitter->IsDone() || splitter->HasErrors())
                                  sys_error(err::EngineFailure, "the imprint");
                              int before = 0, after = 0;
                              for (TopExp_Explorer sx(shape, TopAbs_SOLID); sx.More(); sx.Next())
                                  ++before;
                              for (TopExp_Explorer sx(splitter->Shape(), TopAbs_SOLID); sx.More(); sx.Next())
                                  ++after;
                              // A blank of one solid must give one sound solid again. A sheet
                              // counts 0 before, so there a single solid in the result is a
                              // failure.
                              if (before > 0)
                                  occt::requireSoundSolids(splitter->Shape(), before, false);
                              else if (after != 0)
                                  sys_error(err::EngineFailure, "an imprint made a solid of a sheet");
                              return occt::Edited{splitter->Shape(), occt::imagesOf(*splitter)};
                          });
}

outcome api_clean_body(BODY* body) {
    auto unify = std::make_shared<ShapeUpgrade_UnifySameDomain>();
    return occt::editBody(body, occt::ResultKind::Unchecked,
                          [&](const TopoDS_Shape& shape, const occt::ShapeMap&) {
                              // The flags ask for edges to be merged and for faces to be merged,
                              // but not for B-spline curves to be joined into one.
                              unify->Initialize(shape, Standard_True, Standard_True, Standard_False);
                              unify->Build();
                              const Handle(BRepTools_History) history = unify->History();
                              int before = 0;
                              for (TopExp_Explorer sx(shape, TopAbs_SOLID); sx.More(); sx.Next())
                                  ++before;
                              if (before > 0)
                                  occt::requireSoundSolids(unify->Shape(), before, false);
                              // The history tells only what changed: a removed shape has no image,
                              // a merged one has the shape it went into, and an untouched one
                              // stands for itself. Two coplanar faces made into one both answer
                              // with that one face. The captured handle keeps the history alive.
                              occt::Images images = [history](const TopoDS_Shape& s) {
                                  TopTools_ListOfShape out;
                                  if (history.IsNull() || history->IsRemoved(s))
                                      return out;
                                  const TopTools_ListOfShape& modified = history->Modified(s);
                                  if (!modified.IsEmpty())
                                      return modified;
                                  out.Append(s);
                                  return out;
                              };
                              return occt::Edited{unify->Shape(), images};
                          });
}

} // namespace kernel
