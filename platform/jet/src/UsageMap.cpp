/*
 * Turns a set of pages into the bytes of one usage-map row, either from an ascending page list or
 * from the free pages past the store's end. Both entry points go through mapRow, which writes an
 * inline bitmap while the highest page it must reach is below kInlineMapPages. Past that it
 * allocates bitmap pages from the store and lists their numbers in the row.
 */
#include "UsageMap.h"

#include <algorithm>

namespace jet {

using namespace format;

namespace {

std::vector<uint8_t> mapRow(PageStore& store, const std::vector<uint32_t>& sorted, bool freeMap) {
    std::vector<uint8_t> row(kUsageMapRow, 0);
    uint32_t pageCount = store.count();
    auto bitOn = [&](uint32_t page) {
        if (freeMap)
            return page >= pageCount;
        return std::binary_search(sorted.begin(), sorted.end(), page);
    };
    uint32_t last = freeMap ? pageCount : (sorted.empty() ? 0 : sorted.back());
    if (last < kInlineMapPages) {
        for (uint32_t p = 0; p < kInlineMapPages; ++p)
            if (bitOn(p))
                row[usage_map::kInlineBits + p / 8] |= uint8_t(1u << (p % 8));
        return row;
    }
    put(row.data(), usage_map::Kind, kMapPages);
    // Pages count from 0, so a last page equal to kMapPagePages already needs a second bitmap
    // page. The limit is checked before the loop, so a refusal allocates nothing here.
    size_t mapPages = last / kMapPagePages + 1;
    if (mapPages > kMapPagePointers)
        fail(TooLarge, "the database would exceed the format's limit of 2 GB");
    // The bitmap pages of the global map are allocated right here; they are in use too.
    if (freeMap)
        pageCount += uint32_t(mapPages);
    for (size_t k = 0; k < mapPages; ++k) {
        uint32_t pageNo = store.allocate();
        uint8_t* map = store.page(pageNo);
        map[kPageType] = UsageMap;
        map[1] = 1;
        uint32_t base = uint32_t(k * kMapPagePages);
        if (freeMap) {
            for (uint32_t i = 0; i < kMapPagePages; ++i)
                if (base + i >= pageCount)
                    map[kMapPageBits + i / 8] |= uint8_t(1u << (i % 8));
        } else {
            // Starts at the first listed page of this span; a span without one still gets its
            // bitmap page, since pointer k stands for span k.
            auto it = std::lower_bound(sorted.begin(), sorted.end(), base);
            for (; it != sorted.end() && *it < base + kMapPagePages; ++it)
                map[kMapPageBits + (*it - base) / 8] |= uint8_t(1u << ((*it - base) % 8));
        }
        put32(row.data() + usage_map::kPageList + 4 * k, pageNo);
    }
    return row;
}

} // namespace

std::vector<uint8_t> usedPagesMap(PageStore& store, const std::vector<uint32_t>& sorted) {
    return mapRow(store, sorted, false);
}

std::vector<uint8_t> freePagesMap(PageStore& store) {
    return mapRow(store, {}, true);
}

} // namespace jet
