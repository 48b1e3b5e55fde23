// The Win32-shaped calls over the store. A handle is an entry of a handle
// table holding the key's path below HKEY_CURRENT_USER and its access; every
// call resolves the path again, so a key deleted behind a handle's back is
// noticed (ERROR_KEY_DELETED) instead of being written to.
#include "registry/Registry.h"

#include "Limits.h"
#include "StoreLock.h"
#include "Utf8.h"
#include "registry/RegFile.h"
#include "registry/Store.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace registry {

// One for each thread with an open transaction. t_tx owns it, and the Transaction objects, outer
// and nested, only point to it.
struct Transaction::State {
    // Held from the start of the outer transaction to its end; null when the store could not be
    // read.
    std::unique_ptr<StoreLock> lock;
    // A private copy: calls on this thread see its changes at once, the store only at the outer
    // commit.
    std::shared_ptr<Key> tree;
    // The error of the first read. While it is set, reads and writes on this thread return it
    // without touching a tree.
    LONG status = ERROR_SUCCESS;
    // Set by a successful change; without it commit() skips the write.
    bool dirty = false;
    // Set when a nested transaction ends without commit, and makes the outer commit fail.
    bool doomed = false;
};

namespace {

// Bound to the thread, so calls from other threads do not join the transaction and go to the store
// itself.
thread_local std::unique_ptr<Transaction::State> t_tx;

// Holds names and no Key pointer, because the tree is replaced by a new copy when the store is
// updated.
struct Handle {
    std::vector<std::string> path; // below HKEY_CURRENT_USER
    // Kept as the caller asked for it; the calls test its bits later.
    REGSAM access = 0;
    bool predefined = false; // its key is made on demand and never reported deleted
};

class HandleTable {
public:
    // The first id is 0x10008 and each next one is 8 higher. A closed id is not given out again
    // until the counter wraps, so a stale handle is not found instead of hitting a newer key.
    HKEY add(Handle h) {
        std::lock_guard lock(m_mutex);
        m_next += 8;
        m_handles.emplace(m_next, std::move(h));
        return reinterpret_cast<HKEY>(m_next);
    }
    // Returns a copy, so that another thread may close the handle while this call still works with
    // it. The two predefined keys are answered without a table entry or the mutex.
    std::optional<Handle> find(HKEY key) {
        const auto id = reinterpret_cast<std::uintptr_t>(key);
        if (id == 0x80000001u)
            return Handle{{}, KEY_ALL_ACCESS, true};
        if (id == 0x80000000u)
            return Handle{{"Software", "Classes"}, KEY_ALL_ACCESS, true};
        std::lock_guard lock(m_mutex);
        auto it = m_handles.find(id);
        if (it == m_handles.end())
            return std::nullopt;
        return it->second;
    }
    bool remove(HKEY key) {
        std::lock_guard lock(m_mutex);
        return m_handles.erase(reinterpret_cast<std::uintptr_t>(key)) > 0;
    }

private:
    std::mutex m_mutex;
    std::uintptr_t m_next = 0x10000;
    std::unordered_map<std::uintptr_t, Handle> m_handles;
};

HandleTable& handles() {
    static HandleTable t;
    return t;
}

// Covers more ids than find() serves. handleOf() uses the difference to tell a hive that is not
// kept from a bad handle.
bool isPredefined(HKEY key) {
    const auto id = reinterpret_cast<std::uintptr_t>(key);
    return id >= 0x80000000u && id <= 0x80000006u;
}

// Null or "" means the key itself and gives success with no parts. "a\b" gives two; a backslash at
// either end, or two in a row, makes an empty name and is refused. On failure parts may hold the
// names read so far.
LONG splitSubKey(const char* subKey, std::vector<std::string>& parts) {
    parts.clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    std::string_view rest(subKey);
    for (;;) {
        const std::size_t next = rest.find('\\');
        const std::string_view part = rest.substr(0, next);
        if (part.empty() || part.size() > kMaxKeyName || parts.size() == kMaxKeyDepth || !isValidName(part))
            return ERROR_INVALID_PARAMETER;
        parts.emplace_back(part);
        if (next == std::string_view::npos)
            return ERROR_SUCCESS;
        rest.remove_prefix(next + 1);
    }
}

// An empty path gives root itself; the first missing level gives null.
const Key* findPath(const Key& root, const std::vector<std::string>& path) {
    const Key* k = &root;
    for (const auto& n : path)
        if (!(k = k->findChild(n)))
            return nullptr;
    return k;
}

Key* findPath(Key& root, const std::vector<std::string>& path) {
    Key* k = &root;
    for (const auto& n : path)
        if (!(k = k->findChild(n)))
            return nullptr;
    return k;
}

const Key& emptyKey() {
    static const Key k;
    return k;
}

// The key a handle stands for, or null with the error to return.
const Key* keyOf(const Key& hkcu, const Handle& h, LONG& error) {
    if (const Key* k = findPath(hkcu, h.path))
        return k;
    if (h.predefined)
        return &emptyKey(); // HKEY_CLASSES_ROOT before anything was registered
    error = ERROR_KEY_DELETED;
    return nullptr;
}

// Makes the path of a predefined key when it is missing, but does not bring back a deleted key for
// an ordinary handle.
Key* keyOfForWrite(Key& hkcu, const Handle& h, LONG& error) {
    if (h.predefined) {
        Key* k = &hkcu;
        for (const auto& n : h.path)
            k = &k->child(n);
        return k;
    }
    if (Key* k = findPath(hkcu, h.path))
        return k;
    error = ERROR_KEY_DELETED;
    return nullptr;
}

// Inside a transaction fn sees its uncommitted changes. The key passed to fn belongs to a tree
// that may be gone after the return, so nothing may keep a pointer into it.
LONG withRead(const std::function<LONG(const Key&)>& fn) {
    if (t_tx) {
        if (t_tx->status != ERROR_SUCCESS)
            return t_tx->status;
        return fn(*t_tx->tree);
    }
    auto tree = readStore();
    if (!tree)
        return tree.error().code;
    return fn(*tree.value());
}

// fn on the key a handle stands for, in the store as it is now.
LONG readKey(const Handle& h, const std::function<LONG(const Key&)>& fn) {
    return withRead([&](const Key& hkcu) {
        LONG e = ERROR_SUCCESS;
        const Key* k = keyOf(hkcu, h, e);
        // e is read only when k is null, which is when keyOf() has set it.
        return k ? fn(*k) : e;
    });
}

// fn returns its result; the store is written only when it succeeded.
LONG withWrite(const std::function<LONG(Key&)>& fn) {
    // Here fn changes the transaction's tree directly, with no copy to fall back on. It must do
    // all its checks before its first change, or a failure would leave half of it to be committed.
    if (t_tx) {
        if (t_tx->status != ERROR_SUCCESS)
            return t_tx->status;
        const LONG rc = fn(*t_tx->tree);
        if (rc == ERROR_SUCCESS)
            t_tx->dirty = true;
        return rc;
    }
    LONG rc = ERROR_SUCCESS;
    auto st = updateStore([&](Key& hkcu) -> base::Status {
        // The code is kept in rc and also returned as an error, which makes updateStore() drop its
        // copy. An error from reading or writing the store comes back through st alone.
        rc = fn(hkcu);
        if (rc != ERROR_SUCCESS)
            return base::Error{rc, {}};
        return {};
    });
    if (!st)
        return st.error().code;
    return rc;
}

// A null lpData asks for the size only. With 6 bytes of data and room for 4, nothing is copied,
// the count becomes 6 and the result is ERROR_MORE_DATA. The type is given in each of these cases.
LONG copyOut(const std::string& data, DWORD type, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    // A buffer of unknown size cannot be filled.
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    if (lpType)
        *lpType = type;
    const auto size = static_cast<DWORD>(data.size());
    if (!lpData) {
        if (lpcbData)
            *lpcbData = size;
        return ERROR_SUCCESS;
    }
    if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, data.data(), data.size());
    *lpcbData = size;
    return ERROR_SUCCESS;
}

// The count includes the NUL on the way in but not on the way out: "abc" needs 4 and returns 3. If
// the room is too small, the count stays as it was.
LONG copyName(const std::string& name, char* out, DWORD* cch) {
    if (!out || !cch)
        return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *cch)
        return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), name.size() + 1);
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// HKEY_LOCAL_MACHINE, 0x80000002, is a genuine key that is not kept here and gives
// ERROR_ACCESS_DENIED; an unknown or closed handle gives ERROR_INVALID_HANDLE.
std::optional<Handle> handleOf(HKEY key, LONG& error) {
    auto h = handles().find(key);
    if (!h)
        error = isPredefined(key) ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE;
    return h;
}

} // namespace

// change gets a copy it may alter freely; if it fails, the copy is dropped and nothing has
// happened. Key pointers from it must not be kept afterwards.
base::Status updateStore(const std::function<base::Status(Key& hkcu)>& change) {
    // Inside a transaction the change joins it rather than waiting for the
    // lock this thread already holds.
    if (t_tx) {
        if (t_tx->status != ERROR_SUCCESS)
            return base::Error{t_tx->status, "the registry transaction did not begin"};
        // A second copy, because a change such as an import can fail after some of its steps, and
        // those must not stay in the transaction.
        Key scratch(*t_tx->tree);
        if (auto st = change(scratch); !st)
            return st;
        t_tx->tree = std::make_shared<Key>(std::move(scratch));
        t_tx->dirty = true;
        return {};
    }
    // One lock spans both the read and the write, so that the copy written back is based on the
    // tree that was current.
    StoreLock lock;
    auto current = lock.read();
    if (!current)
        return current.error();
    auto copy = std::make_shared<Key>(*current.value());
    if (auto st = change(*copy); !st)
        return st;
    return lock.write(std::move(copy));
}

// Looks first and writes only if the key is missing, so opening an existing key costs no store
// write and needs no right to create sub-keys.
LONG RegCreateKeyExA(HKEY hKey, const char* lpSubKey, DWORD, char*, DWORD, REGSAM samDesired, const void*,
                     HKEY* phkResult, DWORD* lpdwDisposition) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    LONG rc = ERROR_SUCCESS;
    auto h = handleOf(hKey, rc);
    if (!h)
        return rc;
    std::vector<std::string> parts;
    if ((rc = splitSubKey(lpSubKey, parts)) != ERROR_SUCCESS)
        return rc;
    // splitSubKey() limits only the new part; here the handle's own depth is added, so 13 levels
    // below a key at depth 500 are refused.
    if (h->path.size() + parts.size() > kMaxKeyDepth)
        return ERROR_INVALID_PARAMETER;
    // Opening a predefined key without a sub-key gives a handle that counts as predefined too, so
    // its key is still made on demand.
    Handle result{h->path, samDesired, h->predefined && parts.empty()};
    bool exists = false;
    rc = withRead([&](const Key& hkcu) {
        LONG e = ERROR_SUCCESS;
        const Key* base = keyOf(hkcu, *h, e);
        if (!base)
            return e;
        const Key* k = findPath(*base, parts);
        if (h->predefined && !findPath(hkcu, h->path))
            k = nullptr; // the view's own key must be made first
        if (k) {
            exists = true;
            // Keep the stored spelling in the handle's path.
            const Key* walk = base;
            for (const auto& n : parts) {
                walk = walk->findChild(n);
                result.path.push_back(walk->name());
            }
        }
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!exists) {
        if (!(h->access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        rc = withWrite([&](Key& hkcu) {
            LONG e = ERROR_SUCCESS;
            Key* k = keyOfForWrite(hkcu, *h, e);
            if (!k)
                return e;
            // Built again from the handle's path while the levels are made; a level that already
            // exists adds its stored spelling, not the caller's.
            result.path = h->path;
            for (const auto& n : parts) {
                k = &k->child(n);
                result.path.push_back(k->name());
            }
            return ERROR_SUCCESS;
        });
        if (rc != ERROR_SUCCESS)
            return rc;
    }
    if (lpdwDisposition)
        *lpdwDisposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *phkResult = handles().add(std::move(result));
    return ERROR_SUCCESS;
}

// Creates nothing, and stores the requested access in the new handle without testing it.
LONG RegOpenKeyExA(HKEY hKey, const char* lpSubKey, DWORD, REGSAM samDesired, HKEY* phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    LONG rc = ERROR_SUCCESS;
    auto h = handleOf(hKey, rc);
    if (!h)
        return rc;
    std::vector<std::string> parts;
    if ((rc = splitSubKey(lpSubKey, parts)) != ERROR_SUCCESS)
        return rc;
    Handle result{h->path, samDesired, h->predefined && parts.empty()};
    rc = withRead([&](const Key& hkcu) {
        LONG e = ERROR_SUCCESS;
        const Key* k = keyOf(hkcu, *h, e);
        if (!k)
            return e;
        if (h->predefined && !findPath(hkcu, h->path) && !parts.empty())
            return ERROR_FILE_NOT_FOUND;
        // The handle gets the names as they are stored, which may differ in spelling from those
        // asked for.
        for (const auto& n : parts) {
            if (!(k = k->findChild(n)))
                return ERROR_FILE_NOT_FOUND;
            result.path.push_back(k->name());
        }
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    *phkResult = handles().add(std::move(result));
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                      DWORD* lpcbData) {
    LONG rc = ERROR_SUCCESS;
    auto h = handleOf(hKey, rc);
    if (!h)
        return rc;
    if (!(h->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    // A null name means the unnamed value, the same as "".
    const std::string_view name = lpValueName ? lpValueName : "";
    return readKey(*h, [&](const Key& k) {
        const Value* v = k.findValue(name);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        return copyOut(v->data, v->type, lpType, lpData, lpcbData);
    });
}

LONG RegSetValueExA(HKEY hKey, const char* lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
    LONG rc = ERROR_SUCCESS;
    auto h = handleOf(hKey, rc);
    if (!h)
        return rc;
    if (!(h->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::string_view name = lpValueName ? lpValueName : "";
    // Tested before the store is touched. Null data with a size of 0 is allowed and stores an
    // empty value.
    if ((!lpData && cbData) || !isValidName(name) || utf16Length(name) > kMaxValueName)
        return ERROR_INVALID_PARAMETER;
    // The bytes are kept exactly as passed; no terminating NUL is added to a string.
    std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    return withWrite([&](Key& hkcu) {
        LONG e = ERROR_SUCCESS;
        Key* k = keyOfForWrite(hkcu, *h, e);
        if (!k)
            return e;
        k->setValue(name, dwType, data);
        return ERROR_SUCCESS;
    });
}

// The index is a position among the sub-keys as they are at this call. Deleting number 0 moves
// number 1 into its place, so a caller that counts up while deleting skips keys.
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD* lpReserved, char*, DWORD*,
                   void*) {
    LONG rc = ERROR_SUCCESS;
    auto h = handleOf(hKey, rc);
    if (!h)
        return rc;
    if (!(h->access & KEY_ENUMERATE_SUB_KEYS))
        return ERROR_ACCESS_DENIED;
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    return readKey(*h, [&](const Key& k) {
        if (dwIndex >= k.children().size())
            return ERROR_NO_MORE_ITEMS;
        auto it = std::next(k.children().begin(), dwIndex);
        return copyName(it->second->name(), lpName, lpcchName);
    });
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName, DWORD* lpReserved,
                   DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    LONG rc = ERROR_SUCCESS;
    auto h = handleOf(hKey, rc);
    if (!h)
        return rc;
    if (!(h->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    return readKey(*h, [&](const Key& k) {
        if (dwIndex >= k.values().size())
            return ERROR_NO_MORE_ITEMS;
        const Value& v = k.values()[dwIndex];
        // The name goes first, and if it does not fit, the data is left alone. If only the data
        // does not fit, the name count has already been replaced by the length without NUL, so the
        // caller must set it again before retrying.
        if (LONG r = copyName(v.name, lpValueName, lpcchValueName); r != ERROR_SUCCESS)
            return r;
        return copyOut(v.data, v.type, lpType, lpData, lpcbData);
    });
}

LONG RegDeleteValueA(HKEY hKey, const char* lpValueName) {
    LONG rc = ERROR_SUCCESS;
    auto h = handleOf(hKey, rc);
    if (!h)
        return rc;
    if (!(h->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::string_view name = lpValueName ? lpValueName : "";
    return withWrite([&](Key& hkcu) {
        // Plain findPath() and not keyOfForWrite(): a deletion must not create Software\Classes on
        // the way.
        Key* k = findPath(hkcu, h->path);
        if (!k)
            return h->predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        // A missing value counts as a failure, so no store write follows.
        return k->deleteValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

namespace {

// Serves both delete calls. Without tree, a sub-key must be named and must have no sub-keys of its
// own; with tree, everything below goes too.
LONG deleteKey(HKEY hKey, const char* lpSubKey, bool tree) {
    LONG rc = ERROR_SUCCESS;
    auto h = handleOf(hKey, rc);
    if (!h)
        return rc;
    std::vector<std::string> parts;
    if ((rc = splitSubKey(lpSubKey, parts)) != ERROR_SUCCESS)
        return rc;
    if (parts.empty() && !tree)
        return ERROR_INVALID_PARAMETER;
    return withWrite([&](Key& hkcu) {
        Key* base = findPath(hkcu, h->path);
        if (!base)
            return h->predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        if (parts.empty()) {
            if (base->children().empty() && base->values().empty())
                return ERROR_SUCCESS;
            // With no sub-key named, the key is emptied but stays, so handles to it remain valid.
            base->clear();
            return ERROR_SUCCESS;
        }
        Key* parent = base;
        // Walks to the parent of the last name, since a key is removed through its parent.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i)
            if (!(parent = parent->findChild(parts[i])))
                return ERROR_FILE_NOT_FOUND;
        Key* target = parent->findChild(parts.back());
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        // Values do not stand in the way here, only sub-keys do.
        if (!tree && !target->children().empty())
            return ERROR_ACCESS_DENIED;
        parent->removeChild(parts.back());
        return ERROR_SUCCESS;
    });
}

} // namespace

LONG RegDeleteKeyA(HKEY hKey, const char* lpSubKey) {
    return deleteKey(hKey, lpSubKey, false);
}

LONG RegDeleteTreeA(HKEY hKey, const char* lpSubKey) {
    return deleteKey(hKey, lpSubKey, true);
}

// Predefined keys have no table entry and can be closed any number of times; a second close of
// another handle gives ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY hKey) {
    if (isPredefined(hKey))
        return ERROR_SUCCESS;
    return handles().remove(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// The first Transaction on a thread takes the lock and copies the tree; one made while it is open
// joins that state and takes no lock of its own.
Transaction::Transaction() {
    if (t_tx) {
        m_state = t_tx.get();
        m_status = m_state->status;
        return;
    }
    auto state = std::make_unique<State>();
    state->lock = std::make_unique<StoreLock>();
    auto current = state->lock->read();
    if (current) {
        state->tree = std::make_shared<Key>(*current.value());
    } else {
        // The state is installed even after a failed read, so that later calls on this thread
        // return the error instead of writing around the transaction. The lock is given up at
        // once.
        state->status = current.error().code;
        state->lock.reset();
    }
    m_status = state->status;
    // Taken before the move into t_tx, after which state is empty.
    m_state = state.get();
    m_outer = true;
    t_tx = std::move(state);
}

// Without commit(), the outer transaction throws away the changed copy and releases the lock. A
// nested one cannot undo its part of the shared tree, so it dooms the whole.
Transaction::~Transaction() {
    if (m_done)
        return;
    if (m_outer) {
        // Drops the state only if it is still the one open on this thread.
        if (t_tx.get() == m_state)
            t_tx.reset();
    } else if (t_tx.get() == m_state) {
        m_state->doomed = true;
    }
}

// Works once for each object. A nested commit writes nothing and returns the starting status, so
// its success does not yet mean that the changes are stored.
LONG Transaction::commit() {
    if (m_done)
        return ERROR_INVALID_PARAMETER;
    m_done = true;
    if (!m_outer)
        return m_state->status;
    LONG rc = m_state->status;
    // A nested part was given up and its changes are still in the tree, so nothing at all is
    // written.
    if (rc == ERROR_SUCCESS && m_state->doomed)
        rc = ERROR_CANTWRITE;
    // Without a change the store is left as it is, and the commit succeeds.
    if (rc == ERROR_SUCCESS && m_state->dirty) {
        auto st = m_state->lock->write(m_state->tree);
        if (!st)
            rc = st.error().code;
    }
    // The transaction ends here even if the write failed: the lock is released, the changes are
    // gone, and later calls go to the store again.
    if (t_tx.get() == m_state)
        t_tx.reset();
    return rc;
}

} // namespace registry
