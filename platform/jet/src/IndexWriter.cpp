/*
 * Builds a tree index for rows already packed in the page store. writeIndex turns each row into an
 * entry, the encoded key columns followed by the row's address, sorts the entries when needed and
 * passes them to writeTree. The keys are encoded so that a plain byte comparison gives their
 * order, which lets one comparison serve the different column types. writeTree fills a level of
 * pages, derives the entries of the level above and repeats until a level fits on one page, the
 * root.
 */
#include "IndexWriter.h"

#include "RowPacker.h"
#include "SortOrder.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace jet {

using namespace format;

namespace {

// Entries back to back in one buffer, so that a million keys cost a few
// allocations rather than a million.
struct Entries {
    std::vector<uint8_t> bytes;
    // End offset of each entry in bytes, which is also where the next begins: lengths 5 and 9 give
    // 5 and 14.
    std::vector<uint32_t> ends;

    size_t size() const { return ends.size(); }
    size_t begin(size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
    size_t length(size_t i) const { return ends[i] - begin(i); }
    const uint8_t* data(size_t i) const { return bytes.data() + begin(i); }
    bool less(size_t a, size_t b) const {
        size_t la = length(a), lb = length(b);
        // memcmp compares unsigned bytes; when one entry is a prefix of the other, the shorter
        // sorts first.
        int c = std::memcmp(data(a), data(b), std::min(la, lb));
        return c < 0 || (c == 0 && la < lb);
    }
    void close() {
        if (bytes.size() > UINT32_MAX)
            fail(TooLarge, "an index is larger than the format allows");
        ends.push_back(uint32_t(bytes.size()));
    }
};

void appendKey(std::vector<uint8_t>& e, const Table& t, const Index& ix, const Column& c, size_t column,
               const RowView& row) {
    // A NULL is the single byte 00 and a value starts with 7f, so NULLs sort before values.
    if (!row.bit(column)) {
        e.push_back(0x00);
        return;
    }
    e.push_back(0x7f);
    const uint8_t* at = nullptr;
    switch (c.type) {
    case ColumnType::Byte:
        e.push_back(row.fixed(column)[0]);
        return;
    case ColumnType::Integer: {
        // Flipping the sign bit and writing the high byte first makes byte order match number
        // order: -1 becomes 7fff, 0 becomes 8000 and 1 becomes 8001.
        uint16_t u = get16(row.fixed(column)) ^ 0x8000u;
        e.push_back(uint8_t(u >> 8));
        e.push_back(uint8_t(u));
        return;
    }
    case ColumnType::Long: {
        uint32_t u = get32(row.fixed(column)) ^ 0x80000000u;
        for (int s = 24; s >= 0; s -= 8)
            e.push_back(uint8_t(u >> s));
        return;
    }
    case ColumnType::Text: {
        auto [p, len] = row.variable(column);
        at = p;
        for (size_t i = 0; i + 1 < len; i += 2) {
            uint8_t w = generalSortWeight(char16_t(at[i] | (at[i + 1] << 8)));
            if (w == 0)
                fail(Unsupported, "a text in index " + ix.name + " of table " + t.name +
                                      " cannot be indexed: only ASCII letters and digits can");
            e.push_back(w);
        }
        e.insert(e.end(), std::begin(kGeneralSortKeyEnd), std::end(kGeneralSortKeyEnd));
        return;
    }
    case ColumnType::Binary: {
        auto [p, len] = row.variable(column);
        e.insert(e.end(), p, p + len);
        return;
    }
    default:
        fail(Unsupported, "column " + c.name + " cannot be indexed");
    }
}

uint32_t writeTree(PageStore& store, uint32_t tdefPage, Entries entries, std::vector<uint32_t>& pagesOut) {
    uint8_t type = IndexLeaf;
    constexpr size_t capacity = kPageSize - kIndexEntries;
    while (true) {
        // Group boundaries: entries [starts[g], starts[g+1]) go on page g.
        std::vector<size_t> starts{0};
        size_t used = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            // Entries are not split between pages. Were the capacity 10, lengths 4, 4 and 4 would
            // give starts 0, 2 and, with the closing bound below, 3.
            if (used + entries.length(i) > capacity && i > starts.back()) {
                starts.push_back(i);
                used = 0;
            }
            used += entries.length(i);
        }
        // Without entries this makes starts 0, 0: one group and so one empty leaf, which becomes
        // the root.
        starts.push_back(entries.size());
        size_t groups = starts.size() - 1;
        // The level's pages are allocated in one run, so neighbours are simply the page numbers
        // one lower and one higher.
        uint32_t first = store.allocate(uint32_t(groups));
        Entries parents;
        for (size_t g = 0; g < groups; ++g) {
            uint8_t* p = store.page(first + uint32_t(g));
            p[0] = type;
            p[1] = 1;
            put32(p + kIndexParent, tdefPage);
            put32(p + kIndexPrev, g > 0 ? first + uint32_t(g) - 1 : 0);
            put32(p + kIndexNext, g + 1 < groups ? first + uint32_t(g) + 1 : 0);
            size_t off = 0;
            for (size_t i = starts[g]; i < starts[g + 1]; ++i) {
                // Each bit marks an offset where an entry ends: lengths 9 and 9 set bits 9 and 18,
                // which are bit 1 of byte 1 and bit 2 of byte 2. The last end is marked after the
                // loop.
                if (off > 0)
                    p[kIndexMask + off / 8] |= uint8_t(1u << (off % 8));
                std::memcpy(p + kIndexEntries + off, entries.data(i), entries.length(i));
                off += entries.length(i);
            }
            if (off > 0)
                p[kIndexMask + off / 8] |= uint8_t(1u << (off % 8));
            put16(p + kIndexFreeSpace, uint16_t(capacity - off));
            pagesOut.push_back(first + uint32_t(g));
            if (starts[g + 1] > starts[g]) {
                // The last entry is the highest on its page, so the parent entries come out in
                // order and need no sorting.
                size_t last = starts[g + 1] - 1;
                parents.bytes.insert(parents.bytes.end(), entries.data(last),
                                     entries.data(last) + entries.length(last));
                uint32_t child = first + uint32_t(g);
                for (int s = 24; s >= 0; s -= 8)
                    parents.bytes.push_back(uint8_t(child >> s));
                parents.close();
            }
        }
        if (groups == 1)
            return first;
        entries = std::move(parents);
        type = IndexNode;
    }
}

} // namespace

uint32_t writeIndex(PageStore& store, uint32_t tdefPage, const Table& table, const TableLayout& layout,
                    const Index& index, const std::vector<uint32_t>& rowPointers,
                    std::vector<uint32_t>& pagesOut) {
    Entries entries;
    entries.ends.reserve(rowPointers.size());
    // Room for keys of fixed columns; texts and byte strings grow it.
    entries.bytes.reserve(rowPointers.size() * (4 + 5 * index.columns.size()));
    for (uint32_t ptr : rowPointers) {
        auto [at, len] = rowAt(store, ptr);
        RowView row(at, len, layout);
        for (int c : index.columns)
            appendKey(entries.bytes, table, index, table.columns[size_t(c)], size_t(c), row);
        // The row's address: page in three bytes, then the row, most significant first.
        for (int s = 24; s >= 0; s -= 8)
            entries.bytes.push_back(uint8_t(ptr >> s));
        entries.close();
    }
    // Keys that grow with the rows (an auto number) come in order already.
    bool inOrder = true;
    for (size_t i = 1; inOrder && i < entries.size(); ++i)
        inOrder = !entries.less(i, i - 1);
    if (!inOrder) {
        // Positions are sorted first and the bytes copied once afterwards, because entries of
        // varying length cannot be swapped in place.
        std::vector<uint32_t> order(entries.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return entries.less(a, b); });
        Entries sorted;
        sorted.bytes.reserve(entries.bytes.size());
        sorted.ends.reserve(entries.size());
        for (uint32_t i : order) {
            sorted.bytes.insert(sorted.bytes.end(), entries.data(i), entries.data(i) + entries.length(i));
            sorted.close();
        }
        entries = std::move(sorted);
    }
    // The caller may pass a list that already holds pages, so the sort below starts at this
    // index's own.
    size_t firstPage = pagesOut.size();
    uint32_t root = writeTree(store, tdefPage, std::move(entries), pagesOut);
    std::sort(pagesOut.begin() + std::ptrdiff_t(firstPage), pagesOut.end());
    return root;
}

} // namespace jet
