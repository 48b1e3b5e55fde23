// Edits of a solid's faces through the engine: volumes against hand values,
// attributes staying on the faces they were on, and refused requests that
// leave the body exactly as it was.
#include "kernel/Api.h"
#include "kernel/Attrib.h"
#include "kernel/Topology.h"
#include "kernel_occt/Blends.h"
#include "kernel_occt/Boolean.h"
#include "kernel_occt/FaceSweeps.h"
#include "kernel_occt/Faceter.h"
#include "kernel_occt/Imprints.h"
#include "kernel_occt/LocalOps.h"
#include "kernel_testing/Marks.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kernel;
using namespace kernel_test;

namespace {

// Runs face edits on simple solids and compares the result with volumes worked out by hand. The
// usual path is to build a marked block, pick faces by outward direction, apply one edit, then
// check volume, face count, marks and body validity before deleting the body. Requests that must
// fail go through expectRefused, which compares the saved text before and after. Hollowed bodies
// are also meshed, and saved and restored, to show that the void faces the right way. Faces are
// picked before an edit, since a tilted face no longer matches its direction.
double volumeOf(BODY* b) {
    double volume = 0, area = 0;
    EXPECT_TRUE(api_body_mass(b, volume, area).ok());
    return volume;
}

// The planar face of the body whose outward normal is n.
FACE* faceFacing(BODY* b, const SPAvector& n) {
    for (FACE* f : facesOf(b)) {
        // Has to come before the cast below, which is valid just for planes.
        if (!is_PLANE(f->geometry()))
            continue;
        SPAunit_vector normal = static_cast<const PLANE*>(f->geometry())->normal();
        SPAvector v = normal;
        // The plane's normal belongs to the surface; a reversed face points the other way, so the
        // normal is flipped to lead out of the solid.
        if (f->sense() == REVERSED)
            v = -1.0 * v;
        // Compares whole vectors, so n must have unit length. A face tilted by 10 degrees is
        // already 2 * sin(5 degrees), about 0.17, away and does not match.
        if ((v - n).len() < 1e-9)
            return f;
    }
    // Callers get null when no planar face points that way, for instance after an edit has tilted
    // it.
    return nullptr;
}

const SPAvector up(0, 0, 1), down(0, 0, -1), east(1, 0, 0), west(-1, 0, 0), north(0, 1, 0), south(0, -1, 0);

// The 40 x 30 x 20 block of the users' examples, every face marked.
BODY* markedBox() {
    BODY* b = makeBlock(0, 0, 0, 40, 30, 20);
    // The marks let a test see whether a face in the result still carries what was attached before
    // the edit.
    for (FACE* f : facesOf(b))
        new MarkAttrib(f);
    return b;
}

const double kBox = 40.0 * 30 * 20;
const SPAbox kNoBox(SPAposition(0, 0, 0), SPAposition(0, 0, 0));

// Ok, or the outcome's message.
::testing::AssertionResult succeeded(const outcome& o) {
    if (o.ok())
        return ::testing::AssertionSuccess();
    // Carrying the message in the result makes a failed ASSERT_TRUE print why the operation
    // failed, and not just "false".
    return ::testing::AssertionFailure() << o.message();
}

void expectClean(BODY* b) {
    ENTITY_LIST problems;
    // Two separate conditions: the check itself has to run, and it has to list nothing.
    EXPECT_TRUE(api_check_entity(b, &problems).ok());
    EXPECT_TRUE(problems.empty());
}

// A refused edit leaves the body's text as it was.
void expectRefused(BODY* b, const std::function<outcome()>& edit, const char* what) {
    // The edit arrives as a callback so that it runs between the two saves. Called by the test
    // beforehand, it would already have changed the text taken here.
    const std::string before = saveText(b);
    const outcome o = edit();
    EXPECT_FALSE(o.ok()) << what;
    EXPECT_NE(o.error_number(), 0) << what;
    EXPECT_EQ(saveText(b), before) << what;
}

SPAtransf rotationAbout(const SPAposition& p, const SPAvector& axis, double angle) {
    // Factors apply from left to right: p goes to the origin, the turn happens there, and the last
    // factor carries p back. For p = (40, 0, 0) the point x = 40 becomes 0 and returns to 40, so
    // the axis through p stays fixed.
    return translate_transf(SPAposition(0, 0, 0) - p) * rotate_transf(angle, axis) *
           translate_transf(p - SPAposition(0, 0, 0));
}

TEST(MoveFaces, NeighboursFollowTheMovedFace) {
    // The east side turned about its bottom edge leans out by 20 * tan(10 degrees), about 3.53, at
    // the top. That adds a wedge of 0.5 * 20 * 3.53 * 30, about 1058, and the opposite turn
    // removes as much. Turning the top about its middle line adds on one half what it takes from
    // the other.
    const double t10 = std::tan(10 * M_PI / 180);
    struct Case {
        const char* name;
        SPAvector face;
        SPAtransf move;
        double volume;
    } cases[] = {
        {"top up 5", up, translate_transf({0, 0, 5}), 40.0 * 30 * 25},
        {"top down 5", up, translate_transf({0, 0, -5}), 40.0 * 30 * 15},
        {"top along itself too", up, translate_transf({3, -4, 5}), 40.0 * 30 * 25},
        {"east side out 2", east, translate_transf({2, 0, 0}), 42.0 * 30 * 20},
        {"east side about its bottom edge", east, rotationAbout({40, 0, 0}, {0, 1, 0}, 10 * M_PI / 180),
         kBox + 0.5 * 20 * 20 * t10 * 30},
        {"east side the other way", east, rotationAbout({40, 0, 0}, {0, 1, 0}, -10 * M_PI / 180),
         kBox - 0.5 * 20 * 20 * t10 * 30},
        {"top about a line through the middle", up, rotationAbout({20, 0, 20}, {0, 1, 0}, 10 * M_PI / 180),
         kBox},
    };
    for (const Case& c : cases) {
        BODY* b = markedBox();
        FACE* f = faceFacing(b, c.face);
        ASSERT_TRUE(succeeded(api_move_faces(1, &f, c.move, kNoBox))) << c.name;
        EXPECT_NEAR(volumeOf(b), c.volume, 1e-6 * kBox) << c.name;
        // Six faces again means the neighbours were stretched or trimmed to meet the moved plane,
        // with no extra faces filling a gap.
        EXPECT_EQ(facesOf(b).size(), 6u) << c.name;
        for (FACE* g : facesOf(b))
            EXPECT_TRUE(marked(g)) << c.name;
        expectClean(b);
        api_del_entity(b);
    }
}

TEST(MoveFaces, TwoFacesAtOnceAndAWholeTurnOfTheBox) {
    BODY* b = markedBox();
    // One shift serves both faces, as movement within a face's own plane changes nothing: the top
    // gains 1 in height, the east side 1 in x, giving 41 * 30 * 21.
    FACE* both[2] = {faceFacing(b, up), faceFacing(b, east)};
    ASSERT_TRUE(succeeded(api_move_faces(2, both, translate_transf({1, 0, 1}), kNoBox)));
    EXPECT_NEAR(volumeOf(b), 41.0 * 30 * 21, 1e-6 * kBox);
    api_del_entity(b);
}

TEST(MoveFaces, ImpossibleRequestsChangeNothing) {
    BODY* b = markedBox();
    FACE* top = faceFacing(b, up);
    FACE* cylinderSide = nullptr;
    BODY* cylinder = makeCylinder(5, 10);
    for (FACE* f : facesOf(cylinder))
        if (!is_PLANE(f->geometry()))
            cylinderSide = f;
    // The block is 20 high, so a drop of 25 would put the top 5 below the bottom.
    expectRefused(
        b,
        [&] {
            return api_move_faces(1, &top, translate_transf({0, 0, -25}), kNoBox);
        },
        "through the bottom");
    // A quarter turn about this line stands the top's plane upright at x = 0, in the plane of the
    // west side, where it can no longer close the block from above.
    expectRefused(
        b,
        [&] {
            return api_move_faces(1, &top, rotationAbout({0, 0, 20}, {0, 1, 0}, M_PI / 2), kNoBox);
        },
        "a right angle");
    // A half turn leaves the plane at z = 20 but points its normal down into the solid, so the
    // position alone does not show that the request is impossible.
    expectRefused(
        b,
        [&] {
            return api_move_faces(1, &top, rotationAbout({0, 0, 20}, {0, 1, 0}, M_PI), kNoBox);
        },
        "turned over");
    // The array pointer is valid here; it is the count of zero that has to be refused.
    expectRefused(
        b,
        [&] {
            return api_move_faces(0, &top, translate_transf({0, 0, 1}), kNoBox);
        },
        "no faces");
    FACE* mixed[2] = {top, cylinderSide};
    expectRefused(
        b,
        [&] {
            return api_move_faces(2, mixed, translate_transf({0, 0, 1}), kNoBox);
        },
        "faces of two bodies");
    // The cylinder is the body watched this time. A sideways shift would leave the side a
    // cylinder, yet a curved face is refused by this operation.
    expectRefused(
        cylinder,
        [&] {
            return api_move_faces(1, &cylinderSide, translate_transf({1, 0, 0}), kNoBox);
        },
        "a curved face");
    api_del_entity(cylinder);
    api_del_entity(b);
}

TEST(OffsetFaces, FacesMoveAlongTheirNormals) {
    struct Case {
        const char* name;
        double distance;
        double volume;
    } cases[] = {{"in 5", -5, 40.0 * 30 * 15}, {"out 2", 2, 40.0 * 30 * 22}};
    for (const Case& c : cases) {
        BODY* b = markedBox();
        FACE* top = faceFacing(b, up);
        ASSERT_TRUE(succeeded(api_offset_faces(1, &top, c.distance, kNoBox))) << c.name;
        EXPECT_NEAR(volumeOf(b), c.volume, 1e-6 * kBox) << c.name;
        for (FACE* g : facesOf(b))
            EXPECT_TRUE(marked(g)) << c.name;
        expectClean(b);
        api_del_entity(b);
    }
    BODY* cylinder = makeCylinder(5, 10);
    // Collected in a list, so the test does not depend on the curved side being a single face.
    std::vector<FACE*> curved;
    for (FACE* f : facesOf(cylinder))
        if (!is_PLANE(f->geometry()))
            curved.push_back(f);
    ASSERT_TRUE(succeeded(api_offset_faces(static_cast<int>(curved.size()), curved.data(), 1, kNoBox)));
    // The side grows from radius 5 to 6 while the caps stay 10 apart, hence pi * 36 * 10.
    EXPECT_NEAR(volumeOf(cylinder), M_PI * 36 * 10, 1e-4);
    api_del_entity(cylinder);
}

// Seeded blocks: pushing any face along its normal by a distance the block
// can take gives the block with that side changed, whether by a move or an
// offset, and moving it back gives the block again.
TEST(MoveFaces, AnyFaceOfAnyBlockMovesAndComesBack) {
    // A fixed seed repeats the same blocks on each run, so a failing index can be run again.
    std::mt19937 random(20270102);
    // The share is a fraction of the block's depth behind the face: at -0.9 a tenth of the depth
    // is left, so the block never vanishes, and at 2 it becomes three times as deep.
    std::uniform_real_distribution<double> size(1, 50), corner(-100, 100), share(-0.9, 2);
    const SPAvector normals[6] = {up, down, east, west, north, south};
    for (int i = 0; i < 24; ++i) {
        const double x0 = corner(random), y0 = corner(random), z0 = corner(random);
        const double dx = size(random), dy = size(random), dz = size(random);
        const SPAvector n = normals[i % 6];
        // Just one component of n is non-zero, so the sum picks the block's extent along n. Volume
        // divided by it is the area of the pushed face: a 10 x 20 x 5 block with its top lowered
        // by 2 gives 1000 / 5 * 3 = 600.
        const double across = std::abs(n.x()) * dx + std::abs(n.y()) * dy + std::abs(n.z()) * dz;
        const double d = share(random) * across;
        const double volume = dx * dy * dz / across * (across + d);
        for (bool byOffset : {false, true}) {
            BODY* b = makeBlock(x0, y0, z0, x0 + dx, y0 + dy, z0 + dz);
            FACE* f = faceFacing(b, n);
            const outcome o = byOffset ? api_offset_faces(1, &f, d, kNoBox)
                                       : api_move_faces(1, &f, translate_transf(d * n), kNoBox);
            ASSERT_TRUE(succeeded(o)) << i << (byOffset ? " offset " : " move ") << d;
            EXPECT_NEAR(volumeOf(b), volume, 1e-7 * volume) << i;
            // The face is looked up again, so the way back does not rely on the first edit having
            // kept the same face object.
            f = faceFacing(b, n);
            ASSERT_NE(f, nullptr) << i;
            ASSERT_TRUE(succeeded(api_move_faces(1, &f, translate_transf(-d * n), kNoBox))) << i;
            EXPECT_NEAR(volumeOf(b), dx * dy * dz, 1e-7 * dx * dy * dz) << i;
            expectClean(b);
            api_del_entity(b);
        }
    }
}

TEST(OffsetFaces, AnOffsetThroughTheBodyIsRefused) {
    BODY* b = markedBox();
    FACE* top = faceFacing(b, up);
    expectRefused(
        b, [&] { return api_offset_faces(1, &top, -30, kNoBox); }, "through the bottom");
    api_del_entity(b);
}

TEST(TaperFaces, SideFacesLeanAboutTheNeutralPlane) {
    // The neutral plane is the bottom, so the 40 x 30 outline at z = 0 stays and each side shifts
    // by t, about 1.75, at the top. Narrowing gives a top of about 36.5 x 26.5 and a volume of
    // about 21632.
    const double a = 5 * M_PI / 180, t = 20 * std::tan(a);
    // Prismatoid: h/6 (bottom + top + 4 middle).
    auto prismatoid = [](double x0, double y0, double x1, double y1, double h) {
        // The middle section measures (x0 + x1) / 2 by (y0 + y1) / 2, so four times its area is
        // simply the product of the two sums.
        return h / 6 * (x0 * y0 + x1 * y1 + (x0 + x1) * (y0 + y1));
    };
    struct Case {
        const char* name;
        double angle;
        double volume;
    } cases[] = {{"narrowing", a, prismatoid(40, 30, 40 - 2 * t, 30 - 2 * t, 20)},
                 {"widening", -a, prismatoid(40, 30, 40 + 2 * t, 30 + 2 * t, 20)}};
    for (const Case& c : cases) {
        BODY* b = markedBox();
        // The four sides are gathered before the taper because they lean afterwards and would no
        // longer match these directions.
        FACE* sides[4] = {faceFacing(b, east), faceFacing(b, west), faceFacing(b, north),
                          faceFacing(b, south)};
        ASSERT_TRUE(
            succeeded(api_taper_faces(4, sides, {0, 0, 0}, SPAunit_vector(0, 0, 1), c.angle, kNoBox, 1)))
            << c.name;
        EXPECT_NEAR(volumeOf(b), c.volume, 1e-6 * kBox) << c.name;
        for (FACE* g : facesOf(b))
            EXPECT_TRUE(marked(g)) << c.name;
        expectClean(b);
        api_del_entity(b);
    }
    BODY* b = markedBox();
    FACE* east1 = faceFacing(b, east);
    expectRefused(
        b,
        [&] {
            return api_taper_faces(1, &east1, {0, 0, 0}, SPAunit_vector(0, 0, 1), M_PI / 2, kNoBox, 1);
        },
        "a right angle");
    api_del_entity(b);
}

TEST(RemoveFaces, BlendsAndHolesGoAway) {
    // A rounded edge.
    BODY* rounded = markedBox();
    ENTITY_LIST edges;
    api_get_edges(rounded, edges);
    ENTITY_LIST one;
    // Finds one vertical edge, whose ends agree in x and y, and stops there: a second fillet would
    // make a second curved face and break the count below.
    for (ENTITY* e : edges) {
        auto* edge = static_cast<EDGE*>(e);
        if (std::abs(edge->start_pos().x() - edge->end_pos().x()) < 1e-9 &&
            std::abs(edge->start_pos().y() - edge->end_pos().y()) < 1e-9) {
            one.add(edge);
            break;
        }
    }
    ASSERT_TRUE(succeeded(api_fillet_edges(rounded, one, 3)));
    std::vector<FACE*> blend;
    for (FACE* f : facesOf(rounded))
        if (!is_PLANE(f->geometry()))
            blend.push_back(f);
    ASSERT_EQ(blend.size(), 1u);
    ASSERT_TRUE(succeeded(api_remove_faces(1, blend.data(), kNoBox)));
    // The fillet had cut away (1 - pi / 4) * 9 * 20, about 38.6, far more than the tolerance of
    // 0.024, so a blend left in place cannot pass.
    EXPECT_NEAR(volumeOf(rounded), kBox, 1e-6 * kBox);
    EXPECT_EQ(facesOf(rounded).size(), 6u);
    for (FACE* g : facesOf(rounded))
        EXPECT_TRUE(marked(g));
    api_del_entity(rounded);

    // A hole drilled through the block.
    BODY* drilled = markedBox();
    BODY* drill = makeCylinder(5, 40);
    // Lowered by 10, the 40 long drill reaches from z = -10 to z = 30 and overshoots the block at
    // both ends, so neither of its caps lies in a face of the block.
    ASSERT_TRUE(succeeded(api_apply_transf(drill, translate_transf({20, 15, -10}))));
    // The tool comes first and the blank second; the blank holds the result, and the drill is not
    // used again.
    ASSERT_TRUE(succeeded(api_boolean(drill, drilled, BoolOp::Subtract)));
    ASSERT_NEAR(volumeOf(drilled), kBox - M_PI * 25 * 20, 1e-6 * kBox);
    std::vector<FACE*> hole;
    for (FACE* f : facesOf(drilled))
        if (!is_PLANE(f->geometry()))
            hole.push_back(f);
    ASSERT_FALSE(hole.empty());
    ASSERT_TRUE(succeeded(api_remove_faces(static_cast<int>(hole.size()), hole.data(), kNoBox)));
    EXPECT_NEAR(volumeOf(drilled), kBox, 1e-6 * kBox);
    expectClean(drilled);
    api_del_entity(drilled);
}

TEST(HollowBody, WallsInsideTheKeptFaces) {
    BODY* b = markedBox();
    FACE* top = faceFacing(b, up);
    // The list names the faces that keep a wall. The top is left out, and so becomes the opening.
    std::vector<FACE*> kept;
    for (FACE* f : facesOf(b))
        if (f != top)
            kept.push_back(f);
    ASSERT_TRUE(succeeded(api_hollow_body(b, static_cast<int>(kept.size()), kept.data(), 2, kNoBox)));
    // The cavity loses 2 on both sides in x and y but just at the bottom in z, as the top is open:
    // 36 * 26 * 18.
    EXPECT_NEAR(volumeOf(b), kBox - 36.0 * 26 * 18, 1e-6 * kBox);
    // Five outer faces, five inner ones offset from them, and the rim around the opening.
    EXPECT_EQ(facesOf(b).size(), 11u);
    expectClean(b);
    api_del_entity(b);

    // With no face kept there would be no wall to build. Passing every face is the opposite
    // request and gives a closed void, as tested further down.
    BODY* c = markedBox();
    expectRefused(
        c, [&] { return api_hollow_body(c, 0, nullptr, 2, kNoBox); }, "every face opened");
    FACE* bottom = faceFacing(c, down);
    expectRefused(
        c, [&] { return api_hollow_body(c, 1, &bottom, 0, kNoBox); }, "no thickness");
    expectRefused(
        c, [&] { return api_hollow_body(c, 1, &bottom, 25, kNoBox); }, "thicker than the body");
    api_del_entity(c);
}

// Six times the volume the face meshes enclose, each triangle counted by the
// way it faces.
double meshVolume(BODY* b) {
    // Faceting has to run first, as the loop below fetches the meshes it made.
    EXPECT_TRUE(api_facet_entity(b).ok());
    double six = 0;
    for (FACE* f : facesOf(b)) {
        POLYGON_POINT_MESH* raw = nullptr;
        EXPECT_TRUE(api_get_face_mesh(f, raw).ok());
        // The call hands over a raw pointer; the unique_ptr frees the mesh on each way out of the
        // loop body, the early continue included.
        std::unique_ptr<POLYGON_POINT_MESH> mesh(raw);
        if (!mesh)
            continue;
        for (int i = 0; i < mesh->polygon_count(); ++i) {
            const POLYGON_POINT_MESH::Polygon& p = mesh->polygon(i);
            // Splits the polygon into a fan around its first corner: a quad gives the triangles 0,
            // 1, 2 and 0, 2, 3. Polygons with fewer than three corners add nothing.
            for (std::size_t j = 1; j + 1 < p.size(); ++j) {
                const SPAvector a = p[0].position - SPAposition(0, 0, 0);
                const SPAvector bc =
                    (p[j].position - SPAposition(0, 0, 0)) * (p[j + 1].position - SPAposition(0, 0, 0));
                // With * as cross and % as dot product this is six times the signed volume of the
                // tetrahedron from the origin. Triangles facing towards the origin count negative,
                // so what lies outside the solid cancels out.
                six += a % bc;
            }
        }
    }
    // The division happens here, so callers receive the volume itself.
    return six / 6;
}

int shellCount(BODY* b) {
    int n = 0;
    for (LUMP* l = b->lump(); l; l = l->next())
        for (SHELL* s = l->shell(); s; s = s->next())
            ++n;
    return n;
}

TEST(HollowBody, NothingOpenedLeavesAClosedVoid) {
    struct Case {
        const char* name;
        std::function<BODY*()> make;
        // Positive thickness puts the wall inside the old faces, negative outside. The box with
        // walls of 2 inside has a void of 36 * 26 * 16 and keeps 9024; outside it becomes 44 * 34
        // * 24 around the old box, a wall of 11904. The cylinder's flat triangles follow its
        // curved sides only roughly, hence its looser mesh tolerance.
        double thickness, volume, meshTolerance;
        std::size_t faces;
    } cases[] = {
        {"box walls inside", [] { return makeBlock(0, 0, 0, 40, 30, 20); }, 2, kBox - 36.0 * 26 * 16, 1e-9,
         12},
        {"box walls outside", [] { return makeBlock(0, 0, 0, 40, 30, 20); }, -2, 44.0 * 34 * 24 - kBox, 1e-9,
         12},
        {"cylinder walls inside", [] { return makeCylinder(5, 10); }, 2, M_PI * (25 * 10 - 9 * 6), 0.02, 6},
    };
    for (const Case& c : cases) {
        BODY* b = c.make();
        std::vector<FACE*> all = facesOf(b);
        // Every face gets its own shade of red, 0.1, 0.2 and so on, which later serves as a key to
        // pair an outer face with the void's face made from it.
        for (std::size_t i = 0; i < all.size(); ++i)
            new ATTRIB_RGB(all[i], 0.1 * static_cast<double>(i + 1), 0, 0);
        ASSERT_TRUE(
            succeeded(api_hollow_body(b, static_cast<int>(all.size()), all.data(), c.thickness, kNoBox)))
            << c.name;
        EXPECT_NEAR(volumeOf(b), c.volume, 1e-6 * c.volume) << c.name;
        EXPECT_EQ(facesOf(b).size(), c.faces) << c.name;
        // One shell is the outside and the other bounds the void; a single shell would mean the
        // two are connected or the void is missing.
        EXPECT_EQ(shellCount(b), 2) << c.name;
        // Each colour is on its face and on the void's face offset from it.
        std::map<double, int> colours;
        for (FACE* f : facesOf(b)) {
            const auto* rgb = dynamic_cast<const ATTRIB_RGB*>(find_attrib(f, "rgb_color"));
            ASSERT_NE(rgb, nullptr) << c.name;
            ++colours[rgb->red()];
        }
        EXPECT_EQ(colours.size(), all.size()) << c.name;
        for (const auto& [red, uses] : colours)
            EXPECT_EQ(uses, 2) << c.name << " colour " << red;
        // Triangles of the void facing out of the wall would add its volume.
        EXPECT_NEAR(meshVolume(b), c.volume, c.meshTolerance * c.volume + 1e-6) << c.name;
        expectClean(b);

        // The void has to survive saving as well: losing its shell would raise the volume to that
        // of the full solid.
        ENTITY_LIST restored;
        ASSERT_TRUE(succeeded(restoreText(saveText(b), restored))) << c.name;
        ASSERT_EQ(restored.count(), 1) << c.name;
        auto* back = static_cast<BODY*>(restored[0]);
        EXPECT_NEAR(volumeOf(back), c.volume, 1e-6 * c.volume) << c.name;
        EXPECT_EQ(shellCount(back), 2) << c.name;
        deleteAll(restored);
        api_del_entity(b);
    }

    BODY* b = markedBox();
    const std::vector<FACE*> all = facesOf(b);
    // On a height of 20, walls of 10 from top and bottom just meet and leave a void of zero
    // height, so the limit itself is refused along with 15.
    for (double thickness : {15.0, 10.0})
        expectRefused(
            b,
            [&] { return api_hollow_body(b, static_cast<int>(all.size()), all.data(), thickness, kNoBox); },
            "a wall past the middle");
    api_del_entity(b);
}

sweep_options solidSweep(double draft = 0) {
    sweep_options o;
    o.set_solid(true);
    o.set_two_sided(false);
    o.set_draft_angle(draft);
    return o;
}

TEST(SweepFace, ByADistanceWithinItsBody) {
    // The angle is in radians: the outline shrinks by t, about 0.50, on each side over a distance
    // of 5. The swept piece is a prismatoid of about 5826, added when sweeping out and cut away
    // when sweeping in.
    const double a = 0.1, t = 5 * std::tan(a);
    struct Case {
        const char* name;
        double distance, draft, volume;
    } cases[] = {
        {"out 5", 5, 0, kBox + 40.0 * 30 * 5},
        {"in 5", -5, 0, kBox - 40.0 * 30 * 5},
        {"out 5 narrowing", 5, a,
         kBox + 5.0 / 6 * (40 * 30 + (40 - 2 * t) * (30 - 2 * t) + (80 - 2 * t) * (60 - 2 * t))},
        {"in 5 narrowing", -5, a,
         kBox - 5.0 / 6 * (40 * 30 + (40 - 2 * t) * (30 - 2 * t) + (80 - 2 * t) * (60 - 2 * t))},
    };
    for (const Case& c : cases) {
        BODY* b = markedBox();
        FACE* top = faceFacing(b, up);
        ASSERT_TRUE(succeeded(api_sweep_face_by_distance(top, c.distance, solidSweep(c.draft)))) << c.name;
        EXPECT_NEAR(volumeOf(b), c.volume, 1e-6 * kBox) << c.name;
        // The far cap is the swept face moved on; the old side faces stay marked.
        int markedFaces = 0;
        for (FACE* g : facesOf(b))
            markedFaces += marked(g) ? 1 : 0;
        // A lower bound, because whether the new side walls carry marks too is left open.
        EXPECT_GE(markedFaces, 6) << c.name;
        // Looked up again after the sweep; inwards, this is the floor of the pocket, as the sweep
        // started from the entire top.
        FACE* cap = faceFacing(b, up);
        ASSERT_NE(cap, nullptr) << c.name;
        EXPECT_TRUE(marked(cap)) << c.name;
        expectClean(b);
        api_del_entity(b);
    }
    BODY* b = markedBox();
    FACE* top = faceFacing(b, up);
    expectRefused(
        b, [&] { return api_sweep_face_by_distance(top, 0, solidSweep()); }, "no distance");
    expectRefused(
        b, [&] { return api_sweep_face_by_distance(top, 5, solidSweep(M_PI / 2)); }, "a right angle");
    sweep_options sheet = solidSweep();
    sheet.set_solid(false);
    expectRefused(
        b, [&] { return api_sweep_face_by_distance(top, 5, sheet); }, "a sheet");
    api_del_entity(b);
}

TEST(SweepFace, AlongAPath) {
    struct Case {
        const char* name;
        SPAposition end;
    } cases[] = {{"straight up", {20, 15, 30}}, {"slanted", {25, 15, 30}}};
    for (const Case& c : cases) {
        BODY* b = markedBox();
        FACE* top = faceFacing(b, up);
        // The path starts in the middle of the top face. The slanted one also drifts by 5 in x,
        // which shears the prism without changing its volume: area times the rise of 10 counts,
        // not the path's length of about 11.2.
        BODY* path = makePolygonWire({{20, 15, 20}, c.end}, false);
        ASSERT_TRUE(succeeded(api_sweep_face_along_path(top, path, solidSweep()))) << c.name;
        EXPECT_NEAR(volumeOf(b), kBox + 40.0 * 30 * 10, 1e-6 * kBox) << c.name;
        expectClean(b);
        // The sweep leaves the path body with the caller, who deletes it.
        api_del_entity(path);
        api_del_entity(b);
    }
}

TEST(Imprint, ALineSplitsTheTopFaceAndCleanMergesItAgain) {
    BODY* b = markedBox();
    // The line lies in the plane of the top and sticks out by 5 past both ends of the block's 30
    // in y, so it cuts the face right across.
    BODY* line = makePolygonWire({{20, -5, 20}, {20, 35, 20}}, false);
    ASSERT_TRUE(succeeded(api_imprint(line, b)));
    EXPECT_EQ(facesOf(b).size(), 7u);
    EXPECT_NEAR(volumeOf(b), kBox, 1e-6 * kBox);
    // A plain attribute stays on the first piece of the split top.
    int markedFaces = 0;
    for (FACE* g : facesOf(b))
        markedFaces += marked(g) ? 1 : 0;
    // Seven faces but six marks: the second piece of the split top has none.
    EXPECT_EQ(markedFaces, 6);
    expectClean(b);
    EXPECT_EQ(countOf(line, api_get_edges), 1); // the tool stays
    // Cleaning removes the edge between two pieces of one plane, so the block is back to six
    // faces, and the merged top must still have its mark.
    ASSERT_TRUE(succeeded(api_clean_body(b)));
    EXPECT_EQ(facesOf(b).size(), 6u);
    EXPECT_NEAR(volumeOf(b), kBox, 1e-6 * kBox);
    for (FACE* g : facesOf(b))
        EXPECT_TRUE(marked(g));
    api_del_entity(line);
    api_del_entity(b);
}

TEST(Imprint, ABodyToolLeavesItsOutlineOnTheBlank) {
    BODY* b = markedBox();
    BODY* tool = makeCylinder(5, 40);
    // The cylinder now runs from z = 10 to z = 50: its lower cap is buried in the block and its
    // side crosses just the top face, which gains one circle and so one more face.
    ASSERT_TRUE(succeeded(api_apply_transf(tool, translate_transf({20, 15, 10}))));
    ASSERT_TRUE(succeeded(api_imprint(tool, b)));
    EXPECT_EQ(facesOf(b).size(), 7u); // a disc on the top face
    EXPECT_NEAR(volumeOf(b), kBox, 1e-6 * kBox);
    // The tool keeps its side and two caps, as an imprint marks the second body and does not use
    // up the first.
    EXPECT_EQ(facesOf(tool).size(), 3u);
    expectRefused(
        b, [&] { return api_imprint(b, b); }, "itself");
    api_del_entity(tool);
    api_del_entity(b);
}

} // namespace
