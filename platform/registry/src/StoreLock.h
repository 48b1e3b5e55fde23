// The writer's side of the store: holds the process mutex and the file lock
// for its lifetime, so a read-change-write under it is never interleaved
// with another writer's.
#pragma once
#include "base/Result.h"
#include "registry/Key.h"

#include <memory>
#include <mutex>

namespace registry {

class StoreLock {
public:
    StoreLock();
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    base::Result<std::shared_ptr<const Key>> read() const;
    // Writes beside the store, flushes and renames over it.
    base::Status write(std::shared_ptr<const Key> hkcu);

private:
    std::unique_lock<std::mutex> m_guard;
    int m_fd = -1;
    bool m_locked = false;
    base::Error m_error;
};

} // namespace registry
