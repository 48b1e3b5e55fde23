// The long run of the seeded boolean pairs: thousands of pairs of curved and
// foreign bodies, every result right or refused. Usage:
//   bench_bool_properties [pairs] [seed] [dump folder]
// Targets: no wrong result reported as success; under 2% of the operations
// refused.
#include "BooleanProperties.h"

#include "ACIS/AsKernelStart.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace kernel_test;

// Runs the pairs between starting and stopping the kernel, prints each wrong result and refusal,
// then judges both targets. The exit code carries the verdict, so a script can rely on it without
// reading the output.
int main(int argc, char** argv) {
    // Text that is not a number gives 0 here, not the default of 2000.
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 2000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    acis_bridge::startModelerKernel();
    PropertyOptions options;
    options.seed = seed;
    options.pairs = pairs;
    if (argc > 3)
        options.dumpFolder = argv[3];
    for (const auto& entry : std::filesystem::directory_iterator(FIXTURE_ROOT "/sat"))
        if (entry.path().extension() == ".sat")
            options.fixtureFiles.push_back(entry.path().string());
    // Directory iteration has no specified order; sorting gives the same seed the same list of
    // fixtures on every machine.
    std::sort(options.fixtureFiles.begin(), options.fixtureFiles.end());
    const auto start = std::chrono::steady_clock::now();
    const PropertyReport report = runBooleanProperties(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& w : report.wrong)
        std::printf("WRONG %s\n", w.c_str());
    for (const std::string& r : report.refusals)
        std::printf("refused %s\n", r.c_str());
    for (const auto& [code, count] : report.refusedByError)
        std::printf("refused with %d: %d\n", code, count);
    // The share is a fraction, so 0.0195 prints as 1.95%. Folded meshes are shown here but count
    // towards neither target.
    std::printf("%d pairs, %d operations in %.1f s; %d refused (%.2f%%), %zu wrong, %zu meshes with folds\n",
                report.pairs, report.operations, seconds, report.refused, 100 * report.refusedShare(),
                report.wrong.size(), report.meshFolds.size());
    // The limit is strict: a share of 0.0195 meets it, exactly 0.02 does not. A single wrong
    // result fails the run whatever the share.
    const bool noWrong = report.wrong.empty(), fewRefused = report.refusedShare() < 0.02;
    std::printf("target: no wrong result: %s\n", noWrong ? "met" : "NOT met");
    std::printf("target: under 2%% refused: %s\n", fewRefused ? "met" : "NOT met");
    acis_bridge::stopModelerKernel();
    return noWrong && fewRefused ? 0 : 1;
}
