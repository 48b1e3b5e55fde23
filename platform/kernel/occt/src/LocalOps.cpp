/*
 * Moves, offsets, removes and tapers faces of a solid, and hollows a solid out. The api functions
 * give occt::editBody a lambda that returns an Edited: the new shape, with a function from an old
 * shape to its images. The functions that change faces look them up with listedFaces and go
 * through onHoldingSolid, which edits the one solid and puts it back among the body's other
 * pieces. The images are read from the engine's tool after the edit, so the tool must outlive the
 * function that ran it; shared pointers see to that.
 */
#include "kernel_occt/LocalOps.h"

#include "EditFrame.h"
#include "EngineTolerances.h"
#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/EntityList.h"
#include "kernel/Tolerances.h"
#include "kernel/Topology.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_DraftAngle.hxx>
#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace kernel {

namespace {

using occt::Edited;
using occt::Images;
using occt::ResultKind;

// The engine faces of the listed faces, oriented as the body holds them.
std::vector<TopoDS_Face> listedFaces(const TopoDS_Shape& shape, const occt::ShapeMap& map, int count,
                                     FACE* const* faces) {
    // The map's face is looked up again in the shape itself. IsSame leaves orientation out of the
    // comparison, and it is the face found in the shape that is kept, because outwardPlane reads
    // its orientation. One listed face may give several engine faces.
    std::vector<TopoDS_Face> out;
    for (int i = 0; i < count; ++i)
        for (const TopoDS_Face& f : occt::engineFaces(map, faces[i]))
            for (TopExp_Explorer fx(shape, TopAbs_FACE); fx.More(); fx.Next())
                if (fx.Current().IsSame(f)) {
                    out.push_back(TopoDS::Face(fx.Current()));
                    break;
                }
    return out;
}

// A solid of every closed shell the engine left without one.
TopoDS_Shape asSolids(const TopoDS_Shape& shape) {
    // A result that has a solid already is handed back as it is. Otherwise the solids go into a
    // compound, which stays empty if there is no shell.
    if (TopExp_Explorer(shape, TopAbs_SOLID).More())
        return shape;
    TopoDS_Compound solids;
    BRep_Builder builder;
    builder.MakeCompound(solids);
    for (TopExp_Explorer hx(shape, TopAbs_SHELL); hx.More(); hx.Next()) {
        BRepBuilderAPI_MakeSolid make(TopoDS::Shell(hx.Current()));
        if (!make.IsDone())
            sys_error(err::EngineFailure, "the edit left an open shell");
        TopoDS_Solid solid = make.Solid();
        // The shell may face either way; this turns the solid so that its material is the bounded
        // side.
        BRepLib::OrientClosedSolid(solid);
        builder.Add(solids, solid);
    }
    return solids;
}

// A face's plane with its normal pointing out of the solid.
gp_Pln outwardPlane(const TopoDS_Face& face) {
    BRepAdaptor_Surface surface(face, Standard_False);
    if (surface.GetType() != GeomAbs_Plane)
        sys_error(err::NotSupported, "only planar faces move");
    gp_Pln plane = surface.Plane();
    // The plane belongs to the surface and knows nothing of the face's orientation. A reversed
    // face has its outward side against the surface's normal, so the axis is turned round for it.
    gp_Ax3 axes = plane.Position();
    if (face.Orientation() == TopAbs_REVERSED)
        axes.ZReverse();
    return gp_Pln(axes);
}

// Every vertex of the images lies on the plane.
bool onPlane(const TopTools_ListOfShape& images, const gp_Pln& plane, double tolerance) {
    // A face that left no image did not reach the plane, so an empty list fails instead of passing
    // for want of a vertex to test.
    if (images.IsEmpty())
        return false;
    for (const TopoDS_Shape& image : images)
        for (TopExp_Explorer vx(image, TopAbs_VERTEX); vx.More(); vx.Next())
            if (plane.Distance(BRep_Tool::Pnt(TopoDS::Vertex(vx.Current()))) > tolerance)
                return false;
    return true;
}

// Offsets of single faces, the others staying where they are.
Edited offsetFaces(const TopoDS_Shape& shape, const std::vector<std::pair<TopoDS_Face, double>>& offsets) {
    auto offset = std::make_shared<BRepOffset_MakeOffset>();
    // The general offset is 0, so a face moves only if it is given a distance of its own below.
    // With GeomAbs_Intersection neighbouring faces are extended until they meet, rather than
    // joined by rounded pieces.
    offset->Initialize(shape, 0.0, Precision::Confusion(), BRepOffset_Skin, Standard_False, Standard_False,
                       GeomAbs_Intersection);
    for (const auto& [face, distance] : offsets)
        offset->SetOffsetOnFace(face, distance);
    offset->MakeOffsetShape();
    if (!offset->IsDone() || offset->Error() != BRepOffset_NoError)
        sys_error(err::EngineFailure, "the faces cannot be offset so far");
    // The lambda holds the shared pointer, so the offset's history can still be asked after this
    // function has returned.
    Images images = [offset](const TopoDS_Shape& s) {
        const TopTools_ListOfShape& modified = offset->Modified(s);
        if (!modified.IsEmpty())
            return modified;
        // Offsets of a solid tell the faces they made as generated ones.
        const TopTools_ListOfShape& generated = offset->Generated(s);
        // Only faces take their generated shapes as images; an edge or a vertex goes on to the
        // last case.
        if (!generated.IsEmpty() && s.ShapeType() == TopAbs_FACE)
            return generated;
        TopTools_ListOfShape self;
        // A shape that is neither modified nor deleted is its own image, and a deleted one has
        // none.
        if (!offset->IsDeleted(s))
            self.Append(s);
        return self;
    };
    return {asSolids(offset->Shape()), images};
}

struct Hinge {
    TopoDS_Face face;
    gp_Dir pull;
    double angle;
    gp_Pln neutral;
};

// Each face turns about its hinge line to its new plane.
Edited draftFaces(const TopoDS_Shape& shape, const std::vector<Hinge>& hinges) {
    auto draft = std::make_shared<BRepOffsetAPI_DraftAngle>(shape);
    for (const Hinge& h : hinges) {
        // Each face is checked as it is added, so the failure comes before anything is built.
        draft->Add(h.face, h.pull, h.angle, h.neutral);
        if (!draft->AddDone())
            sys_error(err::EngineFailure, "a face cannot turn so far");
    }
    draft->Build();
    if (!draft->IsDone())
        sys_error(err::EngineFailure, "the faces cannot turn so far");
    Images images = [draft](const TopoDS_Shape& s) {
        TopTools_ListOfShape out;
        // The modifier traces every shape of its input, drafted ones included.
        const TopoDS_Shape image = draft->ModifiedShape(s);
        if (!image.IsNull())
            out.Append(image);
        return out;
    };
    return {draft->Shape(), images};
}

// The edit of the solid that holds the faces, the body's other pieces kept.
Edited onHoldingSolid(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& faces,
                      const std::function<Edited(const TopoDS_Shape& solid)>& edit) {
    const TopoDS_Shape solid = occt::solidHolding(shape, faces);
    Edited done = edit(solid);
    // The edit sees the solid alone. Its result takes that solid's place in the whole shape, while
    // the images come straight from the edit.
    return {occt::withSolidReplaced(shape, solid, done.shape), done.images};
}

// Serves as the first stage when there is no offset, so that the second stage can ask for images
// in either case.
Edited identity(const TopoDS_Shape& shape) {
    return {shape, [](const TopoDS_Shape& s) {
                TopTools_ListOfShape self;
                self.Append(s);
                return self;
            }};
}

// Both stages on one input: the offsets, then the turns of the offset faces.
Edited moveFaces(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& faces, const SPAtransf& t) {
    // Faces that keep their direction are offset and the others are turned. The targets hold both
    // kinds, and also faces that need neither, for the check at the end.
    std::vector<std::pair<TopoDS_Face, double>> offsets;
    std::vector<std::pair<TopoDS_Face, gp_Pln>> turned;
    std::vector<std::pair<TopoDS_Face, gp_Pln>> targets;
    for (const TopoDS_Face& face : faces) {
        const gp_Pln plane = outwardPlane(face);
        const gp_Pnt o = plane.Location();
        const gp_Dir n = plane.Axis().Direction();
        // The point is moved as a position and the normal as a vector, which a translation leaves
        // alone. gp_Dir brings the normal back to unit length if the transform scales.
        const SPAposition o2 = t.apply(SPAposition(o.X(), o.Y(), o.Z()));
        const SPAvector n2v = t.apply(SPAvector(n.X(), n.Y(), n.Z()));
        const gp_Pnt oNew(o2.x(), o2.y(), o2.z());
        const gp_Dir nNew(n2v.x(), n2v.y(), n2v.z());
        const gp_Pln target(oNew, nNew);
        targets.emplace_back(face, target);
        // The length of the cross product is the sine of the angle between the normals. It is near
        // 0 for opposite normals too, so the sign of the dot product has to tell those apart.
        const double across = gp_Vec(n).Crossed(gp_Vec(nNew)).Magnitude();
        if (across < kRoundoff) {
            if (n.Dot(nNew) < 0)
                sys_error(err::InvalidArgument, "a face turned over");
            // Only the part of the move along the normal counts. With the normal (0, 0, 1) a shift
            // by (3, 0, 2) gives an offset of 2, and a shift by (3, 0, 0) gives none, since the
            // face only slides in its own plane.
            const double d = gp_Vec(o, oNew).Dot(gp_Vec(n));
            if (std::abs(d) > SPAresabs)
                offsets.emplace_back(face, d);
            continue;
        }
        turned.emplace_back(face, target);
    }
    Edited result = identity(shape);
    if (!offsets.empty())
        result = offsetFaces(shape, offsets);
    if (!turned.empty()) {
        std::vector<Hinge> hinges;
        for (const auto& [face, target] : turned) {
            // The face as the first stage left it.
            const TopTools_ListOfShape images = result.images(face);
            // The turn is defined by one plane for one face, so a face that the offsets split or
            // deleted cannot go on.
            if (images.Extent() != 1)
                sys_error(err::EngineFailure, "a turned face was split");
            TopoDS_Face now;
            // Finds the image in the result, so that it has the orientation the result's solid
            // gives it; outwardPlane below depends on that.
            for (TopExp_Explorer fx(result.shape, TopAbs_FACE); fx.More(); fx.Next())
                if (fx.Current().IsSame(images.First()))
                    now = TopoDS::Face(fx.Current());
            if (now.IsNull())
                sys_error(err::EngineFailure, "a turned face went away");
            const gp_Pln plane = outwardPlane(now);
            const gp_Dir n = plane.Axis().Direction();
            const gp_Dir n2 = target.Axis().Direction();
            // The arc tangent of sine and cosine stays exact for small angles, where an arc cosine
            // would lose digits. It gives 0 to pi, never a negative angle; the side to turn to
            // lies in the pull direction.
            const double angle = std::atan2(gp_Vec(n).Crossed(gp_Vec(n2)).Magnitude(), n.Dot(n2));
            if (angle >= M_PI / 2 - kAngleSlack)
                sys_error(err::InvalidArgument, "a face turned by a right angle or more");
            // Positive drafts turn the outward normal towards the pull.
            const gp_Dir pull(gp_Vec(n2.XYZ() - n.XYZ() * n.Dot(n2)));
            // The pull is the part of the new normal at right angles to the old one. From (1, 0,
            // 0) to (0.866, 0, 0.5) the angle is 30 degrees and the pull is (0, 0, 1). Walking
            // from the old plane's location along the pull by s reaches the target plane: with the
            // old location at the origin and the target's at (0, 0, 4), s is 4 * 0.5 / 0.5 = 4.
            // The divisor is the sine of the angle, and parallel faces were sorted out above.
            const double s = gp_Vec(plane.Location(), target.Location()).Dot(gp_Vec(n2)) / pull.Dot(n2);
            const gp_Pnt onHinge = plane.Location().Translated(gp_Vec(pull) * s);
            // The neutral plane stands at right angles to the pull and goes through that point. It
            // cuts the old plane in the line that both planes share, which is the line the face
            // turns about.
            hinges.push_back({now, pull, angle, gp_Pln(onHinge, pull)});
        }
        Edited drafted = draftFaces(result.shape, hinges);
        // The drafts know only the shapes of the first stage's result. An original shape goes
        // through the first images and then the second.
        result = {drafted.shape, occt::chained(result.images, drafted.images)};
    }
    // Tested against the planes asked for, whatever the engine reported. The tolerance grows with
    // the distance from the origin: a target located 1000 away is allowed 1000 times the slack of
    // one within 1.
    for (const auto& [face, target] : targets)
        if (!onPlane(result.images(face), target,
                     occt::kRelativeResabs * std::max(1.0, target.Location().XYZ().Modulus())))
            sys_error(err::EngineFailure, "a face did not reach its new place");
    return result;
}

TopoDS_Shape firstSolid(const TopoDS_Shape& shape) {
    // Exactly one solid is accepted; sheets beside it do not count.
    TopExp_Explorer sx(shape, TopAbs_SOLID);
    if (!sx.More())
        sys_error(err::WrongEntityType, "a hollow needs a solid");
    TopoDS_Shape solid = sx.Current();
    sx.Next();
    if (sx.More())
        sys_error(err::NotSupported, "a hollow of one solid at a time");
    return solid;
}

bool finite(double v) {
    return std::isfinite(v);
}

// The one shell of a solid.
TopoDS_Shape onlyShell(const TopoDS_Shape& solid) {
    // A second shell means a void inside the solid, which the closed hollow does not handle.
    TopExp_Explorer hx(solid, TopAbs_SHELL);
    if (!hx.More())
        sys_error(err::EngineFailure, "a solid without a shell");
    const TopoDS_Shape shell = hx.Current();
    hx.Next();
    if (hx.More())
        sys_error(err::NotSupported, "a closed hollow of a solid that has a void already");
    return shell;
}

// A hollow with nothing opened: the solid and its offset by the thickness
// (inwards, or outwards for a negative thickness) become one solid, the
// smaller one's shell facing into the void between them.
Edited closedHollow(const TopoDS_Shape& solid, double thickness) {
    // Called for its check alone: a solid with a void is refused before any offset is made.
    onlyShell(solid);
    auto offset = std::make_shared<BRepOffset_MakeOffset>();
    // The sign turns round because a positive offset goes outwards. A thickness of 2 offsets by
    // -2: a cube of side 10 gives one of side 6 inside it. A thickness of -2 gives a cube of side
    // 14 around it.
    offset->Initialize(solid, -thickness, Precision::Confusion(), BRepOffset_Skin, Standard_False,
                       Standard_False, GeomAbs_Intersection);
    offset->MakeOffsetShape();
    if (!offset->IsDone() || offset->Error() != BRepOffset_NoError)
        sys_error(err::EngineFailure, "the wall cannot be so thick");
    TopExp_Explorer sx(asSolids(offset->Shape()), TopAbs_SOLID);
    if (!sx.More())
        sys_error(err::EngineFailure, "the wall leaves no void");
    const TopoDS_Shape moved = sx.Current();
    // Exactly one solid must come out, since the hollow below is built from one outer shell and
    // one void shell.
    sx.Next();
    if (sx.More())
        sys_error(err::EngineFailure, "the wall splits the void");
    // A thickness past the body's middle turns the offset inside out or
    // makes it cut itself.
    occt::requireSoundSolids(moved, 1, true);

    // An inward offset leaves the original outside and the moved solid as the void; an outward one
    // swaps the two.
    const TopoDS_Shape& outer = thickness > 0 ? solid : moved;
    const TopoDS_Shape voidShell = onlyShell(thickness > 0 ? moved : solid);
    TopExp_Explorer vx(voidShell, TopAbs_VERTEX);
    // Tests one vertex of the void's shell, which must lie strictly inside the outer solid, not on
    // its boundary. That shows the two are nested the right way; whether the shells cross is left
    // to the soundness check on the finished hollow.
    BRepClass3d_SolidClassifier where(outer, BRep_Tool::Pnt(TopoDS::Vertex(vx.Current())),
                                      Precision::Confusion());
    if (where.State() != TopAbs_IN)
        sys_error(err::EngineFailure, "the wall cannot be so thick");
    TopoDS_Solid hollow;
    BRep_Builder builder;
    builder.MakeSolid(hollow);
    builder.Add(hollow, onlyShell(outer));
    // Reversed, the shell's faces point away from the material between the shells and into the
    // void, as the boundary of a void must.
    builder.Add(hollow, voidShell.Reversed());
    // The void inside, not crossing the outer shell.
    occt::requireSoundSolids(hollow, 1, true);

    // Each shape of the solid stays; the offset's shapes come from it.
    Images images = [offset](const TopoDS_Shape& s) {
        // An original face thus stands for two faces of the hollow, itself and its offset copy.
        TopTools_ListOfShape out;
        out.Append(s);
        for (const TopoDS_Shape& image : offset->Generated(s))
            out.Append(image);
        for (const TopoDS_Shape& image : offset->Modified(s))
            out.Append(image);
        return out;
    };
    return {hollow, images};
}

} // namespace

outcome api_move_faces(int count, FACE* const* faces, const SPAtransf& transform, const SPAbox&) {
    BODY* body = nullptr;
    // editBody needs the body, so it is found from the faces first, and a bad list of faces ends
    // the call before an edit starts.
    const outcome found = runQuery([&] { body = occt::bodyOfFaces(count, faces); });
    if (!found.ok())
        return found;
    return occt::editBody(body, ResultKind::SameSolidsUncut,
                          [&](const TopoDS_Shape& shape, const occt::ShapeMap& map) {
                              // Shear changes the angles between directions, so a normal moved as
                              // a vector, as moveFaces does it, would no longer be the normal of
                              // the moved face.
                              if (transform.shear())
                                  sys_error(err::NonSimilarity, "faces move by similarity transforms");
                              const std::vector<TopoDS_Face> listed = listedFaces(shape, map, count, faces);
                              return onHoldingSolid(shape, listed, [&](const TopoDS_Shape& solid) {
                                  return moveFaces(solid, listed, transform);
                              });
                          });
}

outcome api_offset_faces(int count, FACE* const* faces, double distance, const SPAbox&) {
    BODY* body = nullptr;
    const outcome found = runQuery([&] { body = occt::bodyOfFaces(count, faces); });
    if (!found.ok())
        return found;
    return occt::editBody(
        body, ResultKind::SameSolidsUncut, [&](const TopoDS_Shape& shape, const occt::ShapeMap& map) {
            // Refuses infinities and NaN before the engine gets them. A negative distance is let
            // through and moves the faces inwards.
            if (!finite(distance))
                sys_error(err::InvalidArgument, "offset distance");
            const std::vector<TopoDS_Face> listed = listedFaces(shape, map, count, faces);
            std::vector<std::pair<TopoDS_Face, double>> offsets;
            for (const TopoDS_Face& f : listed)
                offsets.emplace_back(f, distance);
            return onHoldingSolid(shape, listed,
                                  [&](const TopoDS_Shape& solid) { return offsetFaces(solid, offsets); });
        });
}

outcome api_remove_faces(int count, FACE* const* faces, const SPAbox&) {
    BODY* body = nullptr;
    const outcome found = runQuery([&] { body = occt::bodyOfFaces(count, faces); });
    if (!found.ok())
        return found;
    // Made outside the lambda so that it lives until editBody has returned, since imagesOf is
    // given the object and not the pointer.
    auto removal = std::make_shared<BRepAlgoAPI_Defeaturing>();
    return occt::editBody(body, ResultKind::SameSolids,
                          [&](const TopoDS_Shape& shape, const occt::ShapeMap& map) {
                              const std::vector<TopoDS_Face> listed = listedFaces(shape, map, count, faces);
                              return onHoldingSolid(shape, listed, [&](const TopoDS_Shape& solid) {
                                  // The solid and the faces to take away are set before Build,
                                  // which removes the faces and extends their neighbours to close
                                  // the gap.
                                  removal->SetShape(solid);
                                  TopTools_ListOfShape removed;
                                  for (const TopoDS_Face& f : listed)
                                      removed.Append(f);
                                  removal->AddFacesToRemove(removed);
                                  removal->SetRunParallel(Standard_False);
                                  removal->Build();
                                  if (!removal->IsDone() || removal->HasErrors())
                                      sys_error(err::EngineFailure, "the faces cannot be removed");
                                  return Edited{removal->Shape(), occt::imagesOf(*removal)};
                              });
                          });
}

outcome api_taper_faces(int count, FACE* const* faces, const SPAposition& point, const SPAunit_vector& normal,
                        const double& angle, const SPAbox&, int) {
    BODY* body = nullptr;
    const outcome found = runQuery([&] { body = occt::bodyOfFaces(count, faces); });
    if (!found.ok())
        return found;
    return occt::editBody(body, ResultKind::SameSolidsUncut,
                          [&](const TopoDS_Shape& shape, const occt::ShapeMap& map) {
                              // At a right angle or beyond, the turn has no usable plane. An angle
                              // of 0 passes.
                              if (!finite(angle) || std::abs(angle) >= M_PI / 2)
                                  sys_error(err::InvalidArgument, "taper angle");
                              // The normal serves twice, as the pull direction and as the normal
                              // of the neutral plane through the point. Each face keeps its line
                              // in that plane and turns about it: with the normal (0, 0, 1) and
                              // the point at height 5, an upright wall keeps its line at z = 5.
                              const gp_Dir pull(normal.x(), normal.y(), normal.z());
                              const gp_Pln neutral(gp_Pnt(point.x(), point.y(), point.z()), pull);
                              const std::vector<TopoDS_Face> listed = listedFaces(shape, map, count, faces);
                              return onHoldingSolid(shape, listed, [&](const TopoDS_Shape& solid) {
                                  std::vector<Hinge> hinges;
                                  for (const TopoDS_Face& f : listed)
                                      hinges.push_back({f, pull, angle, neutral});
                                  return draftFaces(solid, hinges);
                              });
                          });
}

outcome api_hollow_body(BODY* body, int count, FACE* const* faces, double thickness, const SPAbox&) {
    auto hollow = std::make_shared<BRepOffsetAPI_MakeThickSolid>();
    return occt::editBody(
        body, ResultKind::SameSolids, [&](const TopoDS_Shape& shape, const occt::ShapeMap& map) {
            // A wall no thicker than SPAresabs is refused, whichever its sign, and so are
            // infinities and NaN.
            if (!finite(thickness) || !(std::abs(thickness) > SPAresabs))
                sys_error(err::InvalidArgument, "wall thickness");
            if (count < 0 || (count > 0 && !faces))
                sys_error(err::InvalidArgument, "faces");
            // This function is given the body by the caller, so each face has to be checked
            // against it.
            for (int i = 0; i < count; ++i)
                if (!faces[i] || !belongs_to(faces[i], body))
                    sys_error(err::NotAlive, "a face that is not the body's");
            const TopoDS_Shape solid = firstSolid(shape);
            // The listed faces are the ones that keep a wall, and the solid's other faces are
            // opened. Listing five faces of a box leaves the sixth open.
            const std::vector<TopoDS_Face> kept = listedFaces(shape, map, count, faces);
            TopTools_ListOfShape opened;
            for (TopExp_Explorer fx(solid, TopAbs_FACE); fx.More(); fx.Next()) {
                bool keep = false;
                for (const TopoDS_Face& k : kept)
                    keep = keep || k.IsSame(fx.Current());
                if (!keep)
                    opened.Append(fx.Current());
            }
            // With nothing listed, every face would be opened and no wall would be left.
            if (static_cast<int>(kept.size()) == 0)
                sys_error(err::InvalidArgument, "a hollow keeps at least one face");
            // All faces kept means nothing to open, and the void has to be closed in on every
            // side, which closedHollow builds from two shells.
            if (opened.IsEmpty()) {
                const Edited done = closedHollow(solid, thickness);
                return Edited{occt::withSolidReplaced(shape, solid, done.shape), done.images};
            }
            // The sign turns round as in closedHollow: a positive thickness grows the wall inwards
            // from the kept faces and a negative one outwards.
            hollow->MakeThickSolidByJoin(solid, opened, -thickness, Precision::Confusion(), BRepOffset_Skin,
                                         Standard_False, Standard_False, GeomAbs_Intersection);
            if (!hollow->IsDone())
                sys_error(err::EngineFailure, "the wall cannot be so thick");
            // Opened faces leave the body with their attributes.
            Images images = [hollow, opened](const TopoDS_Shape& s) {
                // An opened face gets an empty list whatever the tool's history says of it. The
                // list is captured by value, because the lambda outlives this scope.
                if (opened.Contains(s))
                    return TopTools_ListOfShape();
                return occt::imagesOf(*hollow)(s);
            };
            // Only the hollowed solid is exchanged; sheets in the same body stay in the shape.
            return Edited{occt::withSolidReplaced(shape, solid, hollow->Shape()), images};
        });
}

} // namespace kernel
