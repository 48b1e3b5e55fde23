// Booleans on many seeded pairs of curved and foreign bodies placed across
// seams, poles and apexes: every result keeps the volume identities, passes
// the geometric check and meshes watertight and outward, or the operation is
// refused with an error number. A longer run is bench/bool's property command.
#include "BooleanProperties.h"

#include "testing/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>

using namespace kernel_test;

namespace {

struct FamilyCase {
    const char* name;
    Family family;
    std::uint64_t seed;
    friend std::ostream& operator<<(std::ostream& os, const FamilyCase& c) { return os << c.name; }
};

const FamilyCase kFamilies[] = {
    {"sphere", Family::Sphere, 11},          {"torus", Family::Torus, 12},
    {"cylinder", Family::Cylinder, 13},      {"cone", Family::Cone, 14},
    {"blended_box", Family::BlendedBox, 15}, {"sat_fixture", Family::Fixture, 16},
};

std::vector<std::string> satFixtures() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(testing_support::fixture("sat")))
        if (entry.path().extension() == ".sat")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

class BooleanProperties : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(BooleanProperties, ResultsAreRightOrRefused) {
    PropertyOptions options;
    options.seed = GetParam().seed;
    options.pairs = 20;
    options.first = {GetParam().family};
    options.fixtureFiles = satFixtures();
    if (const char* folder = std::getenv("BOOLEAN_PROPERTY_DUMP"))
        options.dumpFolder = folder;
    const PropertyReport report = runBooleanProperties(options);
    EXPECT_EQ(report.pairs, options.pairs);
    for (const std::string& w : report.wrong)
        ADD_FAILURE() << w;
    // A check that refused everything would pass the identities trivially.
    EXPECT_LT(report.refusedShare(), 0.1);
    std::cout << GetParam().name << ": " << report.pairs << " pairs, " << report.operations << " operations, "
              << report.refused << " refused\n";
    for (const std::string& r : report.refusals)
        std::cout << "  refused " << r << "\n";
    for (const std::string& f : report.meshFolds)
        std::cout << "  mesh fold " << f << "\n";
}

INSTANTIATE_TEST_SUITE_P(Pairs, BooleanProperties, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
