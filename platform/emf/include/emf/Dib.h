// Device-independent bitmaps as metafiles carry them: the drawing layer's
// decoder, with failures reported in this layer's error codes.
#pragma once
#include "base/Result.h"
#include "draw/Dib.h"

#include <cstdint>
#include <span>

namespace emf {

using draw::makeDib32;
using draw::PackedDib;
using draw::Pixels;

// Decodes a DIB: `info` is the header with its colour table, `bits` the rows.
base::Result<Pixels> decodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits);

// Splits a packed DIB into its header (with colour table) and the rows.
base::Result<PackedDib> splitPackedDib(std::span<const uint8_t> packed);

} // namespace emf
