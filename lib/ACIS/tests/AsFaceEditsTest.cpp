// Face and body edits through the modeler's interface: volumes against hand
// values, meshes that close and face outwards, colours that stay with their
// faces, the records and cache entries each operation leaves, and refused
// requests.
#include "ACIS/AsFaceEdits.h"
#include "ACIS/AsAttrib.h"
#include "ACIS/AsColors.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "kernel_testing/TestBodies.h"

#include <host/HostMatrix.h>
#include <host/geodata.h>

#include <kernel/Api.h>
#include <kernel/Geometry.h>
#include <kernel/Topology.h>
#include <kernel_occt/Boolean.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

using Type = CDbAcisEntityData::EType;

namespace {

// Runs the edits directly on a CAsModeler and looks at both results: the kernel body in the cache,
// and the records and mesh that a host receives. The fixture builds bodies, gives them known
// colours and caches them, so a test can pass their kernel faces as handles. Tables of cases then
// compare volumes, face counts, colours and the cache entries left behind. Since many edits drop
// their input's entry, faces must be looked up on the very record the edit is about to use, while
// it is cached.
const double pi = std::numbers::pi;
const double kBox = 40.0 * 30 * 20;
// The box's 24000 plus a step of 6000 on its left half: 30000.
const double kStepped = kBox + 20.0 * 30 * 10;
// The two values must differ, or a test could not tell a face's own colour from the body's.
const int kBodyColour = 3, kTopColour = 5;

struct Direction {
    double x, y, z;
};
const Direction up{0, 0, 1}, down{0, 0, -1}, east{1, 0, 0}, west{-1, 0, 0}, north{0, 1, 0}, south{0, -1, 0};

class FaceEdits : public ::testing::Test {
protected:
    void SetUp() override {
        // The kernel has to run before the first body is made, and the box is made right here.
        acis_bridge::startModelerKernel();
        box = cachedBlock(0, 0, 0, 40, 30, 20);
    }
    void TearDown() override {
        // The cached bodies belong to the kernel, so they go while it still runs. The modeler
        // itself is destroyed only after TearDown, which would be too late for them.
        modeler.cache().clear();
        acis_bridge::stopModelerKernel();
    }

    // A block with the body's colour and its own colour on the top face.
    CDbAcisEntityData cachedBlock(double x0, double y0, double z0, double x1, double y1, double z1) {
        // The holder owns the body while it is coloured; release then hands it to cached, which
        // takes it over.
        THolder<kernel::BODY, CDeleteEntity> held(kernel_test::makeBlock(x0, y0, z0, x1, y1, z1));
        setBodyColor(held.get(), kBodyColour);
        return cached(held.release());
    }
    CDbAcisEntityData cached(kernel::BODY* body, Type type = Type::Solid) {
        // Takes ownership of the body. If it has an upward planar face, the first one found gets
        // the top colour before delivery, so the colour is already there when the record is made.
        THolder<kernel::BODY, CDeleteEntity> held(body);
        if (kernel::FACE* top = faceFacing(held.get(), up))
            setEntityColor(top, kTopColour);
        CDbAcisEntityData out;
        deliverCreatedBody(modeler.cache(), held, type, &out);
        return out;
    }

    // Two upward faces: 40 x 30 x 20 with 20 x 30 x 10 on its left half.
    CDbAcisEntityData steppedBlock() {
        kernel::BODY* stepped = kernel_test::makeBlock(0, 0, 0, 40, 30, 20);
        // The result of the union is left in the second body, which is why stepped is the one that
        // gets cached. The two blocks touch at z = 20 over the left half.
        EXPECT_TRUE(
            kernel::api_boolean(kernel_test::makeBlock(0, 0, 20, 20, 30, 30), stepped, kernel::BoolOp::Unite)
                .ok());
        return cached(stepped);
    }

    kernel::BODY* cachedBody(const CDbAcisEntityData& e) {
        // Null when the cache has no entry for the record or the entry holds no object. The
        // pointer is only borrowed and ends with the entry, so callers must not delete it.
        const CacheEntry* entry = modeler.cache().peek(e);
        return entry && entry->object ? entry->object->getBody() : nullptr;
    }
    static kernel::SPAvector outward(const kernel::FACE* f) {
        // The cast is unchecked: callers make sure that the face is planar. A reversed face points
        // against its plane, so a plane normal of (0, 0, 1) gives (0, 0, -1).
        const auto* plane = static_cast<const kernel::PLANE*>(f->geometry());
        kernel::SPAvector n = plane->normal();
        return f->sense() == kernel::REVERSED ? -1.0 * n : n;
    }
    static kernel::FACE* faceFacing(kernel::BODY* b, Direction d) {
        // The first match in list order wins. The stepped block has two upward faces, so only one
        // of them is found here and only one gets the top colour. Null means no planar face looks
        // that way.
        kernel::FACE* found = nullptr;
        for (kernel::FACE* f : kernel_test::facesOf(b))
            if (kernel::is_PLANE(f->geometry()) &&
                (outward(f) - kernel::SPAvector(d.x, d.y, d.z)).len() < 1e-9)
                found = found ? found : f;
        return found;
    }
    kernel::FACE* faceOf(const CDbAcisEntityData& e, Direction d) { return faceFacing(cachedBody(e), d); }

    double volumeOf(const CDbAcisEntityData& e) {
        // Asks the kernel for the volume of the exact body, a measurement independent of the mesh.
        double volume = 0, area = 0;
        EXPECT_TRUE(kernel::api_body_mass(cachedBody(e), volume, area).ok());
        return volume;
    }
    int faceCount(const CDbAcisEntityData& e) {
        // Starts at a value no count can have, so a call that reports success without writing the
        // number still fails the comparison.
        int n = -1;
        EXPECT_EQ(modeler.getFaceCount(e, &n), 1);
        return n;
    }

    // The host's mesh closes: every edge joins two records that run along it
    // in opposite directions; and it faces outwards with the body's volume.
    void expectSoundMesh(const CDbAcisEntityData& e, double volume, const char* what,
                         double tolerance = 1e-6 * kBox) {
        std::vector<Point3> vertices;
        std::vector<int> faces;
        ASSERT_EQ(modeler.getMesh(e, 0.5, &vertices, &faces), 1) << what;
        // Counts how often each edge is run in each direction, keyed by start and end vertex. The
        // ring 0, 1, 2 enters 0-1, 1-2 and 2-0, the last through the modulo that closes the ring.
        std::map<std::pair<int, int>, int> directed;
        double sixVolume = 0;
        for (std::size_t r = 0; r + 4 <= faces.size(); r += 4) {
            std::vector<int> ring;
            for (int j = 0; j < 4 && faces[r + j] != 0; ++j)
                ring.push_back(std::abs(faces[r + j]) - 1);
            for (std::size_t j = 0; j < ring.size(); ++j)
                ++directed[{ring[j], ring[(j + 1) % ring.size()]}];
            // The fan from the first corner turns a four-sided ring 0, 1, 2, 3 into the triangles
            // 0, 1, 2 and 0, 2, 3. Each adds six times a signed tetrahedron volume.
            const Point3& a = vertices[ring[0]];
            for (std::size_t j = 1; j + 1 < ring.size(); ++j) {
                const Point3& b = vertices[ring[j]];
                const Point3& c = vertices[ring[j + 1]];
                sixVolume += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                             a.z * (b.x * c.y - b.y * c.x);
            }
        }
        int open = 0;
        // An edge counts as open if it is run twice the same way or if its reverse is not run
        // exactly once. A gap, a doubled face or a single face turned the wrong way all show up
        // here.
        for (const auto& [edge, uses] : directed)
            if (uses != 1 || directed.count({edge.second, edge.first}) == 0 ||
                directed.at({edge.second, edge.first}) != 1)
                ++open;
        EXPECT_EQ(open, 0) << what;
        // The sign carries the facing: a box mesh that closes but faces inwards passes the edge
        // check and gives -24000 here.
        EXPECT_NEAR(sixVolume / 6, volume, tolerance) << what;
    }

    CAsModeler modeler;
    CDbAcisEntityData box;
};

// Volume between two parallel rectangles, by the prismoidal rule: bottom, top and four times the
// middle section, whose sides are averages, so the factor 4 cancels. With equal ends of 40 x 30
// and h = 20 it is 20 / 6 * (1200 + 1200 + 80 * 60) = 24000.
double prismatoid(double x0, double y0, double x1, double y1, double h) {
    return h / 6 * (x0 * y0 + x1 * y1 + (x0 + x1) * (y0 + y1));
}

TEST_F(FaceEdits, LocalOperationsGiveTheHandVolumes) {
    // How far a side leaning by 5 degrees moves over the height of 20, about 1.75.
    const double t5 = 20 * std::tan(5 * pi / 180);
    const Point3 origin{0, 0, 0}, zAxis{0, 0, 1}, bottomEdge{40, 0, 0}, yAxis{0, 1, 0};
    struct Case {
        const char* name;
        // Directions instead of faces, because the faces exist only after the loop has built the
        // case's own block.
        std::vector<Direction> picked;
        std::function<int(CAsModeler&, const CDbAcisEntityData&, CDbAcisEntityData*,
                          const std::vector<FACE*>*)>
            edit;
        double volume;
        int faces;
        // How many faces of the result must carry the top colour.
        int topColoured;
    } cases[] = {
        {"move the top up 5",
         {up},
         [](CAsModeler& m, const CDbAcisEntityData& e, CDbAcisEntityData* out, const std::vector<FACE*>* f) {
             HostMatrix shift;
             shift.O = {0, 0, 5};
             shift.identity = false;
             return m.moveFaces(e, out, f, &shift);
         },
         40.0 * 30 * 25,
         6,
         1},
        {"offset the top by -5",
         {up},
         [](CAsModeler& m, const CDbAcisEntityData& e, CDbAcisEntityData* out, const std::vector<FACE*>* f) {
             return m.offsetFaces(e, out, f, -5);
         },
         40.0 * 30 * 15,
         6,
         1},
        {"taper the sides by 5 degrees about the bottom",
         {east, west, north, south},
         [&](CAsModeler& m, const CDbAcisEntityData& e, CDbAcisEntityData* out, const std::vector<FACE*>* f) {
             // All four sides lean inwards and stay put at the bottom, so the top shrinks by 2 *
             // t5 each way, to about 36.5 x 26.5, and the volume falls to about 21632.
             return m.taperFaces(e, out, f, &origin, &zAxis, 5 * pi / 180);
         },
         prismatoid(40, 30, 40 - 2 * t5, 30 - 2 * t5, 20),
         6,
         1},
        {"rotate a side by 10 degrees about its bottom edge",
         {east},
         [&](CAsModeler& m, const CDbAcisEntityData& e, CDbAcisEntityData* out, const std::vector<FACE*>* f) {
             // The east side pivots on the line x = 40, z = 0 and leans outwards, adding a
             // triangular prism of about 1058. No face appears or goes.
             return m.rotateFaces(e, out, f, &bottomEdge, &yAxis, 10 * pi / 180);
         },
         kBox + 0.5 * 20 * (20 * std::tan(10 * pi / 180)) * 30,
         6,
         1},
        {"shell open at the top",
         {up},
         [](CAsModeler& m, const CDbAcisEntityData& e, CDbAcisEntityData* out, const std::vector<FACE*>* f) {
             // The walls are 2 thick, and the cavity is 36 x 26 and 18 high because it is open
             // upwards. Five outer faces, five inner ones and the rim make 11. The opened top is
             // gone, and its colour with it.
             return m.shell(e, out, f, 2);
         },
         kBox - 36.0 * 26 * 18,
         11,
         0},
        {"shell with nothing opened",
         {},
         [](CAsModeler& m, const CDbAcisEntityData& e, CDbAcisEntityData* out, const std::vector<FACE*>* f) {
             // With nothing opened the void loses 2 at the top as well, so it is 16 high. Six
             // outer and six inner faces make 12.
             return m.shell(e, out, f, 2);
         },
         kBox - 36.0 * 26 * 16,
         12,
         2},
        {"extrude the top by 5",
         {up},
         [](CAsModeler& m, const CDbAcisEntityData& e, CDbAcisEntityData* out, const std::vector<FACE*>* f) {
             // The new side walls stay separate from the old ones although they lie in the same
             // planes: four old sides, four new ones, top and bottom make 10.
             return m.extrudeFaces(e, out, f, 5, 0);
         },
         kBox + 40.0 * 30 * 5,
         10,
         1},
    };
    for (const Case& c : cases) {
        // A new block for each case, because the edit drops its input's cache entry and the face
        // pointers end with it.
        const CDbAcisEntityData input = cachedBlock(0, 0, 0, 40, 30, 20);
        std::vector<FACE*> picked;
        for (Direction d : c.picked)
            picked.push_back(faceOf(input, d));
        CDbAcisEntityData out;
        ASSERT_EQ(c.edit(modeler, input, &out, &picked), 1) << c.name << " error " << lastErrorCode;
        EXPECT_EQ(out.getType(), Type::Solid) << c.name;
        // The result takes the input's place in the cache: the old entry is gone and the new one
        // is ready without a restore.
        EXPECT_FALSE(modeler.cache().contains(input)) << c.name;
        ASSERT_TRUE(modeler.cache().contains(out)) << c.name;
        EXPECT_NEAR(volumeOf(out), c.volume, 1e-6 * kBox) << c.name;
        EXPECT_EQ(faceCount(out), c.faces) << c.name;
        expectSoundMesh(out, c.volume, c.name);
        // The top face, or the face it became, keeps its own colour; a void's
        // ceiling offset from it has it too.
        int topColoured = 0;
        for (kernel::FACE* f : kernel_test::facesOf(cachedBody(out)))
            topColoured += getEntityColor(f) == kTopColour ? 1 : 0;
        EXPECT_EQ(topColoured, c.topColoured) << c.name;
    }
}

// A closed hollow is a solid of two shells; its SAT text restores to the
// same volume and mesh.
TEST_F(FaceEdits, ClosedHollowsRestoreFromTheirText) {
    const std::vector<FACE*> none;
    struct Case {
        const char* name;
        CDbAcisEntityData input;
        // The mesh tolerance is relative to the volume. Flat facets meet the box exactly but only
        // approximate the cylinder's round walls, hence 1e-9 against 0.02.
        double volume, meshTolerance;
        int faces;
    } cases[] = {
        {"box", box, kBox - 36.0 * 26 * 16, 1e-9, 12},
        {"cylinder", cached(kernel_test::makeCylinder(5, 10)), pi * (25 * 10 - 9 * 6), 0.02, 6},
    };
    for (const Case& c : cases) {
        CDbAcisEntityData out;
        ASSERT_EQ(modeler.shell(c.input, &out, &none, 2), 1) << c.name << " error " << lastErrorCode;
        // Emptying the cache leaves only the record's text, so getObject has to rebuild the body
        // from it. The first pass also drops the cylinder's entry, and its own case then starts
        // from the text too.
        modeler.cache().clear();
        ASSERT_NE(modeler.cache().getObject(out), nullptr) << c.name;
        EXPECT_NEAR(volumeOf(out), c.volume, 1e-6 * c.volume) << c.name;
        EXPECT_EQ(faceCount(out), c.faces) << c.name;
        expectSoundMesh(out, c.volume, c.name, c.meshTolerance * c.volume);
    }
}

TEST_F(FaceEdits, DeletedBlendsAndHolesGiveTheBoxBack) {
    // A rounded edge, rounded through the modeler.
    kernel::ENTITY_LIST edges;
    kernel::api_get_edges(cachedBody(box), edges);
    std::vector<FilletEdge> rounded;
    // Picks the first edge whose ends agree in x and y, which is a vertical one. The emptiness
    // test stops it from taking a second.
    for (kernel::ENTITY* e : edges) {
        auto* edge = static_cast<kernel::EDGE*>(e);
        if (rounded.empty() && std::abs(edge->start_pos().x() - edge->end_pos().x()) < 1e-9 &&
            std::abs(edge->start_pos().y() - edge->end_pos().y()) < 1e-9)
            rounded.push_back({edge, 3.0});
    }
    CDbAcisEntityData filleted;
    ASSERT_EQ(modeler.fillet(box, kBodyColour, &filleted, &rounded), 1);
    // A hole drilled through another block.
    kernel::BODY* drilled = kernel_test::makeBlock(0, 0, 0, 40, 30, 20);
    kernel::BODY* drill = kernel_test::makeCylinder(5, 40);
    // Moved to z = -10 the drill reaches up to 30, past both the bottom at 0 and the top at 20, so
    // the hole goes right through.
    ASSERT_TRUE(kernel::api_apply_transf(drill, kernel::translate_transf({20, 15, -10})).ok());
    ASSERT_TRUE(kernel::api_boolean(drill, drilled, kernel::BoolOp::Subtract).ok());
    const CDbAcisEntityData holed = cached(drilled);
    // In both bodies the curved faces are just what the blend or the hole added. Removing them
    // must bring back six planar faces and the full 24000.
    for (const CDbAcisEntityData& e : {filleted, holed}) {
        std::vector<FACE*> curved;
        for (kernel::FACE* f : kernel_test::facesOf(cachedBody(e)))
            if (!kernel::is_PLANE(f->geometry()))
                curved.push_back(f);
        ASSERT_FALSE(curved.empty());
        CDbAcisEntityData out;
        ASSERT_EQ(modeler.deleteFaces(e, &out, &curved), 1);
        EXPECT_NEAR(volumeOf(out), kBox, 1e-6 * kBox);
        EXPECT_EQ(faceCount(out), 6);
        expectSoundMesh(out, kBox, "deleted faces");
    }
}

// What a refused or shortcut request leaves: the output record as the host
// had it, and the input's entry cached or destroyed as the operation says.
TEST_F(FaceEdits, RefusalsAndShortcuts) {
    const std::vector<FACE*> none;
    const Point3 origin{0, 0, 0}, zero{0, 0, 0}, zAxis{0, 0, 1};
    HostMatrix shift;
    // Moves the top from z = 20 to -5, below the bottom.
    shift.O = {0, 0, -25};
    shift.identity = false;
    CDbAcisEntityData cylinder = cached(kernel_test::makeCylinder(5, 10));
    // These handles belong to the cylinder and are used until the last case. That works because
    // the one case run on the cylinder leaves its cache entry in place; a case that dropped it
    // would leave them dangling.
    std::vector<FACE*> curved;
    for (kernel::FACE* f : kernel_test::facesOf(cachedBody(cylinder)))
        if (!kernel::is_PLANE(f->geometry()))
            curved.push_back(f);
    // Refused returns 0 with error code 0, RefusedByTheKernel returns 0 with a nonzero code, and
    // SameRecord returns 1 and hands back the input's text.
    enum Expect { Refused, RefusedByTheKernel, SameRecord };
    struct Case {
        const char* name;
        bool onCylinder;
        std::function<int(CAsModeler&, const CDbAcisEntityData&, CDbAcisEntityData*,
                          const std::vector<FACE*>&)>
            edit;
        Expect expect;
        // Whether the input is still cached afterwards. It does not follow from the kind of
        // refusal: moving no faces keeps the entry, while sweeping no faces drops it.
        bool entryStays;
    } cases[] = {
        {"move no faces", false,
         [&](auto& m, auto& e, auto* o, auto&) { return m.moveFaces(e, o, &none, &shift); }, Refused, true},
        {"taper no faces", false,
         [&](auto& m, auto& e, auto* o, auto&) { return m.taperFaces(e, o, &none, &origin, &zAxis, 0.1); },
         Refused, true},
        {"offset no faces", false,
         [&](auto& m, auto& e, auto* o, auto&) { return m.offsetFaces(e, o, &none, 1); }, Refused, true},
        {"rotate no faces", false,
         [&](auto& m, auto& e, auto* o, auto&) { return m.rotateFaces(e, o, &none, &origin, &zAxis, 0.1); },
         Refused, true},
        {"delete no faces", false,
         [&](auto& m, auto& e, auto* o, auto&) { return m.deleteFaces(e, o, &none); }, Refused, true},
        {"extrude no faces", false,
         [&](auto& m, auto& e, auto* o, auto&) { return m.extrudeFaces(e, o, &none, 5, 0); }, Refused, true},
        {"rotate about a zero axis", false,
         [&](auto& m, auto& e, auto* o, auto& f) { return m.rotateFaces(e, o, &f, &origin, &zero, 0.1); },
         Refused, true},
        {"sweep no faces", false,
         [&](auto& m, auto& e, auto* o, auto&) {
             // The path itself is usable, so it is the empty face list that gets the request
             // refused.
             geodata::line path({0, 0, 0}, {0, 0, 5});
             return m.sweepFacesAlongPath(e, o, &none, &path);
         },
         Refused, false},
        {"offset by 0", false, [&](auto& m, auto& e, auto* o, auto& f) { return m.offsetFaces(e, o, &f, 0); },
         SameRecord, true},
        {"rotate by 0", false,
         [&](auto& m, auto& e, auto* o, auto& f) { return m.rotateFaces(e, o, &f, &origin, &zAxis, 0); },
         SameRecord, true},
        {"taper a curved face by 0", true,
         [&](auto& m, auto& e, auto* o, auto&) { return m.taperFaces(e, o, &curved, &origin, &zAxis, 0); },
         SameRecord, true},
        {"move the top through the bottom", false,
         [&](auto& m, auto& e, auto* o, auto& f) { return m.moveFaces(e, o, &f, &shift); },
         RefusedByTheKernel, false},
        {"offset the top through the bottom", false,
         [&](auto& m, auto& e, auto* o, auto& f) { return m.offsetFaces(e, o, &f, -30); }, RefusedByTheKernel,
         false},
        {"shell with every face opened", false,
         [&](auto& m, auto& e, auto* o, auto&) {
             // With all six faces opened there is no wall left to build.
             std::vector<FACE*> all;
             for (kernel::FACE* f : kernel_test::facesOf(cachedBody(e)))
                 all.push_back(f);
             return m.shell(e, o, &all, 2);
         },
         RefusedByTheKernel, false},
        {"shell with nothing opened past the body's middle", false,
         [&](auto& m, auto& e, auto* o, auto&) { return m.shell(e, o, &none, 15); }, RefusedByTheKernel,
         false},
        {"extrude with a right-angled draft", false,
         [&](auto& m, auto& e, auto* o, auto& f) { return m.extrudeFaces(e, o, &f, 5, pi / 2); },
         RefusedByTheKernel, true},
        {"move a face of another body", false,
         [&](auto& m, auto& e, auto* o, auto&) {
             // The face is valid but belongs to the cylinder, while the record is a box. The
             // request fails without a kernel error, yet the box's entry is dropped.
             HostMatrix lift;
             lift.O = {0, 0, 1};
             lift.identity = false;
             return m.moveFaces(e, o, &curved, &lift);
         },
         Refused, false},
    };
    for (const Case& c : cases) {
        const CDbAcisEntityData input = c.onCylinder ? cylinder : cachedBlock(0, 0, 0, 40, 30, 20);
        const std::vector<FACE*> top{faceOf(input, up)};
        const std::size_t cached = modeler.cache().size();
        // Recognisable contents, so a refused edit that wrote to the output would be noticed.
        CDbAcisEntityData out("untouched", Type::Region);
        // A value other than 0 set beforehand shows that a plain refusal really resets the code.
        lastErrorCode = 4242;
        const int result = c.edit(modeler, input, &out, top);
        if (c.expect == SameRecord) {
            EXPECT_EQ(result, 1) << c.name;
            EXPECT_EQ(out.getSat(), input.getSat()) << c.name;
            // The same number of entries: a shortcut adds none for the record it hands back.
            EXPECT_EQ(modeler.cache().size(), cached) << c.name;
        } else {
            EXPECT_EQ(result, 0) << c.name;
            EXPECT_EQ(out.getSat(), "untouched") << c.name;
            if (c.expect == Refused) {
                EXPECT_EQ(lastErrorCode, 0) << c.name;
            } else {
                EXPECT_NE(lastErrorCode, 0) << c.name;
            }
        }
        EXPECT_EQ(modeler.cache().contains(input), c.entryStays) << c.name;
        // An entry that stays must still hold the unedited box of 24000. The cylinder is left out
        // because its volume differs.
        if (c.entryStays && modeler.cache().contains(input) && !c.onCylinder) {
            EXPECT_NEAR(volumeOf(input), kBox, 1e-6 * kBox) << c.name;
        }
    }
}

TEST_F(FaceEdits, ExplodeAppendsOneRecordPerFaceLastFaceFirst) {
    const std::vector<kernel::FACE*> before = kernel_test::facesOf(cachedBody(box));
    // The normals are copied out beforehand, because the explosion drops the box's entry and its
    // faces can no longer be asked.
    std::vector<kernel::SPAvector> normals;
    for (kernel::FACE* f : before)
        normals.push_back(outward(f));
    CModeler::Entities out{CDbAcisEntityData("the host's", Type::Solid)};
    ASSERT_EQ(modeler.explodeFaces(box, &out), 1);
    // The host's record stays in front and the six pieces follow it.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0].getSat(), "the host's");
    EXPECT_FALSE(modeler.cache().contains(box));
    for (std::size_t i = 1; i < out.size(); ++i) {
        EXPECT_EQ(out[i].getType(), Type::Region) << i;
        kernel::BODY* piece = cachedBody(out[i]);
        ASSERT_NE(piece, nullptr) << i;
        const std::vector<kernel::FACE*> faces = kernel_test::facesOf(piece);
        ASSERT_EQ(faces.size(), 1u) << i;
        EXPECT_EQ(faces[0]->sides(), kernel::DOUBLE_SIDED) << i;
        // The pieces come in reverse: out[1] matches normals[5] and out[6] matches normals[0].
        EXPECT_LT((outward(faces[0]) - normals[normals.size() - i]).len(), 1e-9) << i;
        const bool top = (normals[normals.size() - i] - kernel::SPAvector(0, 0, 1)).len() < 1e-9;
        // Only the top had a colour of its own. The other pieces must show the body's colour
        // although they have left that body.
        EXPECT_EQ(getEntityColor(faces[0]), top ? kTopColour : kBodyColour) << i;
    }
}

TEST_F(FaceEdits, CopiedFacesAreSheetsOrRegionsAndTheInputStays) {
    const CDbAcisEntityData cylinder = cached(kernel_test::makeCylinder(5, 10));
    kernel::FACE* side = nullptr;
    kernel::FACE* cap = nullptr;
    // Chooses the variable to assign: the curved face goes to side, a planar one to cap. Of the
    // two planar ends the later one remains.
    for (kernel::FACE* f : kernel_test::facesOf(cachedBody(cylinder)))
        (kernel::is_PLANE(f->geometry()) ? cap : side) = f;
    const std::vector<FACE*> faces{side, cap};
    HostMatrix lift;
    lift.O = {0, 0, 100};
    lift.identity = false;
    CModeler::Entities out{CDbAcisEntityData("the host's", Type::Solid)};
    ASSERT_EQ(modeler.copyFaces(cylinder, &faces, &out, &lift), 1);
    // Two records and not three: copying replaces what the list held, whereas exploding appends to
    // it.
    ASSERT_EQ(out.size(), 2u);
    // The results follow the order of the request. The curved side becomes a Sheet and the planar
    // cap a Region.
    EXPECT_EQ(out[0].getType(), Type::Sheet);
    EXPECT_EQ(out[1].getType(), Type::Region);
    for (const CDbAcisEntityData& piece : out) {
        kernel::SPAbox b;
        ASSERT_TRUE(kernel::api_get_entity_box(cachedBody(piece), b).ok());
        // The cylinder stands on z = 0, so a copy lifted by 100 may not reach below 100, apart
        // from rounding.
        EXPECT_GE(b.low().z(), 100 - 1e-6);
    }
    ASSERT_TRUE(modeler.cache().contains(cylinder));
    EXPECT_EQ(faceCount(cylinder), 3);
    EXPECT_NEAR(volumeOf(cylinder), pi * 25 * 10, 1e-6);

    // A face listed twice, or a stale handle, is refused; the host keeps its records.
    CModeler::Entities kept{CDbAcisEntityData("the host's", Type::Solid)};
    // The handles are the same two that worked in the first call, and the cylinder is still
    // cached. After a copy they have to be looked up again.
    EXPECT_EQ(modeler.copyFaces(cylinder, &faces, &kept, &lift), 0);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].getSat(), "the host's");
}

TEST_F(FaceEdits, SeparatedLumpsKeepTheInputsType) {
    kernel::BODY* two = kernel_test::makeBlock(0, 0, 0, 10, 10, 10);
    // Gives one body two lumps that do not touch: 10 x 10 x 10 = 1000, and behind it 5 x 10 x 10 =
    // 500.
    ASSERT_TRUE(kernel::api_combine_body(kernel_test::makeBlock(20, 0, 0, 25, 10, 10), two).ok());
    const CDbAcisEntityData both = cached(two, Type::Region);
    CModeler::Entities out{CDbAcisEntityData("the host's", Type::Solid)};
    ASSERT_EQ(modeler.separateLumps(both, &out), 1);
    // The host's record has been replaced here too, so only the two lumps remain.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FALSE(modeler.cache().contains(both));
    // Last lump first.
    EXPECT_NEAR(volumeOf(out[0]), 500, 1e-6);
    EXPECT_NEAR(volumeOf(out[1]), 1000, 1e-6);
    for (const CDbAcisEntityData& piece : out)
        EXPECT_EQ(piece.getType(), Type::Region);

    // A body of a single lump is no error: it comes back as one record with its type and volume
    // kept.
    CModeler::Entities one;
    ASSERT_EQ(modeler.separateLumps(box, &one), 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].getType(), Type::Solid);
    EXPECT_NEAR(volumeOf(one[0]), kBox, 1e-6);
}

TEST_F(FaceEdits, ImprintsSplitFacesAndCleanMergesThem) {
    // The line runs in the top plane at x = 20 and overhangs by 5 at both ends, so it divides the
    // top completely into two halves of 20 x 30.
    geodata::line across({20, -5, 20}, {20, 35, 20});
    const CModeler::Curves curves{&across};
    CDbAcisEntityData imprinted;
    ASSERT_EQ(modeler.imprintCurves(box, &curves, &imprinted), 1);
    EXPECT_FALSE(modeler.cache().contains(box));
    EXPECT_EQ(faceCount(imprinted), 7);
    EXPECT_NEAR(volumeOf(imprinted), kBox, 1e-6 * kBox);
    expectSoundMesh(imprinted, kBox, "imprinted");
    int topColoured = 0;
    for (kernel::FACE* f : kernel_test::facesOf(cachedBody(imprinted)))
        topColoured += getEntityColor(f) == kTopColour ? 1 : 0;
    EXPECT_EQ(topColoured, 2); // both halves of the top
    CDbAcisEntityData cleaned;
    ASSERT_EQ(modeler.cleanEntity(imprinted, &cleaned), 1);
    EXPECT_EQ(faceCount(cleaned), 6);
    EXPECT_NEAR(volumeOf(cleaned), kBox, 1e-6 * kBox);
    expectSoundMesh(cleaned, kBox, "cleaned");

    // An empty list of curves still succeeds and must fill in a usable record with the faces
    // unchanged.
    const CModeler::Curves noCurves;
    CDbAcisEntityData same;
    ASSERT_EQ(modeler.imprintCurves(cleaned, &noCurves, &same), 1);
    EXPECT_FALSE(same.getSat().empty());
    EXPECT_EQ(faceCount(same), 6);
}

TEST_F(FaceEdits, ImprintOfABodyKeepsOrConsumesTheTool) {
    // Only the low byte decides: 0x100 & 0xff is 0, so that value keeps the tool just as 0 does,
    // and 1 consumes it.
    for (int consume : {0, 1, 0x100}) {
        const CDbAcisEntityData blank = cachedBlock(0, 0, 0, 40, 30, 20);
        kernel::BODY* drill = kernel_test::makeCylinder(5, 40);
        // The drill spans z = 10 to 50 and crosses only the top at z = 20, so one face is split: 6
        // + 1 = 7.
        ASSERT_TRUE(kernel::api_apply_transf(drill, kernel::translate_transf({20, 15, 10})).ok());
        const CDbAcisEntityData tool = cached(drill);
        CDbAcisEntityData out;
        ASSERT_EQ(modeler.imprintEntity(blank, &tool, &out, consume), 1) << consume;
        EXPECT_EQ(faceCount(out), 7) << consume;
        EXPECT_NEAR(volumeOf(out), kBox, 1e-6 * kBox) << consume;
        const bool consumed = (consume & 0xff) != 0;
        EXPECT_EQ(modeler.cache().contains(tool), !consumed) << consume;
        // A consumed tool's record restores afresh when it is used again.
        EXPECT_EQ(faceCount(tool), 3) << consume;
    }
}

TEST_F(FaceEdits, FaceSweepsWalkEveryChosenFace) {
    // Returns every upward planar face, where faceFacing would stop at one of the two steps.
    auto upwardFaces = [&](const CDbAcisEntityData& e) {
        std::vector<FACE*> out;
        for (kernel::FACE* f : kernel_test::facesOf(cachedBody(e)))
            if (kernel::is_PLANE(f->geometry()) && (outward(f) - kernel::SPAvector(0, 0, 1)).len() < 1e-9)
                out.push_back(f);
        return out;
    };
    {
        const CDbAcisEntityData input = steppedBlock();
        const std::vector<FACE*> tops = upwardFaces(input);
        ASSERT_EQ(tops.size(), 2u);
        // The path starts on the higher step only, yet both steps must be swept by its length of
        // 5. Each adds 20 * 30 * 5 = 3000, giving 36000 in all.
        geodata::line path({10, 15, 30}, {10, 15, 35});
        CDbAcisEntityData out;
        ASSERT_EQ(modeler.sweepFacesAlongPath(input, &out, &tops, &path), 1) << lastErrorCode;
        EXPECT_NEAR(volumeOf(out), kStepped + 2 * 20.0 * 30 * 5, 1e-6 * kBox);
        expectSoundMesh(out, kStepped + 2 * 20.0 * 30 * 5, "swept along a path");
        EXPECT_FALSE(modeler.cache().contains(input));
    }
    {
        const CDbAcisEntityData input = steppedBlock();
        const std::vector<FACE*> tops = upwardFaces(input);
        CDbAcisEntityData out;
        ASSERT_EQ(modeler.extrudeFaces(input, &out, &tops, 5, 0), 1) << lastErrorCode;
        EXPECT_NEAR(volumeOf(out), kStepped + 2 * 20.0 * 30 * 5, 1e-6 * kBox);
        EXPECT_FALSE(modeler.cache().contains(input));
        // The markers the walk puts on faces must be gone from the result, or a later sweep would
        // find them there.
        for (kernel::FACE* f : kernel_test::facesOf(cachedBody(out)))
            EXPECT_EQ(findMarker(f), nullptr);
    }
}

// A marker a body brought along from an earlier sweep must not pull a face
// the host did not choose into the walk.
TEST_F(FaceEdits, StaleMarkersDoNotJoinTheWalk) {
    const CDbAcisEntityData input = steppedBlock();
    std::vector<FACE*> tops;
    for (kernel::FACE* f : kernel_test::facesOf(cachedBody(input))) {
        if (!kernel::is_PLANE(f->geometry()))
            continue;
        if ((outward(f) - kernel::SPAvector(0, 0, 1)).len() < 1e-9)
            tops.push_back(f);
        else
            new CAsAttribMarker(f); // owned by the face
    }
    ASSERT_EQ(tops.size(), 2u);
    CDbAcisEntityData out;
    ASSERT_EQ(modeler.extrudeFaces(input, &out, &tops, 5, 0), 1);
    EXPECT_NEAR(volumeOf(out), kStepped + 2 * 20.0 * 30 * 5, 1e-6 * kBox);
}

TEST_F(FaceEdits, ExtrudeReducesTheDraftByWholeTurns) {
    double volumes[2] = {0, 0};
    // The same angle twice, once with a full turn added.
    const double drafts[2] = {0.1, 2 * pi + 0.1};
    for (int i = 0; i < 2; ++i) {
        const CDbAcisEntityData input = cachedBlock(0, 0, 0, 40, 30, 20);
        const std::vector<FACE*> top{faceOf(input, up)};
        CDbAcisEntityData out;
        ASSERT_EQ(modeler.extrudeFaces(input, &out, &top, 5, drafts[i]), 1);
        volumes[i] = volumeOf(out);
    }
    // Each side leans in by about 0.5 over the height of 5, so the top is about 39 x 29. The
    // extrusion adds about 5826 to the box.
    const double t = 5 * std::tan(0.1);
    EXPECT_NEAR(volumes[0], kBox + prismatoid(40, 30, 40 - 2 * t, 30 - 2 * t, 5), 1e-6 * kBox);
    EXPECT_NEAR(volumes[1], volumes[0], 1e-9 * kBox);
}

TEST(FaceEditHelpers, EntityArrayAndOwningBody) {
    // Starts out non-null, so the check below shows that an empty input resets the array as well
    // as returning false.
    std::unique_ptr<kernel::FACE*[]> array(new kernel::FACE*[1]);
    EXPECT_FALSE(toEntityArray({}, array));
    EXPECT_EQ(array, nullptr);
    kernel::BODY* block = kernel_test::makeBlock(0, 0, 0, 1, 1, 1);
    kernel::FACE* f = block->lump()->shell()->face();
    kernel::FACE* g = f->next();
    // The faces go in against the body's own order, so the array must follow the input and not the
    // topology.
    ASSERT_TRUE(toEntityArray({g, f}, array));
    EXPECT_EQ(array[0], g);
    EXPECT_EQ(array[1], f);
    EXPECT_EQ(owningBody(f), block);
    EXPECT_EQ(owningBody(nullptr), nullptr);
    // This test runs without the fixture and its cache, so it deletes the block itself.
    kernel::api_del_entity(block);
}

} // namespace
