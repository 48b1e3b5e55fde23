// The pages of a database being written, held in memory in blocks until the
// file is written whole; page numbers are handed out in file order.
#pragma once
#include "PageFormat.h"
#include "WriteError.h"

#include "base/Result.h"

#include <memory>
#include <string>
#include <vector>

namespace files {
class AtomicFile;
}

namespace jet {

// Thrown inside the writer only; its entry points turn it into a Status.
struct WriteFailure {
    base::Error error;
};
[[noreturn]] void fail(WriteError code, std::string text);

class PageStore {
public:
    explicit PageStore(uint64_t maxFileBytes);

    // Zeroed pages; fails with TooLarge past the size limit.
    uint32_t allocate(uint32_t count = 1);
    uint32_t count() const { return m_count; }
    uint8_t* page(uint32_t n) {
        return m_blocks[n / kBlockPages].get() + size_t(n % kBlockPages) * format::kPageSize;
    }
    const uint8_t* page(uint32_t n) const {
        return m_blocks[n / kBlockPages].get() + size_t(n % kBlockPages) * format::kPageSize;
    }
    // Forgets the pages from count on, which a later allocate hands out again.
    void truncate(uint32_t count);
    // Appends pages 0 .. count()-1 to the file.
    base::Status writeTo(files::AtomicFile& file) const;

private:
    static constexpr uint32_t kBlockPages = 256;
    struct Free {
        void operator()(uint8_t* p) const;
    };
    uint64_t m_maxPages;
    uint32_t m_count = 0;
    uint32_t m_handedOut = 0; // pages below this may hold old content
    // Zeroed by calloc, which fresh memory from the system costs nothing.
    std::vector<std::unique_ptr<uint8_t[], Free>> m_blocks;
};

} // namespace jet
