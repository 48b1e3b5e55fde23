// Checks one record's declared counts and offsets against its size, so that
// the player may read every field it uses without further bounds tests.
#pragma once
#include "base/Result.h"

#include <cstdint>
#include <span>

namespace emf::detail {

base::Status checkRecord(uint32_t type, std::span<const uint8_t> record);

// Whether [off, off + len) lies inside a record of `size` bytes.
inline bool fits(uint64_t off, uint64_t len, uint64_t size) {
    return off <= size && len <= size - off;
}

} // namespace emf::detail
