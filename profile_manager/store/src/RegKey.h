// An open registry key that closes itself.
#pragma once
#include "registry/Key.h"
#include "registry/Registry.h"

#include <string>

class RegKey {
public:
    RegKey() = default;
    ~RegKey() {
        if (m_key)
            registry::RegCloseKey(m_key);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    registry::HKEY* out() { return &m_key; }
    registry::HKEY get() const { return m_key; }

private:
    registry::HKEY m_key = nullptr;
};

// Every open and create of the store asks for read and write access.
inline constexpr registry::REGSAM kStoreAccess = registry::KEY_READ | registry::KEY_WRITE; // 0x2001F

// Reads a REG_SZ value into a buffer of bufferSize bytes; false when it is
// missing, not a string or does not fit.
bool ReadString(registry::HKEY key, const char* valueName, unsigned bufferSize, std::string& text);
bool WriteString(registry::HKEY key, const char* valueName, const std::string& text);
