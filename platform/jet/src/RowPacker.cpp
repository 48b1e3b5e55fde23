/*
 * Rows are copied into the open page from its end downwards while the row table grows up from the
 * header, and a new page starts when the two would meet or the row count is full. rowAt finds a
 * row again from the address that add returns.
 */
#include "RowPacker.h"

namespace jet {

using namespace format;

uint32_t RowPacker::add(const uint8_t* data, size_t size) {
    if (size > kMaxRowBytes)
        fail(Unsupported, "a row is too large for a page");
    // The 2 extra bytes are the row's own entry in the row table.
    if (m_open && (m_rows == kMaxRowsPerPage || freeBytes() < size + 2))
        m_open = false;
    if (!m_open) {
        m_pageNo = m_store.allocate();
        m_pages.push_back(m_pageNo);
        uint8_t* p = m_store.page(m_pageNo);
        p[0] = Data;
        p[1] = 1;
        if (m_longValues)
            std::memcpy(p + kDataOwner, "LVAL", 4);
        else
            put32(p + kDataOwner, m_owner);
        m_rows = 0;
        m_top = kPageSize;
        m_open = true;
    }
    uint8_t* p = m_store.page(m_pageNo);
    m_top -= size;
    std::memcpy(p + m_top, data, size);
    put16(p + kDataRowTable + 2 * m_rows, uint16_t(m_top));
    ++m_rows;
    put16(p + kDataRowCount, uint16_t(m_rows));
    put16(p + kDataFreeSpace, uint16_t(freeBytes()));
    return rowPointer(m_pageNo, uint8_t(m_rows - 1));
}

std::pair<const uint8_t*, size_t> rowAt(const PageStore& store, uint32_t pointer) {
    const uint8_t* p = store.page(pointer >> 8);
    size_t row = pointer & 0xff;
    size_t start = get16(p + kDataRowTable + 2 * row) & kRowOffsetMask;
    // Rows are packed downwards, so a row ends where the one before it starts; row 0 ends at the
    // page end.
    size_t end = row == 0 ? kPageSize : (get16(p + kDataRowTable + 2 * (row - 1)) & kRowOffsetMask);
    return {p + start, end - start};
}

} // namespace jet
