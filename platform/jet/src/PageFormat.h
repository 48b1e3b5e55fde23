// Jet 4 page layout: 4 KiB pages, little-endian except index keys and the
// page pointers inside index entries. Offsets below are from the page start.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace jet::format {

// One field of a block: its offset in the block and its size in bytes,
// little-endian.
struct Field {
    size_t at;
    size_t size;
};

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

// Every page starts with its PageType.
constexpr size_t kPageType = 0;

// Data and long-value pages.
constexpr size_t kDataFreeSpace = 2;
constexpr size_t kDataOwner = 4; // table definition page, or "LVAL"
constexpr size_t kDataRowCount = 12;
constexpr size_t kDataRowTable = 14;
constexpr size_t kMaxRowsPerPage = 255; // row numbers are one byte in pointers
// A row-table slot: the row's offset in the page, and two flags.
constexpr uint16_t kRowOffsetMask = 0x1fff;
constexpr uint16_t kRowDeleted = 0x8000;
constexpr uint16_t kRowOverflow = 0x4000; // the row moved: it holds a pointer to its new place
constexpr size_t kMovedRowPointer = 0;    // page << 8 | row, 4 bytes

// Long values: a 12-byte header in the row.
namespace long_value {
constexpr Field Length{0, 4};  // the byte length, and the two flags below
constexpr Field Pointer{4, 4}; // the first row (page << 8 | row) when not inline
constexpr Field Unknown{8, 4};
} // namespace long_value
constexpr uint32_t kLongValueInline = 0x80000000u;
constexpr uint32_t kLongValueSinglePage = 0x40000000u;
constexpr uint32_t kLongValueLengthMask = 0x3fffffffu;
constexpr size_t kLongValueHeader = 12;
// A row of a chain starts with the pointer to the next one, 0 at the end.
constexpr size_t kChainNext = 0;
constexpr size_t kChainData = 4;
constexpr size_t kMaxRowBytes = kPageSize - kDataRowTable - 2;
constexpr size_t kChainChunk = kMaxRowBytes - 4;

// Table definition page.
constexpr size_t kTdefFreeSpace = 2;
constexpr size_t kTdefNext = 4;
constexpr size_t kTdefLength = 8;
constexpr size_t kTdefMarker = 12;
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
constexpr size_t kMaxIndexColumns = 10;
// Jet repeats this in each definition block.
constexpr uint32_t kTableMarker = 0x0659;
constexpr uint32_t kRealIndexMarker = 0x0783;
// The general sort order, in the header and in each text column.
constexpr uint16_t kGeneralSortOrder = 0x0409;

// The blocks after the table definition's header (from kTdefBlocks), in
// this order: one per real index, one per column, the column names (a 16-bit
// byte length, then UTF-16), one per real index, one per logical index, the
// index names, one per long-value column, and 0xffff.
//
// Per real index, before the columns:
namespace index_rows {
constexpr Field Unknown{0, 4};
constexpr Field RowCount{4, 4};
constexpr Field Unknown2{8, 4};
constexpr size_t kSize = 12;
} // namespace index_rows

// Per column:
namespace column {
constexpr Field Type{0, 1}; // a ColumnType
constexpr Field Marker{1, 4};
constexpr Field Number{5, 2};
constexpr Field VarIndex{7, 2}; // among the variable columns; 0 for a fixed one
constexpr Field Index{9, 2};
constexpr Field SortOrder{11, 2}; // texts and memos
constexpr Field Misc{13, 2};
constexpr Field Flags{15, 1}; // ColumnFlags
constexpr Field MoreFlags{16, 1};
constexpr Field Unknown{17, 4};
constexpr Field FixedOffset{21, 2}; // in the row's fixed area; 0 for a variable column
constexpr Field Length{23, 2};      // bytes: twice the characters of a text
constexpr size_t kSize = 25;
} // namespace column

// Per real index (the tree), after the names of the columns:
namespace real_index {
constexpr Field Marker{0, 4};
// kMaxIndexColumns slots of a column number (0xffff unused) and an order
// (1 ascending).
constexpr Field Columns{4, 3 * kMaxIndexColumns};
constexpr size_t kColumnSlot = 3;
constexpr Field UsedPages{34, 4}; // a usage-map row
constexpr Field FirstPage{38, 4}; // the root page of the tree
constexpr Field Unknown{42, 4};
constexpr Field Flags{46, 1}; // IndexFlags
constexpr Field Unknown2{47, 5};
constexpr size_t kSize = 52;
} // namespace real_index

// Per logical index (what a user names), ordered by name:
namespace logical_index {
constexpr Field Marker{0, 4};
constexpr Field Number{4, 4};
constexpr Field RealIndex{8, 4};
constexpr Field RelatedTableType{12, 1};
constexpr Field RelatedIndex{13, 4}; // 0xffffffff: none
constexpr Field RelatedTablePage{17, 4};
constexpr Field CascadeUpdates{21, 1};
constexpr Field CascadeDeletes{22, 1};
constexpr Field Kind{23, 1}; // 1 primary key, else 0
constexpr Field Unknown{24, 4};
constexpr size_t kSize = 28;
} // namespace logical_index

// Per long-value column, after the index names:
namespace long_value_maps {
constexpr Field Column{0, 2};
constexpr Field UsedPages{2, 4};
constexpr Field FreePages{6, 4};
constexpr size_t kSize = 10;
} // namespace long_value_maps

// Each table above covers its block, field after field.
constexpr bool tiles(std::initializer_list<Field> fields, size_t size) {
    size_t at = 0;
    for (const Field& f : fields) {
        if (f.at != at)
            return false;
        at += f.size;
    }
    return at == size;
}
static_assert(tiles({index_rows::Unknown, index_rows::RowCount, index_rows::Unknown2}, index_rows::kSize));
static_assert(tiles({column::Type, column::Marker, column::Number, column::VarIndex, column::Index,
                     column::SortOrder, column::Misc, column::Flags, column::MoreFlags, column::Unknown,
                     column::FixedOffset, column::Length},
                    column::kSize));
static_assert(tiles({real_index::Marker, real_index::Columns, real_index::UsedPages, real_index::FirstPage,
                     real_index::Unknown, real_index::Flags, real_index::Unknown2},
                    real_index::kSize));
static_assert(tiles({logical_index::Marker, logical_index::Number, logical_index::RealIndex,
                     logical_index::RelatedTableType, logical_index::RelatedIndex,
                     logical_index::RelatedTablePage, logical_index::CascadeUpdates,
                     logical_index::CascadeDeletes, logical_index::Kind, logical_index::Unknown},
                    logical_index::kSize));
static_assert(tiles({long_value_maps::Column, long_value_maps::UsedPages, long_value_maps::FreePages},
                    long_value_maps::kSize));

enum ColumnFlags : uint8_t {
    FixedLength = 0x01,
    Updatable = 0x02,
    AutoLong = 0x04,
    SystemColumn = 0x10, // on the columns of the engine's own tables, as Jet writes them
};
enum IndexFlags : uint8_t {
    UniqueIndex = 0x01,
    IgnoreNulls = 0x02,
    RequiredIndex = 0x08,
    Jet4Index = 0x80, // on every index Jet 4 writes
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
namespace usage_map {
constexpr Field Kind{0, 1};      // kInlineMap or kMapPages
constexpr Field StartPage{1, 4}; // an inline map's first page
constexpr size_t kInlineBits = 5;
constexpr size_t kPageList = 1; // a 32-bit page number per bitmap page, 0 for none
} // namespace usage_map
constexpr uint8_t kInlineMap = 0;
constexpr uint8_t kMapPages = 1;
// A bitmap page: its type, then from here its bits.
constexpr size_t kMapPageBits = 4;
constexpr size_t kInlineMapPages = (kUsageMapRow - usage_map::kInlineBits) * 8;
constexpr size_t kMapPagePages = (kPageSize - kMapPageBits) * 8;
constexpr size_t kMapPagePointers = (kUsageMapRow - usage_map::kPageList) / 4;

// Database definition page.
constexpr size_t kHeaderFormatName = 4; // "Standard Jet DB", or "Standard ACE DB" in later formats
constexpr size_t kHeaderFormatNameLength = 15;
constexpr size_t kHeaderVersion = 0x14;
constexpr uint8_t kJet3Version = 0;
constexpr size_t kHeaderMasked = 0x18;
constexpr size_t kHeaderMaskedLength = 128;
constexpr uint8_t kHeaderKey[4] = {0xc7, 0xda, 0x39, 0x6b};

// Jet 3, read only: 2 KiB pages, and these offsets where Jet 4's differ.
namespace jet3 {
constexpr size_t kPageSize = 2048;
constexpr size_t kDataRowCount = 8;
constexpr size_t kTdefCols = 25;
constexpr size_t kTdefLogicalIndexes = 27;
constexpr size_t kTdefRealIndexes = 31;
constexpr size_t kTdefUsedPages = 35;
constexpr size_t kTdefFreePages = 39;
} // namespace jet3

// System table names and the catalogue numbers Jet uses.
constexpr uint32_t kCatalogPage = 2; // the definition of MSysObjects, in every format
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
// Writes v into field f (of 1, 2 or 4 bytes) of the block at b.
inline void put(uint8_t* b, Field f, uint32_t v) {
    assert(f.size <= 4);
    for (size_t i = 0; i < f.size; ++i)
        b[f.at + i] = uint8_t(v >> (8 * i));
}
inline uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Field f (of 1, 2 or 4 bytes) of the block at b.
inline uint32_t get(const uint8_t* b, Field f) {
    assert(f.size <= 4);
    uint32_t v = 0;
    for (size_t i = 0; i < f.size; ++i)
        v |= uint32_t(b[f.at + i]) << (8 * i);
    return v;
}
// A row address: page in the upper 24 bits, row in the low 8.
inline uint32_t rowPointer(uint32_t page, uint8_t row) {
    return (page << 8) | row;
}

} // namespace jet::format
