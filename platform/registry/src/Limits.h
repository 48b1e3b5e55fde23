// What the store keeps at most, as the registry it stands in for: deeper keys
// and longer names are refused rather than stored, so that no file can make
// the store grow without bound.
#pragma once
#include <cstddef>
#include <string_view>

namespace registry {

inline constexpr std::size_t kMaxKeyName = 255;     // bytes
inline constexpr std::size_t kMaxKeyDepth = 512;    // levels below the hive
inline constexpr std::size_t kMaxValueName = 16383; // UTF-16 units

// Length of UTF-8 text in UTF-16 units (a four-byte sequence is two).
inline std::size_t utf16Length(std::string_view utf8) {
    std::size_t n = 0;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) != 0x80)
            ++n;
        if (c >= 0xF0)
            ++n;
    }
    return n;
}

} // namespace registry
