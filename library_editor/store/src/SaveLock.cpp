#include "store/SaveLock.h"

#include "process/InstanceLock.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Lock names are short; a long folder would be cut, so the name carries a
// hash of the library's resolved place instead (FNV-1a, 64 bits).
std::string lockNameOf(const CString& libraryFile) {
    namespace fs = std::filesystem;
    const fs::path file(libraryFile.toUtf8());
    std::error_code ec;
    fs::path folder =
        fs::weakly_canonical(file.parent_path().empty() ? fs::path(".") : file.parent_path(), ec);
    if (ec)
        folder = file.parent_path();
    const std::string key = (folder / file.stem()).string();
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return std::string("Partavo.save.") + hex;
}

} // namespace

LibrarySaveLock::LibrarySaveLock(const CString& libraryFile)
    : m_lock(std::make_unique<process::InstanceLock>(lockNameOf(libraryFile))) {}

LibrarySaveLock::~LibrarySaveLock() = default;

bool LibrarySaveLock::busy() const {
    return m_lock->lastError() == process::ERROR_ALREADY_EXISTS;
}

bool LibrarySaveLock::held() const {
    return m_lock->held();
}
