// The primitive makers: each solid is clean, the engine sees the volume and
// area of its closed form, and bad numbers are refused without leftovers.
#include "kernel/Primitives.h"
#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

using namespace kernel;
using namespace kernel_test;

namespace {

const double pi = M_PI;

// The name does more than label the output. It becomes the test's suffix, so it must be unique and
// hold only letters, digits and underscores, and its first letter picks the expected vertex count.
struct PrimitiveCase {
    const char* name;
    std::function<outcome(BODY*&)> make;
    double volume;
    double area;
    int faces;
    int edges;
    friend std::ostream& operator<<(std::ostream& os, const PrimitiveCase& c) { return os << c.name; }
};

// Lateral area of an elliptic frustum has no closed form; these cases keep
// to circles where the area is checked, and give -1 to skip it.
const PrimitiveCase kPrimitiveCases[] = {
    {"block_from_any_corners",
     [](BODY*& b) {
         // The corners run downwards in x and z and upwards in y, so the maker has to sort them.
         // The sides are 2, 3 and 4, giving volume 24 and face pairs of 6, 8 and 12.
         return api_make_cuboid({3, 1, 5}, {1, 4, 1}, b);
     },
     24, 2 * (6 + 8 + 12), 6, 12},
    {"sphere",
     [](BODY*& b) {
         return api_make_sphere({1, 2, 3}, 2, b);
     },
     4.0 / 3 * pi * 8, 4 * pi * 4, 1, 0},
    {"torus",
     [](BODY*& b) {
         return api_make_torus({0, 0, 1}, 5, 1, b);
     },
     2 * pi* pi * 5, 4 * pi* pi * 5, 1, 0},
    {"cylinder_on_a_slant_axis",
     [](BODY*& b) {
         // The axis (3, 0, 4) has length 5, which is the height in both the volume and the side
         // area.
         return api_make_frustum({0, 0, 0}, {3, 0, 4}, 2, 2, 2, nullptr, b);
     },
     pi * 4 * 5, 2 * pi * 4 + 2 * pi * 2 * 5, 3, 2},
    {"pointed_cone",
     [](BODY*& b) {
         // The slant is sqrt(9 + 16) = 5. A top radius of 0 leaves no top face and no edge there,
         // hence two faces and one edge.
         return api_make_frustum({0, 0, 0}, {0, 0, 4}, 3, 3, 0, nullptr, b);
     },
     pi * 9 * 4 / 3, pi * 9 + pi * 3 * 5, 2, 1},
    {"frustum_widening_upwards",
     [](BODY*& b) {
         // The side area is pi * (1 + 2) * slant, with slant sqrt(3 * 3 + 1 * 1).
         return api_make_frustum({0, 0, 0}, {0, 0, 3}, 1, 1, 2, nullptr, b);
     },
     pi * 3 / 3 * (1 + 2 + 4), pi * 1 + pi * 4 + pi * 3 * std::sqrt(10), 3, 2},
    {"elliptic_cylinder",
     [](BODY*& b) {
         // The point d lies sqrt(2) from the base centre, yet the expected semi-axes are 3 and
         // 1.5: it gives a direction, not a length.
         const SPAposition d(1, 1, 0);
         return api_make_frustum({0, 0, 0}, {0, 0, 2}, 3, 1.5, 3, &d, b);
     },
     pi * 3 * 1.5 * 2, -1, 3, 2},
    {"elliptic_cone_minor_wider",
     [](BODY*& b) {
         // The radius along d is 1 and the other is 2, so the first radius need not be the larger
         // one.
         const SPAposition d(1, 0, 0);
         return api_make_frustum({0, 0, 0}, {0, 0, 3}, 1, 2, 0, &d, b);
     },
     pi * 1 * 2 * 3 / 3, -1, 2, 1},
};

class PrimitivesTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitivesTest, CleanSolidOfTheClosedForm) {
    const PrimitiveCase& c = GetParam();
    BODY* body = nullptr;
    {
        outcome o = c.make(body);
        ASSERT_TRUE(o.ok()) << o.message();
    }
    ENTITY_LIST problems;
    EXPECT_TRUE(api_check_entity(body, &problems).ok());
    EXPECT_EQ(problems.count(), 0);
    EXPECT_EQ(countOf(body, api_get_faces), c.faces);
    EXPECT_EQ(countOf(body, api_get_edges), c.edges);
    // A block has 8 vertices to its 12 edges. On the round solids each edge is a closed ring with
    // a single vertex, so the counts agree: 2 for a cylinder, 1 for the pointed cone, 0 for the
    // sphere. A new case whose name starts with b is taken for a block.
    EXPECT_EQ(countOf(body, api_get_vertices), c.name[0] == 'b' ? 8 : c.edges);
    double volume = 0, area = 0;
    {
        outcome o = api_body_mass(body, volume, area);
        ASSERT_TRUE(o.ok()) << o.message();
    }
    // The tolerance is relative, so a case needs a volume above zero.
    EXPECT_NEAR(volume, c.volume, 1e-6 * c.volume);
    if (c.area > 0) {
        EXPECT_NEAR(area, c.area, 1e-6 * c.area);
    }
    // The text restores to a body of the same size.
    ENTITY_LIST restored;
    ASSERT_TRUE(restoreText(saveText(body), restored).ok());
    ASSERT_EQ(restored.count(), 1);
    double v2 = 0, a2 = 0;
    ASSERT_TRUE(api_body_mass(static_cast<BODY*>(restored[0]), v2, a2).ok());
    // Compared with the volume just measured, not the closed form, so this checks the round trip
    // alone.
    EXPECT_NEAR(v2, volume, 1e-6 * volume);
    deleteAll(restored);
    api_del_entity(body);
}

INSTANTIATE_TEST_SUITE_P(Makers, PrimitivesTest, ::testing::ValuesIn(kPrimitiveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every ordered comparison with this value is false, so a test such as size < limit would let it
// through.
const double nan = std::numeric_limits<double>::quiet_NaN();

struct RefusedCase {
    const char* name;
    std::function<outcome(BODY*&)> make;
    friend std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }
};

const RefusedCase kRefusedCases[] = {
    {"flat_block",
     [](BODY*& b) {
         return api_make_cuboid({0, 0, 0}, {0, 2, 3}, b);
     }},
    {"block_not_a_number",
     [](BODY*& b) {
         return api_make_cuboid({nan, 0, 0}, {1, 2, 3}, b);
     }},
    {"zero_sphere",
     [](BODY*& b) {
         // The radius is positive but tiny, so a check of the sign alone would not refuse it.
         return api_make_sphere({0, 0, 0}, 1e-9, b);
     }},
    {"negative_sphere",
     [](BODY*& b) {
         return api_make_sphere({0, 0, 0}, -1, b);
     }},
    {"torus_through_itself",
     [](BODY*& b) {
         // The minor radius 2 exceeds the major radius 1, so the tube would cross the axis.
         return api_make_torus({0, 0, 0}, 1, 2, b);
     }},
    {"torus_zero_minor",
     [](BODY*& b) {
         return api_make_torus({0, 0, 0}, 1, 0, b);
     }},
    {"frustum_no_height",
     [](BODY*& b) {
         // Base and top coincide, which leaves no axis direction.
         return api_make_frustum({1, 1, 1}, {1, 1, 1}, 1, 1, 1, nullptr, b);
     }},
    {"frustum_negative_top",
     [](BODY*& b) {
         return api_make_frustum({0, 0, 0}, {0, 0, 1}, 1, 1, -1, nullptr, b);
     }},
    {"frustum_zero_base",
     [](BODY*& b) {
         // Only the top may shrink to a point: the same shape with its radii swapped is a valid
         // pointed cone.
         return api_make_frustum({0, 0, 0}, {0, 0, 1}, 0, 0, 1, nullptr, b);
     }},
};

class RefusedPrimitivesTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPrimitivesTest, NothingMadeAndOutUntouched) {
    // Starts null so that the check after the call shows whether a refused maker wrote a body.
    BODY* body = nullptr;
    EXPECT_FALSE(GetParam().make(body).ok());
    EXPECT_EQ(body, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Makers, RefusedPrimitivesTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hemispheres as the sheets of partial spheres: the face is bounded by its
// equator, and the sheet holds a copy so the free face stays the caller's.
TEST(SphericalFaceTest, HemisphereSheetsHaveHalfTheArea) {
    // The sign of the pole turns the same latitude range, equator to pole, into a dish or a dome.
    for (double poleZ : {-2.0, 2.0}) {
        FACE* face = nullptr;
        ASSERT_TRUE(
            api_make_spherical_face({0, 0, 1}, 2, {0, 2, 0}, {0, 0, poleZ}, 0, pi / 2, 0, 2 * pi, face).ok());
        // Must come before the sheet is made, since a later change would reach only the caller's
        // face and not the copy.
        face->set_sides(DOUBLE_SIDED);
        BODY* sheet = nullptr;
        ASSERT_TRUE(api_sheet_from_faces(1, &face, sheet).ok());
        // No owner means the face was not moved into the sheet, which is why it is deleted
        // separately below.
        EXPECT_EQ(face->owner(), nullptr);
        ENTITY_LIST problems;
        EXPECT_TRUE(api_check_entity(sheet, &problems).ok());
        EXPECT_EQ(problems.count(), 0);
        EXPECT_EQ(countOf(sheet, api_get_edges), 1);
        double volume = 0, area = 0;
        ASSERT_TRUE(api_body_mass(sheet, volume, area).ok());
        EXPECT_NEAR(area, 2 * pi * 4, 1e-6 * 8 * pi);
        // The dome reaches its pole above the centre, the dish the one below.
        BODY* nearTop = nullptr;
        // The block spans z from 2.8 to 3.2. The dome peaks at 1 + 2 = 3, inside it, while the
        // dish stays between -1 and 1.
        ASSERT_TRUE(api_make_cuboid({-0.2, -0.2, 2.8}, {0.2, 0.2, 3.2}, nearTop).ok());
        bool touch = false;
        ASSERT_TRUE(api_entity_entity_touch(sheet, nearTop, touch).ok());
        EXPECT_EQ(touch, poleZ > 0);
        api_del_entity(nearTop);
        api_del_entity(sheet);
        api_del_entity(face);
    }
}

TEST(SphericalFaceTest, RefusesBadFrames) {
    FACE* face = nullptr;
    // Refused in turn: a start direction parallel to the pole, a pole of zero length, a longitude
    // range of only half a turn, and a latitude range that runs backwards from 1 to 0.5.
    EXPECT_FALSE(
        api_make_spherical_face({0, 0, 0}, 1, {0, 0, 1}, {0, 0, 2}, 0, pi / 2, 0, 2 * pi, face).ok());
    EXPECT_FALSE(
        api_make_spherical_face({0, 0, 0}, 1, {1, 0, 0}, {0, 0, 0}, 0, pi / 2, 0, 2 * pi, face).ok());
    EXPECT_FALSE(api_make_spherical_face({0, 0, 0}, 1, {1, 0, 0}, {0, 0, 1}, 0, pi / 2, 0, pi, face).ok());
    EXPECT_FALSE(api_make_spherical_face({0, 0, 0}, 1, {1, 0, 0}, {0, 0, 1}, 1, 0.5, 0, 2 * pi, face).ok());
    EXPECT_EQ(face, nullptr);
    BODY* sheet = nullptr;
    EXPECT_FALSE(api_sheet_from_faces(0, nullptr, sheet).ok());
    EXPECT_EQ(sheet, nullptr);
}

} // namespace
