/*
 * Rows of one table are encoded into a reused buffer, packed into data pages and remembered by
 * address, so that they can be read back or indexed without a second copy. Values too long for the
 * row go to separate pages, through one packer per long-value column. The steps build on each
 * other: addRow for all rows, then writeIndexes, then writeMaps, which lists the pages those steps
 * used, and last writeDefinition, which records the row count, index roots and map addresses in
 * the table's definition page.
 */
#include "TableBuilder.h"

#include "IndexWriter.h"
#include "UsageMap.h"

#include "base/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jet {

using namespace format;

namespace {

// The limit is in bytes, so a memo of up to 128 UTF-16 units stays in the row.
constexpr size_t kInlineLongValue = 256;
// A row shorter than its table reads NULL for the rest; a named value, so
// that choosing it never copies the row's own values.
const Value kNull;

void appendUtf16(std::vector<uint8_t>& out, const std::u16string& s) {
    // Grows the vector once, then writes each unit low byte first, whatever the byte order of the
    // machine.
    size_t at = out.size();
    out.resize(at + 2 * s.size());
    uint8_t* p = out.data() + at;
    for (char16_t ch : s) {
        *p++ = uint8_t(ch);
        *p++ = uint8_t(ch >> 8);
    }
}

// A double loses its fraction, so 2.9 gives 2; NULL and the types without a number give 0.
int64_t intOf(const Value& v) {
    if (auto p = std::get_if<int64_t>(&v))
        return *p;
    if (auto d = std::get_if<double>(&v))
        return int64_t(*d);
    return 0;
}
double doubleOf(const Value& v) {
    if (auto d = std::get_if<double>(&v))
        return *d;
    if (auto p = std::get_if<int64_t>(&v))
        return double(*p);
    return 0;
}

} // namespace

// The layout is taken from m_schema because the parameter has been moved from by then. Rows that
// came with the schema are dropped; the table's content is what addRow receives. The long-value
// packers get owner 0, which is never written, since their pages carry the LVAL mark in that
// place.
TableBuilder::TableBuilder(PageStore& store, Table schema, uint32_t tdefPage)
    : m_store(store), m_schema(std::move(schema)), m_tdefPage(tdefPage), m_layout(layoutOf(m_schema)),
      m_data(store, tdefPage, false), m_row(kPageSize), m_varStart(size_t(m_layout.varCount)) {
    m_schema.rows.clear();
    for (size_t i = 0; i < m_schema.columns.size(); ++i)
        if (isLongValue(m_schema.columns[i].type))
            m_longValues.emplace_back(int(i), std::make_unique<RowPacker>(store, 0, true));
}

void TableBuilder::addRow(const std::vector<Value>& values) {
    // buildRow leaves the bytes in m_row and their number in m_rowSize. The position of the
    // address in m_rowPointers is the row number that value() and row() take.
    buildRow(values);
    m_rowPointers.push_back(m_data.add(m_row.data(), m_rowSize));
}

Value TableBuilder::value(size_t r, size_t column) const {
    auto [at, len] = rowAt(m_store, m_rowPointers[r]);
    RowView view(at, len, m_layout);
    return columnValue(m_store, view, m_schema.columns[column], column, m_layout);
}

std::vector<Value> TableBuilder::row(size_t r) const {
    // The row is located once for all its columns, where calling value() for each would look it up
    // every time.
    auto [at, len] = rowAt(m_store, m_rowPointers[r]);
    RowView view(at, len, m_layout);
    std::vector<Value> out;
    out.reserve(m_schema.columns.size());
    for (size_t c = 0; c < m_schema.columns.size(); ++c)
        out.push_back(columnValue(m_store, view, m_schema.columns[c], c, m_layout));
    return out;
}

void TableBuilder::writeIndexes() {
    // Both lists are rebuilt in the order of m_schema.indexes, because realIndexBlock later looks
    // up root and map by the index's position.
    m_indexRoots.clear();
    m_indexPages.clear();
    for (const auto& index : m_schema.indexes) {
        std::vector<uint32_t> pages;
        m_indexRoots.push_back(
            writeIndex(m_store, m_tdefPage, m_schema, m_layout, index, m_rowPointers, pages));
        m_indexPages.push_back(std::move(pages));
    }
}

void TableBuilder::writeMaps(RowPacker& maps) {
    // The data pages' map is stored twice, as two rows with their own addresses, because the
    // definition refers to a used-pages map and a free-pages map separately. Pages added to the
    // table after this point would be absent from both.
    std::vector<uint8_t> used = usedPagesMap(m_store, m_data.pages());
    m_usedMap = maps.add(used.data(), used.size());
    m_freeMap = maps.add(used.data(), used.size());
    m_indexMaps.clear();
    // Relies on the page lists from writeIndexes; without them there would be no map address for
    // realIndexBlock to read.
    for (auto& pages : m_indexPages) {
        std::vector<uint8_t> m = usedPagesMap(m_store, pages);
        m_indexMaps.push_back(maps.add(m.data(), m.size()));
    }
    m_longValueMaps.clear();
    // Pairs are added in the order of m_longValues, so entry k of both lists belongs to the same
    // column.
    for (auto& lv : m_longValues) {
        std::vector<uint8_t> m = usedPagesMap(m_store, lv.second->pages());
        uint32_t u = maps.add(m.data(), m.size());
        uint32_t f = maps.add(m.data(), m.size());
        m_longValueMaps.emplace_back(u, f);
    }
}

namespace {

// The blocks after the definition's header, kept within its page.
class DefinitionBlocks {
public:
    // Keeps a reference to the name, which must outlive this object; it serves the error message.
    explicit DefinitionBlocks(const std::string& table) : m_table(table) {}
    void add(const uint8_t* b, size_t size) {
        need(size);
        m_bytes.insert(m_bytes.end(), b, b + size);
    }
    // A 16-bit byte length, then UTF-16.
    void addName(const std::string& name) {
        std::u16string u = base::utf8ToUtf16(name);
        // Checks length and text together before anything is appended, so a name too long for the
        // page fails before its byte length is narrowed to 16 bits.
        need(2 + 2 * u.size());
        uint8_t l[2];
        put16(l, uint16_t(u.size() * 2));
        m_bytes.insert(m_bytes.end(), l, l + 2);
        appendUtf16(m_bytes, u);
    }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    void need(size_t n) const {
        // The header's kTdefBlocks bytes count too, since the blocks are copied in behind them.
        if (m_bytes.size() + n + kTdefBlocks > kPageSize)
            fail(Unsupported, "table definition of " + m_table + " is too large");
    }
    const std::string& m_table;
    std::vector<uint8_t> m_bytes;
};

} // namespace

// The definition page in the order of its parts: the header, then the
// blocks PageFormat.h lists, each table of them by its own function.
void TableBuilder::writeDefinition() {
    // The page number was given to the constructor, and the page must already exist in the store.
    // The header goes first because writing it clears the whole page. The blocks are gathered
    // separately and copied in at the end, once their total size is known.
    const Table& t = m_schema;
    uint8_t* p = m_store.page(m_tdefPage);
    writeDefinitionHeader(p);
    DefinitionBlocks blocks(t.name);
    // Each index gets the table's row count, as every row counts as one entry.
    for (size_t i = 0; i < t.indexes.size(); ++i) {
        uint8_t b[index_rows::kSize] = {};
        put(b, index_rows::RowCount, uint32_t(rowCount()));
        blocks.add(b, sizeof b);
    }
    for (size_t i = 0; i < t.columns.size(); ++i) {
        uint8_t b[column::kSize] = {};
        columnBlock(i, b);
        blocks.add(b, sizeof b);
    }
    for (const auto& c : t.columns)
        blocks.addName(c.name);
    for (size_t i = 0; i < t.indexes.size(); ++i) {
        uint8_t b[real_index::kSize] = {};
        realIndexBlock(i, b);
        blocks.add(b, sizeof b);
    }
    // Logical indexes are listed by name, but each block still carries its position in the schema.
    // With indexes named "b" and "a", byName is {1, 0}, so the first block is that of "a" with
    // number 1. The names below must follow the same order to match their blocks.
    std::vector<size_t> byName(t.indexes.size());
    for (size_t i = 0; i < byName.size(); ++i)
        byName[i] = i;
    std::sort(byName.begin(), byName.end(),
              [&](size_t a, size_t b) { return t.indexes[a].name < t.indexes[b].name; });
    for (size_t i : byName) {
        uint8_t b[logical_index::kSize] = {};
        logicalIndexBlock(i, b);
        blocks.add(b, sizeof b);
    }
    for (size_t i : byName)
        blocks.addName(t.indexes[i].name);
    // The column number ties each pair of maps to its column; the pair itself comes from
    // writeMaps.
    for (size_t k = 0; k < m_longValues.size(); ++k) {
        uint8_t b[long_value_maps::kSize];
        put(b, long_value_maps::Column, uint16_t(m_longValues[k].first));
        put(b, long_value_maps::UsedPages, m_longValueMaps[k].first);
        put(b, long_value_maps::FreePages, m_longValueMaps[k].second);
        blocks.add(b, sizeof b);
    }
    const uint8_t end[2] = {0xff, 0xff};
    blocks.add(end, sizeof end);
    const std::vector<uint8_t>& block = blocks.bytes();
    std::memcpy(p + kTdefBlocks, block.data(), block.size());
    // The stored length counts from the start of the page, header included.
    uint32_t length = uint32_t(kTdefBlocks + block.size());
    put32(p + kTdefLength, length);
    put16(p + kTdefFreeSpace, uint16_t(kPageSize - 8 - length));
}

void TableBuilder::writeDefinitionHeader(uint8_t* p) const {
    const Table& t = m_schema;
    // Fields not set below or by the blocks stay zero, and nothing of an earlier definition
    // remains.
    std::memset(p, 0, kPageSize);
    p[0] = TableDefinition;
    p[1] = 1;
    put32(p + kTdefNext, 0);
    put32(p + kTdefMarker, kTableMarker);
    put32(p + kTdefRowCount, uint32_t(rowCount()));
    put32(p + kTdefAutoNumber, uint32_t(t.lastAutoNumber));
    p[kTdefAutoFlag] = 1;
    p[kTdefTableType] = t.system ? kSystemTable : kUserTable;
    put16(p + kTdefMaxCols, uint16_t(t.columns.size()));
    put16(p + kTdefVarCols, uint16_t(m_layout.varCount));
    put16(p + kTdefCols, uint16_t(t.columns.size()));
    // Each index is written as one real and one logical index, so both counts are the same.
    put32(p + kTdefLogicalIndexes, uint32_t(t.indexes.size()));
    put32(p + kTdefRealIndexes, uint32_t(t.indexes.size()));
    put32(p + kTdefUsedPages, m_usedMap);
    put32(p + kTdefFreePages, m_freeMap);
}

void TableBuilder::columnBlock(size_t i, uint8_t* b) const {
    const Table& t = m_schema;
    const Column& c = t.columns[i];
    const ColumnLayout& l = m_layout.columns[i];
    put(b, column::Type, uint8_t(c.type));
    put(b, column::Marker, kTableMarker);
    put(b, column::Number, uint16_t(i));
    // A fixed column has varIndex -1, which is stored as 0; the FixedLength flag tells it from the
    // first variable column.
    put(b, column::VarIndex, uint16_t(l.varIndex < 0 ? 0 : l.varIndex));
    put(b, column::Index, uint16_t(i));
    if (c.type == ColumnType::Text || c.type == ColumnType::Memo)
        put(b, column::SortOrder, kGeneralSortOrder);
    uint8_t flags = 0;
    if (isFixedType(c.type))
        flags |= FixedLength;
    // An auto-increment column is marked AutoLong in place of Updatable, never both.
    if (c.autoIncrement)
        flags |= AutoLong;
    else
        flags |= Updatable;
    if (t.system)
        flags |= SystemColumn;
    put(b, column::Flags, flags);
    put(b, column::FixedOffset, uint16_t(isFixedType(c.type) ? l.fixedOffset : 0));
    // The length is in bytes: a text column of 50 characters gets 100. A boolean reports 1
    // although its value sits in the null mask, and long values keep 0.
    uint16_t len = 0;
    if (c.type == ColumnType::Text || c.type == ColumnType::Binary)
        len = uint16_t(c.type == ColumnType::Text ? c.size * 2 : c.size);
    else if (isFixedType(c.type))
        len = uint16_t(c.type == ColumnType::Boolean ? 1 : fixedSize(c.type));
    put(b, column::Length, len);
}

void TableBuilder::realIndexBlock(size_t i, uint8_t* b) const {
    const Index& ix = m_schema.indexes[i];
    put(b, real_index::Marker, kRealIndexMarker);
    // The block has room for kMaxIndexColumns columns whatever the index uses; 0xffff marks an
    // unused slot, since 0 is a real column number.
    for (size_t k = 0; k < kMaxIndexColumns; ++k) {
        uint8_t* slot = b + real_index::Columns.at + real_index::kColumnSlot * k;
        if (k < ix.columns.size()) {
            put16(slot, uint16_t(ix.columns[k]));
            slot[2] = 1; // ascending
        } else {
            put16(slot, 0xffff);
        }
    }
    put(b, real_index::UsedPages, m_indexMaps[i]);
    put(b, real_index::FirstPage, m_indexRoots[i]);
    uint8_t flags = Jet4Index;
    // A primary key is marked unique even if its unique field is not set, and also as required.
    if (ix.unique || ix.primary)
        flags |= UniqueIndex;
    if (ix.primary)
        flags |= RequiredIndex;
    put(b, real_index::Flags, flags);
}

void TableBuilder::logicalIndexBlock(size_t i, uint8_t* b) const {
    put(b, logical_index::Marker, kTableMarker);
    // Number and real index are equal because realIndexBlock blocks are written in schema order,
    // one per index.
    put(b, logical_index::Number, uint32_t(i));
    put(b, logical_index::RealIndex, uint32_t(i));
    put(b, logical_index::RelatedIndex, 0xffffffffu);
    // As Jet writes them for an index without a relationship.
    put(b, logical_index::CascadeUpdates, 4);
    put(b, logical_index::CascadeDeletes, 4);
    put(b, logical_index::Kind, m_schema.indexes[i].primary ? 1 : 0);
}

namespace {

// The row is built in place in a page-sized buffer; each stage first checks
// that what it adds stays within what a page holds.
void room(size_t size, size_t more) {
    if (size + more > kMaxRowBytes)
        fail(Unsupported, "a row is too large for a page");
}

// Integers keep their low bytes, so -1 in a Long column becomes 0xffffffff, which columnValue
// turns back into -1 with a signed cast. Floating-point values are copied bit for bit. Booleans
// don't come here, as buildRow puts them in the mask.
void putFixed(uint8_t* at, ColumnType type, const Value& v) {
    switch (type) {
    case ColumnType::Byte:
        at[0] = uint8_t(intOf(v));
        break;
    case ColumnType::Integer:
        put16(at, uint16_t(intOf(v)));
        break;
    case ColumnType::Long:
        put32(at, uint32_t(intOf(v)));
        break;
    case ColumnType::Single: {
        float f = float(doubleOf(v));
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(at, bits);
        break;
    }
    case ColumnType::Currency:
        // Stored in ten-thousandths, rounded to the nearest rather than cut, so that a product
        // falling just short of a whole number is not one unit too low.
        put64(at, uint64_t(int64_t(std::llround(doubleOf(v) * 10000.0))));
        break;
    case ColumnType::Double:
    case ColumnType::DateTime: {
        double d = doubleOf(v);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        put64(at, bits);
        break;
    }
    default:
        break;
    }
}

// The end of the data, the offsets last to first, their count, the mask;
// answers the row's size.
size_t packTrailer(const TableLayout& layout, const std::vector<uint16_t>& varStart, uint8_t* row,
                   size_t size, const uint8_t* mask, size_t maskBytes) {
    // The 4 bytes are the end of the data and the count. With two variable columns starting at 10
    // and 13, data ending at 20 and a 1-byte mask, this writes 20, 13, 10, 2 and the mask, and the
    // row is 29 bytes. RowView::variable depends on this order. A table without variable columns
    // gets just the mask.
    size_t table = layout.varCount > 0 ? 4 + 2 * size_t(layout.varCount) : 0;
    room(size, table + maskBytes);
    uint8_t* p = row + size;
    if (table > 0) {
        put16(p, uint16_t(size));
        p += 2;
        for (int k = layout.varCount - 1; k >= 0; --k, p += 2)
            put16(p, varStart[size_t(k)]);
        put16(p, uint16_t(layout.varCount));
        p += 2;
    }
    std::memcpy(p, mask, maskBytes);
    return size + table + maskBytes;
}

} // namespace

// A row: the column count, the fixed area, the variable values, then their
// offsets and the null mask.
void TableBuilder::buildRow(const std::vector<Value>& values) {
    const Table& t = m_schema;
    const size_t n = t.columns.size();
    uint8_t* row = m_row.data();
    // The first 2 bytes hold the column count. The buffer still has the previous row in it, so
    // this part is cleared, which leaves zeros in the fixed slots of NULL columns.
    size_t size = 2 + size_t(m_layout.fixedBytes);
    room(size, 0);
    std::memset(row, 0, size);
    put16(row, uint16_t(n));
    const size_t maskBytes = (n + 7) / 8;
    // Enough for 256 columns without a heap allocation for each row; wider tables use the vector.
    uint8_t maskSmall[32] = {};
    std::vector<uint8_t> maskLarge;
    uint8_t* mask = maskSmall;
    if (maskBytes > sizeof maskSmall) {
        maskLarge.assign(maskBytes, 0);
        mask = maskLarge.data();
    }
    // The fixed area and the null mask.
    for (size_t i = 0; i < n; ++i) {
        const Column& c = t.columns[i];
        const Value& v = i < values.size() ? values[i] : kNull;
        const ColumnLayout& l = m_layout.columns[i];
        bool null = std::holds_alternative<std::monostate>(v);
        // NULL and false both leave the bit clear, so a NULL boolean reads back as false.
        if (c.type == ColumnType::Boolean) {
            if (!null && intOf(v) != 0)
                mask[i / 8] |= uint8_t(1u << (i % 8));
            continue;
        }
        if (!null)
            mask[i / 8] |= uint8_t(1u << (i % 8));
        // Variable columns need their mask bit here, but their bytes wait for the second pass,
        // when the fixed area is complete.
        if (l.varIndex >= 0 || null)
            continue;
        putFixed(row + 2 + l.fixedOffset, c.type, v);
    }
    // Variable columns follow the fixed area in column order.
    for (size_t i = 0; i < n; ++i) {
        const ColumnLayout& l = m_layout.columns[i];
        if (l.varIndex < 0)
            continue;
        // Recorded before the NULL test, so an absent value still has an offset, equal to the
        // start of the next column or the end of the data, and its length comes out as 0.
        m_varStart[size_t(l.varIndex)] = uint16_t(size);
        const Value& v = i < values.size() ? values[i] : kNull;
        if (std::holds_alternative<std::monostate>(v))
            continue;
        if (isLongValue(t.columns[i].type)) {
            // Only the header, and a short value's bytes, land in the row; the result is the row's
            // new size.
            size = appendLongValue(int(i), v, size);
        } else if (auto s = std::get_if<std::u16string>(&v)) {
            room(size, 2 * s->size());
            uint8_t* p = row + size;
            for (char16_t ch : *s) {
                *p++ = uint8_t(ch);
                *p++ = uint8_t(ch >> 8);
            }
            size += 2 * s->size();
        } else if (auto b = std::get_if<Bytes>(&v); b && !b->empty()) {
            room(size, b->size());
            std::memcpy(row + size, b->data(), b->size());
            size += b->size();
        }
    }
    // The trailer needs the final data size and all offsets, so it comes after both passes.
    m_rowSize = packTrailer(m_layout, m_varStart, row, size, mask, maskBytes);
}

RowPacker& TableBuilder::longValuePacker(int column) {
    // A search is enough, as the list has one entry per long-value column. fail throws, so there
    // is no path without a result.
    for (auto& lv : m_longValues)
        if (lv.first == column)
            return *lv.second;
    fail(Unsupported, "no long-value store for a column");
}

size_t TableBuilder::appendLongValue(int column, const Value& v, size_t at) {
    // Text is converted into a buffer kept between calls, while binary data is read where it lies.
    // From here on, size is in bytes for both.
    std::vector<uint8_t>& bytes = m_longValue;
    bytes.clear();
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (auto s = std::get_if<std::u16string>(&v)) {
        appendUtf16(bytes, *s);
        data = bytes.data();
        size = bytes.size();
    } else if (auto b = std::get_if<Bytes>(&v)) {
        data = b->data();
        size = b->size();
    }
    // The length shares its word with the flags that tell the storage form, so it must stay clear
    // of their bits.
    if (size >= 0x3fffffff)
        fail(TooLarge, "a long value is larger than the format allows");
    uint8_t header[kLongValueHeader] = {};
    uint8_t* row = m_row.data();
    // A value this short is always kept in the row; if the row has no space for it, the row fails
    // instead of the value moving to a page.
    if (size <= kInlineLongValue) {
        if (at + sizeof header + size > kMaxRowBytes)
            fail(Unsupported, "a row is too large for a page");
        put32(header, uint32_t(size) | kLongValueInline);
        std::memcpy(row + at, header, sizeof header);
        if (size > 0)
            std::memcpy(row + at + sizeof header, data, size);
        return at + sizeof header + size;
    }
    // Tested before any page is touched, so a value whose header does not fit takes no space in
    // the store.
    if (at + sizeof header > kMaxRowBytes)
        fail(Unsupported, "a row is too large for a page");
    RowPacker& lv = longValuePacker(column);
    if (size <= kMaxRowBytes) {
        // A value that fits one page row shares long-value pages with others of its column, and
        // the header holds the address add returns.
        put32(header, uint32_t(size) | kLongValueSinglePage);
        put32(header + 4, lv.add(data, size));
    } else {
        // A chain of whole pages, each row holding the next row's address.
        size_t chunks = (size + kChainChunk - 1) / kChainChunk;
        // The count is rounded up, so a value of two and a half chunks takes 3 pages. Allocating
        // them in one call makes their numbers consecutive, which is why a page can name its
        // successor before that one is filled.
        uint32_t first = m_store.allocate(uint32_t(chunks));
        for (size_t k = 0; k < chunks; ++k) {
            size_t from = k * kChainChunk;
            size_t len = std::min(kChainChunk, size - from);
            uint8_t* page = m_store.page(first + uint32_t(k));
            // The single row lies at the page end: 4 bytes of link, then the data. The link points
            // to row 0 of the next page and is 0 in the last.
            size_t top = kPageSize - (4 + len);
            put32(page + top, k + 1 < chunks ? rowPointer(first + uint32_t(k) + 1, 0) : 0);
            std::memcpy(page + top + 4, data + from, len);
            page[0] = Data;
            page[1] = 1;
            // What remains lies between the row table, with its one 2-byte entry, and the row.
            put16(page + kDataFreeSpace, uint16_t(top - (kDataRowTable + 2)));
            std::memcpy(page + kDataOwner, "LVAL", 4);
            put16(page + kDataRowCount, 1);
            put16(page + kDataRowTable, uint16_t(top));
            // The packer did not allocate these pages, so without this they would be absent from
            // the column's usage maps.
            lv.adopt(first + uint32_t(k));
        }
        // No flag is set here, and that is how longValueBytes recognises a chain.
        put32(header, uint32_t(size));
        put32(header + 4, rowPointer(first, 0));
    }
    std::memcpy(row + at, header, sizeof header);
    return at + sizeof header;
}

} // namespace jet
