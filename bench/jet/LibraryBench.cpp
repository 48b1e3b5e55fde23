// Saving and reopening a large part library against writing and reading the
// same payload bytes as one plain file. The library: 20 fields, 5,000
// entries, two views per entry with a 50 KB drawing each. Reported per run:
// seconds, MB/s of payload, and the peak resident memory of the save against
// the file size (target: at most twice the file size plus 64 MB; speed
// target: within 3x of the plain write and read).
//
// Run: build/default/bench/jet/bench_jet_library [--benchmark_min_time=1x]
// BENCH_JET_ENTRIES overrides the entry count for a quick run.
#include "store/LibData.h"

#include "folders/LibraryFolders.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFields = 20;
constexpr int kViewsPerEntry = 2;
constexpr size_t kDrawingBytes = 50 * 1024;
// Few files stand in for many drawings: 64 of them take about 3.3 MB on disk, against 512 MB for
// one per view at 5,000 entries.
constexpr int kDistinctDrawings = 64;

int entryCount() {
    const char* v = std::getenv("BENCH_JET_ENTRIES");
    // Text that is not a number gives 0 from atoi and is lifted to 1, so there is at least one
    // entry.
    return v ? std::max(1, std::atoi(v)) : 5000;
}

// The work folder doubles as the user's home, so the cache goes there too.
struct Workspace {
    fs::path root;
    std::vector<fs::path> drawings;
    Workspace() {
        // The process id keeps runs at the same time out of each other's folder.
        root = fs::temp_directory_path() / ("bench-jet-" + std::to_string(::getpid()));
        fs::create_directories(root / "data");
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        for (int i = 0; i < kDistinctDrawings; ++i) {
            fs::path p = root / ("drawing" + std::to_string(i) + ".dwg");
            std::string bytes(kDrawingBytes, '\0');
            // The factor 131 is odd, so the bytes run through all 256 values before repeating; i *
            // 7 shifts the start, which makes the 64 files differ. Byte 1 of drawing 2 is 131 + 14
            // = 145.
            for (size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = char((k * 131 + size_t(i) * 7) & 0xff);
            std::ofstream(p, std::ios::binary) << bytes;
            drawings.push_back(p);
        }
    }
    ~Workspace() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        fs::remove_all(root, ec);
    }
};

Workspace& workspace() {
    // Created on first use, which also sets XDG_DATA_HOME, and removed with its files at process
    // exit.
    static Workspace w;
    return w;
}

void fill(LibData& d) {
    d.Name = u"Bench";
    d.Declare = u"基准库";
    d.Custom = u"作者,基准;";
    for (int f = 0; f < kFields; ++f) {
        auto* item = new LibDefineItem;
        item->Name = CString::fromUtf8("F" + std::to_string(f));
        item->DispName = CString::fromUtf8("字段" + std::to_string(f));
        item->Type = FieldType::Float;
        item->Flag = f == 0;
        d.Fields.Add(item);
    }
    const int n = entryCount();
    // Rows count from 1, while the field index within a row counts from 0.
    for (int r = 1; r <= n; ++r) {
        for (int f = 0; f < kFields; ++f) {
            auto* c = new LibContItem;
            c->Rows = r;
            c->ListIndex = f;
            // Row 2, field 3 gives 2 * 31 + 3 = 65, stored as "65.5".
            c->Value = CString::fromUtf8(std::to_string(r * 31 + f) + ".5");
            d.Entries.Add(c);
        }
        for (int v = 0; v < kViewsPerEntry; ++v) {
            auto* view = new ViewType;
            view->Rows = r;
            // kViewsPerEntry must not exceed the number of names in this array.
            view->PictureType = DefaultViewNames[v];
            view->PictureName = u"part.dwg";
            // Entry 1 takes drawings 2 and 3, entry 32 wraps round to 0 and 1. payload() uses the
            // same formula, so the plain file holds the same bytes in the same order.
            view->PictureFile =
                CString::fromUtf8(workspace().drawings[size_t(r * 2 + v) % kDistinctDrawings].string());
            d.Views.Add(view);
        }
    }
}

// With the defaults 5000 * 2 * 51200 bytes, or 512 MB; the fields' text is not counted.
double payloadBytes() {
    return double(entryCount()) * kViewsPerEntry * double(kDrawingBytes);
}

// Peak resident memory of the process, in bytes (Linux).
double peakMemory() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            double kb;
            in >> kb;
            // The kernel gives the figure in kB of 1024 bytes. If the key is not found the
            // function returns 0.
            return kb * 1024.0;
        }
        // Drops the rest of the line, so that the next read starts at a key again.
        std::string rest;
        std::getline(in, rest);
    }
    return 0;
}
// Resident memory at this moment, read in the same way; the save takes it as its baseline.
double currentMemory() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            double kb;
            in >> kb;
            return kb * 1024.0;
        }
        std::string rest;
        std::getline(in, rest);
    }
    return 0;
}

fs::path libraryFile() {
    return workspace().root / "Bench.mdb";
}

void BM_LibrarySave(benchmark::State& state) {
    double fileSize = 0, peak = 0, base = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        // Clears what the previous iteration left in the data folder, outside the timing.
        fs::remove_all(workspace().root / "data", ec);
        // Zero means not yet taken: the baseline is set once, before the first save, and kept for
        // later iterations.
        if (base == 0)
            base = currentMemory();
        state.ResumeTiming();
        {
            // The inner block destroys d before the clock is paused, so filling, saving and
            // tearing down are all timed.
            LibData d;
            fill(d);
            // The order matters: the tables need the database, and the failures are looked at only
            // once both steps have succeeded.
            if (!d.CreateDatabase(CString::fromUtf8(libraryFile().string())) || !d.CreateTables() ||
                !d.StoreFailures.empty()) {
                state.SkipWithError("the save failed");
                return;
            }
            d.CloseDatabase();
        }
        state.PauseTiming();
        // The process's high-water mark never falls, so the last iteration reports the highest
        // peak of them all.
        peak = peakMemory() - base;
        fileSize = double(fs::file_size(libraryFile()));
        state.ResumeTiming();
    }
    // This counter kind multiplies by the iterations and divides by the elapsed time: 512 MB per
    // iteration at 4 s each shows as 128 MB/s.
    state.counters["MB/s"] =
        benchmark::Counter(payloadBytes() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = fileSize / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    // A file of 600 MB allows 2 * 600 + 64 = 1264 MB.
    state.counters["peak_limit_MB"] = (2 * fileSize + 64e6) / 1e6;
}

void BM_LibraryReopen(benchmark::State& state) {
    // Opens the file that BM_LibrarySave left behind, so a filter that leaves out the save ends
    // here.
    if (!fs::exists(libraryFile())) {
        state.SkipWithError("run the save first");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(workspace().root / "data", ec); // extract the cache afresh each time
        state.ResumeTiming();
        LibData d;
        d.Name = u"Bench";
        // The view count is checked too, so that an open that loads only part of the library does
        // not pass as a fast one.
        if (!d.OpenDatabase(CString::fromUtf8(libraryFile().string()), 1, 1, 1, 1) ||
            d.Views.GetSize() != entryCount() * kViewsPerEntry) {
            state.SkipWithError("the read failed");
            return;
        }
    }
    state.counters["MB/s"] =
        benchmark::Counter(payloadBytes() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

std::vector<char> payload() {
    std::vector<char> all;
    // Reserved in full, so that growing the vector does not add copies to the timed write.
    all.reserve(size_t(payloadBytes()));
    for (int r = 1; r <= entryCount(); ++r)
        for (int v = 0; v < kViewsPerEntry; ++v) {
            std::ifstream in(workspace().drawings[size_t(r * 2 + v) % kDistinctDrawings], std::ios::binary);
            all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return all;
}

// The same drawings read from their files and written as one file, flushed.
void BM_PlainWrite(benchmark::State& state) {
    fs::path out = workspace().root / "plain.bin";
    for (auto _ : state) {
        // Reading the drawings falls within the measured time, as does the flush at the end.
        std::vector<char> all = payload();
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        size_t done = 0;
        // One write may take fewer bytes than asked for, so the loop goes on from where the last
        // one stopped.
        while (done < all.size()) {
            ssize_t n = ::write(fd, all.data() + done, all.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ::fsync(fd);
        ::close(fd);
    }
    state.counters["MB/s"] =
        benchmark::Counter(payloadBytes() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainRead(benchmark::State& state) {
    fs::path in = workspace().root / "plain.bin";
    for (auto _ : state) {
        // The size comes from the file BM_PlainWrite made; file_size throws if it does not exist.
        std::vector<char> all(size_t(fs::file_size(in)));
        int fd = ::open(in.c_str(), O_RDONLY);
        size_t done = 0;
        while (done < all.size()) {
            ssize_t n = ::read(fd, all.data() + done, all.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ::close(fd);
        // Keeps the compiler from treating the buffer as unused.
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["MB/s"] =
        benchmark::Counter(payloadBytes() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The save runs first, so that the process's peak memory is its own.
BENCHMARK(BM_LibrarySave)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
// Registration order is run order here: the reopen needs the save's file, and the plain read needs
// the plain write's.
BENCHMARK(BM_LibraryReopen)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
