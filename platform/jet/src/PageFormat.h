// Jet 4 page layout: 4 KiB pages, little-endian except index keys and the
// page pointers inside index entries. Offsets below are from the page start.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace jet::format {

constexpr size_t kPageSize = 4096;
// The format addresses at most 2 GiB.
constexpr uint64_t kMaxFileBytes = 0x80000000ull;

enum PageType : uint8_t {
    DatabaseDefinition = 0x00,
    Data = 0x01,
    TableDefinition = 0x02,
    IndexNode = 0x03,
    IndexLeaf = 0x04,
    UsageMap = 0x05,
};

// Data and long-value pages.
constexpr size_t kDataFreeSpace = 2;
constexpr size_t kDataOwner = 4; // table definition page, or "LVAL"
constexpr size_t kDataRowCount = 12;
constexpr size_t kDataRowTable = 14;
constexpr size_t kMaxRowsPerPage = 255; // row numbers are one byte in pointers
constexpr uint16_t kRowDeleted = 0x8000;
constexpr uint16_t kRowOverflow = 0x4000;

// Long values: a 12-byte header in the row.
constexpr uint32_t kLongValueInline = 0x80000000u;
constexpr uint32_t kLongValueSinglePage = 0x40000000u;
constexpr size_t kLongValueHeader = 12;
constexpr size_t kMaxRowBytes = kPageSize - kDataRowTable - 2;
constexpr size_t kChainChunk = kMaxRowBytes - 4;

// Table definition page.
constexpr size_t kTdefFreeSpace = 2;
constexpr size_t kTdefNext = 4;
constexpr size_t kTdefLength = 8;
constexpr size_t kTdefRowCount = 16;
constexpr size_t kTdefAutoNumber = 20;
constexpr size_t kTdefAutoFlag = 24;
constexpr size_t kTdefTableType = 40;
constexpr size_t kTdefMaxCols = 41;
constexpr size_t kTdefVarCols = 43;
constexpr size_t kTdefCols = 45;
constexpr size_t kTdefLogicalIndexes = 47;
constexpr size_t kTdefRealIndexes = 51;
constexpr size_t kTdefUsedPages = 55;
constexpr size_t kTdefFreePages = 59;
constexpr size_t kTdefBlocks = 63;
constexpr uint8_t kUserTable = 0x4e;
constexpr uint8_t kSystemTable = 0x53;
constexpr size_t kColumnBlock = 25;
constexpr size_t kRealIndexBlock = 52;
constexpr size_t kLogicalIndexBlock = 28;
constexpr size_t kMaxIndexColumns = 10;

enum ColumnFlags : uint8_t {
    FixedLength = 0x01,
    Updatable = 0x02,
    AutoLong = 0x04,
};
enum IndexFlags : uint8_t {
    UniqueIndex = 0x01,
    IgnoreNulls = 0x02,
    RequiredIndex = 0x08,
};

// Index pages.
constexpr size_t kIndexFreeSpace = 2;
constexpr size_t kIndexParent = 4;
constexpr size_t kIndexPrev = 12;
constexpr size_t kIndexNext = 16;
constexpr size_t kIndexTail = 20;
constexpr size_t kIndexPrefix = 24;
constexpr size_t kIndexMask = 0x1b;
constexpr size_t kIndexEntries = 0x1e0;

// Usage maps: a row of 69 bytes, an inline bitmap from a start page or a
// list of bitmap pages.
constexpr size_t kUsageMapRow = 69;
constexpr size_t kInlineMapPages = (kUsageMapRow - 5) * 8;
constexpr size_t kMapPagePages = (kPageSize - 4) * 8;
constexpr size_t kMapPagePointers = (kUsageMapRow - 1) / 4;

// Database definition page.
constexpr size_t kHeaderVersion = 0x14;
constexpr size_t kHeaderMasked = 0x18;
constexpr size_t kHeaderMaskedLength = 128;
constexpr uint8_t kHeaderKey[4] = {0xc7, 0xda, 0x39, 0x6b};

// System table names and the catalogue numbers Jet uses.
constexpr int32_t kTablesContainer = 0x0F000001;
constexpr int32_t kDatabasesContainer = 0x0F000002;
constexpr int32_t kRelationshipsContainer = 0x0F000003;
constexpr int32_t kContainersParent = 0x0F000000;
constexpr int32_t kDatabaseObject = 0x10000000;
constexpr int32_t kSystemObjectFlag = int32_t(0x80000000u);

inline void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// A row address: page in the upper 24 bits, row in the low 8.
inline uint32_t rowPointer(uint32_t page, uint8_t row) {
    return (page << 8) | row;
}

} // namespace jet::format
