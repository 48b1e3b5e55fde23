// The reference count that the layer's own objects share; atomic, since the
// free-threaded marshaler lets their pointers reach other threads.
#pragma once
#include "com/Interfaces.h"

#include <atomic>

namespace com::detail {

class RefCount {
public:
    ULONG add() { return ++m_count; }
    // True when the last reference went.
    ULONG drop() { return --m_count; }

private:
    std::atomic<ULONG> m_count{1};
};

} // namespace com::detail
