// Fillets and chamfers through the modeler's interface: volumes against
// hand-computed values, radius groups, colours of new and old faces, and
// refused inputs leaving the cache entry and the record as they were.
#include "ACIS/AsAttrib.h"
#include "ACIS/AsColors.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "kernel_testing/TestBodies.h"

#include <kernel/Api.h>
#include <kernel/Options.h>
#include <kernel/Topology.h>
#include <kernel_occt/Boolean.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using Type = CDbAcisEntityData::EType;

namespace {

const double kLength = 6.0; // of the block's z edges
const double kBox = 4.0 * 5.0 * kLength;

// Gives each test a running kernel and a 4 by 5 by 6 block, coloured 3 and cached under the record
// box.
class Blends : public ::testing::Test {
protected:
    void SetUp() override {
        acis_bridge::startModelerKernel();
        // Texts written a second apart must still compare equal.
        kernel::set_save_date("Sat Dec 19 12:00:00 2026");
        THolder<kernel::BODY, CDeleteEntity> held(kernel_test::makeBlock(0, 0, 0, 4, 5, kLength));
        // Coloured before delivery, so that the record is made from a body that already carries
        // the colour.
        setBodyColor(held.get(), 3);
        deliverCreatedBody(modeler.cache(), held, Type::Solid, &box);
    }
    // The cached bodies have to go while the kernel still runs. The fixed save date is lifted
    // again so that it does not reach other tests.
    void TearDown() override {
        modeler.cache().clear();
        kernel::set_save_date(nullptr);
        acis_bridge::stopModelerKernel();
    }

    // Peeks without restoring, so null means that nothing is cached for the record. The body stays
    // the cache's own.
    kernel::BODY* cachedBody(const CDbAcisEntityData& e) {
        const CacheEntry* entry = modeler.cache().peek(e);
        return entry && entry->object ? entry->object->getBody() : nullptr;
    }

    // The cached block's edges parallel to the z axis.
    std::vector<kernel::EDGE*> zEdges() {
        kernel::ENTITY_LIST edges;
        kernel::api_get_edges(cachedBody(box), edges);
        std::vector<kernel::EDGE*> out;
        for (kernel::ENTITY* e : edges) {
            auto* edge = static_cast<kernel::EDGE*>(e);
            const kernel::SPAposition s = edge->start_pos(), t = edge->end_pos();
            // An edge along z has the same x and y at both ends, which picks 4 of the block's 12
            // edges.
            if (std::abs(s.x() - t.x()) < 1e-9 && std::abs(s.y() - t.y()) < 1e-9)
                out.push_back(edge);
        }
        return out;
    }

    // Measures the cached body itself, not one restored from the text, so the record must still be
    // in the cache.
    double volumeOf(const CDbAcisEntityData& e) {
        double volume = 0, area = 0;
        EXPECT_TRUE(kernel::api_body_mass(cachedBody(e), volume, area).ok());
        return volume;
    }

    CAsModeler modeler;
    CDbAcisEntityData box;
};

// Rounding a right-angled edge of length L with radius r removes (1 - pi/4) * r * r * L. The
// squares add up to 0.25 + 1 + 1 = 2.25, so about 2.9 of the 120 goes. The tolerance of 1e-5 is
// wide enough for the radius that is 0.0000005 larger.
TEST_F(Blends, FilletGroupsEqualRadiiAndColoursOnlyTheNewFaces) {
    const std::vector<kernel::EDGE*> z = zEdges();
    ASSERT_EQ(z.size(), 4u);
    // 1.0 and 1.0000005 are one group; 0.5 another.
    const std::vector<FilletEdge> edges{{z[0], 0.5}, {z[1], 1.0}, {z[2], 1.0000005}};
    CDbAcisEntityData out;
    ASSERT_EQ(modeler.fillet(box, 1, &out, &edges), 1);
    EXPECT_EQ(out.getType(), Type::Solid);
    // The body was edited in place and is now filed under out, so the old record has no entry any
    // more.
    EXPECT_FALSE(modeler.cache().contains(box));
    const double corners = (1 - M_PI / 4) * kLength * (0.5 * 0.5 + 2 * 1.0 * 1.0);
    EXPECT_NEAR(volumeOf(out), kBox - corners, 1e-5);
    kernel::ENTITY_LIST faces;
    kernel::api_get_faces(cachedBody(out), faces);
    // Six faces of the block and one new face for each of the three edges. The new ones carry the
    // 1 passed to fillet(), the others the 3 from SetUp().
    ASSERT_EQ(faces.count(), 9);
    int fresh = 0, old = 0;
    for (kernel::ENTITY* f : faces) {
        fresh += getEntityColor(f) == 1 ? 1 : 0;
        old += getEntityColor(f) == 3 ? 1 : 0;
    }
    EXPECT_EQ(fresh, 3);
    EXPECT_EQ(old, 6);
}

// An empty edge list counts as success, unlike in chamfer(), which refuses it in the cases below.
TEST_F(Blends, FilletWithoutEdgesOnlyRewritesTheBody) {
    const std::vector<FilletEdge> edges;
    CDbAcisEntityData out;
    ASSERT_EQ(modeler.fillet(box, 1, &out, &edges), 1);
    EXPECT_NEAR(volumeOf(out), kBox, 1e-9);
}

TEST_F(Blends, ChamferWithEqualDistancesCutsTriangularPrisms) {
    const std::vector<kernel::EDGE*> z = zEdges();
    const std::vector<kernel::EDGE*> edges{z[0], z[1]};
    CDbAcisEntityData out;
    const double d = 0.5;
    ASSERT_EQ(modeler.chamfer(box, &out, &edges, d, d, 1), 1);
    EXPECT_EQ(out.getType(), Type::Solid);
    EXPECT_NEAR(volumeOf(out), kBox - 2 * d * d * kLength / 2, 1e-6);
}

// The size serves as fillet radius or as both chamfer distances; 10 cannot fit on a 4 by 5 block.
// The noEdges flag is read for chamfers alone.
struct RefusedCase {
    const char* name;
    bool chamfer;
    bool foreign;
    bool noEdges;
    double size;
    friend std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }
};

class BlendsRefused : public Blends, public ::testing::WithParamInterface<RefusedCase> {};

// A refusal has to leave three things alike: the address of the cached body, the record's text,
// and the text written from the body, which would show a partial change to it.
TEST_P(BlendsRefused, KeepTheEntryAndTheRecord) {
    const RefusedCase& c = GetParam();
    // Held to the end of the test because a foreign edge points into this body.
    THolder<kernel::BODY, CDeleteEntity> other(kernel_test::makeBlock(5, 5, 5, 6, 6, 6));
    kernel::ENTITY_LIST otherEdges;
    kernel::api_get_edges(other.get(), otherEdges);
    kernel::EDGE* edge = c.foreign ? static_cast<kernel::EDGE*>(otherEdges[0]) : zEdges()[0];
    kernel::BODY* before = cachedBody(box);
    const std::string text = box.getSat();
    std::string satBefore;
    ASSERT_EQ(modeler.getSatText(box, &satBefore, 700), 1);
    CDbAcisEntityData out;
    int result = 0;
    if (c.chamfer) {
        std::vector<kernel::EDGE*> edges;
        if (!c.noEdges)
            edges.push_back(edge);
        result = modeler.chamfer(box, &out, &edges, c.size, c.size, 1);
    } else {
        const std::vector<FilletEdge> edges{{edge, c.size}};
        result = modeler.fillet(box, 1, &out, &edges);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(cachedBody(box), before);
    EXPECT_EQ(box.getSat(), text);
    std::string satAfter;
    ASSERT_EQ(modeler.getSatText(box, &satAfter, 700), 1);
    EXPECT_EQ(satAfter, satBefore);
    EXPECT_TRUE(out.getSat().empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, BlendsRefused,
                         ::testing::Values(RefusedCase{"chamfer_no_edges", true, false, true, 0.5},
                                           RefusedCase{"chamfer_foreign_edge", true, true, false, 0.5},
                                           RefusedCase{"chamfer_too_large", true, false, false, 10.0},
                                           RefusedCase{"fillet_too_large", false, false, false, 10.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The radii differ, so each edge forms its own group. The group of the foreign edge is dropped and
// the other is still rounded, which removes (1 - pi/4) * 6, about 1.29. A chamfer with a foreign
// edge is refused as a whole instead.
TEST_F(Blends, FilletSkipsAGroupWithAForeignEdge) {
    THolder<kernel::BODY, CDeleteEntity> other(kernel_test::makeBlock(5, 5, 5, 6, 6, 6));
    kernel::ENTITY_LIST otherEdges;
    kernel::api_get_edges(other.get(), otherEdges);
    const std::vector<FilletEdge> edges{{static_cast<kernel::EDGE*>(otherEdges[0]), 0.5}, {zEdges()[0], 1.0}};
    CDbAcisEntityData out;
    ASSERT_EQ(modeler.fillet(box, 1, &out, &edges), 1);
    EXPECT_NEAR(volumeOf(out), kBox - (1 - M_PI / 4) * kLength, 1e-6);
}

TEST_F(Blends, EdgeHasNoBlendAnswersForEdgesOnly) {
    bool out = false;
    EXPECT_EQ(modeler.edgeHasNoBlend(box, zEdges()[0], &out), 1);
    EXPECT_TRUE(out);
    kernel::ENTITY_LIST faces;
    kernel::api_get_faces(cachedBody(box), faces);
    // Reset after the first answer, so that the last check can tell whether the refused call wrote
    // to it.
    out = false;
    EXPECT_EQ(modeler.edgeHasNoBlend(box, faces[0], &out), 0);
    EXPECT_FALSE(out);
}

} // namespace
