// Windows metafiles turned into enhanced metafile records, so that a stored
// preview is always an EMF. Every WMF record is checked against the file.
#pragma once
#include "base/Result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace emf::detail {

bool looksLikeWmf(std::span<const uint8_t> bytes);
base::Result<std::vector<uint8_t>> wmfToEmf(std::span<const uint8_t> wmf);

} // namespace emf::detail
