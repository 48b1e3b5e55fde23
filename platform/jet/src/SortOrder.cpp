#include "SortOrder.h"

namespace jet {

namespace {
// Weights of the letters a..z; case does not change the key. Zero marks a
// letter whose weight the engine does not know.
constexpr uint8_t kLetters[26] = {0x4a, 0x4c, 0x4d, 0x4f, 0x51, 0x53, 0x55, 0x57, 0x59,
                                  0x5b, 0x5c, 0x5e, 0x60, 0x62, 0x64, 0x66, 0x68, 0x69,
                                  0x6b, 0x6d, 0x6f, 0x71, 0,    0x75, 0x76, 0};
} // namespace

base::Result<std::vector<uint8_t>> generalSortKey(std::string_view name) {
    std::vector<uint8_t> key;
    key.reserve(name.size() + 2);
    for (char c : name) {
        uint8_t w = 0;
        if (c >= '0' && c <= '9')
            w = uint8_t(0x36 + 2 * (c - '0'));
        else if (c >= 'a' && c <= 'z')
            w = kLetters[c - 'a'];
        else if (c >= 'A' && c <= 'Z')
            w = kLetters[c - 'A'];
        if (w == 0)
            return base::Error{3, "the name '" + std::string(name) + "' cannot be indexed"};
        key.push_back(w);
    }
    key.push_back(0x01);
    key.push_back(0x00);
    return key;
}

} // namespace jet
