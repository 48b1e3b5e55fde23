// The region test: flat bodies whose faces share one plane and one facing
// direction, within resabs, and everything that falls just outside that.
#include "ACIS/AsIsRegion.h"
#include "ACIS/AsKernelStart.h"
#include "kernel_testing/TestBodies.h"

#include <kernel/Api.h>
#include <kernel/Geometry.h>
#include <kernel/Topology.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace {

struct Plane {
    kernel::SPAposition root;
    kernel::SPAvector normal;
};

// One shell of faces, each on its own plane; the test needs no loops.
kernel::BODY* planarBody(const std::vector<Plane>& planes) {
    // The FACE constructor takes the next face, so the chain is built from the back: the last
    // plane gets a null successor and planes[0] ends up as the shell's first face. Normals need
    // not have unit length in the tables, since each is normalised here.
    kernel::FACE* first = nullptr;
    for (auto p = planes.rbegin(); p != planes.rend(); ++p)
        first = new kernel::FACE(nullptr, first, new kernel::PLANE(p->root, kernel::normalise(p->normal)));
    return new kernel::BODY(new kernel::LUMP(new kernel::SHELL(first)));
}

// A face on the plane z = 0 followed by the given face.
kernel::BODY* withSecondFace(kernel::FACE* second) {
    kernel::BODY* b = planarBody({{{0, 0, 0}, {0, 0, 1}}});
    // The shell was built around one face, so the link to the second face and its pointer back to
    // the shell are both set by hand.
    b->lump()->shell()->face()->set_next(second);
    second->set_shell(b->lump()->shell());
    return b;
}

struct RegionCase {
    const char* name;
    std::function<kernel::BODY*()> make;
    bool region;
    friend std::ostream& operator<<(std::ostream& os, const RegionCase& c) { return os << c.name; }
};

const double res = 1e-6; // the kernel's resabs as the bridge starts it

// Bodies are given as functions because the table is initialised before SetUp has started the
// kernel; each test then builds its own.
const RegionCase kRegionCases[] = {
    {"no_faces", [] { return new kernel::BODY(); }, true},
    {"wire_body", kernel_test::makeWireBody, true},
    {"one_plane",
     [] {
         return planarBody({{{0, 0, 3}, {0, 0, 1}}});
     },
     true},
    {"coplanar_faces",
     [] {
         return planarBody({{{0, 0, 3}, {0, 0, 1}}, {{5, -7, 3}, {0, 0, 1}}});
     },
     true},
    {"coplanar_opposite_normals",
     [] {
         return planarBody({{{0, 0, 3}, {0, 0, 1}}, {{5, -7, 3}, {0, 0, -1}}});
     },
     false},
    {"parallel_planes",
     [] {
         return planarBody({{{0, 0, 3}, {0, 0, 1}}, {{0, 0, 4}, {0, 0, 1}}});
     },
     false},
    {"root_within_resabs",
     [] {
         // Half of resabs along the normal, 3.0000005 against 3, still counts as the same plane.
         // The shift by (1, 1) lies within the plane and must not matter.
         return planarBody({{{0, 0, 3}, {0, 0, 1}}, {{1, 1, 3 + res / 2}, {0, 0, 1}}});
     },
     true},
    {"root_two_resabs_off",
     [] {
         return planarBody({{{0, 0, 3}, {0, 0, 1}}, {{1, 1, 3 + 2 * res}, {0, 0, 1}}});
     },
     false},
    {"slightly_tilted",
     [] {
         // The roots coincide, so direction alone decides: normalised, the second normal is about
         // (0, 0.01, 0.99995).
         return planarBody({{{0, 0, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 0.01, 1}}});
     },
     false},
    {"face_without_surface", [] { return withSecondFace(new kernel::FACE()); }, false},
    {"block", [] { return kernel_test::makeBlock(0, 0, 0, 1, 1, 1); }, false},
    {"curved_first_face", [] { return kernel_test::makeSphere(1); }, false},
    {"curved_later_face",
     [] {
         // The first face is planar here, so looking at the first surface alone would give the
         // wrong answer.
         return withSecondFace(new kernel::FACE(nullptr, nullptr, new kernel::SPHERE({0, 0, 0}, 1)));
     },
     false},
};

class IsRegion : public ::testing::TestWithParam<RegionCase> {
protected:
    void SetUp() override { acis_bridge::startModelerKernel(); }
    void TearDown() override { acis_bridge::stopModelerKernel(); }
};

TEST_P(IsRegion, AnswersForTheBody) {
    kernel::BODY* body = GetParam().make();
    // EXPECT rather than ASSERT, so that a wrong answer does not skip the deletion, which has to
    // happen before TearDown stops the kernel.
    EXPECT_EQ(isRegion(body), GetParam().region);
    kernel::api_del_entity(body);
}

INSTANTIATE_TEST_SUITE_P(Bodies, IsRegion, ::testing::ValuesIn(kRegionCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
