// Sheets from wire bodies: areas of skins, sweeps and covers against values
// computed by hand, wires joined into chains, and failures that leave the
// bodies as they were.
#include "kernel_occt/Surfaces.h"
#include "kernel/Api.h"
#include "kernel/Cover.h"
#include "kernel/Topology.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

using namespace kernel;
using namespace kernel_test;

namespace {

// Turns wires into sheets by skinning, sweeping and covering, and compares areas with values
// worked out by hand. Skinning gives a new body and keeps its sections, while sweeps and covers
// change the body that holds the wire. Joining wires uses up the added piece, so the owner of a
// body asks whether it is still alive before deleting it. The failure table runs each refused call
// on the same open wire and compares its saved text before and after.
const double pi = M_PI;

struct Owned {
    BODY* body;
    explicit Owned(BODY* b) : body(b) {}
    ~Owned() {
        if (body && is_alive(body))
            api_del_entity(body);
    }
};

double areaOf(BODY* b) {
    double volume = 0, area = 0;
    EXPECT_TRUE(api_body_mass(b, volume, area).ok());
    return area;
}

// Moves the body in place and returns the same pointer, so a call can be nested in the constructor
// of its owner.
BODY* movedBy(BODY* b, double x, double y, double z) {
    api_apply_transf(b, translate_transf(SPAvector(x, y, z)));
    return b;
}

TEST(Surfaces, SkinOfTwoCirclesIsAFrustum) {
    Owned a(makeCircleWire(1)), b(makeCircleWire(2, 1));
    BODY* wires[] = {a.body, b.body};
    BODY* sheet = nullptr;
    ASSERT_TRUE(api_skin_wires(2, wires, sheet).ok());
    Owned held(sheet);
    // The side of a frustum is pi (r1 + r2) times the slant. Radii 1 and 2 at height 1 give a
    // slant of sqrt(2); the open ends add nothing.
    EXPECT_NEAR(areaOf(sheet), pi * 3 * std::sqrt(2.0), 1e-6);
    EXPECT_EQ(countOf(a.body, api_get_edges), 1) << "the sections stay as they were";
}

TEST(Surfaces, SweepOfACircleAboutAnAxisIsATorus) {
    Owned circle(movedBy(makeCircleWire(1), 0, 3, 0));
    ASSERT_TRUE(
        api_sweep_about_axis(circle.body, SPAposition(0, 0, 0), SPAunit_vector(1, 0, 0), 2 * pi).ok());
    // A torus has area 4 pi^2 R r, here with R = 3 and r = 1. The tolerance is relative, a
    // millionth of the area.
    EXPECT_NEAR(areaOf(circle.body), 4 * pi * pi * 3, 1e-6 * 4 * pi * pi * 3);
    EXPECT_TRUE(api_check_entity(circle.body).ok());
}

TEST(Surfaces, SweepAlongABentPathFollowsIt) {
    // A unit segment swept along an L of length 2 stays upright.
    Owned profile(makePolygonWire({{0, 0, 0}, {0, 0, 1}}, false));
    Owned path(makePolygonWire({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false));
    ASSERT_TRUE(api_sweep_along_path(profile.body, path.body).ok());
    EXPECT_NEAR(areaOf(profile.body), 2, 1e-6);
    // One unit square for each edge of the path, which also makes up the area of 2.
    EXPECT_EQ(countOf(profile.body, api_get_faces), 2);
}

struct FailureCase {
    const char* name;
    // Gets the open wire as its target and returns the outcome; calls that need another kind of
    // body build and free their own.
    std::function<outcome(BODY*)> call;
    int error;
    friend std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }
};

const FailureCase kFailures[] = {
    {"sweep_by_no_angle",
     [](BODY* b) { return api_sweep_about_axis(b, SPAposition(0, 0, 0), SPAunit_vector(0, 1, 0), 0); },
     err::InvalidArgument},
    {"sweep_a_body_with_faces",
     [](BODY*) {
         Owned block(makeBlock(0, 0, 0, 1, 1, 1));
         return api_sweep_about_axis(block.body, SPAposition(5, 0, 0), SPAunit_vector(0, 1, 0), 1);
     },
     err::WrongEntityType},
    {"sweep_along_itself", [](BODY* b) { return api_sweep_along_path(b, b); }, err::InvalidArgument},
    {"skin_one_wire",
     [](BODY* b) {
         BODY* sheet = nullptr;
         return api_skin_wires(1, &b, sheet);
     },
     err::InvalidArgument},
    {"unite_into_itself", [](BODY* b) { return api_unite_wires(b, b); }, err::InvalidArgument},
    {"cover_an_open_wire",
     [](BODY* b) {
         FACE* face = nullptr;
         return api_cover_wire(b->wire(), face);
     },
     err::WireNotClosed},
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, LeaveTheBodyAsItWas) {
    Owned wire(makePolygonWire({{0, 0, 0}, {1, 0, 1}, {1, 1, 0}}, false));
    // Comparing the whole saved text catches any change to geometry or topology, not only to the
    // parts a test would think of measuring.
    const std::string before = saveText(wire.body);
    EXPECT_EQ(GetParam().call(wire.body).error_number(), GetParam().error);
    EXPECT_EQ(saveText(wire.body), before);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, Failures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Surfaces, UnitedEdgesJoinIntoOneClosedWire) {
    // An empty body to collect the pieces; the first one united gives it its wire.
    Owned blank(new BODY());
    const SPAposition corners[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}, {0, 1, 1}};
    // Drawn every which way: the second and fourth run backwards.
    for (int i = 0; i < 4; ++i) {
        const SPAposition& a = corners[i];
        // The index wraps round, so the fourth piece runs between the last corner and the first
        // and closes the loop.
        const SPAposition& b = corners[(i + 1) % 4];
        BODY* piece = i % 2 ? makePolygonWire({b, a}, false) : makePolygonWire({a, b}, false);
        ASSERT_TRUE(api_unite_wires(piece, blank.body).ok());
        // A piece is consumed once it is joined, so the loop has nothing to delete.
        EXPECT_FALSE(is_alive(piece));
    }
    ASSERT_NE(blank.body->wire(), nullptr);
    // A single wire is left: the four pieces became one chain instead of staying side by side.
    EXPECT_EQ(blank.body->wire()->next(), nullptr);
    EXPECT_TRUE(api_check_wire_closed(blank.body->wire()).ok());

    // Not planar: the cover is a filling surface close to z = x + y - 2xy.
    FACE* face = nullptr;
    ASSERT_TRUE(api_cover_wire(blank.body->wire(), face).ok());
    // Covering takes the wire off the body; its edges now bound the new face.
    EXPECT_EQ(blank.body->wire(), nullptr);
    // The tolerance is wide because the filling surface only approximates the one the value was
    // computed for.
    EXPECT_NEAR(areaOf(blank.body), 1.28079, 1e-2);
    ASSERT_TRUE(api_make_double_sided(blank.body).ok());
    // The face is changed in place, so the pointer from the cover still refers to it.
    EXPECT_EQ(face->sides(), DOUBLE_SIDED);
}

} // namespace
