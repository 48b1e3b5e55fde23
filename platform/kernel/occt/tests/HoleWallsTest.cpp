// Cylinder faces between two whole circles (pins, holes) become engine faces
// with their seam made directly: the shape is valid and measures right,
// faces that are no such wall are converted as before, and a wall whose
// loops run the wrong way is still found by the check.
#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_occt/BodyCheck.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

using namespace kernel;

namespace {

BODY* throughHole() {
    BODY* block = kernel_test::makeBlock(-5, -5, 0, 5, 5, 5);
    BODY* pin = kernel_test::makeCylinder(2, 10);
    if (!api_apply_transf(pin, translate_transf(SPAvector(0, 0, -2))).ok() ||
        !api_boolean(pin, block, BoolOp::Subtract).ok())
        return nullptr;
    return block;
}

BODY* flippedWall() {
    BODY* pin = kernel_test::makeCylinder(2, 5);
    for (FACE* f = pin->lump()->shell()->face(); f; f = f->next())
        if (!is_PLANE(f->geometry()))
            f->set_sense(f->sense() == FORWARD ? REVERSED : FORWARD);
    return pin;
}

struct WallCase {
    const char* name;
    std::function<BODY*()> make;
    double volume; // negative: the check must find a problem
    friend std::ostream& operator<<(std::ostream& os, const WallCase& c) { return os << c.name; }
};

const WallCase kWallCases[] = {
    {"pin", [] { return kernel_test::makeCylinder(2, 5); }, 20 * M_PI},
    {"through_hole", throughHole, 500 - 20 * M_PI},
    // Not a cylinder: the face fix makes its seam as ever.
    {"cone", [] { return kernel_test::makeCone(2, 1, 5); }, M_PI * 5 / 3 * (4 + 2 + 1)},
    {"wall_facing_in", flippedWall, -1},
};

class HoleWalls : public ::testing::TestWithParam<WallCase> {};

TEST_P(HoleWalls, ConvertValidAndMeasureRight) {
    BODY* body = GetParam().make();
    ASSERT_NE(body, nullptr);
    std::vector<BodyProblem> problems;
    ASSERT_TRUE(api_check_body_geometry(body, problems).ok());
    if (GetParam().volume < 0) {
        EXPECT_FALSE(problems.empty());
    } else {
        EXPECT_TRUE(problems.empty()) << problems.front().code << " " << problems.front().text;
        double volume = 0, area = 0;
        ASSERT_TRUE(api_body_mass(body, volume, area).ok());
        EXPECT_NEAR(volume, GetParam().volume, 1e-6 * GetParam().volume);
    }
    api_del_entity(body);
}

INSTANTIATE_TEST_SUITE_P(Cases, HoleWalls, ::testing::ValuesIn(kWallCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
