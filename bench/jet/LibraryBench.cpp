// Saving and reading part libraries against bare peers doing the same work.
//
// Entries-only libraries (20 fields, 1k, 10k and 100k entries, no views):
// the save (CreateDatabase, CreateTables, CloseDatabase) against writing the
// same rows and fields (every table's rows, each field as text) as CSV
// through the same safe save (temporary file, fsync, rename, folder fsync);
// reading the library back (OpenDatabase of all four tables) against
// mdb-export of the same four tables.
//
// A drawings library (20 fields, 5,000 entries, two views per entry with a
// 50 KB drawing each): its save against reading the same drawing files and
// writing their bytes as one file the same safe way.
//
// Neither side's timing includes building the record in memory. Peak memory
// is the growth of the process's peak resident set over the timed part.
//
// Targets: save <= 3x its peer; save peak memory <= 2x the file + 64 MB;
// entries-only save time grows <= 11x from 10k to 100k entries; read <=
// 1.6x mdb-export. Printed with met / NOT MET after the runs.
//
// Run: build/default/bench/jet/bench_jet_library [--benchmark_filter=Entries]
// (the benchmarks run fixed iteration counts; the best run counts).
#include "store/LibData.h"

#include "files/AtomicFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFields = 20;
constexpr int kViewsPerEntry = 2;
constexpr size_t kDrawingBytes = 50 * 1024;
constexpr int kDistinctDrawings = 64;
constexpr int kDrawingEntries = 5000;
const int kEntrySizes[] = {1000, 10000, 100000};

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

void fill(LibData& d, int entries, bool views) {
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
    for (int r = 1; r <= entries; ++r) {
        for (int f = 0; f < kFields; ++f) {
            auto* c = new LibContItem;
            c->Rows = r;
            c->ListIndex = f;
            c->Value = CString::fromUtf8(std::to_string(r * 31 + f) + ".5");
            d.Entries.Add(c);
        }
        if (!views)
            continue;
        for (int v = 0; v < kViewsPerEntry; ++v) {
            auto* view = new ViewType;
            view->Rows = r;
            view->PictureType = DefaultViewNames[v];
            view->PictureName = u"part.dwg";
            view->PictureFile =
                CString::fromUtf8(workspace().drawings[size_t(r * 2 + v) % kDistinctDrawings].string());
            d.Views.Add(view);
        }
    }
}

double statusValue(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word) {
        if (word == key) {
            double kb;
            in >> kb;
            return kb * 1024.0;
        }
        std::string rest;
        std::getline(in, rest);
    }
    return 0;
}

// Starts a fresh peak: the kernel resets the peak resident set to the current one.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Measured {
    double seconds = 0; // best run
    double peakBytes = 0;
    double fileBytes = 0;
};
std::map<std::string, Measured>& results() {
    static std::map<std::string, Measured> r;
    return r;
}
void record(const std::string& name, double seconds, double peak = 0, double file = 0) {
    Measured& m = results()[name];
    if (m.seconds == 0 || seconds < m.seconds)
        m.seconds = seconds;
    m.peakBytes = std::max(m.peakBytes, peak);
    if (file > 0)
        m.fileBytes = file;
}

fs::path entriesFile(int n) {
    return workspace().root / ("Entries" + std::to_string(n) + ".mdb");
}
fs::path drawingsFile() {
    return workspace().root / "Drawings.mdb";
}

// Books an iteration's time, or ends the run with the failure.
bool timedIteration(benchmark::State& state, bool ok, double seconds, const char* failure) {
    state.SetIterationTime(seconds);
    if (!ok)
        state.SkipWithError(failure);
    return ok;
}

// One timed save of a filled record, with its peak memory.
bool timedSave(LibData& d, const fs::path& file, const std::string& name, benchmark::State& state) {
    double base = statusValue("VmRSS:");
    resetPeak();
    auto t = Clock::now();
    bool ok =
        d.CreateDatabase(CString::fromUtf8(file.string())) && d.CreateTables() && d.StoreFailures.empty();
    d.CloseDatabase();
    double seconds = since(t);
    double peak = statusValue("VmHWM:") - base;
    if (!timedIteration(state, ok, seconds, "the save failed"))
        return false;
    record(name, seconds, peak, double(fs::file_size(file)));
    return true;
}

void BM_EntriesSave(benchmark::State& state) {
    const int n = int(state.range(0));
    LibData d;
    fill(d, n, false);
    for (auto _ : state)
        if (!timedSave(d, entriesFile(n), "save" + std::to_string(n), state))
            return;
}

// The peer of the save: every row the library's tables get, its fields as
// text, one line per row, written with the same safe save.
void BM_EntriesCsv(benchmark::State& state) {
    const int n = int(state.range(0));
    LibData d;
    fill(d, n, false);
    fs::path out = workspace().root / ("Entries" + std::to_string(n) + ".csv");
    for (auto _ : state) {
        auto t = Clock::now();
        std::string text;
        auto line = [&](std::initializer_list<std::string> fields) {
            bool first = true;
            for (const auto& f : fields) {
                if (!first)
                    text += ',';
                text += f;
                first = false;
            }
            text += '\n';
        };
        int id = 0;
        line({std::to_string(++id), "Declare", "dbText", d.Declare.toUtf8()});
        line({std::to_string(++id), "Type", "dbByte", "1"});
        line({std::to_string(++id), "PreviewName", "dbText", ""});
        line({std::to_string(++id), "Preview", "dbLongBinary", ""});
        line({std::to_string(++id), "Format", "dbText", ""});
        line({std::to_string(++id), "Version", "dbText", ""});
        line({std::to_string(++id), "Remark", "dbText", ""});
        line({std::to_string(++id), "作者", "dbText", "基准"});
        for (int i = 0; i < d.Fields.GetSize(); ++i) {
            const LibDefineItem& f = *d.Fields[i];
            line({std::to_string(i + 1), f.Name.toUtf8(), f.DispName.toUtf8(), std::to_string(int(f.Type)),
                  f.Flag ? "-1" : "0", "", f.IsHide ? "-1" : "0", std::to_string(i)});
        }
        id = 0;
        for (const LibContItem* e : d.Entries)
            line({std::to_string(++id), std::to_string(e->Rows), std::to_string(e->ListIndex),
                  e->Value.toUtf8()});
        auto file = files::AtomicFile::create(out);
        bool ok = file && file.value().write(text) && file.value().commit();
        double seconds = since(t);
        if (!timedIteration(state, ok, seconds, "the CSV write failed"))
            return;
        record("csv" + std::to_string(n), seconds);
    }
}

void BM_EntriesRead(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!fs::exists(entriesFile(n))) {
        state.SkipWithError("run the save first");
        return;
    }
    for (auto _ : state) {
        auto t = Clock::now();
        LibData d;
        d.Name = u"Bench";
        bool ok = d.OpenDatabase(CString::fromUtf8(entriesFile(n).string()), 1, 1, 1, 1) &&
                  d.Entries.GetSize() == n * kFields;
        double seconds = since(t);
        if (!timedIteration(state, ok, seconds, "the read failed"))
            return;
        record("read" + std::to_string(n), seconds);
    }
}

int runQuiet(const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The peer of the read: mdb-export of the four tables the read goes through.
void BM_EntriesMdbExport(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!fs::exists(entriesFile(n))) {
        state.SkipWithError("run the save first");
        return;
    }
    for (auto _ : state) {
        auto t = Clock::now();
        bool ok = true;
        for (const char* table : {"Declare", "DimensionList", "DimensionValue", "Pictures"})
            ok = ok && runQuiet({"mdb-export", entriesFile(n).string(), table}) == 0;
        double seconds = since(t);
        if (!timedIteration(state, ok, seconds, "mdb-export failed"))
            return;
        record("export" + std::to_string(n), seconds);
    }
}

void BM_DrawingsSave(benchmark::State& state) {
    LibData d;
    fill(d, kDrawingEntries, true);
    for (auto _ : state)
        if (!timedSave(d, drawingsFile(), "drawingsSave", state))
            return;
}

// The peer: the same drawing files read and their bytes written as one file.
void BM_DrawingsPlain(benchmark::State& state) {
    fs::path out = workspace().root / "plain.bin";
    std::vector<char> buffer(kDrawingBytes * 2);
    for (auto _ : state) {
        auto t = Clock::now();
        auto file = files::AtomicFile::create(out);
        bool ok = bool(file);
        for (int r = 1; ok && r <= kDrawingEntries; ++r)
            for (int v = 0; ok && v < kViewsPerEntry; ++v) {
                int fd =
                    ::open(workspace().drawings[size_t(r * 2 + v) % kDistinctDrawings].c_str(), O_RDONLY);
                ssize_t got = fd < 0 ? -1 : ::read(fd, buffer.data(), buffer.size());
                if (fd >= 0)
                    ::close(fd);
                ok = got >= 0 && file.value().write(std::string_view(buffer.data(), size_t(got)));
            }
        ok = ok && file.value().commit();
        double seconds = since(t);
        if (!timedIteration(state, ok, seconds, "the plain write failed"))
            return;
        record("drawingsPlain", seconds);
    }
}

void verdicts() {
    auto& r = results();
    std::printf("\nTargets\n");
    bool all = true;
    int judged = 0;
    auto line = [&](const std::string& what, double value, double limit, const char* unit) {
        ++judged;
        bool met = value <= limit;
        all = all && met;
        std::printf("  %-52s %10.2f%s  target <= %.2f%s  %s\n", what.c_str(), value, unit, limit, unit,
                    met ? "met" : "NOT MET");
    };
    auto has = [&](const std::string& k) { return r.count(k) && r[k].seconds > 0; };
    for (int n : kEntrySizes) {
        std::string s = std::to_string(n);
        if (has("save" + s) && has("csv" + s))
            line("save " + s + " entries / CSV (" + std::to_string(r["save" + s].seconds) + " s)",
                 r["save" + s].seconds / r["csv" + s].seconds, 3.0, "x");
        if (has("save" + s)) {
            const Measured& m = r["save" + s];
            line("save " + s + " entries peak memory (file " + std::to_string(int(m.fileBytes / 1e6)) +
                     " MB)",
                 m.peakBytes / 1e6, (2 * m.fileBytes + 64e6) / 1e6, " MB");
        }
        if (has("read" + s) && has("export" + s))
            line("read " + s + " entries / mdb-export", r["read" + s].seconds / r["export" + s].seconds, 1.6,
                 "x");
    }
    if (has("save10000") && has("save100000"))
        line("save time 100k / 10k entries", r["save100000"].seconds / r["save10000"].seconds, 11.0, "x");
    if (has("drawingsSave") && has("drawingsPlain"))
        line("drawings save / plain read+write", r["drawingsSave"].seconds / r["drawingsPlain"].seconds, 3.0,
             "x");
    if (has("drawingsSave")) {
        const Measured& m = r["drawingsSave"];
        line("drawings save peak memory (file " + std::to_string(int(m.fileBytes / 1e6)) + " MB)",
             m.peakBytes / 1e6, (2 * m.fileBytes + 64e6) / 1e6, " MB");
    }
    if (judged == 0)
        std::printf("No target was measured (a filter left out a save or its peer).\n");
    else
        std::printf("%s\n", all ? "All targets met." : "Some targets NOT MET.");
}

// Each save runs before its read and its peers, so that files exist and
// the peak memory of a save is its own. Smaller libraries run more often:
// the machine is shared and the best run counts.
void entries(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}
#define ENTRIES(fn)                                                                                          \
    BENCHMARK(fn)->Apply(entries)->Arg(1000)->Iterations(15);                                                \
    BENCHMARK(fn)->Apply(entries)->Arg(10000)->Iterations(7);                                                \
    BENCHMARK(fn)->Apply(entries)->Arg(100000)->Iterations(3)
ENTRIES(BM_EntriesSave);
ENTRIES(BM_EntriesCsv);
ENTRIES(BM_EntriesRead);
ENTRIES(BM_EntriesMdbExport);
BENCHMARK(BM_DrawingsSave)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_DrawingsPlain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    verdicts();
    return 0;
}
