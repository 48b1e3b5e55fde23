// A unite through the bridge, as the host asks for it, against OpenCASCADE's
// own fuse of the same two solids in the same run. Targets: the bridge's
// unite of two cached bodies within 1.5x of the bare fuse's time (moonshot
// 1.2x), and its peak heap growth within 2x of the bare fuse's. The bare
// fuse is the engine's boolean alone: no unifier after it (the fuse followed
// by the unifier is timed beside it for comparison only), no count or copy
// of its result in its timing.
//
// The bridge's unite covers the lookup of both bodies in the cache, the
// conversion to OCCT, the fuse, the conversion back, the transfer of the
// colour attributes, the SAT save of the result and its entry in the cache.
// Both records are restored into the cache and picked once (as the host
// picks the solids it unites, which converts them to OCCT) before every
// iteration, outside the timing. The time verdict comes from the side-by-side
// run, which takes turns between the two on the thread's CPU clock; it also
// times a unite that restores and converts both bodies first, for
// comparison only.
//
// Peak memory: the highest heap growth of one more operation after the
// timed ones (so that one-off initialisation is not counted), counted at
// malloc; for the bridge it includes the result's SAT text and cache entry.
//
// Run: build/default/bench/bool/bench_bool
#include "HeapPeak.h"
#include "OcctFuse.h"
#include "Plates.h"
#include "kernel_testing/TestBodies.h"

#include "ACIS/AsSatStream.h"
#include "ACIS/CAsViewer.h"

#include <host/CModeler.h>
#include <kernel/Kernel.h>
#include <kernel_occt/Boolean.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using bench_bool::HeapPeak;
using bench_bool::Plate;

constexpr double kTimeTarget = 1.5;
constexpr double kTimeMoonshot = 1.2;
constexpr double kPeakTarget = 2.0;
constexpr int kBlankColour = 1;
constexpr int kToolColour = 5;

// ---- the bridge as the host reaches it

CModeler* loadModeler() {
    // Already in the process (the bodies below are built with its kernel);
    // the host's way in all the same: by path, then the export by name.
    void* library = dlopen(BRIDGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error(dlerror());
    auto create = reinterpret_cast<CModeler* (*)()>(dlsym(library, "createModeler"));
    CModeler* modeler = create ? create() : nullptr;
    if (!modeler)
        throw std::runtime_error("the bridge gave no modeler");
    return modeler;
}

struct DeleteBody {
    void operator()(kernel::BODY* b) const { kernel::api_del_entity(b); }
};
using BodyPtr = std::unique_ptr<kernel::BODY, DeleteBody>;

BodyPtr kernelPlate(const Plate& p) {
    using namespace kernel;
    BodyPtr plate(kernel_test::makeBlock(p.x0, p.y0, p.z0, p.x1, p.y1, p.z1));
    for (const bench_bool::Hole& h : p.holes) {
        BodyPtr pin(kernel_test::makeCylinder(p.radius, h.length));
        // The cylinder stands on z; turn z onto the hole's axis.
        SPAvector z(0, 0, 1), axis(h.dx, h.dy, h.dz);
        SPAvector turn = z * axis;
        SPAtransf place;
        if (turn.len() > 1e-12)
            place = rotate_transf(std::acos(std::clamp(z % axis, -1.0, 1.0)), turn);
        else if (z % axis < 0)
            place = rotate_transf(M_PI, SPAvector(1, 0, 0));
        place = place * translate_transf(SPAvector(h.x, h.y, h.z));
        if (!api_apply_transf(pin.get(), place).ok() ||
            !api_boolean(pin.get(), plate.get(), BoolOp::Subtract).ok())
            throw std::runtime_error("the kernel could not cut a hole");
        pin.release(); // the subtraction consumed it
    }
    return plate;
}

int facesOf(kernel::BODY* body) {
    return kernel_test::countOf(body, kernel::api_get_faces);
}

int facesOf(const CDbAcisEntityData& record) {
    std::unique_ptr<CAsObj> object(CAsViewer::restoreFromSat(record));
    return object ? facesOf(object->getBody()) : -1;
}

// A host record of the plate, coloured by the bridge as the host would.
CDbAcisEntityData hostRecord(CModeler* modeler, const Plate& p, int colour) {
    BodyPtr body = kernelPlate(p);
    std::size_t length = 0;
    std::unique_ptr<char[]> text(saveBodyToSat(body.get(), &length));
    if (!text)
        throw std::runtime_error("the bridge could not save a plate");
    CDbAcisEntityData plain(std::string(text.get(), length), CDbAcisEntityData::Solid), coloured;
    if (!modeler->setColor(plain, colour, &coloured))
        throw std::runtime_error("the bridge could not colour a plate");
    return coloured;
}

struct Setup {
    CModeler* modeler = nullptr;
    CModeler::Entities records; // blank, then tool
    std::unique_ptr<bench_bool::OcctPair> occt;
    std::string error;

    Setup() {
        try {
            modeler = loadModeler();
            records = {hostRecord(modeler, bench_bool::lyingPlate(), kBlankColour),
                       hostRecord(modeler, bench_bool::standingPlate(), kToolColour)};
            modeler->clearCache();
            occt =
                std::make_unique<bench_bool::OcctPair>(bench_bool::lyingPlate(), bench_bool::standingPlate());
            if (facesOf(records[0]) != occt->blankFaces() || facesOf(records[1]) != occt->toolFaces())
                error = "the kernel's plates and OCCT's differ in their faces";
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Both records restored into the bridge's cache, nothing else in it, and
// each picked once as the host picks the solids it is about to unite (which
// gives the bodies their engine shapes).
bool prime(Setup& s) {
    s.modeler->clearCache();
    std::string text;
    for (const CDbAcisEntityData& r : s.records)
        if (!s.modeler->getSatText(r, &text, 700))
            return false;
    // Rays onto the lying plate's top and the standing plate's front, in the
    // host's sense (towards the viewer).
    const Point3 points[2] = {{5, 5, 100}, {20, -100, 45}};
    const Point3 directions[2] = {{0, 0, 1}, {0, -1, 0}};
    for (int i = 0; i < 2; ++i) {
        CModeler::Handles faces;
        if (!s.modeler->pickFaces(s.records[std::size_t(i)], &points[i], &directions[i], 0.1, 0, &faces) ||
            faces.empty())
            return false;
    }
    return true;
}

bool ready(benchmark::State& state, Setup& s) {
    if (!s.error.empty())
        state.SkipWithError(s.error.c_str());
    return s.error.empty();
}

void reportPeak(benchmark::State& state, std::size_t bytes) {
    state.counters["peak_MB"] = double(bytes) / 1e6;
}

// ---- the benchmarks

void BM_BridgeUniteCached(benchmark::State& state) {
    Setup& s = setup();
    if (!ready(state, s))
        return;
    CDbAcisEntityData out;
    for (auto _ : state) {
        state.PauseTiming();
        out.clear();
        bool primed = prime(s);
        state.ResumeTiming();
        if (!primed || !s.modeler->unite(&s.records, &out)) {
            state.SkipWithError("the bridge's unite failed");
            return;
        }
    }
    std::size_t peak = 0;
    out.clear();
    bool measured = prime(s);
    if (measured) {
        HeapPeak heap;
        measured = s.modeler->unite(&s.records, &out);
        peak = heap.peak();
    }
    s.modeler->clearCache();
    if (!measured) {
        state.SkipWithError("the bridge's unite failed");
        return;
    }
    reportPeak(state, peak);
    state.counters["faces"] = facesOf(out);
    state.counters["sat_kB"] = double(out.getSat().size()) / 1e3;
}

void BM_BareOcctFuse(benchmark::State& state) {
    Setup& s = setup();
    if (!ready(state, s))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        s.occt->dropResult();
        state.ResumeTiming();
        if (!s.occt->fuse()) {
            state.SkipWithError("OCCT's fuse failed");
            return;
        }
    }
    s.occt->dropResult();
    std::size_t peak = 0;
    bool ok = false;
    {
        HeapPeak heap;
        ok = s.occt->fuse();
        peak = heap.peak();
    }
    if (!ok) {
        state.SkipWithError("OCCT's fuse failed");
        return;
    }
    reportPeak(state, peak);
    state.counters["faces"] = s.occt->resultFaces();
}

// The bare fuse and the bridge's unite of the cached bodies in turn within
// each iteration, each on the thread's CPU clock, so that a busy machine
// slows both alike: the ratio the time target is judged by. Then a unite
// that restores both bodies first, for what the cache saves.
double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <typename Work> bool timed(double& totalMs, Work&& work) {
    double start = cpuNow();
    bool ok = work();
    totalMs += cpuNow() - start;
    return ok;
}

void BM_SideBySide(benchmark::State& state) {
    Setup& s = setup();
    if (!ready(state, s))
        return;
    CDbAcisEntityData out;
    double fuseMs = 0, simplifiedMs = 0, bridgeMs = 0, restoringMs = 0;
    bool fuseFirst = true;
    auto fuse = [&](double& totalMs, bool simplify) {
        s.occt->dropResult();
        return timed(totalMs, [&] { return s.occt->fuse(simplify); });
    };
    auto unite = [&](double& totalMs) {
        return timed(totalMs, [&] { return s.modeler->unite(&s.records, &out); });
    };
    for (auto _ : state) {
        // Only the parts on the CPU clock count; google benchmark's own
        // clock merely keeps the run going for its minimum time.
        state.PauseTiming();
        out.clear();
        bool ok = prime(s);
        state.ResumeTiming();
        ok = ok &&
             (fuseFirst ? fuse(fuseMs, false) && unite(bridgeMs) : unite(bridgeMs) && fuse(fuseMs, false));
        ok = ok && fuse(simplifiedMs, true);
        state.PauseTiming();
        out.clear();
        s.modeler->clearCache();
        state.ResumeTiming();
        ok = ok && unite(restoringMs);
        if (!ok) {
            state.SkipWithError("a unite failed");
            return;
        }
        fuseFirst = !fuseFirst;
    }
    s.modeler->clearCache();
    s.occt->dropResult();
    double n = double(state.iterations());
    state.counters["fuse_ms"] = fuseMs / n;
    state.counters["simplified_fuse_ms"] = simplifiedMs / n;
    state.counters["bridge_ms"] = bridgeMs / n;
    state.counters["restoring_ms"] = restoringMs / n;
    state.counters["ratio"] = fuseMs > 0 ? bridgeMs / fuseMs : 0;
}

BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareOcctFuse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgeUniteCached)->Unit(benchmark::kMillisecond);

// ---- the verdict, from the last run of each benchmark or the median of its repetitions

class VerdictReporter : public benchmark::ConsoleReporter {
public:
    explicit VerdictReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions, the median stands for them; alone, the run does.
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.error_occurred || !(median || r.run_type == Run::RT_Iteration))
                continue;
            std::map<std::string, double>& values =
                median ? m_medians[r.run_name.function_name] : m_lasts[r.run_name.function_name];
            for (const auto& [name, counter] : r.counters)
                values[name] = counter.value;
        }
    }

    void printVerdict() const {
        double fuseMs = value("BM_SideBySide", "fuse_ms");
        double bridgeMs = value("BM_SideBySide", "bridge_ms");
        double restoringMs = value("BM_SideBySide", "restoring_ms");
        double simplifiedMs = value("BM_SideBySide", "simplified_fuse_ms");
        double fusePeak = value("BM_BareOcctFuse", "peak_MB");
        double bridgePeak = value("BM_BridgeUniteCached", "peak_MB");
        std::printf("\n");
        if (fuseMs > 0 && bridgeMs > 0) {
            std::printf(
                "CPU time per unite, side by side: bridge %.2f ms (restoring both bodies first %.2f ms), "
                "bare fuse %.2f ms, fuse with the unifier %.2f ms\n",
                bridgeMs, restoringMs, fuseMs, simplifiedMs);
            line("time ratio bridge / bare fuse", bridgeMs / fuseMs, kTimeTarget);
            line("time ratio bridge / bare fuse (moonshot)", bridgeMs / fuseMs, kTimeMoonshot);
            if (simplifiedMs > 0)
                std::printf("time ratio bridge / fuse with the unifier: %.2f (shown only)\n",
                            bridgeMs / simplifiedMs);
        } else {
            std::printf("no time verdict: the side-by-side run did not run or failed\n");
        }
        if (fusePeak > 0 && bridgePeak > 0) {
            std::printf("peak heap growth per unite: bridge %.2f MB, bare fuse %.2f MB\n", bridgePeak,
                        fusePeak);
            line("peak ratio bridge / bare fuse", bridgePeak / fusePeak, kPeakTarget);
        } else {
            std::printf("no memory verdict: the bridge's or the bare fuse's run did not run or failed\n");
        }
    }

private:
    using Values = std::map<std::string, std::map<std::string, double>>;

    double value(const std::string& benchmark, const std::string& counter) const {
        for (const Values* from : {&m_medians, &m_lasts}) {
            auto b = from->find(benchmark);
            if (b == from->end())
                continue;
            auto c = b->second.find(counter);
            if (c != b->second.end())
                return c->second;
        }
        return 0;
    }

    static void line(const char* what, double ratio, double target) {
        std::printf("%s: %.2f (target at most %.1f): %s\n", what, ratio, target,
                    ratio <= target ? "met" : "NOT met");
    }

    Values m_medians, m_lasts;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    VerdictReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printVerdict();
    benchmark::Shutdown();
    return 0;
}
