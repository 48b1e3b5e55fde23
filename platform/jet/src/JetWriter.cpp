#include "JetWriter.h"

#include "PageFormat.h"
#include "SortOrder.h"
#include "SystemTables.h"
#include "base/RetryOnSignal.h"

#include "base/Text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

bool isFixedType(ColumnType type) {
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Binary:
    case ColumnType::LongBinary:
    case ColumnType::Memo:
        return false;
    default:
        return true;
    }
}

int fixedSize(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean:
        return 0;
    case ColumnType::Byte:
        return 1;
    case ColumnType::Integer:
        return 2;
    case ColumnType::Long:
    case ColumnType::Single:
        return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return 8;
    default:
        return 0;
    }
}

namespace {
using namespace format;

// Thrown inside the writer only; writeDatabase turns it into a Status.
struct WriteFailure {
    base::Error error;
};

[[noreturn]] void fail(int code, std::string text) {
    throw WriteFailure{{code, std::move(text)}};
}

constexpr uint32_t kTableMarker = 0x0659; // Jet repeats this in each definition block
constexpr uint32_t kRealIndexMarker = 0x0783;
constexpr size_t kInlineLongValue = 256;

class PageFile {
public:
    PageFile(int fd, uint64_t maxBytes, const WriteOptions& options)
        : m_fd(fd), m_maxPages(maxBytes / kPageSize), m_options(options) {}

    uint32_t allocate(uint32_t count = 1) {
        if (uint64_t(m_count) + count > m_maxPages)
            fail(1, "the database would exceed the format's limit of 2 GB");
        uint32_t first = m_count;
        m_count += count;
        return first;
    }
    uint32_t count() const { return m_count; }

    void write(uint32_t page, const uint8_t* data) {
        if (m_options.failAt && !m_firstWriteChecked) {
            m_firstWriteChecked = true;
            if (auto s = m_options.failAt("write"); !s)
                throw WriteFailure{s.error()};
        }
        size_t done = 0;
        off_t at = off_t(page) * off_t(kPageSize);
        while (done < kPageSize) {
            const ssize_t n = base::retryOnSignal(
                [&] { return ::pwrite(m_fd, data + done, kPageSize - done, at + off_t(done)); });
            if (n < 0)
                fail(2, std::string("cannot write the database: ") + std::strerror(errno));
            done += size_t(n);
        }
    }

private:
    int m_fd;
    uint64_t m_maxPages;
    const WriteOptions& m_options;
    uint32_t m_count = 0;
    bool m_firstWriteChecked = false;
};

using Page = std::vector<uint8_t>;

// Packs rows into data pages (or long-value pages) from the page end down.
class RowPacker {
public:
    RowPacker(PageFile& file, uint32_t owner, bool longValues)
        : m_file(file), m_owner(owner), m_longValues(longValues) {}

    uint32_t add(const uint8_t* data, size_t size) {
        if (size > kMaxRowBytes)
            fail(3, "a row is too large for a page");
        if (m_open && (m_rows == kMaxRowsPerPage || freeBytes() < size + 2))
            flush();
        if (!m_open)
            start();
        m_top -= size;
        std::memcpy(m_page.data() + m_top, data, size);
        put16(m_page.data() + kDataRowTable + 2 * m_rows, uint16_t(m_top));
        return rowPointer(m_pageNo, uint8_t(m_rows++));
    }
    void flush() {
        if (!m_open)
            return;
        m_page[0] = Data;
        m_page[1] = 1;
        put16(m_page.data() + kDataFreeSpace, uint16_t(freeBytes()));
        if (m_longValues)
            std::memcpy(m_page.data() + kDataOwner, "LVAL", 4);
        else
            put32(m_page.data() + kDataOwner, m_owner);
        put16(m_page.data() + kDataRowCount, uint16_t(m_rows));
        m_file.write(m_pageNo, m_page.data());
        m_open = false;
    }
    const std::vector<uint32_t>& pages() const { return m_pages; }
    std::vector<uint32_t>& pages() { return m_pages; }

private:
    size_t freeBytes() const { return m_top - (kDataRowTable + 2 * m_rows); }
    void start() {
        m_page.assign(kPageSize, 0);
        m_pageNo = m_file.allocate();
        m_pages.push_back(m_pageNo);
        m_rows = 0;
        m_top = kPageSize;
        m_open = true;
    }

    PageFile& m_file;
    uint32_t m_owner;
    bool m_longValues;
    Page m_page;
    uint32_t m_pageNo = 0;
    size_t m_rows = 0;
    size_t m_top = kPageSize;
    bool m_open = false;
    std::vector<uint32_t> m_pages;
};

// A usage-map row: an inline bitmap when the pages fit one, otherwise a list
// of bitmap pages. Global maps mark free pages, pages past the end included.
Page usageMapRow(PageFile& file, const std::vector<uint32_t>& sorted, bool freeMap, uint32_t pageCount) {
    Page row(kUsageMapRow, 0);
    auto bitOn = [&](uint32_t page) {
        if (freeMap)
            return page >= pageCount;
        return std::binary_search(sorted.begin(), sorted.end(), page);
    };
    uint32_t last = freeMap ? pageCount : (sorted.empty() ? 0 : sorted.back());
    if (last < kInlineMapPages) {
        row[0] = 0;
        put32(row.data() + 1, 0);
        for (uint32_t p = 0; p < kInlineMapPages; ++p)
            if (bitOn(p))
                row[5 + p / 8] |= uint8_t(1u << (p % 8));
        return row;
    }
    row[0] = 1;
    size_t mapPages = last / kMapPagePages + 1;
    if (mapPages > kMapPagePointers)
        fail(1, "the database would exceed the format's limit of 2 GB");
    // The bitmap pages of a global map are allocated right here; they are in use too.
    if (freeMap)
        pageCount += uint32_t(mapPages);
    for (size_t k = 0; k < mapPages; ++k) {
        Page map(kPageSize, 0);
        map[0] = UsageMap;
        map[1] = 1;
        uint32_t base = uint32_t(k * kMapPagePages);
        if (freeMap) {
            for (uint32_t i = 0; i < kMapPagePages; ++i)
                if (base + i >= pageCount)
                    map[4 + i / 8] |= uint8_t(1u << (i % 8));
        } else {
            auto it = std::lower_bound(sorted.begin(), sorted.end(), base);
            for (; it != sorted.end() && *it < base + kMapPagePages; ++it)
                map[4 + (*it - base) / 8] |= uint8_t(1u << ((*it - base) % 8));
        }
        uint32_t pageNo = file.allocate();
        file.write(pageNo, map.data());
        put32(row.data() + 1 + 4 * k, pageNo);
    }
    return row;
}

struct ColumnLayout {
    int fixedOffset = 0;
    int varIndex = -1;
};

struct TableLayout {
    std::vector<ColumnLayout> columns;
    int fixedBytes = 0;
    int varCount = 0;
};

TableLayout layoutOf(const Table& t) {
    TableLayout l;
    for (const auto& c : t.columns) {
        ColumnLayout cl;
        if (isFixedType(c.type)) {
            cl.fixedOffset = l.fixedBytes;
            l.fixedBytes += fixedSize(c.type);
        } else {
            cl.varIndex = l.varCount++;
        }
        l.columns.push_back(cl);
    }
    return l;
}

bool isLongValue(ColumnType t) {
    return t == ColumnType::LongBinary || t == ColumnType::Memo;
}

void appendUtf16(Page& out, const std::u16string& s) {
    for (char16_t ch : s) {
        out.push_back(uint8_t(ch));
        out.push_back(uint8_t(ch >> 8));
    }
}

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

class TableWriter {
public:
    TableWriter(PageFile& file, const Table& table, uint32_t tdefPage)
        : m_file(file), m_table(table), m_tdefPage(tdefPage), m_layout(layoutOf(table)),
          m_data(file, tdefPage, false) {
        for (size_t i = 0; i < table.columns.size(); ++i)
            if (isLongValue(table.columns[i].type))
                m_longValues.emplace_back(int(i), std::make_unique<RowPacker>(file, 0, true));
    }

    void writeRows() {
        m_rowPointers.reserve(m_table.rows.size());
        Page row;
        for (const auto& values : m_table.rows) {
            buildRow(values, row);
            m_rowPointers.push_back(m_data.add(row.data(), row.size()));
        }
        m_data.flush();
        for (auto& lv : m_longValues)
            lv.second->flush();
    }

    // Index trees; answers each index's root page and its pages.
    void writeIndexes() {
        for (const auto& index : m_table.indexes) {
            std::vector<Page> entries;
            entries.reserve(m_table.rows.size());
            for (size_t r = 0; r < m_table.rows.size(); ++r) {
                Page e;
                for (int c : index.columns)
                    appendKey(e, m_table.columns[size_t(c)], m_table.rows[r][size_t(c)]);
                uint32_t ptr = m_rowPointers[r];
                uint32_t page = ptr >> 8;
                e.push_back(uint8_t(page >> 16));
                e.push_back(uint8_t(page >> 8));
                e.push_back(uint8_t(page));
                e.push_back(uint8_t(ptr & 0xff));
                entries.push_back(std::move(e));
            }
            std::sort(entries.begin(), entries.end());
            std::vector<uint32_t> pages;
            uint32_t root = writeTree(std::move(entries), pages);
            m_indexRoots.push_back(root);
            std::sort(pages.begin(), pages.end());
            m_indexPages.push_back(std::move(pages));
        }
    }

    // Usage map rows go to the shared map pages; called after all pages of
    // the file are allocated except those of the maps themselves.
    void writeMaps(RowPacker& maps) {
        auto sorted = m_data.pages();
        std::sort(sorted.begin(), sorted.end());
        Page used = usageMapRow(m_file, sorted, false, 0);
        m_usedMap = maps.add(used.data(), used.size());
        m_freeMap = maps.add(used.data(), used.size());
        for (auto& pages : m_indexPages) {
            Page m = usageMapRow(m_file, pages, false, 0);
            m_indexMaps.push_back(maps.add(m.data(), m.size()));
        }
        for (auto& lv : m_longValues) {
            auto lvPages = lv.second->pages();
            std::sort(lvPages.begin(), lvPages.end());
            Page m = usageMapRow(m_file, lvPages, false, 0);
            uint32_t u = maps.add(m.data(), m.size());
            uint32_t f = maps.add(m.data(), m.size());
            m_longValueMaps.emplace_back(u, f);
        }
    }

    void writeDefinition() {
        Page p(kPageSize, 0);
        p[0] = TableDefinition;
        p[1] = 1;
        put32(p.data() + kTdefNext, 0);
        put32(p.data() + 12, kTableMarker);
        put32(p.data() + kTdefRowCount, uint32_t(m_table.rows.size()));
        put32(p.data() + kTdefAutoNumber, uint32_t(m_table.lastAutoNumber));
        p[kTdefAutoFlag] = 1;
        p[kTdefTableType] = m_table.system ? kSystemTable : kUserTable;
        put16(p.data() + kTdefMaxCols, uint16_t(m_table.columns.size()));
        put16(p.data() + kTdefVarCols, uint16_t(m_layout.varCount));
        put16(p.data() + kTdefCols, uint16_t(m_table.columns.size()));
        put32(p.data() + kTdefLogicalIndexes, uint32_t(m_table.indexes.size()));
        put32(p.data() + kTdefRealIndexes, uint32_t(m_table.indexes.size()));
        put32(p.data() + kTdefUsedPages, m_usedMap);
        put32(p.data() + kTdefFreePages, m_freeMap);
        Page block;
        auto need = [&](size_t n) {
            if (block.size() + n + kTdefBlocks > kPageSize)
                fail(3, "table definition of " + m_table.name + " is too large");
        };
        for (size_t i = 0; i < m_table.indexes.size(); ++i) {
            uint8_t b[12] = {};
            put32(b + 4, uint32_t(m_table.rows.size()));
            block.insert(block.end(), b, b + 12);
        }
        for (size_t i = 0; i < m_table.columns.size(); ++i) {
            const Column& c = m_table.columns[i];
            const ColumnLayout& l = m_layout.columns[i];
            uint8_t b[kColumnBlock] = {};
            b[0] = uint8_t(c.type);
            put32(b + 1, kTableMarker);
            put16(b + 5, uint16_t(i));
            put16(b + 7, uint16_t(l.varIndex < 0 ? 0 : l.varIndex));
            put16(b + 9, uint16_t(i));
            if (c.type == ColumnType::Text || c.type == ColumnType::Memo)
                put16(b + 11, 0x0409);
            uint8_t flags = 0;
            if (isFixedType(c.type))
                flags |= FixedLength;
            if (c.autoIncrement)
                flags |= AutoLong;
            else
                flags |= Updatable;
            if (m_table.system)
                flags |= 0x10;
            b[15] = flags;
            put16(b + 21, uint16_t(isFixedType(c.type) ? l.fixedOffset : 0));
            uint16_t len = 0;
            if (c.type == ColumnType::Text || c.type == ColumnType::Binary)
                len = uint16_t(c.type == ColumnType::Text ? c.size * 2 : c.size);
            else if (isFixedType(c.type))
                len = uint16_t(c.type == ColumnType::Boolean ? 1 : fixedSize(c.type));
            put16(b + 23, len);
            need(sizeof b);
            block.insert(block.end(), b, b + sizeof b);
        }
        auto putName = [&](const std::string& name) {
            std::u16string u = base::utf8ToUtf16(name);
            need(2 + 2 * u.size());
            uint8_t l[2];
            put16(l, uint16_t(u.size() * 2));
            block.insert(block.end(), l, l + 2);
            appendUtf16(block, u);
        };
        for (const auto& c : m_table.columns)
            putName(c.name);
        for (size_t i = 0; i < m_table.indexes.size(); ++i) {
            const Index& ix = m_table.indexes[i];
            uint8_t b[kRealIndexBlock] = {};
            put32(b, kRealIndexMarker);
            for (size_t k = 0; k < kMaxIndexColumns; ++k) {
                if (k < ix.columns.size()) {
                    put16(b + 4 + 3 * k, uint16_t(ix.columns[k]));
                    b[6 + 3 * k] = 1;
                } else {
                    put16(b + 4 + 3 * k, 0xffff);
                }
            }
            put32(b + 34, m_indexMaps[i]);
            put32(b + 38, m_indexRoots[i]);
            uint8_t flags = 0x80;
            if (ix.unique || ix.primary)
                flags |= UniqueIndex;
            if (ix.primary)
                flags |= RequiredIndex;
            b[46] = flags;
            need(sizeof b);
            block.insert(block.end(), b, b + sizeof b);
        }
        std::vector<size_t> byName(m_table.indexes.size());
        for (size_t i = 0; i < byName.size(); ++i)
            byName[i] = i;
        std::sort(byName.begin(), byName.end(),
                  [&](size_t a, size_t b) { return m_table.indexes[a].name < m_table.indexes[b].name; });
        for (size_t i : byName) {
            uint8_t b[kLogicalIndexBlock] = {};
            put32(b, kTableMarker);
            put32(b + 4, uint32_t(i));
            put32(b + 8, uint32_t(i));
            put32(b + 13, 0xffffffffu);
            b[21] = 4;
            b[22] = 4;
            b[23] = m_table.indexes[i].primary ? 1 : 0;
            need(sizeof b);
            block.insert(block.end(), b, b + sizeof b);
        }
        for (size_t i : byName)
            putName(m_table.indexes[i].name);
        for (size_t k = 0; k < m_longValues.size(); ++k) {
            uint8_t b[10];
            put16(b, uint16_t(m_longValues[k].first));
            put32(b + 2, m_longValueMaps[k].first);
            put32(b + 6, m_longValueMaps[k].second);
            need(sizeof b);
            block.insert(block.end(), b, b + sizeof b);
        }
        need(2);
        block.push_back(0xff);
        block.push_back(0xff);
        std::memcpy(p.data() + kTdefBlocks, block.data(), block.size());
        uint32_t length = uint32_t(kTdefBlocks + block.size());
        put32(p.data() + kTdefLength, length);
        put16(p.data() + kTdefFreeSpace, uint16_t(kPageSize - 8 - length));
        m_file.write(m_tdefPage, p.data());
    }

private:
    void buildRow(const std::vector<Value>& values, Page& row) {
        const size_t n = m_table.columns.size();
        row.assign(2 + size_t(m_layout.fixedBytes), 0);
        put16(row.data(), uint16_t(n));
        Page mask((n + 7) / 8, 0);
        std::vector<uint16_t> varStart(size_t(m_layout.varCount), 0);
        for (size_t i = 0; i < n; ++i) {
            const Column& c = m_table.columns[i];
            const Value& v = i < values.size() ? values[i] : Value{};
            bool null = std::holds_alternative<std::monostate>(v);
            if (c.type == ColumnType::Boolean) {
                if (!null && intOf(v) != 0)
                    mask[i / 8] |= uint8_t(1u << (i % 8));
                continue;
            }
            if (!null)
                mask[i / 8] |= uint8_t(1u << (i % 8));
            if (!isFixedType(c.type) || null)
                continue;
            uint8_t* at = row.data() + 2 + m_layout.columns[i].fixedOffset;
            switch (c.type) {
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
        // Variable columns follow the fixed area in column order.
        for (size_t i = 0; i < n; ++i) {
            const ColumnLayout& l = m_layout.columns[i];
            if (l.varIndex < 0)
                continue;
            varStart[size_t(l.varIndex)] = uint16_t(row.size());
            const Value& v = i < values.size() ? values[i] : Value{};
            if (std::holds_alternative<std::monostate>(v))
                continue;
            const Column& c = m_table.columns[i];
            if (isLongValue(c.type))
                appendLongValue(row, int(i), v);
            else if (auto s = std::get_if<std::u16string>(&v))
                appendUtf16(row, *s);
            else if (auto b = std::get_if<Bytes>(&v))
                row.insert(row.end(), b->begin(), b->end());
        }
        if (m_layout.varCount > 0) {
            uint16_t eod = uint16_t(row.size());
            uint8_t two[2];
            put16(two, eod);
            row.insert(row.end(), two, two + 2);
            for (int k = m_layout.varCount - 1; k >= 0; --k) {
                put16(two, varStart[size_t(k)]);
                row.insert(row.end(), two, two + 2);
            }
            put16(two, uint16_t(m_layout.varCount));
            row.insert(row.end(), two, two + 2);
        }
        row.insert(row.end(), mask.begin(), mask.end());
    }

    RowPacker& longValuePacker(int column) {
        for (auto& lv : m_longValues)
            if (lv.first == column)
                return *lv.second;
        fail(3, "no long-value store for a column");
    }

    void appendLongValue(Page& row, int column, const Value& v) {
        Page bytes;
        if (auto s = std::get_if<std::u16string>(&v))
            appendUtf16(bytes, *s);
        else if (auto b = std::get_if<Bytes>(&v))
            bytes = *b;
        if (bytes.size() >= 0x3fffffff)
            fail(1, "a long value is larger than the format allows");
        uint8_t header[kLongValueHeader] = {};
        RowPacker& lv = longValuePacker(column);
        if (bytes.size() <= kInlineLongValue) {
            put32(header, uint32_t(bytes.size()) | kLongValueInline);
            row.insert(row.end(), header, header + sizeof header);
            row.insert(row.end(), bytes.begin(), bytes.end());
            return;
        }
        if (bytes.size() <= kMaxRowBytes) {
            put32(header, uint32_t(bytes.size()) | kLongValueSinglePage);
            put32(header + 4, lv.add(bytes.data(), bytes.size()));
        } else {
            // A chain of whole pages, each row holding the next row's address.
            size_t chunks = (bytes.size() + kChainChunk - 1) / kChainChunk;
            uint32_t first = m_file.allocate(uint32_t(chunks));
            Page page;
            for (size_t k = 0; k < chunks; ++k) {
                size_t from = k * kChainChunk;
                size_t len = std::min(kChainChunk, bytes.size() - from);
                page.assign(kPageSize, 0);
                size_t rowLen = 4 + len;
                size_t top = kPageSize - rowLen;
                put32(page.data() + top, k + 1 < chunks ? rowPointer(first + uint32_t(k) + 1, 0) : 0);
                std::memcpy(page.data() + top + 4, bytes.data() + from, len);
                page[0] = Data;
                page[1] = 1;
                put16(page.data() + kDataFreeSpace, uint16_t(top - (kDataRowTable + 2)));
                std::memcpy(page.data() + kDataOwner, "LVAL", 4);
                put16(page.data() + kDataRowCount, 1);
                put16(page.data() + kDataRowTable, uint16_t(top));
                m_file.write(first + uint32_t(k), page.data());
                lv.pages().push_back(first + uint32_t(k));
            }
            put32(header, uint32_t(bytes.size()));
            put32(header + 4, rowPointer(first, 0));
        }
        row.insert(row.end(), header, header + sizeof header);
    }

    static void appendKey(Page& e, const Column& c, const Value& v) {
        if (std::holds_alternative<std::monostate>(v)) {
            e.push_back(0x00);
            return;
        }
        e.push_back(0x7f);
        int64_t i = intOf(v);
        switch (c.type) {
        case ColumnType::Byte:
            e.push_back(uint8_t(i));
            return;
        case ColumnType::Integer: {
            uint16_t u = uint16_t(i) ^ 0x8000u;
            e.push_back(uint8_t(u >> 8));
            e.push_back(uint8_t(u));
            return;
        }
        case ColumnType::Long: {
            uint32_t u = uint32_t(i) ^ 0x80000000u;
            for (int s = 24; s >= 0; s -= 8)
                e.push_back(uint8_t(u >> s));
            return;
        }
        case ColumnType::Text: {
            std::string ascii;
            for (char16_t ch : std::get<std::u16string>(v))
                ascii.push_back(ch < 0x80 ? char(ch) : '\x01');
            auto key = generalSortKey(ascii);
            if (!key)
                fail(3, key.error().text);
            e.insert(e.end(), key.value().begin(), key.value().end());
            return;
        }
        case ColumnType::Binary: {
            const auto& b = std::get<Bytes>(v);
            e.insert(e.end(), b.begin(), b.end());
            return;
        }
        default:
            fail(3, "column " + c.name + " cannot be indexed");
        }
    }

    // Builds the tree bottom up: leaves hold the entries, each node level
    // holds its children's last entries followed by the child page.
    uint32_t writeTree(std::vector<Page> entries, std::vector<uint32_t>& pagesOut) {
        uint8_t type = IndexLeaf;
        constexpr size_t capacity = kPageSize - kIndexEntries;
        while (true) {
            std::vector<std::vector<size_t>> groups(1);
            size_t used = 0;
            for (size_t i = 0; i < entries.size(); ++i) {
                if (used + entries[i].size() > capacity && !groups.back().empty()) {
                    groups.emplace_back();
                    used = 0;
                }
                groups.back().push_back(i);
                used += entries[i].size();
            }
            uint32_t first = m_file.allocate(uint32_t(groups.size()));
            std::vector<Page> parents;
            for (size_t g = 0; g < groups.size(); ++g) {
                Page p(kPageSize, 0);
                p[0] = type;
                p[1] = 1;
                put32(p.data() + kIndexParent, m_tdefPage);
                put32(p.data() + kIndexPrev, g > 0 ? first + uint32_t(g) - 1 : 0);
                put32(p.data() + kIndexNext, g + 1 < groups.size() ? first + uint32_t(g) + 1 : 0);
                size_t off = 0;
                for (size_t i : groups[g]) {
                    if (off > 0)
                        p[kIndexMask + off / 8] |= uint8_t(1u << (off % 8));
                    std::memcpy(p.data() + kIndexEntries + off, entries[i].data(), entries[i].size());
                    off += entries[i].size();
                }
                if (off > 0)
                    p[kIndexMask + off / 8] |= uint8_t(1u << (off % 8));
                put16(p.data() + kIndexFreeSpace, uint16_t(capacity - off));
                m_file.write(first + uint32_t(g), p.data());
                pagesOut.push_back(first + uint32_t(g));
                if (!groups[g].empty()) {
                    Page up = entries[groups[g].back()];
                    uint32_t child = first + uint32_t(g);
                    for (int s = 24; s >= 0; s -= 8)
                        up.push_back(uint8_t(child >> s));
                    parents.push_back(std::move(up));
                }
            }
            if (groups.size() == 1)
                return first;
            entries = std::move(parents);
            type = IndexNode;
        }
    }

    PageFile& m_file;
    const Table& m_table;
    uint32_t m_tdefPage;
    TableLayout m_layout;
    RowPacker m_data;
    std::vector<std::pair<int, std::unique_ptr<RowPacker>>> m_longValues;
    std::vector<uint32_t> m_rowPointers;
    std::vector<uint32_t> m_indexRoots;
    std::vector<std::vector<uint32_t>> m_indexPages;
    uint32_t m_usedMap = 0, m_freeMap = 0;
    std::vector<uint32_t> m_indexMaps;
    std::vector<std::pair<uint32_t, uint32_t>> m_longValueMaps;
};

void rc4(const uint8_t* key, size_t keyLen, uint8_t* data, size_t len) {
    uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[size_t(i) % keyLen]) & 255;
        std::swap(s[i], s[j]);
    }
    for (size_t k = 0, i = 0, j = 0; k < len; ++k) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        data[k] ^= s[(s[i] + s[j]) & 255];
    }
}

Page definitionPage(double created) {
    Page p(kPageSize, 0);
    p[1] = 1;
    std::memcpy(p.data() + 4, "Standard Jet DB", 15);
    p[kHeaderVersion] = 1; // Jet 4
    uint8_t h[kHeaderMaskedLength] = {};
    // The fixed part of the masked header as Jet 4 lays it out.
    const uint8_t start[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                             0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(h, start, sizeof start);
    put16(h + 0x3c - kHeaderMasked, 1252);      // code page
    uint32_t mask = uint32_t(int32_t(created)); // an empty password is stored as the date mask
    for (size_t i = 0; i < 40; i += 4)
        put32(h + 0x42 - kHeaderMasked + i, mask);
    put32(h + 0x6e - kHeaderMasked, 0x0409); // general sort order
    uint64_t bits;
    std::memcpy(&bits, &created, 8);
    put64(h + 0x72 - kHeaderMasked, bits);
    rc4(kHeaderKey, 4, h, sizeof h);
    std::memcpy(p.data() + kHeaderMasked, h, sizeof h);
    put32(p.data() + 0x98, 0x0654);
    std::memcpy(p.data() + 0x9c, "4.0", 3);
    p[0xe00] = 1;
    for (size_t i = 0xe01; i < kPageSize; i += 2)
        p[i] = 1;
    return p;
}

struct FileCloser {
    int fd = -1;
    ~FileCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

void writePages(const Database& db, PageFile& file) {
    std::vector<Table> system = systemTables();
    std::vector<const Table*> all;
    for (auto& t : system)
        all.push_back(&t);
    for (auto& t : db.tables)
        all.push_back(&t);

    uint32_t header = file.allocate();
    uint32_t globalMap = file.allocate();
    std::vector<uint32_t> tdefPages;
    for (size_t i = 0; i < all.size(); ++i)
        tdefPages.push_back(file.allocate());
    fillCatalogue(system[0], all, tdefPages, db.created);

    std::vector<std::unique_ptr<TableWriter>> writers;
    for (size_t i = 0; i < all.size(); ++i) {
        writers.push_back(std::make_unique<TableWriter>(file, *all[i], tdefPages[i]));
        writers.back()->writeRows();
        writers.back()->writeIndexes();
    }
    RowPacker maps(file, 0, false);
    for (auto& w : writers)
        w->writeMaps(maps);
    maps.flush();
    for (auto& w : writers)
        w->writeDefinition();

    // The global map is written last so that it sees every page.
    Page global(kPageSize, 0);
    {
        Page freeRow = usageMapRow(file, {}, true, file.count());
        Page zero(kUsageMapRow, 0);
        size_t top = kPageSize;
        top -= freeRow.size();
        std::memcpy(global.data() + top, freeRow.data(), freeRow.size());
        put16(global.data() + kDataRowTable, uint16_t(top));
        top -= zero.size();
        put16(global.data() + kDataRowTable + 2, uint16_t(top));
        global[0] = Data;
        global[1] = 1;
        put32(global.data() + kDataOwner, 1);
        put16(global.data() + kDataRowCount, 2);
        put16(global.data() + kDataFreeSpace, uint16_t(top - (kDataRowTable + 4)));
    }
    file.write(globalMap, global.data());
    file.write(header, definitionPage(db.created).data());
}

} // namespace

base::Status writeDatabase(const Database& db, const std::filesystem::path& target,
                           const WriteOptions& options) {
    namespace fs = std::filesystem;
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileCloser f;
    f.fd = ::mkstemp(name.data());
    if (f.fd < 0)
        return base::Error{2, "cannot create a file in " + folder.string() + ": " + std::strerror(errno)};
    fs::path temp(name.data());
    auto cleanup = [&](base::Error e) -> base::Status {
        if (f.fd >= 0)
            ::close(f.fd);
        f.fd = -1;
        std::error_code ec;
        fs::remove(temp, ec);
        return e;
    };
    try {
        PageFile file(f.fd, std::min(options.maxFileBytes, kMaxFileBytes), options);
        writePages(db, file);
        if (options.failAt)
            if (auto s = options.failAt("sync"); !s)
                return cleanup(s.error());
        if (::fsync(f.fd) != 0)
            return cleanup({2, std::string("cannot flush the database: ") + std::strerror(errno)});
        ::fchmod(f.fd, 0644);
        ::close(f.fd);
        f.fd = -1;
        if (options.failAt)
            if (auto s = options.failAt("rename"); !s)
                return cleanup(s.error());
        std::error_code ec;
        fs::rename(temp, target, ec);
        if (ec)
            return cleanup({2, "cannot replace " + target.string() + ": " + ec.message()});
        // Make the rename itself durable.
        int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return {};
    } catch (const WriteFailure& w) {
        return cleanup(w.error);
    } catch (const std::bad_alloc&) {
        return cleanup({2, "out of memory while writing the database"});
    }
}

} // namespace jet
