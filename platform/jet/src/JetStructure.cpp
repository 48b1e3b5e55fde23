#include "JetStructure.h"

#include <cstring>

namespace jet::structure {
namespace {

constexpr uint8_t kDataPage = 0x01;
constexpr uint8_t kTableDefinitionPage = 0x02;
constexpr uint8_t kUsageMapPage = 0x05;
constexpr size_t kDataPageOwner = 4; // the table definition's page
constexpr uint16_t kOffsetMask = 0x1fff;
constexpr uint16_t kDeletedRow = 0x8000;
constexpr uint16_t kMovedRow = 0x4000;
constexpr uint32_t kInline = 0x80000000u;
constexpr uint32_t kSinglePage = 0x40000000u;
constexpr uint32_t kLengthMask = 0x3fffffffu;

uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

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
    switch (map[0]) {
    case 0: { // start page and an inline bitmap
        if (map.size() < 5)
            return false;
        // libmdb adds bit numbers to the start page: one near the top of the
        // range would wrap round to the file's first pages.
        const uint32_t first = get32(map.data() + 1);
        return first < layout.pages && noPagesFrom(map.data() + 5, map.size() - 5, first, layout.pages);
    }
    case 1: { // a list of bitmap pages, each covering a run of pages
        const size_t perPage = (layout.pageSize - 4) * 8;
        for (size_t at = 1, k = 0; at + 4 <= map.size(); at += 4, ++k) {
            uint32_t number = get32(map.data() + at);
            if (number == 0)
                continue;
            const uint8_t* p = page(layout, file, number);
            if (!p || p[0] != kUsageMapPage ||
                !noPagesFrom(p + 4, layout.pageSize - 4, k * perPage, layout.pages))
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
    if (file.size() < 2 * 2048 || file[0] != 0)
        return std::nullopt;
    if (std::memcmp(file.data() + 4, "Standard Jet DB", 15) != 0 &&
        std::memcmp(file.data() + 4, "Standard ACE DB", 15) != 0)
        return std::nullopt;
    Layout layout;
    if (file[0x14] == 0) {
        layout.version = 3;
        layout.pageSize = 2048;
        layout.rowCountOffset = 8;
        layout.usageMapOffset = 35;
        layout.freeMapOffset = 39;
        layout.columnCountOffset = 25;
        layout.indexCountOffset = 27;
        layout.realIndexCountOffset = 31;
    }
    layout.pages = file.size() / layout.pageSize;
    // Page 2 holds the catalogue's own definition.
    if (layout.pages < 3)
        return std::nullopt;
    return layout;
}

std::optional<size_t> rowSlots(const Layout& layout, Bytes file, uint32_t number) {
    const uint8_t* p = page(layout, file, number);
    if (!p || p[0] != kDataPage)
        return std::nullopt;
    const size_t count = get16(p + layout.rowCountOffset);
    if (layout.rowCountOffset + 2 + 2 * count > layout.pageSize)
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
    return get16(page(layout, file, pageRow >> 8) + layout.rowCountOffset + 2 + 2 * row);
}

} // namespace

std::optional<Bytes> findRow(const Layout& layout, Bytes file, uint32_t pageRow) {
    auto offset = slotOffset(layout, file, pageRow);
    if (!offset)
        return std::nullopt;
    const uint8_t* p = page(layout, file, pageRow >> 8);
    const size_t row = pageRow & 0xff;
    const size_t table = layout.rowCountOffset + 2;
    const size_t count = get16(p + layout.rowCountOffset);
    const size_t start = *offset & kOffsetMask;
    const size_t end = row == 0 ? layout.pageSize : get16(p + table + 2 * (row - 1)) & kOffsetMask;
    if (start < table + 2 * count || start > end || end > layout.pageSize)
        return std::nullopt;
    return Bytes(p + start, end - start);
}

std::optional<RowPlace> locateRow(const Layout& layout, Bytes file, uint32_t tablePage, uint32_t pageRow) {
    auto offset = slotOffset(layout, file, pageRow);
    if (!offset)
        return std::nullopt;
    // A deleted row's bytes are not read, so they need no check.
    if (*offset & kDeletedRow)
        return RowPlace{true, 0};
    auto row = findRow(layout, file, pageRow);
    if (!row)
        return std::nullopt;
    if (!(*offset & kMovedRow))
        return RowPlace{false, pageRow};
    if (row->size() < 4)
        return std::nullopt;
    // Row number first, then the page: the same order as page << 8 | row.
    const uint32_t target = get32(row->data());
    const uint8_t* p = page(layout, file, target >> 8);
    if (!p || p[0] != kDataPage || get32(p + kDataPageOwner) != tablePage)
        return std::nullopt;
    // The new place holds the row itself: a pointer there would be a chain,
    // and one back to the slot a loop.
    auto targetOffset = slotOffset(layout, file, target);
    if (!targetOffset || (*targetOffset & kMovedRow) || !findRow(layout, file, target))
        return std::nullopt;
    return RowPlace{false, target};
}

bool checkTableDefinition(const Layout& layout, Bytes file, uint32_t number) {
    const uint8_t* first = page(layout, file, number);
    if (!first || first[0] != kTableDefinitionPage)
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
        if (!p || p[0] != kTableDefinitionPage || ++steps > layout.pages)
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
    if (field.size() < 12)
        return std::nullopt;
    const uint32_t word = get32(field.data());
    const size_t length = word & kLengthMask;
    if (length > limit)
        return std::nullopt;
    std::vector<uint8_t> out;
    if (word & kInline) {
        if (field.size() - 12 < length)
            return std::nullopt;
        out.assign(field.begin() + 12, field.begin() + 12 + std::ptrdiff_t(length));
        return out;
    }
    uint32_t at = get32(field.data() + 4);
    if (word & kSinglePage) {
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
        if (!row || row->size() <= 4)
            return std::nullopt;
        at = get32(row->data());
        size_t take = std::min(row->size() - 4, length - out.size());
        out.insert(out.end(), row->begin() + 4, row->begin() + 4 + std::ptrdiff_t(take));
        if (at == 0)
            break;
    }
    if (out.size() != length)
        return std::nullopt;
    return out;
}

} // namespace jet::structure
