// Import and export of one profile of 5,000 and 10,000 values: through the
// store layer as regedit runs them, and through the profile store with the
// regedit program. Counters give the store writes per import (must be 1)
// and the sizes, so the time per value shows whether the cost is linear.
#include "registry/RegFile.h"
#include "registry/Registry.h"
#include "registry/Store.h"
#include "roamset/CProfileStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace registry;

namespace {

constexpr const char* kRoot = "Software\\Bench\\Profiles";

// A private store and temporary folder for the whole run.
struct Sandbox {
    std::filesystem::path dir;
    Sandbox() {
        char tmpl[] = "/tmp/registry-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        setenv("PROJECT_REGISTRY_DIR", (dir / "store").c_str(), 1);
        std::filesystem::create_directories(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        const char* path = std::getenv("PATH");
        setenv("PATH", (std::string(REGEDIT_DIR) + ":" + (path ? path : "")).c_str(), 1);
    }
    ~Sandbox() { std::filesystem::remove_all(dir); }
};

Sandbox& sandbox() {
    static Sandbox s;
    return s;
}

// A profile of n values of the usual kinds, in sub-keys of 100 values.
void makeProfile(const std::string& name, int n) {
    auto st = updateStore([&](Key& hkcu) -> base::Status {
        Key* k = &hkcu;
        for (const char* part : {"Software", "Bench", "Profiles"})
            k = &k->child(part);
        k->removeChild(name);
        Key& profile = k->child(name);
        profile.setValue("", REG_SZ, std::string("profile ") + name + '\0');
        for (int i = 0; i < n; ++i) {
            Key& sub = profile.child("Group" + std::to_string(i / 100));
            const std::string v = "Value" + std::to_string(i);
            switch (i % 3) {
            case 0:
                sub.setValue(v, REG_SZ, "C:\\Program Files\\Setting \"" + std::to_string(i) + "\"" + '\0');
                break;
            case 1:
                sub.setValue(v, REG_DWORD, std::string(4, static_cast<char>(i)));
                break;
            default:
                sub.setValue(v, REG_BINARY, std::string(24, static_cast<char>(i)));
            }
        }
        return {};
    });
    if (!st)
        std::abort();
}

std::string profileKeyPath(const std::string& name) {
    return std::string("HKEY_CURRENT_USER\\") + kRoot + "\\" + name;
}

const Key* findProfile(const Key& hkcu, const std::string& name) {
    const Key* k = &hkcu;
    for (const char* part : {"Software", "Bench", "Profiles"})
        if (!(k = k->findChild(part)))
            return nullptr;
    return k->findChild(name);
}

void BM_ExportLayer(benchmark::State& state) {
    sandbox();
    const int n = static_cast<int>(state.range(0));
    makeProfile("P", n);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto store = readStore();
        const std::string text = regfile::exportUtf16(*findProfile(*store.value(), "P"), profileKeyPath("P"));
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetComplexityN(n);
}

void BM_ImportLayer(benchmark::State& state) {
    sandbox();
    const int n = static_cast<int>(state.range(0));
    makeProfile("P", n);
    auto store = readStore();
    const std::string file = regfile::exportUtf16(*findProfile(*store.value(), "P"), profileKeyPath("P"));
    std::uint64_t writes = 0;
    for (auto _ : state) {
        const auto before = storeWriteCount();
        auto parsed = regfile::parse(file);
        auto st = updateStore([&](Key& hkcu) { return regfile::apply(parsed.value(), hkcu); });
        if (!st)
            state.SkipWithError("import failed");
        writes = storeWriteCount() - before;
    }
    state.counters["store_writes_per_import"] = static_cast<double>(writes);
    state.counters["store_bytes"] = static_cast<double>(std::filesystem::file_size(storeFile()));
    state.SetComplexityN(n);
}

// The profile manager's own path: regedit export to a file, then the
// rewritten file imported under another name by the regedit program.
void BM_ProfileRoundTripWithRegedit(benchmark::State& state) {
    sandbox();
    const int n = static_cast<int>(state.range(0));
    makeProfile("P", n);
    CProfileStore profiles(kRoot);
    const std::string file = (sandbox().dir / "p.arg").string();
    for (auto _ : state) {
        if (!profiles.ExportProfile("P", file) || !profiles.ImportProfileAs(file, "Q"))
            state.SkipWithError("regedit round trip failed");
    }
    state.SetComplexityN(n);
}

} // namespace

BENCHMARK(BM_ExportLayer)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportLayer)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileRoundTripWithRegedit)
    ->Arg(5000)
    ->Arg(10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
