// The per-user registry store: one text file holding HKEY_CURRENT_USER.
// Its folder is $PROJECT_REGISTRY_DIR when set (tests set one per test; child
// processes inherit it), else $XDG_CONFIG_HOME/platform-registry (default
// ~/.config/platform-registry).
//
// Writers take an exclusive lock on a lock file beside the store, read the
// current file, apply their change, write a temporary file, flush it and rename
// it over the store, so readers (who take no lock) see the old store or the
// new one, never a torn one, and a writer killed at any point leaves the old
// store. A store file that does not parse is never overwritten: every change
// then fails and the file is left for a person to look at.
#pragma once
#include "base/Result.h"
#include "registry/Key.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace registry {

std::filesystem::path storeFolder();
std::filesystem::path storeFile();

// The whole store as last written (an empty HKEY_CURRENT_USER when there is
// no file yet), not counting a transaction still open. Error codes are the
// Win32 numbers of Registry.h.
base::Result<std::shared_ptr<const Key>> readStore();

// Runs change on a copy of the store under the lock and writes the result in
// one step when change succeeds; when it fails nothing is written and its
// error is returned. Inside a Transaction of this thread the change goes
// into the transaction instead.
base::Status updateStore(const std::function<base::Status(Key& hkcu)>& change);

// How many times this process has written the store file (for tests and
// benchmarks that check that a change is one write).
std::uint64_t storeWriteCount();

} // namespace registry
