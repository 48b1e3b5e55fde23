// Sheets from the host's curves, bodies from meshes and end contacts of
// curves through the modeler's interface: areas and kinds of the results,
// the chains the cover accepts, and the inputs refused without a trace.
#include "ACIS/AsColors.h"
#include "ACIS/AsCurveChains.h"
#include "ACIS/AsCurves.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsObject.h"
#include "ACIS/CAsModeler.h"
#include "ACIS/CAsViewer.h"
#include "TestBodies.h"
#include "kernel_testing/TestBodies.h"

#include <host/geodata.h>

#include <kernel/Allocator.h>
#include <kernel/Api.h>
#include <kernel/Topology.h>
#include <kernel_occt/Boolean.h>

#include <kernel/Options.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

using Type = CDbAcisEntityData::EType;

namespace {

const double pi = M_PI;
// Written into lastErrorCode before each test, so a test can tell a call that set the code from
// one that never touched it. Refusals must turn it into 0, kernel failures into a number that is
// neither 0 nor this one.
constexpr int kUntouched = 4242;

using CurvePtr = std::shared_ptr<geodata::curve>;

CurvePtr line(Point3 a, Point3 b) {
    return std::make_shared<geodata::line>(a, b);
}

// An arc of the circle about centre in the plane of normal, from angle s to e.
CurvePtr arc(Point3 centre, double radius, double s, double e, Point3 normal = {0, 0, 1},
             Point3 major = {1, 0, 0}) {
    auto c = std::make_shared<geodata::ellipse>();
    c->centre = centre;
    c->planeNormal = normal;
    // The length of majorAxis carries the radius, so major must be a unit vector square to normal;
    // with a ratio of 1 the ellipse is a circle. Angles count from major.
    c->majorAxis = {major.x * radius, major.y * radius, major.z * radius};
    c->ratio = 1;
    c->startParam = s;
    c->endParam = e;
    return c;
}

// Runs every test between a start and a stop of the kernel and fails it if kernel objects outlive
// it. Tests must therefore release the bodies they hold before they return; only the modeler's
// cache is emptied for them.
class Surfaces : public ::testing::Test {
protected:
    void SetUp() override {
        acis_bridge::startModelerKernel();
        // Texts compared byte for byte must not differ by the second they were saved in.
        kernel::set_save_date("Sat Dec 19 12:00:00 2026");
        // Counted after the start, so that whatever the start itself allocates is part of the
        // baseline and not taken for a leak.
        m_live = kernel::kernelLiveObjects();
        lastErrorCode = kUntouched;
    }
    void TearDown() override {
        kernel::set_save_date(nullptr);
        // The modeler is a member and outlives TearDown, so its cached bodies have to go by hand
        // before the count, and while the kernel still runs.
        modeler.cache().clear();
        EXPECT_EQ(kernel::kernelLiveObjects(), m_live) << "kernel objects left behind";
        acis_bridge::stopModelerKernel();
    }

    // The area and box of a record's body, read back from its SAT text.
    struct Measure {
        // No body has this area, so a record that could not be restored also fails the area check
        // of the caller.
        double area = -1;
        kernel::SPAbox box;
        bool doubleSided = true;
        bool coloured = true; // every face carries the operation's colour
    };
    // Works from the saved text and not from the modeler's cache, so it also shows that the record
    // can be read back. The restored object is freed on return, which the count in TearDown relies
    // on.
    Measure measure(const CDbAcisEntityData& e) {
        std::unique_ptr<CAsObj> obj(CAsViewer::restoreFromSat(e));
        EXPECT_NE(obj, nullptr);
        if (!obj)
            return {};
        Measure m;
        double volume = 0;
        // The call gives volume and area together; only the area is kept. A double-sided face
        // counts once: the 2 by 1 sheet below is expected to give 2, not 4.
        const kernel::outcome o = kernel::api_body_mass(obj->getBody(), volume, m.area);
        EXPECT_TRUE(o.ok()) << o.message();
        EXPECT_TRUE(kernel::api_get_entity_box(obj->getBody(), m.box).ok());
        for (kernel::FACE* f : kernel_test::facesOf(obj->getBody())) {
            // One face that differs turns the flag false for good. A body without faces would
            // leave both flags true, so callers need the area check as well.
            m.doubleSided = m.doubleSided && f->sides() == kernel::DOUBLE_SIDED;
            // The helpers ruled, revolved, tabulated and covered all pass 3, so the check holds
            // only for records made through them.
            m.coloured = m.coloured && getEntityColor(f) == 3;
        }
        return m;
    }

    CAsModeler modeler;

private:
    std::size_t m_live = 0;
};

// One sheet to build, with the area and record type expected of it.
struct SheetCase {
    const char* name;
    // Held as a function so that the modeler is called inside the test, after SetUp, and not while
    // the table is initialised at program start.
    std::function<int(CAsModeler&, CDbAcisEntityData*)> make;
    double area;
    Type type;
    friend std::ostream& operator<<(std::ostream& os, const SheetCase& c) { return os << c.name; }
};

// The curves come in by value, so temporaries written in a table row live until the modeler
// returns; it gets bare pointers only.
int ruled(CAsModeler& m, CDbAcisEntityData* out, CurvePtr a, CurvePtr b) {
    return m.createRuledSurface(a.get(), b.get(), 3, out);
}
int revolved(CAsModeler& m, CDbAcisEntityData* out, CurvePtr p, CurvePtr axis, double start, double sweep) {
    return m.createRevolvedSurface(p.get(), axis.get(), start, sweep, 3, out);
}
int tabulated(CAsModeler& m, CDbAcisEntityData* out, CurvePtr p, CurvePtr d) {
    return m.createTabulatedSurface(p.get(), d.get(), 3, out);
}
int covered(CAsModeler& m, CDbAcisEntityData* out, std::vector<CurvePtr> curves) {
    // Holds no ownership: the pointers are good only while curves lives, which is until the
    // return. An empty CurvePtr becomes a null entry, which the refusal cases use.
    std::vector<geodata::curve*> raw;
    for (const CurvePtr& c : curves)
        raw.push_back(c.get());
    return m.coverCurves(&raw, 3, out);
}

const CurvePtr kZAxis = line({0, 0, 0}, {0, 0, 1});

// Flat results of the ruled, revolved and tabulated calls are expected as Region and curved ones
// as Sheet. The two covers are expected as Sheet although they are flat.
const SheetCase kSheets[] = {
    {"ruled_between_coplanar_lines",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         return ruled(m, o, line({0, 0, 0}, {2, 0, 0}), line({0, 1, 0}, {2, 1, 0}));
     },
     2, Type::Region},
    {"ruled_frustum_between_circles",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // The lateral area of a cone frustum is pi * (r1 + r2) * slant. With radii 1 and 2 and
         // height 1 the slant is sqrt(2), which gives 3 * pi * sqrt(2).
         return ruled(m, o, arc({0, 0, 0}, 1, 0, 2 * pi), arc({0, 0, 1}, 2, 0, 2 * pi));
     },
     pi * 3 * std::sqrt(2.0), Type::Sheet},
    {"revolved_segment_makes_annulus",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // The segment is square to the axis and sweeps a plane ring: pi * (2 * 2 - 1 * 1) = 3 *
         // pi.
         return revolved(m, o, line({1, 0, 0}, {2, 0, 0}), kZAxis, 0, 2 * pi);
     },
     3 * pi, Type::Region},
    {"revolved_parallel_segment_makes_half_cylinder",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // Radius 1, height 1 and half a turn: an arc of length pi times 1.
         return revolved(m, o, line({1, 0, 0}, {1, 0, 1}), kZAxis, 0, pi);
     },
     pi, Type::Sheet},
    {"revolved_backwards_keeps_its_area",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // A negative sweep turns the other way but must not give a negative area: pi / 2 * 1 * 1.
         // The start of 0.3 only moves the sheet round the axis.
         return revolved(m, o, line({1, 0, 0}, {1, 0, 1}), kZAxis, 0.3, -pi / 2);
     },
     pi / 2, Type::Sheet},
    {"tabulated_along_far_line",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // Only the vector between the ends of the second line counts, here (0, 0, 2), not where
         // the line lies. The unit profile moved by it covers 1 * 2.
         return tabulated(m, o, line({0, 0, 0}, {1, 0, 0}), line({5, 5, 5}, {5, 5, 7}));
     },
     2, Type::Region},
    {"tabulated_along_arc_is_curved",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // The profile follows the arc itself: height 1 times arc length pi / 2, about 1.571.
         // Moving it straight along the chord would give sqrt(2), about 1.414, and a flat sheet.
         return tabulated(m, o, line({1, 0, 0}, {1, 0, 1}), arc({9, 9, 0}, 1, 0, pi / 2));
     },
     pi / 2, Type::Sheet},
    {"cover_square_in_any_order_and_direction",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // Walked round the square, the curves come in the order first, third, second, fourth,
         // with the second and fourth run against their drawn direction.
         return covered(m, o,
                        {line({0, 0, 0}, {1, 0, 0}), line({0, 1, 0}, {1, 1, 0}), line({1, 0, 0}, {1, 1, 0}),
                         line({0, 0, 0}, {0, 1, 0})});
     },
     1, Type::Sheet},
    {"cover_arc_and_chord",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // The arc ends at (-1, 0, 0), where the chord starts, and the chord returns to (1, 0, 0).
         // Half a unit disc has the area pi / 2.
         return covered(m, o, {arc({0, 0, 0}, 1, 0, pi), line({-1, 0, 0}, {1, 0, 0})});
     },
     pi / 2, Type::Sheet},
};

class Sheets : public Surfaces, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(Sheets, AreaAndKindAsComputedByHand) {
    const SheetCase& c = GetParam();
    CDbAcisEntityData out;
    // Stops here on failure, since an unfilled record has nothing to measure.
    ASSERT_EQ(c.make(modeler, &out), 1) << "error " << lastErrorCode;
    // Success has to write 0 over the number SetUp left there.
    EXPECT_EQ(lastErrorCode, 0);
    EXPECT_EQ(out.getType(), c.type);
    const Measure m = measure(out);
    // The tolerance grows with the area, so it is a relative one of one part in 100000.
    EXPECT_NEAR(m.area, c.area, 1e-5 * c.area);
    EXPECT_TRUE(m.doubleSided);
    EXPECT_TRUE(m.coloured);
}

// The case names become part of the test names, so gtest needs them unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Surfaces, Sheets, ::testing::ValuesIn(kSheets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Surfaces, CoverOfASkewChainIsCurved) {
    // The saddle z = x + y - 2xy holds these four edges; a filling surface
    // comes close to it.
    CDbAcisEntityData out;
    // Neighbouring corners alternate between height 0 and 1, so no plane holds the four edges and
    // the cover cannot be flat.
    ASSERT_EQ(covered(modeler, &out,
                      {line({0, 0, 0}, {1, 0, 1}), line({1, 0, 1}, {1, 1, 0}), line({1, 1, 0}, {0, 1, 1}),
                       line({0, 1, 1}, {0, 0, 0})}),
              1)
        << "error " << lastErrorCode;
    EXPECT_EQ(out.getType(), Type::Sheet);
    const Measure m = measure(out);
    // The number is the area of the saddle, the integral of sqrt(1 + (1 - 2y)^2 + (1 - 2x)^2) over
    // the unit square. The tolerance is wide because the filling surface only comes near the
    // saddle.
    EXPECT_NEAR(m.area, 1.28079, 1e-2);
    EXPECT_TRUE(m.doubleSided);
}

TEST_F(Surfaces, RevolutionStartsTurnedByTheStartAngle) {
    const CurvePtr profile = line({1, 0, 0}, {2, 0, 0});
    CDbAcisEntityData unturned, nearlyUnturned, turned;
    ASSERT_EQ(revolved(modeler, &unturned, profile, kZAxis, 0, pi / 2), 1);
    // A start of 1e-7 moves the farthest point, at radius 2, by only 2e-7. It has to count as no
    // turn at all, so that both records carry the same text.
    ASSERT_EQ(revolved(modeler, &nearlyUnturned, profile, kZAxis, 1e-7, pi / 2), 1);
    ASSERT_EQ(revolved(modeler, &turned, profile, kZAxis, pi / 2, pi / 2), 1);
    // A quarter annulus in the first quadrant, then one in the second.
    EXPECT_EQ(unturned.getSat(), nearlyUnturned.getSat());
    // From angle 0 to pi / 2 the ring spans x from 0 to 2; started at pi / 2 it spans -2 to 0. The
    // box tells the two apart where the area, 3 * pi / 4 for both, could not.
    EXPECT_NEAR(measure(unturned).box.low().x(), 0, 1e-6);
    EXPECT_NEAR(measure(unturned).box.high().x(), 2, 1e-6);
    EXPECT_NEAR(measure(turned).box.low().x(), -2, 1e-6);
    EXPECT_NEAR(measure(turned).box.high().x(), 0, 1e-6);
    EXPECT_NEAR(measure(turned).area, 3 * pi / 4, 1e-6);
}

// Every refusal gives 0 before any kernel call and leaves out as it was.
struct RefusalCase {
    const char* name;
    // Deferred like SheetCase::make. The kernel failure cases below share this struct but expect
    // an error number.
    std::function<int(CAsModeler&, CDbAcisEntityData*)> call;
    friend std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.name; }
};

// A sound curve to stand beside a null one, so that the null is the only ground for refusal.
const CurvePtr kUnit = line({0, 0, 0}, {1, 0, 0});

// Each row breaks one condition and expects the same answer, so a new row needs only a name and a
// call.
const RefusalCase kRefusals[] = {
    {"ruled_null_first",
     [](CAsModeler& m, CDbAcisEntityData* o) { return m.createRuledSurface(nullptr, kUnit.get(), 1, o); }},
    {"ruled_null_second",
     [](CAsModeler& m, CDbAcisEntityData* o) { return m.createRuledSurface(kUnit.get(), nullptr, 1, o); }},
    {"revolved_null_axis",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         return m.createRevolvedSurface(kUnit.get(), nullptr, 0, 1, 1, o);
     }},
    {"tabulated_null_profile",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         return m.createTabulatedSurface(nullptr, kUnit.get(), 1, o);
     }},
    {"cover_no_curves", [](CAsModeler& m, CDbAcisEntityData* o) { return covered(m, o, {}); }},
    {"cover_one_closed_curve",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // The circle closes on itself, yet a chain of a single curve is refused.
         return covered(m, o, {arc({0, 0, 0}, 1, 0, 2 * pi)});
     }},
    {"cover_curves_that_do_not_join",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // The gap from (1, 0, 0) to (5, 0, 0) leaves the two lines without a common end.
         return covered(m, o, {line({0, 0, 0}, {1, 0, 0}), line({5, 0, 0}, {6, 0, 0})});
     }},
    {"cover_open_chain",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // Three sides of a square: each joins the next, but the last end (0, 1, 0) does not come
         // back to (0, 0, 0).
         return covered(m, o,
                        {line({0, 0, 0}, {1, 0, 0}), line({1, 0, 0}, {1, 1, 0}), line({1, 1, 0}, {0, 1, 0})});
     }},
    {"cover_null_entry_last",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // The two lines already close a chain, out and back, so the null behind them must be
         // noticed even where the chain looks complete.
         return covered(m, o, {line({0, 0, 0}, {1, 0, 0}), line({1, 0, 0}, {0, 0, 0}), nullptr});
     }},
    {"cover_null_entry_first",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // The same closed pair with the null in front, where a walk along the chain would begin.
         return covered(m, o, {nullptr, line({0, 0, 0}, {1, 0, 0}), line({1, 0, 0}, {0, 0, 0})});
     }},
    {"mesh_no_indices",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         std::vector<Point3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
         std::vector<int> i;
         return m.createFromMesh(o, &p, &i);
     }},
    {"mesh_five_indices",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         std::vector<Point3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
         // A face takes four entries, so five hold one whole triangle and a stray fifth entry.
         std::vector<int> i = {1, 2, 3, 0, 1};
         return m.createFromMesh(o, &p, &i);
     }},
    {"mesh_index_past_the_points",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         std::vector<Point3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
         // Indices count from 1, so with three points 3 is the last one allowed and 4 is just past
         // it.
         std::vector<int> i = {1, 2, 4, 0};
         return m.createFromMesh(o, &p, &i);
     }},
    {"mesh_hidden_index_past_the_points",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         std::vector<Point3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
         // The minus sign only hides an edge; the point is still number 4. A range check on the
         // signed value would let -4 through, so the magnitude has to be tested.
         std::vector<int> i = {1, 2, -4, 0};
         return m.createFromMesh(o, &p, &i);
     }},
};

class Refusals : public Surfaces, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, GiveZeroAndLeaveOutAsItWas) {
    // Starts with a text of its own, so that clearing the record would show as well as filling it.
    CDbAcisEntityData out("untouched", Type::Solid);
    EXPECT_EQ(GetParam().call(modeler, &out), 0);
    // A refusal counts as no kernel error: the code is set to 0 and not left at the number from
    // SetUp.
    EXPECT_EQ(lastErrorCode, 0);
    EXPECT_EQ(out.getSat(), "untouched");
}

INSTANTIATE_TEST_SUITE_P(Surfaces, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A kernel that cannot build the sheet: 0 with its number, out as it was
// and nothing left behind.
const RefusalCase kKernelFailures[] = {
    {"revolved_by_no_angle",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // A sweep of 0 leaves the segment where it is, so there is no sheet.
         return revolved(m, o, line({1, 0, 0}, {2, 0, 0}), kZAxis, 0, 0);
     }},
    {"ruled_between_closed_and_open",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         // The circle has no free ends to pair with the two ends of the line.
         return ruled(m, o, arc({0, 0, 0}, 1, 0, 2 * pi), line({0, 0, 1}, {1, 0, 1}));
     }},
    // Every face wound clockwise seen from outside: a solid of volume -1/6.
    {"mesh_inside_out_tetrahedron",
     [](CAsModeler& m, CDbAcisEntityData* o) {
         std::vector<Point3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
         // The first face runs (1, 0, 0), (0, 1, 0), (0, 0, 0), so its normal points up along z,
         // into the body. The other three are turned inwards in the same way.
         std::vector<int> i = {2, 3, 1, 0, 4, 2, 1, 0, 4, 3, 2, 0, 4, 1, 3, 0};
         return m.createFromMesh(o, &p, &i);
     }},
};

class KernelFailures : public Surfaces, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(KernelFailures, GiveZeroWithTheKernelsNumber) {
    CDbAcisEntityData out("untouched", Type::Solid);
    EXPECT_EQ(GetParam().call(modeler, &out), 0);
    EXPECT_NE(lastErrorCode, 0);
    // The code must have been written by the call: the number from SetUp is not 0 either and would
    // pass the line above.
    EXPECT_NE(lastErrorCode, kUntouched);
    EXPECT_EQ(out.getSat(), "untouched");
}

INSTANTIATE_TEST_SUITE_P(Surfaces, KernelFailures, ::testing::ValuesIn(kKernelFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Surfaces, RevolutionAboutAnAxislessCurveFailsWithoutLeavingTheWire) {
    CDbAcisEntityData out("untouched", Type::Solid);
    // Profile and sweep are sound, but half a circle is no straight line to turn about. Kernel
    // objects left by the failed call would show in the count of TearDown.
    EXPECT_EQ(revolved(modeler, &out, kUnit, arc({0, 0, 0}, 1, 0, pi), 0, pi), 0);
    EXPECT_EQ(out.getSat(), "untouched");
}

TEST_F(Surfaces, MeshAcceptsTheLastIndexEitherSign) {
    // A tetrahedron, one face hiding its first edge.
    std::vector<Point3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // With four points, 4 is the highest index allowed. The -3 hides the edge from point 3 to
    // point 1 and leaves the shape as it is.
    std::vector<int> i = {1, 3, 2, 0, 1, 2, 4, 0, 2, 3, 4, 0, -3, 1, 4, 0};
    CDbAcisEntityData out;
    ASSERT_EQ(modeler.createFromMesh(&out, &p, &i), 1);
    EXPECT_EQ(out.getType(), Type::Solid);
    // Three right triangles of area 1/2 lie on the coordinate planes. The fourth face is
    // equilateral with side sqrt(2) and area sqrt(3) / 2.
    EXPECT_NEAR(measure(out).area, 1.5 + std::sqrt(3.0) / 2, 1e-9);
}

struct TouchCase {
    const char* name;
    // Built at program start, before SetUp has run; this works because host curves need no kernel.
    CurvePtr a, b;
    bool touch;
    friend std::ostream& operator<<(std::ostream& os, const TouchCase& c) { return os << c.name; }
};

// The quarter arc ends at (0, 1, 0), where its line starts. A gap of 2e-6 is already too wide, and
// lines that cross at their middles do not touch.
const TouchCase kTouches[] = {
    {"shared_start", line({0, 0, 0}, {1, 0, 0}), line({0, 0, 0}, {0, 1, 0}), true},
    {"end_meets_end", line({0, 0, 0}, {1, 0, 0}), line({0, 1, 0}, {1, 0, 0}), true},
    {"arc_end_meets_line_start", arc({0, 0, 0}, 1, 0, pi / 2), line({0, 1, 0}, {0, 2, 0}), true},
    {"ends_two_resabs_apart", line({0, 0, 0}, {1, 0, 0}), line({1 + 2e-6, 0, 0}, {2, 0, 0}), false},
    {"crossing_but_not_at_ends", line({-1, 0, 0}, {1, 0, 0}), line({0, -1, 0}, {0, 1, 0}), false},
};

class Touches : public Surfaces, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(Touches, OnlyEndsCount) {
    // Starts as the wrong answer, so a call that returns 1 without writing out fails.
    bool out = !GetParam().touch;
    // The return value says that the question was answered, so it is 1 even for curves that do not
    // touch; out holds the answer.
    ASSERT_EQ(modeler.curvesTouch(&out, GetParam().a.get(), GetParam().b.get()), 1);
    EXPECT_EQ(out, GetParam().touch);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, Touches, ::testing::ValuesIn(kTouches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Surfaces, TouchRefusesANullCurve) {
    bool out = false;
    EXPECT_EQ(modeler.curvesTouch(&out, kUnit.get(), nullptr), 0);
    EXPECT_EQ(lastErrorCode, 0);
}

// Chains: the order found, and curves left as they were drawn.
TEST(CurveChains, ReordersWithoutReversing) {
    // From the end of a at (1, 0, 0) the chain runs backwards along b to (1, 1, 0), then along c
    // to (0, 0, 0). No fixture is used: only host curves are sorted.
    const CurvePtr a = line({0, 0, 0}, {1, 0, 0}), b = line({1, 1, 0}, {1, 0, 0}),
                   c = line({1, 1, 0}, {0, 0, 0});
    std::vector<geodata::curve*> chain = {a.get(), c.get(), b.get()};
    EXPECT_TRUE(sortCurveChain(chain));
    EXPECT_EQ(chain, (std::vector<geodata::curve*>{a.get(), b.get(), c.get()}));
    Point3 start;
    ASSERT_TRUE(b->startPoint(start));
    // A sort that turned b round to fit the chain would make it start at (1, 0, 0).
    EXPECT_TRUE(start.samePoint({1, 1, 0}));
}

TEST(CurveChains, OpenChainIsFalseButStaysReordered) {
    const CurvePtr a = line({0, 0, 0}, {1, 0, 0}), b = line({1, 0, 0}, {2, 0, 0}),
                   c = line({2, 0, 0}, {3, 0, 0});
    std::vector<geodata::curve*> chain = {a.get(), c.get(), b.get()};
    // False means only that the chain does not close: the end (3, 0, 0) is not the start (0, 0,
    // 0). The vector is sorted all the same, so callers must not count on it being unchanged after
    // false.
    EXPECT_FALSE(sortCurveChain(chain));
    EXPECT_EQ(chain, (std::vector<geodata::curve*>{a.get(), b.get(), c.get()}));
    std::vector<geodata::curve*> one = {a.get()};
    EXPECT_FALSE(sortCurveChain(one));
}

class WireEnds : public Surfaces {};

TEST_F(WireEnds, OpenAndClosedWires) {
    geodata::polyline open;
    open.points = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    // One bulge for each point, 0 for a straight segment. Without the closed flag the wire ends at
    // the last point.
    open.bulges = {0, 0, 0};
    open.flags = geodata::PolylineStraight;
    // The holder deletes the wire body at the end of the test, before TearDown counts.
    TAutoPtr<kernel::BODY, CDeleteEntity> w(curveToWire(&open));
    EXPECT_TRUE(kernel::same_point(wireStartPoint(w.get()), kernel::SPAposition(0, 0, 0)));
    EXPECT_TRUE(kernel::same_point(wireEndPoint(w.get()), kernel::SPAposition(1, 2, 0)));
    EXPECT_NE(firstWire(w.get()), nullptr);
    const CurvePtr circle = arc({0, 0, 0}, 1, 0, 2 * pi);
    TAutoPtr<kernel::BODY, CDeleteEntity> c(curveToWire(circle.get()));
    // After a full turn the wire ends where it started, so equal ends mark a closed wire.
    EXPECT_TRUE(kernel::same_point(wireEndPoint(c.get()), wireStartPoint(c.get())));
}

TEST_F(WireEnds, FirstWireOfTwoLumpsIsNull) {
    EXPECT_EQ(firstWire(nullptr), nullptr);
    TAutoPtr<kernel::BODY, CDeleteEntity> body(makeTestBody(1));
    TAutoPtr<kernel::BODY, CDeleteEntity> wires(curveToWire(kUnit.get()));
    kernel::WIRE* wire = wires->wire();
    // Unhooked from its own body before it is hung into the shell; otherwise both holders would
    // reach the same wire when they release their bodies.
    wires->set_wire(nullptr);
    body->lump()->shell()->set_wire(wire);
    // The link back has to be set by hand along with the link down from the shell.
    wire->set_owner(body->lump()->shell());
    EXPECT_EQ(firstWire(body.get()), wire);

    TAutoPtr<kernel::BODY, CDeleteEntity> second(makeTestBody(1, 5));
    kernel::LUMP* lump = second->lump();
    // The lump changes bodies in the same way: off the old body first, then linked in as the next
    // lump, with its body pointer set to the new one.
    second->set_lump(nullptr);
    body->lump()->set_next(lump);
    lump->set_body(body.get());
    // The wire is still in the first lump, but with a second lump beside it the answer has to be
    // null.
    EXPECT_EQ(firstWire(body.get()), nullptr);
}

} // namespace
