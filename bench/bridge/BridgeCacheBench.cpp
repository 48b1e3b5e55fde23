// A lookup that hits the body cache against the restore it saves, on a body
// whose SAT text is about 1 MB. The hit should be at least 100 times faster.
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/CAsCache.h"
#include "ACIS/CAsViewer.h"
#include "TestBodies.h"

#include <kernel/Kernel.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// About 1 MB of SAT text.
const CDbAcisEntityData& largeEntity() {
    // Built once, on the first call and ahead of the timed loops, so both benchmarks work on the
    // same record.
    static const CDbAcisEntityData entity = [] {
        kernel::api_start_modeller(0);
        TAutoPtr<kernel::BODY, CDeleteEntity> body(makeTestBody(1));
        std::size_t perFace = 0;
        {
            // The difference between the texts of a one-face and a two-face body gives the cost of
            // one more face, without the fixed part that both share.
            std::size_t one = 0, two = 0;
            // Only the length is wanted; the returned array belongs to the caller and is deleted
            // at once.
            delete[] saveBodyToSat(body.get(), &one);
            TAutoPtr<kernel::BODY, CDeleteEntity> pair(makeTestBody(2));
            delete[] saveBodyToSat(pair.get(), &two);
            perFace = two - one;
        }
        // At 2000 bytes a face this gives 1048576 / 2000 = 524 faces. The fallback of 100 avoids a
        // division by zero.
        int faces = int((1u << 20) / (perFace ? perFace : 100));
        body.reset(makeTestBody(faces));
        std::size_t length = 0;
        TAutoPtr<char, TDeleteArray<char>> text(saveBodyToSat(body.get(), &length));
        return CDbAcisEntityData(std::string(text.get(), length), CDbAcisEntityData::Solid);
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

} // namespace

BENCHMARK_MAIN();
