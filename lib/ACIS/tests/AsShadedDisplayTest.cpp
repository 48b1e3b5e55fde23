// The shaded display: each face's facets as closed chains inside a bracket of
// the face, in the face's colour, where the wireframe of the body lies.
#include "ACIS/AsColors.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsMeshes.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "TestBodies.h"
#include "kernel_testing/TestBodies.h"

#include <host/HostRecords.h>
#include <kernel/Api.h>
#include <kernel/Topology.h>
#include <kernel_occt/Faceter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Chain = CAsDisplayObject::CChain;

// A copy of one host record, so that the tests can look at it after the modeler's memory has been
// given back.
struct Record {
    int flags, colour;
    std::vector<Point3> points;
};

class Shaded : public ::testing::Test {
protected:
    void SetUp() override { acis_bridge::startModelerKernel(); }
    // The modeler goes first, because its cache holds kernel bodies that must be released while
    // the kernel runs.
    void TearDown() override {
        m_modeler.reset();
        acis_bridge::stopModelerKernel();
    }

    // Puts the body in the modeler's cache and returns its record. The holder deletes the body
    // unless the delivery takes it.
    CDbAcisEntityData cached(kernel::BODY* made) {
        THolder<kernel::BODY, CDeleteEntity> body(made);
        CDbAcisEntityData out;
        deliverCreatedBody(modeler().cache(), body, CDbAcisEntityData::Solid, &out);
        return out;
    }
    // The result of peek is dereferenced unchecked, so the entity must be in the cache. The
    // pointer stays owned by the cache entry.
    CAsObj* objectOf(const CDbAcisEntityData& e) { return modeler().cache().peek(e)->object.get(); }
    // Made on first use: the fixture's members are constructed before SetUp, when the kernel is
    // not yet running.
    CAsModeler& modeler() {
        if (!m_modeler)
            m_modeler = std::make_unique<CAsModeler>();
        return *m_modeler;
    }
    // Fetches the display as the host would, copies the linked list and frees it. In these tests
    // isolines of -1 asks for the shaded display and 0 for a wireframe.
    std::vector<Record> display(const CDbAcisEntityData& e, int isolines, double resolution) {
        HostDisplayRecord* first = nullptr;
        EXPECT_EQ(modeler().getDisplay(e, isolines, resolution, &first), 1);
        std::vector<Record> out;
        while (first) {
            Record r{first->flags, first->colour, {}};
            for (int i = 0; i < first->count; ++i)
                r.points.push_back(
                    {first->points[3 * i], first->points[3 * i + 1], first->points[3 * i + 2]});
            out.push_back(r);
            // The link is read before the record that holds it is freed. The points are a block of
            // their own and go first, since their address is in the record too.
            HostDisplayRecord* next = first->next;
            modeler().freeMemory(first->points);
            modeler().freeMemory(first);
            first = next;
        }
        return out;
    }

private:
    std::unique_ptr<CAsModeler> m_modeler;
};

double area(const Record& r) {
    // Fan from the first point; the facets are planar.
    double x = 0, y = 0, z = 0;
    // The cross products of the fan's triangles are added as vectors, and half the length of the
    // sum is the area. A unit square gives 1 + 1 = 2 and so 1. Fewer than three points leave the
    // loop unentered and give 0.
    for (std::size_t i = 1; i + 1 < r.points.size(); ++i) {
        const Point3 &a = r.points[0], &b = r.points[i], &c = r.points[i + 1];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        x += uy * vz - uz * vy;
        y += uz * vx - ux * vz;
        z += ux * vy - uy * vx;
    }
    return std::sqrt(x * x + y * y + z * z) / 2;
}

// Starts inside out, so the first point added sets both ends of each axis.
struct Box3 {
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    void add(const Point3& p) {
        const double c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], c[i]);
            hi[i] = std::max(hi[i], c[i]);
        }
    }
};

} // namespace

// Checks the same display twice: through the records handed to the host, then through the object's
// own node list.
TEST_F(Shaded, BoxFacesAreBracketedClosedPolygonsCoveringItsArea) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 2, 3));
    const std::vector<Record> records = display(box, -1, 0.5);
    double total = 0;
    for (const Record& r : records) {
        EXPECT_EQ(r.flags, CAsDisplayObject::ChainDrawn | CAsDisplayObject::ChainClosed);
        EXPECT_GE(r.points.size(), 3u);
        total += area(r);
    }
    // The faces of a 1 by 2 by 3 box measure 2, 6 and 3, each twice, 22 in all. Gaps or overlaps
    // between facets would change the sum.
    EXPECT_NEAR(total, 2 * (2 + 6 + 3), 1e-9);

    // In the list: each face once, its polygons between its two marks.
    std::vector<kernel::FACE*> bracketed;
    // The face whose opening mark has been seen and whose closing mark has not; null between
    // brackets.
    kernel::ENTITY* open = nullptr;
    int chains = 0;
    for (CAsDisplayObject::CNode* n : objectOf(box)->getDisplay().nodes()) {
        // A chain is a polygon; any other node is taken as a face mark carrying its entity.
        if (dynamic_cast<Chain*>(n)) {
            EXPECT_NE(open, nullptr) << "a polygon outside a face bracket";
            ++chains;
            continue;
        }
        if (!open) {
            open = n->entity;
            bracketed.push_back(static_cast<kernel::FACE*>(open));
        } else {
            // The closing mark must name the face that was opened, so brackets neither nest nor
            // cross.
            EXPECT_EQ(n->entity, open);
            open = nullptr;
        }
    }
    EXPECT_EQ(open, nullptr);
    // The host gets one record per polygon; the marks stay in the object's list.
    EXPECT_EQ(chains, static_cast<int>(records.size()));
    // Vector equality also fixes the order: faces come as the body lists them, with none repeated
    // or left out.
    EXPECT_EQ(bracketed, kernel_test::facesOf(objectOf(box)->getBody()));
}

TEST_F(Shaded, PolygonsTakeTheirFaceColour) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
    kernel::FACE* top = kernel_test::facesOf(objectOf(box)->getBody()).front();
    // The colour is set on the cached body itself, before its display is first built, so the build
    // finds it there.
    setEntityColor(top, 5);
    display(box, -1, 0.5);
    kernel::ENTITY* inside = nullptr;
    for (CAsDisplayObject::CNode* n : objectOf(box)->getDisplay().nodes()) {
        if (auto* c = dynamic_cast<Chain*>(n)) {
            ASSERT_NE(inside, nullptr);
            EXPECT_EQ(c->colour, getEntityColor(inside));
            if (inside == top) {
                EXPECT_EQ(c->colour, 5);
            }
            continue;
        }
        // Marks come in pairs, so each one switches between being inside a face and outside.
        inside = inside ? nullptr : n->entity;
    }
}

// The extents of both displays must agree. The cylinder of radius 2 and height 5 moved by (100,
// -3, 7) spans x 98 to 102, y -5 to -1 and z 7 to 12; a display that left out the transform would
// be 100 off in x.
TEST_F(Shaded, MovedBodyIsShadedWhereItsWireframeIs) {
    kernel::BODY* body = kernel_test::makeCylinder(2, 5);
    ASSERT_TRUE(
        kernel::api_change_body_trans(body, new kernel::TRANSFORM(kernel::translate_transf({100, -3, 7})))
            .ok());
    CDbAcisEntityData cylinder = cached(body);
    Box3 wire, shaded;
    for (const Record& r : display(cylinder, 0, 0.01))
        for (const Point3& p : r.points)
            wire.add(p);
    for (const Record& r : display(cylinder, -1, 0.5))
        for (const Point3& p : r.points)
            shaded.add(p);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(shaded.lo[i], wire.lo[i], 1e-3) << i;
        EXPECT_NEAR(shaded.hi[i], wire.hi[i], 1e-3) << i;
    }
}

TEST_F(Shaded, SpherePolygonsLieOnTheSphereAndGrowInNumberWithTheResolution) {
    CDbAcisEntityData sphere = cached(kernel_test::makeSphere(3));
    std::size_t previous = 0;
    // The values must rise, because each count is compared with the one before; the first has only
    // to beat zero.
    for (double r : {0.01, 0.5, 10.0}) {
        const std::vector<Record> records = display(sphere, -1, r);
        EXPECT_GT(records.size(), previous) << r;
        previous = records.size();
        for (const Record& rec : records)
            for (const Point3& p : rec.points)
                EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 3, 1e-6);
        // The build leaves its settings in force.
        ASSERT_NE(kernel::default_refinement(), nullptr);
        // The refinement is global kernel state, so it can be read back here after the display has
        // been built.
        EXPECT_DOUBLE_EQ(kernel::default_refinement()->surface_angle(), shadedSurfaceAngle(r));
    }
}

// No faces is not an error: display() still expects the request to succeed, with an empty list.
TEST_F(Shaded, BodyWithoutFacesShowsNothing) {
    CDbAcisEntityData wire = cached(kernel_test::makeWireBody());
    EXPECT_TRUE(display(wire, -1, 0.5).empty());
    EXPECT_TRUE(objectOf(wire)->getDisplay().empty());
}

TEST_F(Shaded, RefusedFacetingFailsAndKeepsNoPartOfTheList) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
    // The x axis (1, 0.5, 0) has a dot product of 0.5 with the y axis, so this transform shears
    // the box, and the faceting is expected to refuse it.
    objectOf(box)->getBody()->set_transform(
        new kernel::TRANSFORM(kernel::SPAtransf({1, 0.5, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0})));
    HostDisplayRecord* out = nullptr;
    EXPECT_EQ(modeler().getDisplay(box, -1, 0.5, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(modeler().lastError(), 0);
    // The mode has to fall back together with the list, or the object would claim a display it
    // does not hold.
    EXPECT_EQ(objectOf(box)->mode, DisplayNone);
    EXPECT_TRUE(objectOf(box)->getDisplay().empty());
}
