// SAT restore + save of a large body against OpenCASCADE's own text format
// (BRepTools Read + Write) on the same shape: an n x n x n grid of boxes.
// Also reports the heap peak of a restore + save against the SAT text size.
#include "BenchShapes.h"
#include "kernel/Kernel.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

using namespace kernel;

// ---- heap accounting for the peak-memory counter

namespace {
// Both counters are constant-initialised, so they are ready before any static object of another
// source file makes its first allocation.
std::atomic<long long> g_heap{0};
std::atomic<long long> g_peak{0};

// Every replaced operator new ends here. A request for 0 bytes becomes 1, because malloc(0) may
// return null and operator new must not. The count uses malloc_usable_size, the block's real size,
// so that uncounted can subtract the same amount without being told the size.
void* counted(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    long long now = g_heap += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    // This raises the peak only if now is higher. A failed exchange reloads peak, so the loop ends
    // as soon as another thread has stored a value at least as large.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
// The size has to be read before free, while the block still exists. Null is ignored, as delete
// requires.
void uncounted(void* p) {
    if (!p)
        return;
    g_heap -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
} // namespace

// These replacements cover the whole program, and each new form must stay paired with uncounted,
// or g_heap drifts. Direct malloc calls are not counted.
void* operator new(std::size_t n) {
    return counted(n);
}
void* operator new[](std::size_t n) {
    return counted(n);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}

// ---- our body: the same grid, one lump per box

namespace {

// Builds one closed box of side s with its low corner at (x0, y0, z0): 8 vertices, 12 shared edges
// and 6 faces.
LUMP* blockLump(double x0, double y0, double z0, double s) {
    const SPAposition p[8] = {
        {x0, y0, z0},     {x0 + s, y0, z0},     {x0 + s, y0 + s, z0},     {x0, y0 + s, z0},
        {x0, y0, z0 + s}, {x0 + s, y0, z0 + s}, {x0 + s, y0 + s, z0 + s}, {x0, y0 + s, z0 + s}};
    // Corners are listed so that each face's normal points outwards. For {0, 3, 2, 1} the product
    // of +y and (x + y) gives -z, which is out of the bottom.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    VERTEX* v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = new VERTEX(new APOINT(p[i]));
    // Indexed by the lower and higher corner number, so both faces on an edge find the same slot.
    // The bottom runs 0 to 3 and fills [0][3]; the last face runs 3 to 0, finds it, and adds a
    // reversed partner instead of a second edge.
    COEDGE* first[8][8] = {};
    FACE* head = nullptr;
    FACE* last = nullptr;
    for (const auto& f : faces) {
        COEDGE* ring[4];
        for (int i = 0; i < 4; ++i) {
            int a = f[i], b = f[(i + 1) % 4];
            int lo = a < b ? a : b, hi = a < b ? b : a;
            if (!first[lo][hi]) {
                // The direction has unit length, so the parameter range 0 to s covers exactly the
                // distance between the two corners.
                auto* e = new EDGE(v[a], v[b], new STRAIGHT(p[a], normalise(p[b] - p[a])), FORWARD, 0, s);
                ring[i] = first[lo][hi] = new COEDGE(e, FORWARD);
            } else {
                ring[i] = new COEDGE(first[lo][hi]->edge(), REVERSED);
                ring[i]->set_partner(first[lo][hi]);
                first[lo][hi]->set_partner(ring[i]);
            }
        }
        for (int i = 0; i < 4; ++i) {
            ring[i]->set_next(ring[(i + 1) % 4]);
            ring[(i + 1) % 4]->set_previous(ring[i]);
        }
        SPAvector n = (p[f[1]] - p[f[0]]) * (p[f[2]] - p[f[0]]);
        auto* face = new FACE(new LOOP(ring[0]), nullptr, new PLANE(p[f[0]], normalise(n)), FORWARD);
        (last ? last->set_next(face) : void(head = face));
        last = face;
    }
    return new LUMP(new SHELL(head));
}

// Makes n * n * n separate boxes. With size 1 and gap 0.5 the step is 1.5, so neighbours share no
// faces. Each lump goes in front of the list, so the last one built comes first.
BODY* boxGrid(int n, double size, double gap) {
    auto* body = new BODY();
    LUMP* lumps = nullptr;
    double step = size + gap;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                LUMP* l = blockLump(i * step, j * step, k * step, size);
                l->set_next(lumps);
                l->set_body(body);
                lumps = l;
            }
    body->set_lump(lumps);
    return body;
}

// An empty string means that the save failed.
std::string save(const ENTITY_LIST& list) {
    SatTextStream out;
    if (!api_save_entity_list_file(&out, list).ok())
        return {};
    return out.text();
}

void setUp() {
    FileInfo info;
    info.set_product_id("rava");
    info.set_units(1000.0);
    api_set_file_info(FileIdent | FileUnits, info);
    set_save_date("Fri Dec 18 12:00:00 2026");
}

} // namespace

static void BM_KernelSatRestoreSave(benchmark::State& state) {
    setUp();
    int n = static_cast<int>(state.range(0));
    ENTITY_LIST list;
    list.add(boxGrid(n, 1.0, 0.5));
    std::string text = save(list);
    api_del_entity(list[0]);
    long long peakOverText = 0;
    for (auto _ : state) {
        long long base = g_heap.load();
        // The peak restarts from the current heap, so memory held before this pass, such as the
        // input text, does not count.
        g_peak = base;
        ENTITY_LIST restored;
        SatTextStream in(text);
        if (!api_restore_entity_list_file(&in, restored).ok()) {
            state.SkipWithError("restore failed");
            break;
        }
        std::string again = save(restored);
        benchmark::DoNotOptimize(again.data());
        // Kept in hundredths to save two decimals in integer arithmetic: 2,345 extra bytes for
        // 1,000 bytes of text give 234, reported as 2.34.
        peakOverText = (g_peak.load() - base) * 100 / static_cast<long long>(text.size());
        // The saved list held a single body, so deleting the first entity frees what the restore
        // made. Without this the heap would grow with each pass.
        api_del_entity(restored[0]);
    }
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["faces"] = 6.0 * n * n * n;
    state.counters["peak_heap_per_text_byte"] = static_cast<double>(peakOverText) / 100.0;
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(text.size()));
}
BENCHMARK(BM_KernelSatRestoreSave)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

static void BM_OcctTextReadWrite(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::string text;
    {
        // The inner block destroys the grid before timing starts; only its text is needed
        // afterwards.
        kernel::occt::BoxGrid grid(n, 1.0, 0.5);
        text = grid.write();
    }
    int faces = 0;
    for (auto _ : state) {
        std::string again;
        if (!kernel::occt::BoxGrid::readAndWrite(text, faces, again)) {
            state.SkipWithError("OCCT read failed");
            break;
        }
        benchmark::DoNotOptimize(again.data());
    }
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["faces"] = faces;
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(text.size()));
}
BENCHMARK(BM_OcctTextReadWrite)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
