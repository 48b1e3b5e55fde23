#include "SortOrder.h"

namespace jet {

namespace {
// Weights of the letters a..z; case does not change the key. Zero marks a
// letter whose weight the engine does not know.
constexpr uint8_t kLetters[26] = {0x4a, 0x4c, 0x4d, 0x4f, 0x51, 0x53, 0x55, 0x57, 0x59,
                                  0x5b, 0x5c, 0x5e, 0x60, 0x62, 0x64, 0x66, 0x68, 0x69,
                                  0x6b, 0x6d, 0x6f, 0x71, 0,    0x75, 0x76, 0};
} // namespace

uint8_t generalSortWeight(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return uint8_t(0x36 + 2 * (c - u'0'));
    if (c >= u'a' && c <= u'z')
        return kLetters[c - u'a'];
    if (c >= u'A' && c <= u'Z')
        return kLetters[c - u'A'];
    return 0;
}

} // namespace jet
