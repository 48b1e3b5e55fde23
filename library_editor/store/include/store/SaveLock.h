// Held while a library is saved, so that two programs never write the same
// library at once: the second one is told and writes nothing. The system
// drops the lock when its holder ends in any way; no file is left behind.
#pragma once
#include "base/CString.h"

#include <memory>

namespace process {
class InstanceLock;
}

class LibrarySaveLock {
public:
    // Locks the library at that file path, whatever its type: the folder as
    // it resolves and the name without the extension.
    explicit LibrarySaveLock(const CString& libraryFile);
    ~LibrarySaveLock();
    LibrarySaveLock(const LibrarySaveLock&) = delete;
    LibrarySaveLock& operator=(const LibrarySaveLock&) = delete;

    // Another save of that library holds the lock.
    bool busy() const;
    // This save holds it. Neither busy nor held: the system gave no lock at
    // all, and the save goes on as it would without one.
    bool held() const;

private:
    std::unique_ptr<process::InstanceLock> m_lock;
};
