// Seeded pairs of curved and foreign bodies placed across seams, poles and
// apexes, and the identities their booleans must keep. Every operation either
// gives a result that passes the checks or refuses with an error number; a
// result that breaks an identity or a check is counted as wrong.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kernel {
class BODY;
}

namespace kernel_test {

enum class Family { Sphere, Torus, Cylinder, Cone, BlendedBox, Fixture };

struct PropertyOptions {
    std::uint64_t seed = 1;
    int pairs = 50;
    // The first body of each pair; the second is drawn from every family.
    std::vector<Family> first;
    // Solids from these SAT files join the draw (files that are no single
    // sound solid are left out).
    std::vector<std::string> fixtureFiles;
    bool meshes = true;
    // When not empty, the operands of each pair with a wrong result are
    // written there as pair<n>-a.sat and pair<n>-b.sat.
    std::string dumpFolder;
};

struct PropertyReport {
    int pairs = 0;
    int operations = 0;
    int refused = 0;
    std::map<int, int> refusedByError;
    std::vector<std::string> wrong; // one line per wrong result, reported as success
    std::vector<std::string> refusals;
    // Meshes that enclose the right volume with no gap but where triangles
    // fold over one another (edges used twice in one direction).
    std::vector<std::string> meshFolds;
    double refusedShare() const { return operations ? double(refused) / operations : 0; }
};

PropertyReport runBooleanProperties(const PropertyOptions& options);

// A cone from radius r at z = 0 to its apex at z = height, whose side face
// closes at the apex with no edge there, as other writers store it.
kernel::BODY* pointedCone(double r, double height);

} // namespace kernel_test
