// The kernel's allocator: raw blocks and position arrays that the kernel hands
// out and later frees, and the base of every kernel object with a live count.
#pragma once
#include <cstddef>

namespace kernel {

class SPAposition;

// Raw block freed with kernelFree (text of readStringAlloc, generic items).
void* kernelAlloc(std::size_t bytes);
void kernelFree(void* block); // null allowed

// Array of n default-constructed positions; free it with kernelFreePositions.
SPAposition* kernelNewPositions(std::size_t n);
void kernelFreePositions(SPAposition* array); // null allowed

// Number of kernel objects (entities, items) alive now; tests use it to see
// that failures and rollbacks leave nothing behind.
std::size_t kernelLiveObjects();

// Base of the kernel's heap objects: counted allocation through the kernel.
class ACIS_OBJECT {
public:
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const char* file, int line);
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const char* file, int line) noexcept;

protected:
    ACIS_OBJECT() = default;
    ~ACIS_OBJECT() = default;
};

} // namespace kernel
