// The sign of a closed solid in the geometric check: inside-out solids are
// caught whether the quick ray test decides or the volume does, and sound
// ones pass, voids included.
#include "kernel_occt/BodyCheck.h"
#include "kernel/Api.h"
#include "kernel/Outcome.h"
#include "kernel/Polyhedron.h"
#include "kernel/Topology.h"
#include "kernel_occt/Boolean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

using namespace kernel;

namespace {

using Faces = std::vector<std::vector<int>>;

// An axis-aligned box's corners from index first on, and its faces
// counter-clockwise seen from outside (or, inwards, the other way round).
void addBox(std::vector<SPAposition>& points, Faces& faces, SPAposition lo, SPAposition hi, bool inwards) {
    const int o = int(points.size());
    for (double z : {lo.z(), hi.z()})
        for (auto [x, y] : {std::pair{lo.x(), lo.y()}, {hi.x(), lo.y()}, {hi.x(), hi.y()}, {lo.x(), hi.y()}})
            points.emplace_back(x, y, z);
    const Faces box = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (std::vector<int> f : box) {
        for (int& i : f)
            i += o;
        if (inwards)
            std::reverse(f.begin(), f.end());
        faces.push_back(f);
    }
}

BODY* box(SPAposition lo, SPAposition hi, bool inwards) {
    std::vector<SPAposition> points;
    Faces faces;
    addBox(points, faces, lo, hi, inwards);
    return make_polyhedron(points, faces);
}

// A cube with a cubic void, the void's faces turned the wrong way (into
// the material) when asked.
BODY* cubeWithVoid(bool voidInwards) {
    BODY* outer = box({0, 0, 0}, {10, 10, 10}, false);
    BODY* inner = box({3, 3, 3}, {6, 6, 6}, false);
    if (!api_boolean(inner, outer, BoolOp::Subtract).ok())
        return outer;
    SHELL* second = outer->lump() && outer->lump()->shell() ? outer->lump()->shell()->next() : nullptr;
    if (voidInwards && second)
        for (FACE* f = second->face(); f; f = f->next())
            f->set_sense(f->sense() == FORWARD ? REVERSED : FORWARD);
    return outer;
}

int shellsOf(BODY* b) {
    int n = 0;
    for (SHELL* s = b->lump() ? b->lump()->shell() : nullptr; s; s = s->next())
        ++n;
    return n;
}

struct SignCase {
    const char* name;
    std::function<BODY*()> make;
    int shells;
    int expected; // 0: no problem
    friend std::ostream& operator<<(std::ostream& os, const SignCase& c) { return os << c.name; }
};

const SignCase kSignCases[] = {
    {"cube",
     [] {
         return box({0, 0, 0}, {10, 10, 10}, false);
     },
     1, 0},
    {"inside_out_cube",
     [] {
         return box({0, 0, 0}, {10, 10, 10}, true);
     },
     1, err::FacesInward},
    // Thinner than the rays' step off the face: the volume decides.
    {"thin_slab",
     [] {
         return box({0, 0, 0}, {100, 100, 0.005}, false);
     },
     1, 0},
    {"inside_out_thin_slab",
     [] {
         return box({0, 0, 0}, {100, 100, 0.005}, true);
     },
     1, err::FacesInward},
    {"cube_with_void", [] { return cubeWithVoid(false); }, 2, 0},
    {"cube_with_inside_out_void", [] { return cubeWithVoid(true); }, 2, err::FacesInward},
};

class SolidSign : public ::testing::TestWithParam<SignCase> {};

TEST_P(SolidSign, InsideOutIsCaught) {
    BODY* body = GetParam().make();
    ASSERT_EQ(shellsOf(body), GetParam().shells);
    std::vector<BodyProblem> problems;
    ASSERT_TRUE(api_check_body_geometry(body, problems, BodyCheckLevel::Quick).ok());
    if (GetParam().expected == 0) {
        EXPECT_TRUE(problems.empty()) << problems.front().code << " " << problems.front().text;
    } else {
        ASSERT_FALSE(problems.empty());
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [](const BodyProblem& p) { return p.code == GetParam().expected; }))
            << problems.front().code << " " << problems.front().text;
    }
    api_del_entity(body);
}

INSTANTIATE_TEST_SUITE_P(Cases, SolidSign, ::testing::ValuesIn(kSignCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
