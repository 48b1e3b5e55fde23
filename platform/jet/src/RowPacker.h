// Packs rows into data pages (or long-value pages) of a page store, from
// the page end down; each page's header is kept current as rows arrive, so
// the pages are complete at any moment.
#pragma once
#include "PageStore.h"

#include <utility>

namespace jet {

class RowPacker {
public:
    RowPacker(PageStore& store, uint32_t owner, bool longValues)
        : m_store(store), m_owner(owner), m_longValues(longValues) {}
    RowPacker(const RowPacker&) = delete;
    RowPacker& operator=(const RowPacker&) = delete;

    // Answers the row's address.
    uint32_t add(const uint8_t* data, size_t size);
    // A page written elsewhere (one of a long value's chain) that this
    // packer's usage map must list.
    void adopt(uint32_t page) { m_pages.push_back(page); }
    // In the order they were allocated, which is ascending.
    const std::vector<uint32_t>& pages() const { return m_pages; }

private:
    size_t freeBytes() const { return m_top - (format::kDataRowTable + 2 * m_rows); }

    PageStore& m_store;
    uint32_t m_owner;
    bool m_longValues;
    uint32_t m_pageNo = 0;
    size_t m_rows = 0;
    size_t m_top = format::kPageSize;
    bool m_open = false;
    std::vector<uint32_t> m_pages;
};

// The bytes of the row at a row address of a page written by a RowPacker.
std::pair<const uint8_t*, size_t> rowAt(const PageStore& store, uint32_t rowPointer);

} // namespace jet
