// The parts of a Jet file's structure that libmdb trusts without checking:
// the header, the rows that table definitions point at, their usage maps,
// and long values (memo and OLE). Files are checked here before libmdb
// walks them, so a damaged file is refused instead of reading memory
// outside the file or looping.
#pragma once
#include "PageFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace jet::structure {

// Jet 4's offsets by default (the writer's, PageFormat.h); checkHeader sets
// Jet 3's.
struct Layout {
    int version = 4; // 3 or 4 (later formats share Jet 4's layout)
    size_t pageSize = format::kPageSize;
    size_t pages = 0;
    size_t rowCountOffset = format::kDataRowCount;  // on data pages
    size_t usageMapOffset = format::kTdefUsedPages; // in table definitions
    size_t freeMapOffset = format::kTdefFreePages;
    size_t nextPageOffset = format::kTdefNext;
    size_t columnCountOffset = format::kTdefCols;          // 16 bits
    size_t indexCountOffset = format::kTdefLogicalIndexes; // logical indexes, 32 bits
    size_t realIndexCountOffset = format::kTdefRealIndexes;
    // The slots of a data page's row table follow their count.
    size_t rowTable() const { return rowCountOffset + 2; }
};

// Jet's own limits for one table; libmdb allocates as many as a definition
// says, 4 billion indexes included.
constexpr uint32_t kMaxColumns = 255;
constexpr uint32_t kMaxIndexes = 32;

using Bytes = std::span<const uint8_t>;

// The most rows a file of this layout can hold: more were read from pages
// read again, which is a loop.
inline size_t maxRows(const Layout& layout) {
    return layout.pages * 255;
}

// The layout of a file that starts as a Jet database, or nothing.
std::optional<Layout> checkHeader(Bytes file);

// The bytes of row (pointer as in table definitions: page << 8 | row) of a
// data page, or nothing when the page or its row table is unsound.
std::optional<Bytes> findRow(const Layout& layout, Bytes file, uint32_t pageRow);

// The number of slots in the row table of a data page, or nothing when the
// page is no data page or its row table runs past the page.
std::optional<size_t> rowSlots(const Layout& layout, Bytes file, uint32_t page);

// Where the row held by a slot (page << 8 | row) of one of a table's data
// pages is read. The engine deletes a row by flagging its slot; a row it
// moved after it grew leaves a pointer to its new place (row number, then a
// three-byte page number) and the new place is flagged like a deleted row,
// so that a scan meets it only once, through the pointer.
struct RowPlace {
    bool skip = false;    // deleted, or the new place of a moved row
    uint32_t pageRow = 0; // the slot itself, or where its pointer leads
};

// The place of a slot's row, or nothing when the slot or its pointer is
// unsound: a pointer must lead to a sound row, itself no pointer, on a data
// page of the same table.
std::optional<RowPlace> locateRow(const Layout& layout, Bytes file, uint32_t tablePage, uint32_t pageRow);

// A table definition that libmdb can read without leaving the file: the
// page chain, column and index counts within Jet's limits, and both usage
// maps.
bool checkTableDefinition(const Layout& layout, Bytes file, uint32_t page);

// A long value (12-byte header as stored in the row, then inline data) read
// whole, following its page chain, or nothing for a damaged one or one
// longer than limit bytes.
std::optional<std::vector<uint8_t>> readLongValue(const Layout& layout, Bytes file, Bytes field,
                                                  size_t limit);

} // namespace jet::structure
