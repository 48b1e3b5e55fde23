// Preview of the largest DWG fixtures, the helper's part and ours side by
// side: the helper's parse (a Node process per drawing) against our JSON
// reading, flattening, drawing into the metafile device and closing the EMF.
// Target: our part takes at most the helper's time. The helper's output is
// read with a cap; peak memory of the helper (children) and of this process
// are reported as counters.
//
// A whole preview (helper, drawing, EMF) against the same preview with the
// helper started as plain `node read-dwg.mjs <drawing>`, in turns, on the
// wall clock (the helper is another process). Target: at most 0.6 of the
// plain start's time, with the same bytes from the helper. The preview's
// start is the product's: from the helper's startup snapshot when it is
// current, the run says whether it was. Both sides run without the caller's
// NODE_ variables, so that work Node does for them counts on neither.
#include "draw/RasterDC.h"
#include "dwg/DwgReader.h"
#include "dwg/Render.h"
#include "emf/Metafile.h"
#include "testing/Fixtures.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

constexpr double kPreviewTarget = 0.6;

// The helper's stdout as a plain start prints it (node found on PATH, no
// options, the helper's environment), read whole; empty when it failed.
std::string plainHelper(const std::filesystem::path& drawing) {
    std::vector<std::string> env = dwg::helperEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string script = (dwg::defaultHelperDir() / "read-dwg.mjs").string(), file = drawing.string();
    std::string node = "node";
    char* argv[] = {node.data(), script.data(), file.data(), nullptr};
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "node", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buf[65536];
    ssize_t got = 0;
    while (rc == 0 && (got = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(got));
    close(fds[0]);
    int status = 0;
    if (rc == 0)
        waitpid(pid, &status, 0);
    return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

// Our whole preview from the helper's JSON: the EMF's size, 0 on failure.
size_t previewOf(const std::string& json) {
    auto drawing = dwg::parseDrawing(json);
    if (!drawing)
        return 0;
    dwg::Scene scene = dwg::vectorizeActiveLayout(*drawing.value());
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, u"Metafile\0");
    dwg::drawScene(dc, scene);
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    size_t bytes = emf::metafileOf(mf)->bytes().size();
    DeleteEnhMetaFile(mf);
    return bytes;
}

double g_previewMs = 0, g_plainMs = 0;
bool g_previewFailed = false;

void PreviewSideBySide(benchmark::State& state) {
    auto path = testing_support::fixture(kDrawings[state.range(0)]);
    double previewMs = 0, plainMs = 0;
    bool previewFirst = true;
    using Clock = std::chrono::steady_clock;
    auto timed = [](double& totalMs, auto&& work) {
        auto start = Clock::now();
        auto result = work();
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return result;
    };
    for (auto _ : state) {
        auto ours = [&] {
            return timed(previewMs, [&] {
                auto json = dwg::runReader(path);
                return json ? std::make_pair(json.value(), previewOf(json.value()))
                            : std::make_pair(std::string(), size_t(0));
            });
        };
        auto plain = [&] {
            return timed(plainMs, [&] {
                std::string json = plainHelper(path);
                return std::make_pair(json, previewOf(json));
            });
        };
        std::pair<std::string, size_t> a, b;
        if (previewFirst) {
            a = ours();
            b = plain();
        } else {
            b = plain();
            a = ours();
        }
        previewFirst = !previewFirst;
        if (a.second == 0 || a.first != b.first || a.second != b.second) {
            g_previewFailed = true;
            state.SkipWithError("the previews failed or the helper's outputs differ");
            return;
        }
    }
    g_previewMs += previewMs;
    g_plainMs += plainMs;
    double n = double(state.iterations());
    state.SetLabel(kDrawings[state.range(0)]);
    state.counters["preview_ms"] = previewMs / n;
    state.counters["plain_start_ms"] = plainMs / n;
    state.counters["ratio"] = plainMs > 0 ? previewMs / plainMs : 0;
}

BENCHMARK(HelperParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OurDrawingAndEmf)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(PlayPreview)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewSideBySide)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (g_previewFailed || g_plainMs <= 0) {
        std::printf("\nno preview verdict: the side-by-side run did not run or failed\n");
    } else {
        double ratio = g_previewMs / g_plainMs;
        std::printf(
            "\nDWG preview, all drawings side by side: %.0f ms against %.0f ms with a plain Node start\n",
            g_previewMs, g_plainMs);
        std::printf("preview / plain start: %.2f (target at most %.1f): %s\n", ratio, kPreviewTarget,
                    ratio <= kPreviewTarget ? "met" : "NOT met");
        std::printf("helper started from its snapshot: %s\n", dwg::helperSnapshot().empty() ? "no" : "yes");
    }
    benchmark::Shutdown();
    return 0;
}
