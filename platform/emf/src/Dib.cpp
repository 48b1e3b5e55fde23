/*
 * Both functions forward to the drawing layer and pass its result through one helper that rewrites
 * failures.
 */
#include "emf/Dib.h"

#include "emf/EnhMetaFile.h"

namespace emf {

namespace {

template <typename T> base::Result<T> asMalformed(base::Result<T> r) {
    if (r)
        return r;
    // Whatever code the drawing layer gave is dropped, so only the text still tells causes apart.
    return base::Error{Malformed, r.error().text};
}

} // namespace

base::Result<Pixels> decodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    return asMalformed(draw::decodeDib(info, bits));
}

base::Result<PackedDib> splitPackedDib(std::span<const uint8_t> packed) {
    return asMalformed(draw::splitPackedDib(packed));
}

} // namespace emf
