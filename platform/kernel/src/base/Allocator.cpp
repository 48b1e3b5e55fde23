/*
 * Provides the kernel's raw, array and object allocation, throws std::bad_alloc on failure instead
 * of returning null, and counts the ACIS_OBJECT blocks currently allocated.
 */
#include "kernel/Allocator.h"

#include "kernel/Math.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace kernel {
namespace {
std::atomic<std::size_t> g_liveObjects{0};
}

void* kernelAlloc(std::size_t bytes) {
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void kernelFree(void* block) {
    std::free(block);
}

// Arrays from here must go back through kernelFreePositions(), because new[] pairs with delete[]
// and not with free().
SPAposition* kernelNewPositions(std::size_t n) {
    return new SPAposition[n ? n : 1];
}

void kernelFreePositions(SPAposition* array) {
    delete[] array;
}

std::size_t kernelLiveObjects() {
    return g_liveObjects.load();
}

void* ACIS_OBJECT::operator new(std::size_t bytes) {
    void* p = ::operator new(bytes);
    // Counted only once the allocation has succeeded, so a throw leaves the count unchanged.
    ++g_liveObjects;
    return p;
}

void* ACIS_OBJECT::operator new(std::size_t bytes, const char*, int) {
    return ACIS_OBJECT::operator new(bytes);
}

void ACIS_OBJECT::operator delete(void* p) noexcept {
    if (!p)
        return;
    --g_liveObjects;
    ::operator delete(p);
}

// C++ calls this form when a constructor throws after the matching placement new, which keeps the
// count balanced.
void ACIS_OBJECT::operator delete(void* p, const char*, int) noexcept {
    ACIS_OBJECT::operator delete(p);
}

} // namespace kernel
