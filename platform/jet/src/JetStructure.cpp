#include "JetStructure.h"

#include <cstring>

namespace jet::structure {

using namespace format;

namespace {

const uint8_t* page(const Layout& layout, Bytes file, uint32_t number) {
    if (number == 0 || number >= layout.pages)
        return nullptr;
    return file.data() + size_t(number) * layout.pageSize;
}

// No bit of a bitmap names a page from firstPage + beyond on.
bool noPagesFrom(const uint8_t* bits, size_t bytes, uint64_t firstPage, uint64_t pages) {
    for (size_t i = 0; i < bytes; ++i) {
        if (!bits[i])
            continue;
        for (int b = 0; b < 8; ++b)
            if ((bits[i] >> b & 1) && firstPage + 8 * i + size_t(b) >= pages)
                return false;
    }
    return true;
}

// A usage map names only pages of the file: libmdb tries every page a map
// names, and one naming millions beyond the end reads for minutes.
bool soundUsageMap(const Layout& layout, Bytes file, Bytes map) {
    if (map.empty())
        return false;
    switch (get(map.data(), usage_map::Kind)) {
    case kInlineMap: {
        if (map.size() < usage_map::kInlineBits)
            return false;
        // libmdb adds bit numbers to the start page: one near the top of the
        // range would wrap round to the file's first pages.
        const uint32_t first = get(map.data(), usage_map::StartPage);
        return first < layout.pages && noPagesFrom(map.data() + usage_map::kInlineBits,
                                                   map.size() - usage_map::kInlineBits, first, layout.pages);
    }
    case kMapPages: { // each bitmap page covers a run of pages
        const size_t bitmapBytes = layout.pageSize - kMapPageBits;
        for (size_t at = usage_map::kPageList, k = 0; at + 4 <= map.size(); at += 4, ++k) {
            uint32_t number = get32(map.data() + at);
            if (number == 0)
                continue;
            const uint8_t* p = page(layout, file, number);
            if (!p || p[kPageType] != UsageMap ||
                !noPagesFrom(p + kMapPageBits, bitmapBytes, k * bitmapBytes * 8, layout.pages))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

std::optional<Layout> checkHeader(Bytes file) {
    if (file.size() < 2 * jet3::kPageSize || file[kPageType] != DatabaseDefinition)
        return std::nullopt;
    const uint8_t* name = file.data() + kHeaderFormatName;
    if (std::memcmp(name, "Standard Jet DB", kHeaderFormatNameLength) != 0 &&
        std::memcmp(name, "Standard ACE DB", kHeaderFormatNameLength) != 0)
        return std::nullopt;
    Layout layout;
    if (file[kHeaderVersion] == kJet3Version) {
        layout.version = 3;
        layout.pageSize = jet3::kPageSize;
        layout.rowCountOffset = jet3::kDataRowCount;
        layout.usageMapOffset = jet3::kTdefUsedPages;
        layout.freeMapOffset = jet3::kTdefFreePages;
        layout.columnCountOffset = jet3::kTdefCols;
        layout.indexCountOffset = jet3::kTdefLogicalIndexes;
        layout.realIndexCountOffset = jet3::kTdefRealIndexes;
    }
    layout.pages = file.size() / layout.pageSize;
    if (layout.pages <= kCatalogPage)
        return std::nullopt;
    return layout;
}

std::optional<size_t> rowSlots(const Layout& layout, Bytes file, uint32_t number) {
    const uint8_t* p = page(layout, file, number);
    if (!p || p[kPageType] != Data)
        return std::nullopt;
    const size_t count = get16(p + layout.rowCountOffset);
    if (layout.rowTable() + 2 * count > layout.pageSize)
        return std::nullopt;
    return count;
}

namespace {

// The offset of a row as its slot holds it, flags included.
std::optional<uint16_t> slotOffset(const Layout& layout, Bytes file, uint32_t pageRow) {
    auto count = rowSlots(layout, file, pageRow >> 8);
    const size_t row = pageRow & 0xff;
    if (!count || row >= *count)
        return std::nullopt;
    return get16(page(layout, file, pageRow >> 8) + layout.rowTable() + 2 * row);
}

} // namespace

std::optional<Bytes> findRow(const Layout& layout, Bytes file, uint32_t pageRow) {
    auto offset = slotOffset(layout, file, pageRow);
    if (!offset)
        return std::nullopt;
    const uint8_t* p = page(layout, file, pageRow >> 8);
    const size_t row = pageRow & 0xff;
    const size_t table = layout.rowTable();
    const size_t count = get16(p + layout.rowCountOffset);
    const size_t start = *offset & kRowOffsetMask;
    const size_t end = row == 0 ? layout.pageSize : get16(p + table + 2 * (row - 1)) & kRowOffsetMask;
    if (start < table + 2 * count || start > end || end > layout.pageSize)
        return std::nullopt;
    return Bytes(p + start, end - start);
}

std::optional<RowPlace> locateRow(const Layout& layout, Bytes file, uint32_t tablePage, uint32_t pageRow) {
    auto offset = slotOffset(layout, file, pageRow);
    if (!offset)
        return std::nullopt;
    // A deleted row's bytes are not read, so they need no check.
    if (*offset & kRowDeleted)
        return RowPlace{true, 0};
    auto row = findRow(layout, file, pageRow);
    if (!row)
        return std::nullopt;
    if (!(*offset & kRowOverflow))
        return RowPlace{false, pageRow};
    if (row->size() < 4)
        return std::nullopt;
    // Row number first, then the page: the same order as page << 8 | row.
    const uint32_t target = get32(row->data() + kMovedRowPointer);
    const uint8_t* p = page(layout, file, target >> 8);
    if (!p || p[kPageType] != Data || get32(p + kDataOwner) != tablePage)
        return std::nullopt;
    // The new place holds the row itself: a pointer there would be a chain,
    // and one back to the slot a loop.
    auto targetOffset = slotOffset(layout, file, target);
    if (!targetOffset || (*targetOffset & kRowOverflow) || !findRow(layout, file, target))
        return std::nullopt;
    return RowPlace{false, target};
}

bool checkTableDefinition(const Layout& layout, Bytes file, uint32_t number) {
    const uint8_t* first = page(layout, file, number);
    if (!first || first[kPageType] != TableDefinition)
        return false;
    if (get16(first + layout.columnCountOffset) > kMaxColumns ||
        get32(first + layout.indexCountOffset) > kMaxIndexes ||
        get32(first + layout.realIndexCountOffset) > kMaxIndexes)
        return false;
    // The definition may go on over further pages; a chain longer than the
    // file has pages runs in a circle.
    size_t steps = 0;
    for (uint32_t next = get32(first + layout.nextPageOffset); next != 0;) {
        const uint8_t* p = page(layout, file, next);
        if (!p || p[kPageType] != TableDefinition || ++steps > layout.pages)
            return false;
        next = get32(p + layout.nextPageOffset);
    }
    for (size_t offset : {layout.usageMapOffset, layout.freeMapOffset}) {
        auto map = findRow(layout, file, get32(first + offset));
        if (!map || !soundUsageMap(layout, file, *map))
            return false;
    }
    return true;
}

std::optional<std::vector<uint8_t>> readLongValue(const Layout& layout, Bytes file, Bytes field,
                                                  size_t limit) {
    if (field.size() < kLongValueHeader)
        return std::nullopt;
    const uint32_t word = get(field.data(), long_value::Length);
    const size_t length = word & kLongValueLengthMask;
    if (length > limit)
        return std::nullopt;
    std::vector<uint8_t> out;
    if (word & kLongValueInline) {
        if (field.size() - kLongValueHeader < length)
            return std::nullopt;
        const auto data = field.begin() + kLongValueHeader;
        out.assign(data, data + std::ptrdiff_t(length));
        return out;
    }
    uint32_t at = get(field.data(), long_value::Pointer);
    if (word & kLongValueSinglePage) {
        auto row = findRow(layout, file, at);
        if (!row || row->size() < length)
            return std::nullopt;
        out.assign(row->begin(), row->begin() + std::ptrdiff_t(length));
        return out;
    }
    // A chain of rows, each naming the next one first. Every row adds data,
    // so a chain that comes round again outgrows the length and ends.
    out.reserve(length);
    while (out.size() < length) {
        auto row = findRow(layout, file, at);
        if (!row || row->size() <= kChainData)
            return std::nullopt;
        at = get32(row->data() + kChainNext);
        size_t take = std::min(row->size() - kChainData, length - out.size());
        const auto data = row->begin() + kChainData;
        out.insert(out.end(), data, data + std::ptrdiff_t(take));
        if (at == 0)
            break;
    }
    if (out.size() != length)
        return std::nullopt;
    return out;
}

} // namespace jet::structure
