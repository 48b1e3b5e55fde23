// Preview of the largest DWG fixtures, the helper's part and ours side by
// side: the helper's parse (a Node process per drawing) against our JSON
// reading, flattening, drawing into the metafile device and closing the EMF.
// Target: our part takes at most the helper's time. The helper's output is
// read with a cap; peak memory of the helper (children) and of this process
// are reported as counters.
#include "dwg/DwgReader.h"
#include "dwg/Render.h"
#include "draw/RasterDC.h"
#include "emf/Metafile.h"
#include "testing/Fixtures.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// The largest fixture by file size, and the one with the most entities.
const char* kDrawings[] = {"dwg/R2000_Polyline.dwg", "dwg/R2004_ACAD_libereco.dwg", "dwg/R2018_example.dwg"};

double peakKiB(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_maxrss);
}

void HelperParse(benchmark::State& state) {
    auto path = testing_support::fixture(kDrawings[state.range(0)]);
    dwg::ReaderOptions options; // the default cap of 64 MiB applies
    size_t bytes = 0;
    for (auto _ : state) {
        auto json = dwg::runReader(path, options);
        if (!json) {
            state.SkipWithError(json.error().text.c_str());
            return;
        }
        bytes = json.value().size();
    }
    state.SetLabel(kDrawings[state.range(0)]);
    state.counters["json_bytes"] = double(bytes);
    state.counters["helper_peak_KiB"] = peakKiB(RUSAGE_CHILDREN);
}

void OurDrawingAndEmf(benchmark::State& state) {
    auto path = testing_support::fixture(kDrawings[state.range(0)]);
    auto json = dwg::runReader(path);
    if (!json) {
        state.SkipWithError(json.error().text.c_str());
        return;
    }
    size_t emfBytes = 0, items = 0;
    for (auto _ : state) {
        auto drawing = dwg::parseDrawing(json.value());
        dwg::Scene scene = dwg::vectorizeActiveLayout(*drawing.value());
        items = scene.items.size();
        HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, u"Metafile\0");
        dwg::drawScene(dc, scene);
        HENHMETAFILE mf = CloseEnhMetaFile(dc);
        emfBytes = emf::metafileOf(mf)->bytes().size();
        DeleteEnhMetaFile(mf);
    }
    state.SetLabel(kDrawings[state.range(0)]);
    state.counters["primitives"] = double(items);
    state.counters["emf_bytes"] = double(emfBytes);
    state.counters["self_peak_KiB"] = peakKiB(RUSAGE_SELF);
}

void PlayPreview(benchmark::State& state) {
    auto json = dwg::runReader(testing_support::fixture(kDrawings[state.range(0)]));
    if (!json) {
        state.SkipWithError(json.error().text.c_str());
        return;
    }
    auto drawing = dwg::parseDrawing(json.value());
    dwg::Scene scene = dwg::vectorizeActiveLayout(*drawing.value());
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, u"Metafile\0");
    dwg::drawScene(dc, scene);
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    draw::RasterDC target(520, 480);
    RECT all{0, 0, 520, 480};
    for (auto _ : state)
        PlayEnhMetaFile(target.hdc(), mf, &all);
    DeleteEnhMetaFile(mf);
    state.SetLabel(kDrawings[state.range(0)]);
}

BENCHMARK(HelperParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OurDrawingAndEmf)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(PlayPreview)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
