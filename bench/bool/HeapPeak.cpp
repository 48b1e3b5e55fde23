/*
 * Replaces the process's malloc family with wrappers that forward to glibc and, while a HeapPeak
 * is alive, keep a running total of block sizes. Allocations pass through added(), which raises
 * the total and perhaps the peak; frees pass through removed(), which lowers the total. The
 * counters are global, so blocks of all threads count and two HeapPeak windows must not overlap.
 */
#include "HeapPeak.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <malloc.h>

// glibc's own entry points, under the names it exports for wrappers.
extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* block);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

// Heap in use relative to the start of the window; signed, as frees of older
// blocks take it below zero.
std::atomic<bool> g_counting{false};
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

// Counts the usable size, not the requested one, because free() is given no size and must subtract
// the same number that was added here.
void added(void* block) {
    if (!block || !g_counting.load(std::memory_order_relaxed))
        return;
    long long now =
        g_inUse.fetch_add(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed) +
        static_cast<long long>(malloc_usable_size(block));
    long long peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends as soon as another thread has stored a
    // higher value.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void removed(void* block) {
    if (block && g_counting.load(std::memory_order_relaxed))
        g_inUse.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
}

} // namespace

extern "C" {

void* malloc(std::size_t size) {
    void* block = __libc_malloc(size);
    added(block);
    return block;
}

void free(void* block) {
    removed(block);
    __libc_free(block);
}

void* calloc(std::size_t count, std::size_t size) {
    void* block = __libc_calloc(count, size);
    added(block);
    return block;
}

void* realloc(void* block, std::size_t size) {
    // Must come before the realloc: afterwards the old block may be gone and its size unreadable.
    removed(block);
    void* moved = __libc_realloc(block, size);
    // A failed realloc keeps the old block.
    added(moved ? moved : (size ? block : nullptr));
    return moved;
}

void* memalign(std::size_t alignment, std::size_t size) {
    void* block = __libc_memalign(alignment, size);
    added(block);
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    // A power of two shares no bit with its predecessor: 32 & 31 is 0, but 24 & 23 is 16, so 24 is
    // refused.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = memalign(alignment, size);
    if (!block && size)
        return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(std::size_t size) {
    return memalign(4096, size);
}

void* pvalloc(std::size_t size) {
    // Rounds up to whole pages: 5000 + 4095 = 9095, masked to 8192.
    return memalign(4096, (size + 4095) & ~std::size_t(4095));
}

} // extern "C"

namespace bench_bool {

HeapPeak::HeapPeak() {
    g_inUse = 0;
    g_peak = 0;
    // Switched on last, so that no block is counted before the totals are zeroed.
    g_counting = true;
}

HeapPeak::~HeapPeak() {
    g_counting = false;
}

std::size_t HeapPeak::peak() const {
    // The peak starts at zero and is only ever raised, so the cast never meets a negative number.
    return static_cast<std::size_t>(g_peak.load());
}

} // namespace bench_bool
