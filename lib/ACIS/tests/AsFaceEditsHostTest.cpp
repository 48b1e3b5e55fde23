// Face and body edits as the drafting host makes them: the bridge loaded with
// dlopen, each of the fourteen operations once on a box the bridge made, the
// result read back through the mesh the host draws.
#include "BridgeLoader.h"

#include <host/CModeler.h>
#include <host/HostMatrix.h>
#include <host/geodata.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// Drives a modeler created through the loaded bridge the way a host does: records go in, new
// records come out, and faces pass between calls as handles. The fixture makes the box, picks a
// face on it and measures the volume that the mesh encloses. A table runs seven edits against hand
// volumes, and the blocks after it cover blend removal, splitting, imprints and cleaning. Handles
// have to come from the same record that the edit then receives.
const double kBox = 40.0 * 30 * 20;

class FaceEditsHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The modeler is asked for only once the bridge has loaded. A failed assertion here ends
        // SetUp, and the test body does not run.
        ASSERT_TRUE(m_bridge.loaded()) << m_bridge.error();
        m_modeler = m_bridge.createModeler();
        ASSERT_NE(m_modeler, nullptr);
    }

    CDbAcisEntityData box() {
        const Point3 a{0, 0, 0}, b{40, 30, 20};
        HostMatrix m;
        CDbAcisEntityData out;
        EXPECT_EQ(m_modeler->createBox(&a, &b, &m, 2, &out), 1);
        return out;
    }
    // The face nearest to an eye at p that looks against direction.
    CModeler::Handles faceBelow(const CDbAcisEntityData& e, Point3 p, Point3 direction = {0, 0, 1}) {
        // The eye looks against the direction: from {100, 15, 10} with {1, 0, 0} it looks towards
        // smaller x and meets the side at x = 40 before the one at x = 0. An empty pick stays
        // empty, for the caller to notice.
        CModeler::Handles faces;
        EXPECT_EQ(m_modeler->pickFaces(e, &p, &direction, 0.01, 0, &faces), 1);
        if (faces.size() > 1)
            faces.resize(1);
        return faces;
    }
    static std::vector<FACE*> asFaces(const CModeler::Handles& h) {
        std::vector<FACE*> out;
        for (ENTITY* e : h)
            out.push_back(reinterpret_cast<FACE*>(e));
        return out;
    }
    // The volume the host's mesh encloses.
    double meshVolume(const CDbAcisEntityData& e) {
        // Each polygon is cut into a fan of triangles from its first vertex. Each triangle adds
        // six times the signed volume of the tetrahedron it forms with the origin, so a closed
        // mesh facing outwards gives a positive sum.
        std::vector<Point3> vertices;
        std::vector<int> faces;
        EXPECT_EQ(m_modeler->getMesh(e, 0.5, &vertices, &faces), 1);
        double six = 0;
        for (std::size_t r = 0; r + 4 <= faces.size(); r += 4) {
            std::vector<int> ring;
            // A record is four one-based vertex numbers, and a 0 in the fourth place makes it a
            // triangle. The sign is dropped before 1 is subtracted, so {5, -2, 3, 0} becomes the
            // ring 4, 1, 2.
            for (int j = 0; j < 4 && faces[r + j] != 0; ++j)
                ring.push_back(std::abs(faces[r + j]) - 1);
            const Point3& a = vertices[ring[0]];
            for (std::size_t j = 1; j + 1 < ring.size(); ++j) {
                const Point3& b = vertices[ring[j]];
                const Point3& c = vertices[ring[j + 1]];
                six += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                       a.z * (b.x * c.y - b.y * c.x);
            }
        }
        return six / 6;
    }
    int faceCount(const CDbAcisEntityData& e) {
        int n = -1;
        EXPECT_EQ(m_modeler->getFaceCount(e, &n), 1);
        return n;
    }

    BridgeLoader m_bridge;
    CModeler* m_modeler = nullptr;
};

TEST_F(FaceEditsHost, EveryEditOnce) {
    const double pi = std::numbers::pi;
    const Point3 origin{0, 0, 0}, zAxis{0, 0, 1}, bottomEdge{40, 0, 0}, yAxis{0, 1, 0};
    HostMatrix lift;
    lift.O = {0, 0, 5};
    lift.identity = false;
    using Edit = std::function<int(const CDbAcisEntityData&, const std::vector<FACE*>&, CDbAcisEntityData*)>;
    CModeler* m = m_modeler;
    struct Case {
        const char* name;
        Point3 pickAt, pickDirection;
        Edit edit;
        // Worked out by hand and compared with the mesh's volume to within 0.024, a millionth of
        // the box's 24000.
        double volume;
    } cases[] = {
        {"moveFaces",
         {20, 15, 100},
         {0, 0, 1},
         [&](auto& e, auto& f, auto* o) { return m->moveFaces(e, o, &f, &lift); },
         40.0 * 30 * 25},
        {"offsetFaces",
         {20, 15, 100},
         {0, 0, 1},
         [&](auto& e, auto& f, auto* o) { return m->offsetFaces(e, o, &f, -5); },
         40.0 * 30 * 15},
        {"taperFaces",
         {100, 15, 10},
         {1, 0, 0},
         [&](auto& e, auto& f, auto* o) { return m->taperFaces(e, o, &f, &origin, &zAxis, 5 * pi / 180); },
         kBox - 0.5 * 20 * 20 * std::tan(5 * pi / 180) * 30},
        {"rotateFaces",
         {100, 15, 10},
         {1, 0, 0},
         [&](auto& e, auto& f, auto* o) {
             // The side at x = 40 turns about its bottom edge and leans outwards. At height 20 it
             // has moved 20 * tan(10 degrees), about 3.53, which adds a wedge of about 1058. The
             // taper above leans the same side inwards and takes away about 525.
             return m->rotateFaces(e, o, &f, &bottomEdge, &yAxis, 10 * pi / 180);
         },
         kBox + 0.5 * 20 * 20 * std::tan(10 * pi / 180) * 30},
        {"shell",
         {20, 15, 100},
         {0, 0, 1},
         [&](auto& e, auto& f, auto* o) { return m->shell(e, o, &f, 2); },
         kBox - 36.0 * 26 * 18},
        {"extrudeFaces",
         {20, 15, 100},
         {0, 0, 1},
         [&](auto& e, auto& f, auto* o) { return m->extrudeFaces(e, o, &f, 5, 0); },
         kBox + 40.0 * 30 * 5},
        {"sweepFacesAlongPath",
         {20, 15, 100},
         {0, 0, 1},
         [&](auto& e, auto& f, auto* o) {
             // The path starts on the top face and climbs 10, so the sweep adds 40 * 30 * 10 =
             // 12000.
             geodata::line path({20, 15, 20}, {20, 15, 30});
             return m->sweepFacesAlongPath(e, o, &f, &path);
         },
         kBox + 40.0 * 30 * 10},
    };
    for (const Case& c : cases) {
        const CDbAcisEntityData input = box();
        const std::vector<FACE*> faces = asFaces(faceBelow(input, c.pickAt, c.pickDirection));
        ASSERT_EQ(faces.size(), 1u) << c.name;
        CDbAcisEntityData out;
        ASSERT_EQ(c.edit(input, faces, &out), 1) << c.name << " error " << m->lastError();
        EXPECT_EQ(out.getType(), CDbAcisEntityData::Solid) << c.name;
        EXPECT_NEAR(meshVolume(out), c.volume, 1e-6 * kBox) << c.name;
    }

    // A blend and its removal.
    {
        const CDbAcisEntityData input = box();
        CModeler::Handles edges;
        ASSERT_EQ(m->getEdges(input, &edges), 1);
        std::vector<FilletEdge> rounded{{reinterpret_cast<EDGE*>(edges[0]), 2.0}};
        CDbAcisEntityData filleted, out;
        ASSERT_EQ(m->fillet(input, 2, &filleted, &rounded), 1);
        CModeler::Handles all;
        ASSERT_EQ(m->getFaces(filleted, &all), 1);
        // The box's six faces and the one that replaced the rounded edge.
        ASSERT_EQ(all.size(), 7u);
        // The blend is the one face whose removal heals; a failed attempt
        // drops the cached body, so each attempt lists the faces afresh.
        bool removed = false;
        for (std::size_t i = 0; i < 7 && !removed; ++i) {
            CModeler::Handles now;
            ASSERT_EQ(m->getFaces(filleted, &now), 1);
            const std::vector<FACE*> one{reinterpret_cast<FACE*>(now[i])};
            CDbAcisEntityData attempt;
            // A return of 1 is not enough: the count must be back at 6, and then the full 24000
            // shows that the rounded corner was filled again.
            if (m->deleteFaces(filleted, &attempt, &one) == 1 && faceCount(attempt) == 6) {
                EXPECT_NEAR(meshVolume(attempt), kBox, 1e-6 * kBox);
                removed = true;
            }
        }
        EXPECT_TRUE(removed) << "deleteFaces";
    }

    // The splitting operations.
    {
        CModeler::Entities pieces;
        ASSERT_EQ(m->explodeFaces(box(), &pieces), 1);
        EXPECT_EQ(pieces.size(), 6u);
        const CDbAcisEntityData input = box();
        const std::vector<FACE*> top = asFaces(faceBelow(input, {20, 15, 100}));
        CModeler::Entities copies;
        HostMatrix none;
        ASSERT_EQ(m->copyFaces(input, &top, &copies, &none), 1);
        ASSERT_EQ(copies.size(), 1u);
        // A copied planar face comes back as a Region, unlike the Solid it was taken from.
        EXPECT_EQ(copies[0].getType(), CDbAcisEntityData::Region);
        CModeler::Entities lumps;
        ASSERT_EQ(m->separateLumps(box(), &lumps), 1);
        EXPECT_EQ(lumps.size(), 1u);
    }

    // Imprints and clean.
    {
        // The line lies in the top plane and overhangs the box by 5 at both ends, so it cuts the
        // whole top in two: 6 + 1 = 7 faces, which cleaning merges back to 6.
        geodata::line across({20, -5, 20}, {20, 35, 20});
        const CModeler::Curves curves{&across};
        CDbAcisEntityData imprinted, cleaned, withTool;
        ASSERT_EQ(m->imprintCurves(box(), &curves, &imprinted), 1);
        EXPECT_EQ(faceCount(imprinted), 7);
        ASSERT_EQ(m->cleanEntity(imprinted, &cleaned), 1);
        EXPECT_EQ(faceCount(cleaned), 6);
        // The cylinder spans z = 10 to 50 and crosses the box's surface only at the top, z = 20.
        // Its circle splits that face once, and no material is added or removed.
        const Point3 base{20, 15, 10}, top{20, 15, 50};
        HostMatrix none;
        CDbAcisEntityData drill;
        ASSERT_EQ(m->createCylinder(&base, 5, &top, &none, 2, &drill), 1);
        ASSERT_EQ(m->imprintEntity(box(), &drill, &withTool, 0), 1);
        EXPECT_EQ(faceCount(withTool), 7);
        EXPECT_NEAR(meshVolume(withTool), kBox, 1e-3 * kBox);
    }
}

} // namespace
