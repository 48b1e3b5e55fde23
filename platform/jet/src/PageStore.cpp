/*
 * Pages live in blocks of kBlockPages, so growing the store adds blocks and leaves page pointers
 * already taken in place. m_count is the number of pages in use, while m_handedOut marks how far
 * memory may hold old content, which lets allocate clear just the reused pages. truncate lowers
 * both, and writeTo passes the blocks to the file in page order.
 */
#include "PageStore.h"

#include "files/AtomicFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace jet {

void fail(WriteError code, std::string text) {
    throw WriteFailure{{code, std::move(text)}};
}

PageStore::PageStore(uint64_t maxFileBytes) : m_maxPages(maxFileBytes / format::kPageSize) {}

uint32_t PageStore::allocate(uint32_t count) {
    if (uint64_t(m_count) + count > m_maxPages)
        fail(TooLarge, "the database would exceed the format's limit of 2 GB");
    uint32_t first = m_count;
    while (m_blocks.size() * kBlockPages < uint64_t(m_count) + count) {
        auto* block = static_cast<uint8_t*>(std::calloc(kBlockPages, format::kPageSize));
        if (!block)
            throw std::bad_alloc();
        m_blocks.emplace_back(block);
    }
    // After 600 pages and truncate(300), two blocks stay and m_handedOut is 512, so pages 300 to
    // 511 are cleared here when handed out again.
    for (uint32_t n = first; n < std::min(first + count, m_handedOut); ++n)
        std::memset(page(n), 0, format::kPageSize);
    m_count += count;
    m_handedOut = std::max(m_handedOut, m_count);
    return first;
}

void PageStore::Free::operator()(uint8_t* p) const {
    std::free(p);
}

void PageStore::truncate(uint32_t count) {
    if (count >= m_count)
        return;
    m_count = count;
    m_blocks.resize((size_t(count) + kBlockPages - 1) / kBlockPages);
    // Blocks let go come back zeroed; the rest of the last one kept does not.
    m_handedOut = std::min(m_handedOut, uint32_t(m_blocks.size() * kBlockPages));
}

base::Status PageStore::writeTo(files::AtomicFile& file) const {
    for (uint32_t first = 0; first < m_count; first += kBlockPages) {
        uint32_t pages = std::min(kBlockPages, m_count - first);
        auto s = file.write(
            std::string_view(reinterpret_cast<const char*>(page(first)), size_t(pages) * format::kPageSize));
        if (!s)
            return s;
    }
    return {};
}

} // namespace jet
