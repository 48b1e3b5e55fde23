// Fuzz entry: any bytes are read as a metafile (EMF or WMF) and, when they
// pass the checks, played into a small raster and through the metafile API.
#include "emf/Player.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = emf::EnhMetaFile::fromBytes(std::span<const uint8_t>(data, size));
    if (!file)
        return 0;
    emf::Pixels px;
    px.width = 64;
    px.height = 48;
    px.argb.assign(size_t(px.width) * size_t(px.height), 0xFF000000u);
    (void)emf::playInto(file.value(), px, emf::Rect{0, 0, 64, 48});
    (void)emf::playInto(file.value(), px, emf::Rect{60, 40, -4, 2}); // mirrored, past the edges
    return 0;
}
