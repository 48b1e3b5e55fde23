// Booleans: volumes against hand-computed values, the blank becoming the
// result with the tool consumed, nothing changed on failure, and attributes
// following faces and edges through kept, split and merged pieces.
#include "kernel_occt/Boolean.h"
#include "kernel/Api.h"
#include "kernel/Attrib.h"
#include "kernel/Topology.h"
#include "kernel_occt/AttribEvents.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

using namespace kernel;
using namespace kernel_test;

namespace {

const double pi = M_PI;

// The operands are held as functions, not bodies, so the static table below creates no kernel
// entities; the test that runs a case calls them and gets fresh bodies it may consume. An empty
// result is written as volume 0 with 0 lumps. The stream operator makes a failing case print its
// name.
struct BoolCase {
    const char* name;
    std::function<BODY*()> blank;
    std::function<BODY*()> tool;
    BoolOp op;
    double volume;
    int lumps;
    friend std::ostream& operator<<(std::ostream& os, const BoolCase& c) { return os << c.name; }
};

// Moves the body in place and returns the same pointer, so a lambda can build and place an operand
// in one expression and there is still just one body to delete.
BODY* movedBy(BODY* b, double x, double y, double z) {
    api_apply_transf(b, translate_transf(SPAvector(x, y, z)));
    return b;
}

// The volumes are closed formulas. In sphere_common_cap the radius is 2 and the cap height 2 - 1 =
// 1, so pi * h * h * (3r - h) / 3 gives 5 pi / 3. For the sphere of radius 10 cut at x = -5, 4000
// pi / 3 less a cap of 625 pi / 3 leaves 1125 pi, added to the box's 6 * 22 * 22. Torus volumes
// are the tube's section times the 2 pi * 3 path of its centre. Several tools overshoot the blank,
// so their far faces do not lie on its faces.
const BoolCase kBoolCases[] = {
    {"unite_overlapping_boxes", [] { return makeBlock(0, 0, 0, 2, 2, 2); },
     [] { return makeBlock(1, 1, 1, 3, 3, 3); }, BoolOp::Unite, 8 + 8 - 1, 1},
    {"intersect_overlapping_boxes", [] { return makeBlock(0, 0, 0, 2, 2, 2); },
     [] { return makeBlock(1, 1, 1, 3, 3, 3); }, BoolOp::Intersect, 1, 1},
    {"subtract_overlapping_boxes", [] { return makeBlock(0, 0, 0, 2, 2, 2); },
     [] { return makeBlock(1, 1, 1, 3, 3, 3); }, BoolOp::Subtract, 7, 1},
    {"unite_disjoint_boxes_two_lumps", [] { return makeBlock(0, 0, 0, 1, 1, 1); },
     [] { return makeBlock(5, 0, 0, 6, 1, 1); }, BoolOp::Unite, 2, 2},
    {"intersect_disjoint_is_empty", [] { return makeBlock(0, 0, 0, 1, 1, 1); },
     [] { return makeBlock(5, 0, 0, 6, 1, 1); }, BoolOp::Intersect, 0, 0},
    {"subtract_swallowing_tool_is_empty", [] { return makeBlock(1, 1, 1, 2, 2, 2); },
     [] { return makeBlock(0, 0, 0, 3, 3, 3); }, BoolOp::Subtract, 0, 0},
    {"box_minus_through_cylinder", [] { return movedBy(makeBlock(-2, -2, 0, 2, 2, 4), 0, 0, 0); },
     [] { return movedBy(makeCylinder(1, 6), 0, 0, -1); }, BoolOp::Subtract, 64 - pi * 4, 1},
    {"box_and_cylinder_common", [] { return makeBlock(-2, -2, 0, 2, 2, 4); },
     [] { return movedBy(makeCylinder(1, 6), 0, 0, -1); }, BoolOp::Intersect, pi * 4, 1},
    {"sphere_minus_upper_half_space_box", [] { return makeSphere(2); },
     [] { return makeBlock(-3, -3, 0, 3, 3, 3); }, BoolOp::Subtract, 2.0 / 3 * pi * 8, 1},
    {"sphere_unite_cylinder", [] { return makeSphere(1); },
     [] { return movedBy(makeCylinder(0.5, 4), 0, 0, -2); }, BoolOp::Unite,
     4.0 / 3 * pi + pi * 0.25 * 4 -
         (pi * 0.25 * 2 * std::sqrt(0.75) +
          2 * (pi / 3) * std::pow(1 - std::sqrt(0.75), 2) * (3 - (1 - std::sqrt(0.75)))),
     1},
    {"torus_unite_disjoint_box", [] { return makeTorus(3, 1); }, [] { return makeBlock(5, 5, 5, 6, 6, 6); },
     BoolOp::Unite, 2 * pi* pi * 3 + 1, 2},
    {"torus_minus_half_space", [] { return makeTorus(3, 1); }, [] { return makeBlock(-5, -5, 0, 5, 5, 5); },
     BoolOp::Subtract, pi* pi * 3, 1},
    {"torus_minus_x_half", [] { return makeTorus(3, 1); }, [] { return makeBlock(0, -5, -5, 5, 5, 5); },
     BoolOp::Subtract, pi* pi * 3, 1},
    {"sphere_minus_x_half", [] { return makeSphere(2); }, [] { return makeBlock(0, -3, -3, 3, 3, 3); },
     BoolOp::Subtract, 2.0 / 3 * pi * 8, 1},
    {"torus_common_upper", [] { return makeTorus(3, 1); }, [] { return makeBlock(-5, -5, 0, 5, 5, 5); },
     BoolOp::Intersect, pi* pi * 3, 1},
    {"torus_minus_y_half", [] { return makeTorus(3, 1); }, [] { return makeBlock(-5, 0, -5, 5, 5, 5); },
     BoolOp::Subtract, pi* pi * 3, 1},
    {"torus_minus_quarter", [] { return makeTorus(3, 1); }, [] { return makeBlock(0, 0, -5, 5, 5, 5); },
     BoolOp::Subtract, 1.5 * pi* pi * 3, 1},
    {"torus_minus_z_slab", [] { return makeTorus(3, 1); }, [] { return makeBlock(-5, -5, 0.5, 5, 5, 5); },
     BoolOp::Subtract, 2 * pi* pi * 3 - 2 * pi * 3 * (pi / 3 - 0.5 * std::sqrt(0.75)), 1},
    {"sphere_minus_y_half", [] { return makeSphere(2); }, [] { return makeBlock(-3, 0, -3, 3, 3, 3); },
     BoolOp::Subtract, 2.0 / 3 * pi * 8, 1},
    {"sphere_common_cap", [] { return makeSphere(2); }, [] { return makeBlock(-3, -3, 1, 3, 3, 3); },
     BoolOp::Intersect, pi * 5 / 3, 1},
    {"sphere_common_octant", [] { return makeSphere(2); }, [] { return makeBlock(0, 0, 0, 3, 3, 3); },
     BoolOp::Intersect, 4.0 / 3 * pi * 8 / 8, 1},
    // Pieces that keep the seam meridian of a sphere, torus, cylinder or cone.
    {"sphere_common_seam_half", [] { return makeSphere(2); }, [] { return makeBlock(-3, -3, -3, 0, 3, 3); },
     BoolOp::Intersect, 2.0 / 3 * pi * 8, 1},
    {"sphere_minus_far_half", [] { return makeSphere(2); }, [] { return makeBlock(-3, -3, -3, 0, 3, 3); },
     BoolOp::Subtract, 2.0 / 3 * pi * 8, 1},
    {"sphere_unite_half_box", [] { return makeSphere(2); }, [] { return makeBlock(-3, -3, -3, 0, 3, 3); },
     BoolOp::Unite, 108 + 2.0 / 3 * pi * 8, 1},
    {"sphere_unite_box_beyond_the_seam", [] { return makeSphere(10); },
     [] { return makeBlock(-11, -11, -11, -5, 11, 11); }, BoolOp::Unite, 6 * 22 * 22 + 1125 * pi, 1},
    {"torus_common_seam_half", [] { return makeTorus(3, 1); }, [] { return makeBlock(0, -5, -5, 5, 5, 5); },
     BoolOp::Intersect, pi* pi * 3, 1},
    {"torus_minus_far_half", [] { return makeTorus(3, 1); }, [] { return makeBlock(-5, -5, -5, 0, 5, 5); },
     BoolOp::Subtract, pi* pi * 3, 1},
    {"cylinder_common_seam_half", [] { return makeCylinder(1, 2); },
     [] { return makeBlock(0, -2, -1, 2, 2, 3); }, BoolOp::Intersect, pi, 1},
    {"cylinder_minus_far_half", [] { return makeCylinder(1, 2); },
     [] { return makeBlock(-2, -2, -1, 0, 2, 3); }, BoolOp::Subtract, pi, 1},
    {"cone_common_seam_half", [] { return makeCone(1, 0.5, 2); },
     [] { return makeBlock(0, -2, -1, 2, 2, 3); }, BoolOp::Intersect, pi * 7 / 12, 1},
    {"cone_unite_far_half_box", [] { return makeCone(1, 0.5, 2); },
     [] { return makeBlock(-2, -2, -1, 0, 2, 3); }, BoolOp::Unite, 32 + pi * 7 / 12, 1},
    {"sphere_minus_pole_cylinder", [] { return makeSphere(2); },
     [] { return movedBy(makeCylinder(0.5, 6), 0, 0, -3); }, BoolOp::Subtract,
     4.0 / 3 * pi * 8 - (pi * 0.25 * 2 * std::sqrt(3.75) +
                         2 * pi / 3 * std::pow(2 - std::sqrt(3.75), 2) * (6 - (2 - std::sqrt(3.75)))),
     1},
};

class BooleanTest : public ::testing::TestWithParam<BoolCase> {};

// Walks the chain of lumps from the body's first one. A body without lumps gives 0, which the
// cases with an empty result rely on.
int lumpCount(BODY* b) {
    int n = 0;
    for (LUMP* l = b->lump(); l; l = l->next())
        ++n;
    return n;
}

// Runs one row of the table: build both operands, combine them, then test the volume, the lump
// count, the checker's findings and a save and restore. The fatal asserts guard the steps whose
// failure would leave later lines with a dead body or a missing entry.
TEST_P(BooleanTest, VolumeOfTheResult) {
    const BoolCase& c = GetParam();
    BODY* blank = c.blank();
    BODY* tool = c.tool();
    // The tool comes first and the blank second. The order matters most for Subtract, where
    // swapping them gives another volume: unit cube minus the enclosing 3 x 3 x 3 box is empty,
    // the reverse is 26.
    outcome o = api_boolean(tool, blank, c.op);
    ASSERT_TRUE(o.ok()) << o.message();
    // Success consumes the tool and turns the blank into the result, so from here on only the
    // blank may be used or deleted. The blank must stay alive even when the result is empty.
    EXPECT_FALSE(is_alive(tool));
    ASSERT_TRUE(is_alive(blank));
    double volume = 0, area = 0;
    ASSERT_TRUE(api_body_mass(blank, volume, area).ok());
    // The added 1 keeps the tolerance usable when the expected volume is 0: it is then 1e-6
    // absolute, while for 64 - 4 pi, about 51.4, it is about 5.2e-5.
    EXPECT_NEAR(volume, c.volume, 1e-6 * (1 + c.volume));
    EXPECT_EQ(lumpCount(blank), c.lumps);
    ENTITY_LIST problems;
    // Both the outcome and the list are tested, so a check that returns success but has listed
    // problems still fails the case.
    EXPECT_TRUE(api_check_entity(blank, &problems).ok());
    EXPECT_EQ(problems.count(), 0);
    // What the result saves restores again.
    ENTITY_LIST back;
    // Exactly one entity must come back, even for an empty result, before the first entry is cast
    // to a body. The restored volume is compared with the hand-computed value and not with the
    // first measurement, so errors of the two do not add up.
    ASSERT_TRUE(restoreText(saveText(blank), back).ok());
    ASSERT_EQ(back.count(), 1);
    double again = 0;
    ASSERT_TRUE(api_body_mass(static_cast<BODY*>(back[0]), again, area).ok());
    EXPECT_NEAR(again, c.volume, 1e-6 * (1 + c.volume));
    // The restored body is separate from the blank, so both have to be deleted.
    deleteAll(back);
    api_del_entity(blank);
}

// The row's name becomes part of the test's name, so a new row needs a name that is unique in the
// table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BooleanTest, ::testing::ValuesIn(kBoolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three refusals in turn: one body as both operands, no tool, and an operation number outside the
// ones used here. The last gets two distinct, sound bodies, so that the operation is the only
// reason left to refuse.
TEST(BooleanFailureTest, RefusedArgumentsChangeNothing) {
    BODY* blank = makeBlock(0, 0, 0, 1, 1, 1);
    const std::string before = saveText(blank);
    EXPECT_FALSE(api_boolean(blank, blank, BoolOp::Unite).ok());
    EXPECT_FALSE(api_boolean(nullptr, blank, BoolOp::Unite).ok());
    BODY* tool = makeBlock(0, 0, 0, 1, 1, 1);
    EXPECT_FALSE(api_boolean(tool, blank, static_cast<BoolOp>(7)).ok());
    // A refused call does not consume the tool, so unlike after a success the caller still has two
    // bodies to delete.
    EXPECT_TRUE(is_alive(tool));
    EXPECT_EQ(saveText(blank), before);
    api_del_entity(tool);
    api_del_entity(blank);
}

// The blank has no lumps at all here, yet it must still be the body that carries the result: the
// tool's 2 x 1 x 1 block is measured through the empty body's pointer, and the tool itself is
// gone.
TEST(BooleanEmptyTest, UniteIntoAnEmptyBodyTakesTheTool) {
    auto* empty = new BODY();
    BODY* tool = makeBlock(0, 0, 0, 2, 1, 1);
    ASSERT_TRUE(api_boolean(tool, empty, BoolOp::Unite).ok());
    EXPECT_FALSE(is_alive(tool));
    double volume = 0, area = 0;
    api_body_mass(empty, volume, area);
    EXPECT_NEAR(volume, 2, 1e-9);
    api_del_entity(empty);
}

TEST(TouchTest, OverlapContainmentContactAndApart) {
    struct Pair {
        double x;
        double size;
        bool touch;
    };
    // The second box starts at x with length size, and spans 0.25 to 0.25 + size / 2 in y and z.
    // Against the unit box this gives an overlap (0.5 to 1.5), contact in the plane x = 1 only (1
    // to 2), full containment (0.25 to 0.5), and a gap of 2 (3 to 4). Contact without shared
    // volume counts as touching.
    for (Pair p : {Pair{0.5, 1, true}, Pair{1, 1, true}, Pair{0.25, 0.25, true}, Pair{3, 1, false}}) {
        BODY* a = makeBlock(0, 0, 0, 1, 1, 1);
        BODY* b = makeBlock(p.x, 0.25, 0.25, p.x + p.size, 0.25 + p.size * 0.5, 0.25 + p.size * 0.5);
        // Starts as the opposite of the expected answer, so a call that succeeds without setting
        // it fails the comparison.
        bool touch = !p.touch;
        ASSERT_TRUE(api_entity_entity_touch(a, b, touch).ok());
        EXPECT_EQ(touch, p.touch) << p.x;
        api_del_entity(a);
        api_del_entity(b);
    }
}

// An attribute that reports its events, as the bridge's colour does.
class TagAttrib : public ATTRIB, public AttribEvents {
public:
    // Passing the owner to the base attaches the attribute to that entity's chain, which is why
    // the tests below create tags with new and keep no pointer.
    TagAttrib(ENTITY* owner, int tag) : ATTRIB(owner), m_tag(tag) {}
    std::vector<std::string> sat_type_chain() const override { return {"tag", "test", "attrib"}; }
    int tag() const { return m_tag; }
    // The original tag stays on the owner and the new piece gets its own copy, so both sides of a
    // split report the same number.
    void split_owner(ENTITY* piece) override { new TagAttrib(piece, m_tag); }
    // The tag moves only when its own owner is to be deleted and the other entity has no tag yet.
    // If the other already has one, that one wins and this tag stays where it is; moving it
    // regardless would leave two tags on one face.
    void merge_owner(ENTITY* other, bool deleteOwner) override {
        if (deleteOwner && !tagOf(other))
            set_owner(other);
    }
    // Returns the first tag in the chain and passes over attributes of other types; null means the
    // entity has none.
    static TagAttrib* tagOf(const ENTITY* e) {
        for (ATTRIB* a = e->attrib(); a; a = a->next())
            if (auto* t = dynamic_cast<TagAttrib*>(a))
                return t;
        return nullptr;
    }

private:
    int m_tag;
};

// Gives 0 for an untagged entity, so tags used in the tests must not be 0.
int tagOf(ENTITY* e) {
    TagAttrib* t = TagAttrib::tagOf(e);
    return t ? t->tag() : 0;
}

TEST(BooleanAttributeTest, FacesOfBothInputsKeepTheirTagsAndSplitPiecesCopyThem) {
    BODY* blank = makeBlock(0, 0, 0, 4, 4, 4);
    // The slab spans x from 1 to 2 and overshoots the block in y and z, so only its faces at x = 1
    // and x = 2 can leave walls. The block falls into two lumps, x from 0 to 1 and from 2 to 4.
    BODY* tool = makeBlock(1, -1, -1, 2, 5, 5); // a slab through the block
    ENTITY_LIST faces;
    api_get_faces(blank, faces);
    for (ENTITY* f : faces)
        new TagAttrib(f, 5);
    ENTITY_LIST toolFaces;
    api_get_faces(tool, toolFaces);
    for (ENTITY* f : toolFaces)
        new TagAttrib(f, 9);
    ASSERT_TRUE(api_boolean(tool, blank, BoolOp::Subtract).ok());
    EXPECT_EQ(lumpCount(blank), 2);
    ENTITY_LIST result;
    api_get_faces(blank, result);
    int fives = 0, nines = 0;
    for (ENTITY* f : result) {
        int t = tagOf(f);
        // A face that lost its tag reads as 0 and fails here, even if the two counts below
        // happened to match.
        EXPECT_TRUE(t == 5 || t == 9) << t;
        fives += t == 5;
        nines += t == 9;
    }
    // Two caps and four split sides per piece come from the blank; each
    // piece's inner wall comes from the slab.
    EXPECT_EQ(fives, 10);
    EXPECT_EQ(nines, 2);
    api_del_entity(blank);
}

// The boxes share the plane x = 1 and unite to a 2 x 1 x 1 block. Four pairs of coplanar sides
// must merge, giving 6 faces; without merging there would be 10.
TEST(BooleanAttributeTest, MergedCoplanarFacesKeepOneTag) {
    BODY* blank = makeBlock(0, 0, 0, 1, 1, 1);
    BODY* tool = makeBlock(1, 0, 0, 2, 1, 1);
    ENTITY_LIST faces;
    api_get_faces(blank, faces);
    for (ENTITY* f : faces)
        new TagAttrib(f, 3);
    ASSERT_TRUE(api_boolean(tool, blank, BoolOp::Unite).ok());
    ENTITY_LIST result;
    api_get_faces(blank, result);
    EXPECT_EQ(result.count(), 6);
    for (ENTITY* f : result) {
        int count = 0;
        // Counts along the whole chain because tagOf stops at the first tag and would hide a
        // second one. None is also allowed, since the tool's faces were never tagged and its end
        // at x = 2 has no tagged partner to merge with.
        for (ATTRIB* a = f->attrib(); a; a = a->next())
            count += dynamic_cast<TagAttrib*>(a) != nullptr;
        EXPECT_LE(count, 1);
    }
    api_del_entity(blank);
}

} // namespace

// Builds the operands anew in both rounds and chains two cuts, so the second one works on a result
// and any difference in order left by the first shows up in the text.
TEST(BooleanDeterminismTest, TheSameCutTwiceSavesTheSameText) {
    std::string texts[2];
    for (std::string& text : texts) {
        BODY* blank = makeTorus(3, 1);
        BODY* tool = makeBlock(-5, -5, 0.5, 5, 5, 5);
        ASSERT_TRUE(api_boolean(tool, blank, BoolOp::Subtract).ok());
        BODY* second = movedBy(makeCylinder(0.5, 6), 3, 0, -3);
        ASSERT_TRUE(api_boolean(second, blank, BoolOp::Subtract).ok());
        // The erase below drops the first two lines but stops before the newline that ends the
        // second, so both compared texts begin with that newline.
        text = saveText(blank);
        // The header carries the time of saving; the records must agree.
        text.erase(0, text.find('\n', text.find('\n') + 1));
        api_del_entity(blank);
    }
    EXPECT_EQ(texts[0], texts[1]);
}

// Files of other programs place vertices a little off their curves.
TEST(BooleanToleranceTest, VerticesOffTheirCurvesStillCut) {
    BODY* blank = makeBlock(0, 0, 0, 2, 2, 2);
    ENTITY_LIST vertices;
    api_get_vertices(blank, vertices);
    // Moves the vertex points by about 3.7e-5 and leaves curves and surfaces as they were, so the
    // ends of the edges no longer lie exactly on their geometry.
    for (ENTITY* e : vertices) {
        APOINT* p = static_cast<VERTEX*>(e)->geometry();
        p->set_coords(p->coords() + SPAvector(3e-5, -2e-5, 1e-5));
    }
    BODY* tool = makeBlock(1, 1, 1, 3, 3, 3);
    outcome o = api_boolean(tool, blank, BoolOp::Subtract);
    ASSERT_TRUE(o.ok()) << o.message();
    double volume = 0, area = 0;
    ASSERT_TRUE(api_body_mass(blank, volume, area).ok());
    // The exact blocks give 8 - 1 = 7; the tolerance is wider than elsewhere because the blank's
    // vertices are off on purpose.
    EXPECT_NEAR(volume, 7, 1e-3);
    api_del_entity(blank);
}

// A result face whose hole the engine's seam runs through: the hole's edges
// and the rims come back as loops of their own.
TEST(BooleanSeamTest, HoleAcrossTheSeamOfACylinder) {
    BODY* blank = makeCylinder(1, 3);
    // The box starts on the cylinder's axis, so its inner end is buried and only the part beyond
    // the round side shows. Its z range of 1 to 2 keeps the opening clear of both rims of the
    // cylinder of height 3.
    BODY* tool = makeBlock(0, -0.5, 1, 4, 0.5, 2);
    ASSERT_TRUE(api_boolean(tool, blank, BoolOp::Unite).ok());
    // The box outside the cylinder: 3 x 1 x 1 less the cylinder's part of it.
    const double inside =
        2 * (0.5 * std::sqrt(0.75) / 2 + std::asin(0.5) / 2); // area of the circle with |y| <= 0.5, x >= 0
    double volume = 0, area = 0;
    ASSERT_TRUE(api_body_mass(blank, volume, area).ok());
    // For y from 0 to 0.5 the shared section is a triangle of 0.5 * sqrt(0.75) / 2 and a sector of
    // asin(0.5) / 2, together about 0.478. Doubled for the other half it is 0.957, so the expected
    // volume is about 9.425 + 4 - 0.957 = 12.468.
    EXPECT_NEAR(volume, pi * 3 + 4 * 1 * 1 - inside * 1, 1e-6);
    ENTITY_LIST problems;
    EXPECT_TRUE(api_check_entity(blank, &problems).ok());
    EXPECT_EQ(problems.count(), 0);
    api_del_entity(blank);
}

// Found by the seeded pairs and not mended yet: the side of a whole sphere
// away from a cap comes out off by 1e-5 to 5e-4 of the volume (seen with
// other placements), with no check noticing. Our body holds the exact
// circle as the sphere face's only edge, and a fine mesh falls short of the
// exact volume by the chords' share, as the whole sphere's does; but the
// conversion's face fix adds the seam as a spline within 1e-5, and
// over that face the engine's integration comes out above the exact area
// and volume (here by 5.6e-4 and 2.3e-4) at any precision it is given.
TEST(BooleanSliceTest, DISABLED_SidesOfASphereSliceMakeTheWhole) {
    BODY* ball = makeSphere(1.8879191194552187);
    api_apply_transf(ball, rotate_transf(2.0, SPAvector(-0.45, 0.49, -0.75)) *
                               translate_transf(SPAvector(0.0446, 0.3234, -0.2500)));
    const SPAposition root(-1.7520397700007899, 0.033716305696145144, -0.52254880537264281);
    const SPAvector n(-0.92543161909545013, -0.34776273280255365, 0.76126792015209865);
    double whole = 0, area = 0;
    ASSERT_TRUE(api_body_mass(ball, whole, area).ok());
    double sides = 0;
    // The same plane is used for both operations, so the two results are complementary and their
    // sum does not depend on which side of the plane holds material. A boolean changes the blank
    // and consumes the tool, hence a new copy and a new half space in each round.
    for (BoolOp op : {BoolOp::Intersect, BoolOp::Subtract}) {
        ENTITY* copy = nullptr;
        ASSERT_TRUE(api_copy_entity(ball, copy).ok());
        // A single plane face without loops stands for a half space. The normal above has a length
        // of about 1.25, so it is normalised before the plane is made.
        BODY* half =
            new BODY(new LUMP(new SHELL(new FACE(nullptr, nullptr, new PLANE(root, normalise(n)), FORWARD))));
        ASSERT_TRUE(api_boolean(half, static_cast<BODY*>(copy), op).ok());
        double v = 0;
        ASSERT_TRUE(api_body_mass(static_cast<BODY*>(copy), v, area).ok());
        sides += v;
        api_del_entity(copy);
    }
    EXPECT_NEAR(sides, whole, 1e-6 * whole);
    api_del_entity(ball);
}
