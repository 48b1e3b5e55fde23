// A registry key handle that closes itself, and the string reads and writes
// the activation, registrar and type-library code make.
#pragma once
#include "registry/Registry.h"

#include <optional>
#include <string>
#include <utility>

namespace com::detail {

// Owns one open handle, with null for none. Declaring the moves removes the copies, so two owners
// cannot close the same handle.
class RegKey {
public:
    RegKey() = default;
    explicit RegKey(registry::HKEY key) : m_key(key) {}
    RegKey(RegKey&& o) noexcept : m_key(std::exchange(o.m_key, nullptr)) {}
    RegKey& operator=(RegKey&& o) noexcept {
        // The old handle ends up in o, whose destructor closes it; assigning RegKey() therefore
        // closes the key by the end of that statement.
        std::swap(m_key, o.m_key);
        return *this;
    }
    ~RegKey() {
        if (m_key)
            registry::RegCloseKey(m_key);
    }
    registry::HKEY get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }

private:
    registry::HKEY m_key = nullptr;
};

// A missing key and a refused one look the same here: both give an empty RegKey.
inline RegKey openKey(registry::HKEY parent, const std::string& path) {
    registry::HKEY key = nullptr;
    if (registry::RegOpenKeyExA(parent, path.c_str(), 0, registry::KEY_READ, &key) != registry::ERROR_SUCCESS)
        return RegKey();
    return RegKey(key);
}

// Asks twice, first for the type and byte count, then for the data. nullopt means missing,
// unreadable or not a string, while an empty string is a real value. A REG_EXPAND_SZ text comes
// back unexpanded.
inline std::optional<std::string> readString(registry::HKEY key, const char* name) {
    registry::DWORD type = 0, size = 0;
    if (registry::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != registry::ERROR_SUCCESS ||
        (type != registry::REG_SZ && type != registry::REG_EXPAND_SZ))
        return std::nullopt;
    std::string data(size, '\0');
    if (registry::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<registry::BYTE*>(data.data()),
                                   &size) != registry::ERROR_SUCCESS)
        return std::nullopt;
    // The count takes in a stored NUL: "abc" saved by writeString comes back as 4 bytes and is
    // trimmed to 3.
    data.resize(size);
    while (!data.empty() && data.back() == '\0')
        data.pop_back();
    return data;
}

inline registry::LONG writeString(registry::HKEY key, const char* name, const std::string& text) {
    return registry::RegSetValueExA(key, name, 0, registry::REG_SZ,
                                    reinterpret_cast<const registry::BYTE*>(text.c_str()),
                                    registry::DWORD(text.size() + 1));
}

// Opens the key if it exists and creates it otherwise. *error is set on success too.
inline RegKey createKey(registry::HKEY parent, const std::string& path, registry::LONG* error = nullptr) {
    registry::HKEY key = nullptr;
    registry::LONG rc =
        registry::RegCreateKeyExA(parent, path.c_str(), 0, nullptr, 0,
                                  registry::KEY_READ | registry::KEY_WRITE, nullptr, &key, nullptr);
    if (error)
        *error = rc;
    return rc == registry::ERROR_SUCCESS ? RegKey(key) : RegKey();
}

} // namespace com::detail
