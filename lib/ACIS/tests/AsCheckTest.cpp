// The entity check as the host asks for it: every problem of a body the
// host holds comes back as a line, whatever the environment names as the
// temporary folder.
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/CAsModeler.h"
#include "kernel_testing/TestBodies.h"

#include <kernel/Api.h>
#include <kernel/Topology.h>

#include <testing/TempHome.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

using kernel::SPAposition;
using Type = CDbAcisEntityData::EType;

namespace {

std::string textOf(kernel::BODY* body) {
    std::size_t length = 0;
    char* text = saveBodyToSat(body, &length);
    std::string out(text, length);
    delete[] text;
    kernel::api_del_entity(body);
    return out;
}

const std::vector<SPAposition> kCube = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                        {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
const std::vector<std::vector<int>> kCubeFaces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                  {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

struct CheckCase {
    const char* name;
    std::function<std::string()> sat;
    const char* expected; // a piece of some line of the report
    friend std::ostream& operator<<(std::ostream& os, const CheckCase& c) { return os << c.name; }
};

// A body the operations no longer make: a tube swept round a bend of
// radius 2 with a profile of radius 3, saved when sweeps still handed it out.
std::string tightBendTube() {
    std::ifstream in(ACIS_TEST_DATA "/tight-bend-tube.sat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const CheckCase kCheckCases[] = {
    {"open_shell",
     [] {
         std::vector<std::vector<int>> faces(kCubeFaces.begin(), kCubeFaces.end() - 1);
         return textOf(kernel::make_polyhedron(kCube, faces));
     },
     "not closed"},
    {"flipped_face",
     [] {
         kernel::BODY* b = kernel::make_polyhedron(kCube, kCubeFaces);
         b->lump()->shell()->face()->set_sense(kernel::REVERSED);
         return textOf(b);
     },
     "inwards"},
    {"wedge_corner_off_its_plane",
     [] {
         // The top face's plane runs through three of its corners; the fourth
         // is far off it.
         std::vector<SPAposition> p = kCube;
         p[6] = SPAposition(1, 1, 6);
         return textOf(kernel::make_polyhedron(p, kCubeFaces));
     },
     "off"},
    {"inside_out_tetrahedron",
     [] {
         std::vector<SPAposition> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
         return textOf(kernel::make_polyhedron(p, {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}}));
     },
     "inside out"},
    {"tube_folded_through_itself", tightBendTube, "intersect each other"},
};

class CheckEntity : public ::testing::TestWithParam<CheckCase> {
protected:
    void SetUp() override { acis_bridge::startModelerKernel(); }
    void TearDown() override {
        modeler.cache().clear();
        acis_bridge::stopModelerKernel();
    }
    CAsModeler modeler;
};

TEST_P(CheckEntity, ReportsTheProblemAsALine) {
    testing_support::TempHome home;
    const CDbAcisEntityData in(GetParam().sat(), Type::Solid);
    ASSERT_FALSE(in.getSat().empty());
    std::vector<std::string> lines;
    ASSERT_EQ(modeler.checkEntity(in, &lines), 1) << "error " << modeler.lastError();
    ASSERT_FALSE(lines.empty());
    bool found = false;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.back(), '\n');
        found = found || line.find(GetParam().expected) != std::string::npos;
    }
    EXPECT_TRUE(found) << lines.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckEntity, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets a variable for the scope, or clears it, and puts it back after.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentValue() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(CheckEntityFolder, WorksWithNoTemporaryFolderNamed) {
    acis_bridge::startModelerKernel();
    {
        CAsModeler modeler;
        EnvironmentValue temp("temp", nullptr), tmp("tmp", nullptr), tmpdir("TMPDIR", nullptr),
            upperTmp("TMP", nullptr), upperTemp("TEMP", nullptr);
        const CDbAcisEntityData in(textOf(kernel::make_polyhedron(kCube, kCubeFaces)), Type::Solid);
        std::vector<std::string> lines;
        EXPECT_EQ(modeler.checkEntity(in, &lines), 1) << "error " << modeler.lastError();
        EXPECT_TRUE(lines.empty());
        modeler.cache().clear();
    }
    acis_bridge::stopModelerKernel();
}

} // namespace
