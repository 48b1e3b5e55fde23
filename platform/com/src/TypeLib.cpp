/*
 * Adds and removes the registry entries that describe a type library and its dispatch interfaces
 * under HKEY_CLASSES_ROOT. Both operations open a transaction first, work through the library's
 * version key and then its Interface keys, and commit only if each step succeeded. Registration
 * and removal build their key paths from the same description, so it must carry the same ids and
 * version both times.
 */
#include "com/TypeLib.h"

#include "RegKey.h"
#include "com/Runtime.h"

#include "base/Text.h"

namespace com {

namespace {

// Written as each interface's ProxyStubClsid32, the entry that tells COM which class marshals the
// interface.
const char* kDispatchProxy = "{00020424-0000-0000-C000-000000000046}";

// Major 1 and minor 0 give "1.0", used both as a key name and as the Version value of each
// interface.
std::string version(const TypeLibDescription& lib) {
    return std::to_string(lib.major) + "." + std::to_string(lib.minor);
}

bool set(registry::HKEY parent, const std::string& path, const char* name, const std::string& text) {
    // A failure to create the key or to write the value gives false, so callers can chain calls
    // with && and stop at the first failure.
    detail::RegKey key = detail::createKey(parent, path);
    return key && detail::writeString(key.get(), name, text) == registry::ERROR_SUCCESS;
}

} // namespace

HRESULT registerTypeLib(const TypeLibDescription& lib, const std::string& modulePath,
                        const std::string& helpDir) {
    registry::Transaction transaction;
    if (transaction.status() != registry::ERROR_SUCCESS)
        return REGDB_E_WRITEREGDB;
    const std::string libid = formatGuid(lib.libid);
    const std::string base = "TypeLib\\" + libid + "\\" + version(lib);
    // The module path sits below the locale: version 1.0 with lcid 0 puts it in 1.0\0\linux64
    // under the library id.
    bool ok = set(registry::HKEY_CLASSES_ROOT, base, nullptr, lib.help ? lib.help : "") &&
              set(registry::HKEY_CLASSES_ROOT, base + "\\" + std::to_string(lib.lcid) + "\\linux64", nullptr,
                  modulePath) &&
              set(registry::HKEY_CLASSES_ROOT, base + "\\FLAGS", nullptr, "0") &&
              set(registry::HKEY_CLASSES_ROOT, base + "\\HELPDIR", nullptr, helpDir);
    for (UINT i = 0; ok && i < lib.interfaceCount; ++i) {
        const DispatchInterface& iface = *lib.interfaces[i];
        const std::string key = "Interface\\" + formatGuid(iface.iid);
        ok = set(registry::HKEY_CLASSES_ROOT, key, nullptr, base::utf16ToUtf8(iface.name)) &&
             set(registry::HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid32", nullptr, kDispatchProxy) &&
             set(registry::HKEY_CLASSES_ROOT, key + "\\TypeLib", nullptr, libid) &&
             set(registry::HKEY_CLASSES_ROOT, key + "\\TypeLib", "Version", version(lib));
    }
    if (!ok)
        return REGDB_E_WRITEREGDB;
    return transaction.commit() == registry::ERROR_SUCCESS ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT unregisterTypeLib(const TypeLibDescription& lib) {
    registry::Transaction transaction;
    if (transaction.status() != registry::ERROR_SUCCESS)
        return REGDB_E_WRITEREGDB;
    const std::string libKey = "TypeLib\\" + formatGuid(lib.libid);
    // A key that is already absent counts as removed, so unregistering twice is not an error.
    auto gone = [](registry::LONG rc) {
        return rc == registry::ERROR_SUCCESS || rc == registry::ERROR_FILE_NOT_FOUND;
    };
    bool ok =
        gone(registry::RegDeleteTreeA(registry::HKEY_CLASSES_ROOT, (libKey + "\\" + version(lib)).c_str()));
    if (detail::RegKey key = detail::openKey(registry::HKEY_CLASSES_ROOT, libKey)) {
        char name[260];
        registry::DWORD size = sizeof name;
        // The library key may still hold other versions. It is deleted only when enumeration
        // reports no first subkey; any other result, including an error, keeps it.
        bool empty = registry::RegEnumKeyExA(key.get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr) ==
                     registry::ERROR_NO_MORE_ITEMS;
        // Lets go of the open handle before the key itself is deleted.
        key = detail::RegKey();
        if (empty)
            ok = ok && gone(registry::RegDeleteTreeA(registry::HKEY_CLASSES_ROOT, libKey.c_str()));
    }
    for (UINT i = 0; ok && i < lib.interfaceCount; ++i)
        ok = gone(registry::RegDeleteTreeA(registry::HKEY_CLASSES_ROOT,
                                           ("Interface\\" + formatGuid(lib.interfaces[i]->iid)).c_str()));
    if (!ok)
        return REGDB_E_WRITEREGDB;
    return transaction.commit() == registry::ERROR_SUCCESS ? S_OK : REGDB_E_WRITEREGDB;
}

} // namespace com
