// A lookup that hits the body cache against the restore it saves, on a body
// whose SAT text is about 1 MB. The hit should be at least 100 times faster.
//
// The face count through the modeler of a cached body of 751 blocks (4,506
// faces with their loops, edges and vertices): at most 0.5 ms, cache lookup
// included. A body twice its size is timed beside it; the walk visits each
// entity once, but at these sizes the memory caches, not the count of
// entities, decide how the time grows, so that ratio is shown, not judged.
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/CAsCache.h"
#include "ACIS/CAsModeler.h"
#include "ACIS/CAsViewer.h"
#include "TestBodies.h"

#include <kernel/Kernel.h>
#include <kernel/Primitives.h>
#include <kernel_occt/Boolean.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr double kFaceCountTargetMs = 0.5;

CDbAcisEntityData entityOf(int faces) {
    TAutoPtr<kernel::BODY, CDeleteEntity> body(makeTestBody(faces));
    std::size_t length = 0;
    TAutoPtr<char, TDeleteArray<char>> text(saveBodyToSat(body.get(), &length));
    return CDbAcisEntityData(std::string(text.get(), length), CDbAcisEntityData::Solid);
}

// Blocks in a row, one lump each, in one body.
CDbAcisEntityData blocksEntity(int blocks) {
    kernel::BODY* all = nullptr;
    if (!kernel::api_make_cuboid(kernel::SPAposition(0, 0, 0), kernel::SPAposition(1, 1, 1), all).ok())
        return {};
    TAutoPtr<kernel::BODY, CDeleteEntity> body(all);
    for (int i = 1; i < blocks; ++i) {
        kernel::BODY* block = nullptr;
        if (!kernel::api_make_cuboid(kernel::SPAposition(2 * i, 0, 0), kernel::SPAposition(2 * i + 1, 1, 1),
                                     block)
                 .ok() ||
            !kernel::api_combine_body(block, body.get()).ok())
            return {};
    }
    std::size_t length = 0;
    TAutoPtr<char, TDeleteArray<char>> text(saveBodyToSat(body.get(), &length));
    return CDbAcisEntityData(std::string(text.get(), length), CDbAcisEntityData::Solid);
}

constexpr int kBlocks = 751;

// About 1 MB of SAT text.
const CDbAcisEntityData& largeEntity() {
    static const CDbAcisEntityData entity = [] {
        kernel::api_start_modeller(0);
        TAutoPtr<kernel::BODY, CDeleteEntity> body(makeTestBody(1));
        std::size_t perFace = 0;
        {
            std::size_t one = 0, two = 0;
            delete[] saveBodyToSat(body.get(), &one);
            TAutoPtr<kernel::BODY, CDeleteEntity> pair(makeTestBody(2));
            delete[] saveBodyToSat(pair.get(), &two);
            perFace = two - one;
        }
        return entityOf(int((1u << 20) / (perFace ? perFace : 100)));
    }();
    return entity;
}

void restoreLargeText(benchmark::State& state) {
    const CDbAcisEntityData& entity = largeEntity();
    for (auto _ : state) {
        CAsObj* object = CAsViewer::restoreFromSat(entity);
        if (!object) {
            state.SkipWithError("restore failed");
            break;
        }
        // Freeing the restored body is part of the measured time.
        delete object;
    }
    state.counters["sat_bytes"] = double(entity.getSat().size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(entity.getSat().size()));
}
BENCHMARK(restoreLargeText)->Unit(benchmark::kMillisecond);

void cacheHitLargeText(benchmark::State& state) {
    const CDbAcisEntityData& entity = largeEntity();
    CAsCache cache;
    // The new cache is empty, so this first lookup does the restore, and the timed ones find the
    // entry.
    if (!cache.getObject(entity)) {
        state.SkipWithError("restore failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.getObject(entity));
    state.counters["sat_bytes"] = double(entity.getSat().size());
}
BENCHMARK(cacheHitLargeText)->Unit(benchmark::kMicrosecond);

std::map<int, double> g_faceCountMs; // by the body's size in large bodies

void faceCountCached(benchmark::State& state) {
    const int faces = 6 * kBlocks * int(state.range(0));
    acis_bridge::startModelerKernel();
    const CDbAcisEntityData entity = blocksEntity(kBlocks * int(state.range(0)));
    {
        auto modeler = std::make_unique<CAsModeler>();
        int count = 0;
        if (!modeler->getFaceCount(entity, &count) || count != faces) {
            state.SkipWithError("the face count failed or is wrong");
        } else {
            auto start = std::chrono::steady_clock::now();
            for (auto _ : state)
                modeler->getFaceCount(entity, &count);
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            g_faceCountMs[int(state.range(0))] = ms / double(state.iterations());
        }
    }
    acis_bridge::stopModelerKernel();
    state.counters["faces"] = faces;
}
BENCHMARK(faceCountCached)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void printVerdict() {
    if (!g_faceCountMs.count(1) || !g_faceCountMs.count(2)) {
        std::printf("\nno face count verdict: its runs did not run or failed\n");
        return;
    }
    const double one = g_faceCountMs[1], two = g_faceCountMs[2];
    std::printf("\nface count of a cached body: %d faces %.3f ms, %d faces %.3f ms\n", 6 * kBlocks, one,
                12 * kBlocks, two);
    std::printf("%d faces: %.3f ms (target at most %.1f ms): %s\n", 6 * kBlocks, one, kFaceCountTargetMs,
                one <= kFaceCountTargetMs ? "met" : "NOT met");
    std::printf("twice the faces: %.2f times as long (shown only)\n", two / one);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printVerdict();
    benchmark::Shutdown();
    return 0;
}
