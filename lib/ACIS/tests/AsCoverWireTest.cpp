// Planar faces over wires and free copies of edges: the cover codes, the
// side the face looks to, and copies that share nothing with the original.
#include "ACIS/AsConstructor.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsKernelStart.h"
#include "kernel_testing/TestBodies.h"

#include <kernel/Api.h>
#include <kernel/Topology.h>
#include <kernel_occt/Boolean.h>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <set>

using kernel_test::makeCircleWire;
using kernel_test::makePolygonWire;

namespace {

// Runs wires through coverPlanarWire and compares the returned code and the body that results,
// then checks the free edge copies and the deletion of entities. The fixture starts the kernel and
// zeroes lastErrorCode before a test and stops the kernel after it, so holders local to the test
// body release their entities while the kernel still runs. The table cases share one path: build a
// wire, save it as text, cover it, then demand either an unchanged text or one face with the right
// sense, sides and area.
class CoverWire : public ::testing::Test {
protected:
    void SetUp() override {
        acis_bridge::startModelerKernel();
        lastErrorCode = 0;
    }
    void TearDown() override { acis_bridge::stopModelerKernel(); }
};

// Side 2, so the covered area is 4. The corners run counterclockwise seen from above, which makes
// +z the normal that the expected senses below refer to.
const std::vector<kernel::SPAposition> kSquare = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};

struct CoverCase {
    const char* name;
    std::function<kernel::BODY*()> make;
    // Without a value the test passes a null pointer, and the face is then expected double sided
    // instead of single sided.
    std::optional<Point3> direction;
    int code;
    kernel::REVBIT sense = kernel::FORWARD; // when covered
    double area = 0;                        // when covered
    friend std::ostream& operator<<(std::ostream& os, const CoverCase& c) { return os << c.name; }
};

// The sense is forward only where the direction leans to the wire's normal: (0.3, 0, -1) against
// (0, 0, 1) gives -1 and a reversed face. A direction lying in the plane gives 0 and counts as
// reversed too.
const CoverCase kCoverCases[] = {
    {"AlongTheNormal", [] { return makePolygonWire(kSquare); }, Point3{0, 0, 1}, CoverDone, kernel::FORWARD,
     4},
    {"AgainstTheNormal", [] { return makePolygonWire(kSquare); }, Point3{0.3, 0, -1}, CoverDone,
     kernel::REVERSED, 4},
    {"InThePlane", [] { return makePolygonWire(kSquare); }, Point3{1, 0, 0}, CoverDone, kernel::REVERSED, 4},
    {"CircleDownwards", [] { return makeCircleWire(1, 2); }, Point3{0, 0, -2}, CoverDone, kernel::REVERSED,
     M_PI},
    {"BodyTurnedUpsideDown",
     [] {
         kernel::BODY* b = makePolygonWire(kSquare);
         // The half turn stays in the body's transform and takes the normal from +z to -z. Asking
         // for +z must therefore give a reversed face; judging by the untransformed points would
         // give a forward one.
         b->set_transform(new kernel::TRANSFORM(kernel::rotate_transf(M_PI, {1, 0, 0})));
         return b;
     },
     Point3{0, 0, 1}, CoverDone, kernel::REVERSED, 4},
    {"NoDirection", [] { return makePolygonWire(kSquare); }, std::nullopt, CoverDone, kernel::FORWARD, 4},
    {"NotPlanar",
     [] {
         // Three corners lie in z = 0 and this third one is 1 above it, so no plane holds all
         // four.
         return makePolygonWire({{0, 0, 0}, {2, 0, 0}, {2, 2, 1}, {0, 2, 0}});
     },
     std::nullopt, CoverNotPlanar},
    {"Open", [] { return makePolygonWire(kSquare, false); }, std::nullopt, CoverFirstCheckFailed},
    {"CrossesItself",
     [] {
         // The first edge and the third are the diagonals of the square and cross at (1, 1). The
         // wire is closed and planar, so only the second check can turn it down.
         return makePolygonWire({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}});
     },
     std::nullopt, CoverSecondCheckFailed},
    {"NoWire", [] { return kernel_test::makeBlock(0, 0, 0, 1, 1, 1); }, std::nullopt, CoverNothing},
};

class Covers : public CoverWire, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(Covers, CodeAndFace) {
    const CoverCase& c = GetParam();
    THolder<kernel::BODY, CDeleteEntity> body(c.make());
    const std::string before = kernel_test::saveText(body.get());
    const int code = coverPlanarWire(body.get(), c.direction ? &*c.direction : nullptr);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(lastErrorCode, 0);
    if (code != CoverDone) {
        // A refusal must leave the body exactly as it was, so the saved texts are compared whole.
        EXPECT_EQ(kernel_test::saveText(body.get()), before);
        return;
    }
    kernel::ENTITY_LIST faces;
    ASSERT_TRUE(kernel::api_get_faces(body.get(), faces).ok());
    ASSERT_EQ(faces.count(), 1);
    auto* face = static_cast<kernel::FACE*>(faces[0]);
    // Covering uses the wire up: the body ends with a face in its place, not with both.
    EXPECT_EQ(kernel_test::countOf(body.get(), kernel::api_get_wires), 0);
    EXPECT_EQ(face->sense(), c.sense);
    EXPECT_EQ(face->sides(), c.direction ? kernel::SINGLE_SIDED : kernel::DOUBLE_SIDED);
    EXPECT_EQ(face->cont(), kernel::BOTH_OUTSIDE);
    kernel::ENTITY_LIST problems;
    ASSERT_TRUE(kernel::api_check_entity(body.get(), &problems).ok());
    EXPECT_TRUE(problems.empty());
    double volume = 0, area = 0;
    ASSERT_TRUE(kernel::api_body_mass(body.get(), volume, area).ok());
    EXPECT_NEAR(area, c.area, 1e-6 * c.area);
}

INSTANTIATE_TEST_SUITE_P(Cover, Covers, ::testing::ValuesIn(kCoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoverWire, NullBodyGivesNothing) {
    const Point3 up{0, 0, 1};
    EXPECT_EQ(coverPlanarWire(nullptr, &up), CoverNothing);
}

TEST_F(CoverWire, OnlyTheFirstWireIsCovered) {
    THolder<kernel::BODY, CDeleteEntity> body(makePolygonWire(kSquare));
    kernel::BODY* other = makeCircleWire(1, 5);
    kernel::WIRE* second = other->wire();
    // The wire is taken off its body before that body is deleted, so that it survives to be hung
    // behind the first wire. Its owner is set by hand for the same reason.
    other->set_wire(nullptr);
    kernel::api_del_entity(other);
    body.get()->wire()->set_next(second);
    second->set_owner(body.get());
    EXPECT_EQ(coverPlanarWire(body.get(), nullptr), CoverDone);
    // The first wire has gone into the face, and the one behind it has moved up to be the body's
    // first.
    EXPECT_EQ(body.get()->wire(), second);
    EXPECT_EQ(kernel_test::countOf(body.get(), kernel::api_get_faces), 1);
}

// Collects addresses, so a vertex shared by several edges counts once and two sets can be compared
// for shared vertices.
std::set<kernel::VERTEX*> verticesOf(kernel::ENTITY* e) {
    kernel::ENTITY_LIST list;
    kernel::api_get_vertices(e, list);
    std::set<kernel::VERTEX*> out;
    for (kernel::ENTITY* v : list)
        out.insert(static_cast<kernel::VERTEX*>(v));
    return out;
}

TEST_F(CoverWire, FreeEdgeCopiesShareNothingAndLeaveTheWire) {
    THolder<kernel::BODY, CDeleteEntity> wire(kernel_test::makeWireBody());
    const std::string before = kernel_test::saveText(wire.get());
    const std::set<kernel::VERTEX*> wireVertices = verticesOf(wire.get());
    std::vector<kernel::EDGE*> out(1, nullptr); // what the caller had stays
    copyFreeEdges(wire.get(), out);
    // One entry was there before, so three copies were appended behind it.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], nullptr);
    std::set<kernel::VERTEX*> seen;
    for (std::size_t i = 1; i < out.size(); ++i) {
        kernel::EDGE* e = out[i];
        EXPECT_EQ(e->coedge(), nullptr);
        EXPECT_EQ(kernel::owning_body(e), nullptr);
        for (kernel::VERTEX* v : {e->start(), e->end()}) {
            // The insert fails if a vertex was seen before, which catches copies that share a
            // corner as well as a copy with one vertex at both ends.
            EXPECT_TRUE(seen.insert(v).second);
            EXPECT_FALSE(wireVertices.count(v));
            EXPECT_EQ(v->edge(), e);
        }
        EXPECT_NE(e->geometry(), nullptr);
    }
    EXPECT_EQ(kernel_test::saveText(wire.get()), before);
    // The copies belong to no body, so deleting the wire would not reach them.
    for (std::size_t i = 1; i < out.size(); ++i)
        deleteEntity(out[i]);
}

TEST_F(CoverWire, FailedCopyLeavesTheVectorAsItWas) {
    std::vector<kernel::EDGE*> out(2, nullptr);
    EXPECT_THROW(copyFreeEdges(nullptr, out), std::exception);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(lastErrorCode, kernel::err::NullArgument);
}

TEST_F(CoverWire, DeleteEntityOfNullDoesNothingAndOfADeadOneThrows) {
    deleteEntity(nullptr);
    EXPECT_EQ(lastErrorCode, 0);
    kernel::BODY* b = kernel_test::makeBlock(0, 0, 0, 1, 1, 1);
    deleteEntity(b);
    // The second call passes a pointer whose entity is already gone; it must end in an exception
    // and the NotAlive code.
    EXPECT_THROW(deleteEntity(b), std::exception);
    EXPECT_EQ(lastErrorCode, kernel::err::NotAlive);
}

} // namespace
