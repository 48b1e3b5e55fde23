// Peak heap growth of one stretch of code, counted at malloc itself so that
// OpenCASCADE's blocks (Standard::Allocate goes straight to malloc) count as
// much as the kernel's and the C++ library's.
#pragma once
#include <cstddef>

namespace bench_bool {

// Counts while alive: peak() is the highest heap in use since construction,
// less what was in use at construction. Blocks freed inside that came from
// before lower the count, as the memory is then free for reuse.
class HeapPeak {
public:
    HeapPeak();
    ~HeapPeak();
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    std::size_t peak() const;
};

} // namespace bench_bool
