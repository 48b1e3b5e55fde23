// The bridge as the drafting host sees it: loaded with dlopen, objects from
// the two exports, entities handed across as SAT text, failures read back
// through lastError and getErrorText.
#include "BridgeLoader.h"

#include <host/CModeler.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

namespace {

// The low 6 bits stand for a started viewer and the low 18 bits for a started modeler, so the
// viewer's set is contained in the modeler's.
constexpr unsigned viewerBits = 0x3f;
constexpr unsigned allBits = 0x3ffff;

// A body from another program's file, handed over as the host would.
CDbAcisEntityData fixtureBody() {
    return CDbAcisEntityData(fixtureText("sat/ezdxf_torus_r2000dxf_v400_fromdxf.sat"),
                             CDbAcisEntityData::Solid);
}

// The type is a valid one, so the refusal has to come from reading the text. That is what sets it
// apart from the RefusedEntity cases, which leave the error word at 0.
CDbAcisEntityData garbage() {
    return CDbAcisEntityData("600 0 1 0 not a sat text", CDbAcisEntityData::Solid);
}

HostMatrix translation(double dx) {
    HostMatrix m;
    m.O = {dx, 0, 0};
    // The flag is kept in step with the offset, since a matrix that moves by dx is no longer the
    // identity.
    m.identity = false;
    return m;
}

class BridgeHost : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test calls through a
    // bridge that did not load.
    void SetUp() override { ASSERT_TRUE(m_bridge.loaded()) << m_bridge.error(); }

    // Leaves a kernel error number in the shared error word.
    int failKernelStep(CModeler* object) {
        // Works on a viewer as well as on a modeler, because both offer transformEntity. The
        // caller must check that the returned code is not 0; otherwise a later comparison with it
        // would prove nothing.
        CDbAcisEntityData out;
        HostMatrix m;
        EXPECT_EQ(object->transformEntity(garbage(), &out, &m), 0);
        return object->lastError();
    }

    BridgeLoader m_bridge;
};

TEST_F(BridgeHost, RepeatedCreateModelerGivesOneObjectAndStartsAgain) {
    CModeler* first = m_bridge.createModeler();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_bridge.componentFlags(), allBits);
    m_bridge.forgetComponentFlags(); // only a new start-up sets the bits again
    // The second call hands back the same pointer, yet the flags are full again afterwards, so the
    // start-up runs on each of these calls and not just when the object is first made.
    EXPECT_EQ(m_bridge.createModeler(), first);
    EXPECT_EQ(m_bridge.componentFlags(), allBits);
    EXPECT_TRUE(first->canModel());
}

TEST_F(BridgeHost, ViewerAndModelerAreTwoObjectsSharingTheErrorWord) {
    CModeler* viewer = m_bridge.createViewer();
    CModeler* modeler = m_bridge.createModeler();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(modeler, nullptr);
    EXPECT_NE(viewer, modeler);
    EXPECT_FALSE(viewer->canModel());
    // The failure is provoked through the viewer and read through the modeler. Equal codes from
    // two different objects mean the word belongs to the bridge and not to an object.
    int code = failKernelStep(viewer);
    EXPECT_NE(code, 0);
    EXPECT_EQ(modeler->lastError(), code);
}

TEST_F(BridgeHost, KernelFailureGivesNumberAndTextUntilTheNextSuccess) {
    CModeler* modeler = m_bridge.createModeler();
    ASSERT_NE(modeler, nullptr);
    int code = failKernelStep(modeler);
    ASSERT_NE(code, 0);
    std::string text;
    EXPECT_EQ(modeler->getErrorText(code, &text), 1);
    EXPECT_FALSE(text.empty());
    // Read after the text was fetched, so a getErrorText that reset or replaced the code would
    // show up here.
    EXPECT_EQ(modeler->lastError(), code) << "getErrorText must not touch the error word";

    CDbAcisEntityData out;
    HostMatrix m;
    // A body that transforms successfully sets the word back to 0, so a host must read lastError
    // before its next operation.
    ASSERT_EQ(modeler->transformEntity(fixtureBody(), &out, &m), 1);
    EXPECT_EQ(modeler->lastError(), 0);
}

struct RefusedEntityCase {
    const char* name;
    CDbAcisEntityData entity;
    friend std::ostream& operator<<(std::ostream& os, const RefusedEntityCase& c) { return os << c.name; }
};

class RefusedEntity : public BridgeHost, public ::testing::WithParamInterface<RefusedEntityCase> {};

TEST_P(RefusedEntity, FailsWithErrorWordZero) {
    CModeler* modeler = m_bridge.createModeler();
    ASSERT_NE(modeler, nullptr);
    // Leaves a non-zero code behind first. The 0 expected below then shows that the refusal resets
    // the word, which a word that was 0 all along could not show.
    ASSERT_NE(failKernelStep(modeler), 0);
    // The output starts with contents of its own, so the last check can tell an untouched record
    // from one that was emptied or overwritten on failure.
    CDbAcisEntityData out("host's own", CDbAcisEntityData::Sheet);
    HostMatrix m;
    EXPECT_EQ(modeler->transformEntity(GetParam().entity, &out, &m), 0);
    EXPECT_EQ(modeler->lastError(), 0);
    EXPECT_EQ(out.getSat(), "host's own");
}

// The case names become part of the test names, where GoogleTest accepts just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedEntity,
    ::testing::Values(RefusedEntityCase{"empty_text", CDbAcisEntityData("", CDbAcisEntityData::Solid)},
                      RefusedEntityCase{"type_none",
                                        CDbAcisEntityData("600 0 1 0", CDbAcisEntityData::None)}),
    [](const auto& info) { return std::string(info.param.name); });

struct ViewerRefusalCase {
    const char* name;
    std::function<int(CModeler*)> call;
    friend std::ostream& operator<<(std::ostream& os, const ViewerRefusalCase& c) { return os << c.name; }
};

// Each entry builds its arguments when called, so the fixture file is read during the test and not
// during static initialisation. The arguments are usable ones except in the unsupportedOperation
// entry, which passes nulls.
const ViewerRefusalCase viewerRefusals[] = {
    {"copyEntity",
     [](CModeler* v) {
         CDbAcisEntityData out;
         return v->copyEntity(fixtureBody(), &out);
     }},
    {"setCacheFlag", [](CModeler* v) { return v->setCacheFlag(); }},
    {"clearCacheFlag", [](CModeler* v) { return v->clearCacheFlag(); }},
    {"createBox",
     [](CModeler* v) {
         Point3 a{0, 0, 0}, b{1, 1, 1};
         HostMatrix m;
         CDbAcisEntityData out;
         return v->createBox(&a, &b, &m, 1, &out);
     }},
    {"unite",
     [](CModeler* v) {
         CModeler::Entities in{fixtureBody()};
         CDbAcisEntityData out;
         return v->unite(&in, &out);
     }},
    {"getSatText",
     [](CModeler* v) {
         std::string text;
         return v->getSatText(fixtureBody(), &text, 700);
     }},
    {"unsupportedOperation",
     [](CModeler* v) { return v->unsupportedOperation(nullptr, nullptr, nullptr, nullptr, nullptr); }},
};

class ViewerRefusal : public BridgeHost, public ::testing::WithParamInterface<ViewerRefusalCase> {};

// A refusal here differs from the one in RefusedEntity: the call returns 0 but the earlier code
// stays in the error word. A host that sees 0 from one of these calls therefore cannot take
// lastError as the reason.
TEST_P(ViewerRefusal, ReturnsZeroAndLeavesTheErrorWord) {
    CModeler* viewer = m_bridge.createViewer();
    ASSERT_NE(viewer, nullptr);
    int code = failKernelStep(viewer);
    ASSERT_NE(code, 0);
    EXPECT_EQ(GetParam().call(viewer), 0);
    EXPECT_EQ(viewer->lastError(), code);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerRefusal, ::testing::ValuesIn(viewerRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeHost, CapabilitiesAndMemoryRelease) {
    CModeler* viewer = m_bridge.createViewer();
    CModeler* modeler = m_bridge.createModeler();
    for (CModeler* object : {viewer, modeler}) {
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->queryCapabilityA());
        EXPECT_TRUE(object->queryCapabilityB());
        // Releasing null has to be harmless, and so does clearing the cache before this test has
        // handed over any body.
        object->freeMemory(nullptr);
        object->clearCache();
    }
}

TEST_F(BridgeHost, CopyEntityAssignsTheRecord) {
    CModeler* modeler = m_bridge.createModeler();
    ASSERT_NE(modeler, nullptr);
    CDbAcisEntityData in = fixtureBody(), out;
    EXPECT_EQ(modeler->copyEntity(in, &out), 1);
    EXPECT_EQ(out.getSat(), in.getSat());
    EXPECT_EQ(out.getType(), in.getType());
    // Without a destination the copy reports 0 instead of writing anywhere.
    EXPECT_EQ(modeler->copyEntity(in, nullptr), 0);
}

TEST_F(BridgeHost, TransformEntityWritesTheBridgesTextAndKeepsTheType) {
    CModeler* viewer = m_bridge.createViewer();
    ASSERT_NE(viewer, nullptr);
    // Region is chosen although the same text is handed over as Solid elsewhere, so the type found
    // in the results must have been carried over from the input.
    CDbAcisEntityData in(fixtureBody().getSat(), CDbAcisEntityData::Region), moved, back;
    HostMatrix there = translation(5), home = translation(-5);
    ASSERT_EQ(viewer->transformEntity(in, &moved, &there), 1);
    EXPECT_EQ(moved.getType(), CDbAcisEntityData::Region);
    // rfind with position 0 can match only at the very start, so this is a prefix test that does
    // not search the rest of the text.
    EXPECT_EQ(moved.getSat().rfind("600 ", 0), 0u) << "written in the save version 6.0";
    ASSERT_EQ(viewer->transformEntity(moved, &back, &home), 1);
    // The body was moved by 5 and then by -5, so the second text describes a different position
    // from the first and cannot be equal to it.
    EXPECT_NE(back.getSat(), moved.getSat());
    // In place: the output record is the input record.
    ASSERT_EQ(viewer->transformEntity(back, &back, &there), 1);
    EXPECT_EQ(back.getType(), CDbAcisEntityData::Region);
}

TEST_F(BridgeHost, SingularMatrixFails) {
    CModeler* modeler = m_bridge.createModeler();
    ASSERT_NE(modeler, nullptr);
    HostMatrix flat;
    // A zero z axis flattens everything into a plane. The determinant is 0 and the matrix has no
    // inverse.
    flat.Z = {0, 0, 0};
    CDbAcisEntityData out;
    EXPECT_EQ(modeler->transformEntity(fixtureBody(), &out, &flat), 0);
    // Checked before the call with the null matrix, so it speaks for the singular one alone: a
    // failed transform leaves the output empty.
    EXPECT_TRUE(out.getSat().empty());
    EXPECT_EQ(modeler->transformEntity(fixtureBody(), &out, nullptr), 0);
}

TEST_F(BridgeHost, RefusedBaseStartGivesNullAndNoFlags) {
    // The flags are process-wide, so an earlier start in the same process would already have set
    // bits and the checks for 0 could not hold.
    if (!m_bridge.fresh())
        GTEST_SKIP() << "the bridge was already loaded in this process";
    m_bridge.refuseBaseStart(true);
    EXPECT_EQ(m_bridge.createViewer(), nullptr);
    EXPECT_EQ(m_bridge.componentFlags(), 0u);
    EXPECT_TRUE(m_bridge.modellerStarted()) << "with no bits set the shut-down does nothing at all";
    EXPECT_EQ(m_bridge.createModeler(), nullptr);
    EXPECT_EQ(m_bridge.componentFlags(), 0u);
    m_bridge.refuseBaseStart(false);
    // The earlier refusals must not stick: once the base component may start, the next call
    // succeeds. The flags then hold the viewer's 6 bits, because createModeler never got through.
    ASSERT_NE(m_bridge.createViewer(), nullptr);
    EXPECT_EQ(m_bridge.componentFlags(), viewerBits);
}

} // namespace

// A host that ends the process with bodies still cached: the bridge's objects
// are destroyed at exit and must still find the kernel alive.
TEST(BridgeExit, ProcessEndsCleanlyWithBodiesCached) {
    // In this style GoogleTest runs the test program again for the death statement, so the child
    // loads the bridge itself and inherits no started kernel.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Read here: a skipped lookup inside the death statement would escape it.
    const CDbAcisEntityData in = fixtureBody();
    // std::exit does not destroy local objects, so the BridgeLoader destructor never runs and the
    // caches are still full when the exit-time destructors start. Code 3 marks a failed
    // preparation, and std::_Exit skips those destructors so that they cannot blur the result. A
    // crash during exit ends the child without code 0 and fails the test.
    EXPECT_EXIT(
        {
            BridgeLoader bridge;
            CModeler* modeler = bridge.createModeler();
            CDbAcisEntityData out;
            HostMatrix there = translation(5);
            if (!modeler || modeler->copyEntity(in, &out) != 1 ||
                modeler->transformEntity(in, &out, &there) != 1)
                std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// The records of a display, each released through freeMemory as the host does.
struct HostRecordSummary {
    int records = 0;
    int points = 0;
    int flagsSeen = 0; // or-ed
    // The limits start beyond any expected coordinate, so the first value read replaces both.
    // Without points, low stays above high.
    double low = 1e300, high = -1e300;
};

HostRecordSummary releaseDisplay(CModeler* object, HostDisplayRecord* first) {
    HostRecordSummary s;
    while (first) {
        ++s.records;
        s.points += first->count;
        // The cast keeps the value between 0 and 0xffff. A negative flag word would otherwise be
        // sign-extended and set the upper bits of flagsSeen too.
        s.flagsSeen |= static_cast<std::uint16_t>(first->flags);
        // count is in points while the array holds three doubles for each, so a record with 2
        // points is read as 6 values. All three axes go into the same pair of limits.
        for (int i = 0; i < 3 * first->count; ++i) {
            s.low = std::min(s.low, first->points[i]);
            s.high = std::max(s.high, first->points[i]);
        }
        // The link is fetched before the record is released, and the points go before the record
        // that holds their address. In any other order the loop would read freed memory.
        HostDisplayRecord* next = first->next;
        object->freeMemory(first->points);
        object->freeMemory(first);
        first = next;
    }
    return s;
}

CDbAcisEntityData cube() {
    return CDbAcisEntityData(fixtureText("sat/ezdxf_cube777_v700.sat"), CDbAcisEntityData::Solid);
}

} // namespace

TEST_F(BridgeHost, BothObjectsDisplayACubeAsItsTwelveEdgesWhereItStands) {
    for (CModeler* object : {m_bridge.createViewer(), m_bridge.createModeler()}) {
        ASSERT_NE(object, nullptr);
        HostDisplayRecord* first = nullptr;
        ASSERT_EQ(object->getDisplay(cube(), 4, 1.0, &first), 1);
        HostRecordSummary s = releaseDisplay(object, first);
        // The 12 edges are straight and take 2 points each, which gives the 24 points. The flat
        // faces add no isolines, although 4 are asked for.
        EXPECT_EQ(s.records, 12);
        EXPECT_EQ(s.points, 24);
        EXPECT_EQ(s.flagsSeen, 1);
        // The file places its cube, centred on the origin, by its body transform.
        EXPECT_NEAR(s.low, 0, 1e-6);
        EXPECT_NEAR(s.high, 777, 1e-6);
        // A missing destination gives 0 as the result but no error code, so the word stays at 0
        // after the success before it.
        EXPECT_EQ(object->getDisplay(cube(), 4, 1.0, nullptr), 0);
        EXPECT_EQ(object->lastError(), 0);
    }
}

TEST_F(BridgeHost, HighlightedCubeHandsOverEveryChain) {
    CModeler* modeler = m_bridge.createModeler();
    ASSERT_NE(modeler, nullptr);
    HostDisplayRecord* first = nullptr;
    ASSERT_EQ(modeler->getDisplay(cube(), 4, 1.0, &first), 1);
    // The plain display has been built and released by now, so the highlighted request below must
    // not simply repeat it.
    releaseDisplay(modeler, first);
    ASSERT_EQ(modeler->highlight(cube(), nullptr), 1);
    ASSERT_EQ(modeler->getDisplay(cube(), 4, 1.0, &first), 1);
    HostRecordSummary s = releaseDisplay(modeler, first);
    EXPECT_EQ(s.records, 24) << "each edge in both of its faces";
    // 0x21 is the 0x01 of the plain display together with 0x20, which appears once the body is
    // highlighted.
    EXPECT_EQ(s.flagsSeen, 0x21);
    ASSERT_EQ(modeler->unhighlight(cube(), nullptr), 1);
    ASSERT_EQ(modeler->refineDisplay(cube(), 0.5), 1);
    ASSERT_EQ(modeler->getDisplay(cube(), 4, 0.5, &first), 1);
    // Back to 12 records, so unhighlighting undoes the doubling, and the display refined to 0.5 is
    // handed out in the same plain form.
    EXPECT_EQ(releaseDisplay(modeler, first).records, 12);
}

// Other programs' bodies with four isolines: edges once each, plus the lines
// of their curved faces.
struct FixtureDisplayCase {
    const char* file;
    int records;
};

TEST_F(BridgeHost, CurvedBodiesFromFilesShowTheirIsolines) {
    const FixtureDisplayCase cases[] = {
        {"sat/dagmc_cylinder_v1900.sat", 2 + 4},           // two circles, four lines along the side
        {"sat/meshkit_sphere_v1600.sat", 4 + 4},           // meridians and parallels, no edges
        {"sat/ezdxf_torus_r2000dxf_v400_fromdxf.sat", 8},  // four each way around
        {"sat/adapy_single_beam_sesam_wire_v2000.sat", 0}, // a wire body has no faces to draw
    };
    CModeler* modeler = m_bridge.createModeler();
    ASSERT_NE(modeler, nullptr);
    for (const FixtureDisplayCase& c : cases) {
        HostDisplayRecord* first = nullptr;
        // The call must return 1 even for the wire body. Nothing to draw is a success with an
        // empty list, which releaseDisplay counts as 0 records.
        ASSERT_EQ(modeler->getDisplay(CDbAcisEntityData(fixtureText(c.file), CDbAcisEntityData::Solid), 4,
                                      0.5, &first),
                  1)
            << c.file;
        EXPECT_EQ(releaseDisplay(modeler, first).records, c.records) << c.file;
    }
}
