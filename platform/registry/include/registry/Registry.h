// The registry calls of the Win32 API, in their ANSI form, over the per-user
// registry store (registry/Store.h). Strings are UTF-8, the ANSI code page of
// this system. Key and value names compare without regard to ASCII letter case
// and keep the spelling they were created with. HKEY_CLASSES_ROOT is a view of
// HKEY_CURRENT_USER\Software\Classes; the other hives are refused.
//
// Every call reads the store afresh (a cheap check when nothing changed) and
// every change is written to disk before the call returns, unless a
// Transaction is open on the calling thread: then the calls see and change
// the transaction's copy, and Transaction::commit writes all of it at once.
#pragma once
#include <cstdint>

namespace registry {

using LONG = std::int32_t;
using DWORD = std::uint32_t;
using BYTE = std::uint8_t;
using REGSAM = DWORD;

struct HKEY__;
using HKEY = HKEY__*;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u));

// Win32 error numbers the calls return.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009; // the store file does not parse; it is left alone
inline constexpr LONG ERROR_CANTREAD = 1012;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_KEY_DELETED = 1018; // the handle's key was deleted meanwhile

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Options and dispositions of RegCreateKeyExA.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens subKey below hKey, creating it and any missing keys on the way.
// subKey null or empty opens hKey itself again. Empty path components
// ("a\\\\b", a leading or trailing backslash) and names over 255 bytes give
// ERROR_INVALID_PARAMETER. lpClass and lpSecurityAttributes are ignored.
LONG RegCreateKeyExA(HKEY hKey, const char* lpSubKey, DWORD Reserved, char* lpClass, DWORD dwOptions,
                     REGSAM samDesired, const void* lpSecurityAttributes, HKEY* phkResult,
                     DWORD* lpdwDisposition);

// Opens an existing key; never creates. A missing key gives ERROR_FILE_NOT_FOUND.
LONG RegOpenKeyExA(HKEY hKey, const char* lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult);

// Reads a value (null or "" names the default value). With lpData null the
// size is answered in *lpcbData. A buffer shorter than the data gives
// ERROR_MORE_DATA with the needed size in *lpcbData and the type set; the
// buffer's contents are then undefined. A missing value gives ERROR_FILE_NOT_FOUND.
LONG RegQueryValueExA(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                      DWORD* lpcbData);

// Stores cbData bytes as they are: a REG_SZ should include its terminating NUL.
LONG RegSetValueExA(HKEY hKey, const char* lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);

// Sub-key names in the store's order (sorted without regard to case).
// *lpcchName is the buffer size in characters, NUL included, and becomes the
// name's length; a name that does not fit gives ERROR_MORE_DATA. Past the
// last key: ERROR_NO_MORE_ITEMS. lpClass and lpftLastWriteTime are ignored.
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD* lpReserved, char* lpClass,
                   DWORD* lpcchClass, void* lpftLastWriteTime);

// Values in the order they were first set; name buffer as RegEnumKeyExA,
// data buffer as RegQueryValueExA.
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName, DWORD* lpReserved,
                   DWORD* lpType, BYTE* lpData, DWORD* lpcbData);

LONG RegDeleteValueA(HKEY hKey, const char* lpValueName);

// Deletes a key without sub-keys; one with sub-keys gives ERROR_ACCESS_DENIED.
LONG RegDeleteKeyA(HKEY hKey, const char* lpSubKey);

// Deletes subKey with all its sub-keys and values; with subKey null or empty,
// deletes every sub-key and value of hKey and keeps hKey.
LONG RegDeleteTreeA(HKEY hKey, const char* lpSubKey);

// Closing a predefined key is a no-op; an unknown handle gives ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY hKey);

// Several changes as one: while a Transaction lives on a thread, that thread's
// registry calls work on a private copy of the store, holding the store's lock
// (other writers wait; readers see the store as it was). commit() writes the
// copy in one step; a Transaction destroyed without commit() changes nothing.
// A Transaction begun while another is open on the thread joins it: its
// commit() does nothing, and its end without commit() makes the outer one fail.
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // ERROR_SUCCESS when the transaction began (the store was read and locked),
    // else the error (ERROR_BADDB for a store that does not parse).
    LONG status() const { return m_status; }
    LONG commit();

    struct State;

private:
    LONG m_status;
    State* m_state = nullptr; // owned by the thread, shared with joined transactions
    bool m_outer = false;
    bool m_done = false;
};

} // namespace registry
