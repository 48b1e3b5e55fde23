/*
 * Converts between GUIDs and their text, first with UTF-8 helpers and then with the UTF-16
 * functions that COM callers use. StringFromGUID2 widens what formatGuid prints, and
 * CLSIDFromString converts its input to UTF-8 and hands it to parseGuid. The parser takes upper
 * and lower case hex, with or without braces, while the formatter writes upper case with braces,
 * so a parsed text may come back spelled differently.
 */
#include "com/Runtime.h"

#include "base/Text.h"

#include <cstdio>

namespace com {

std::string formatGuid(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

// Braces are stripped just when both are there and the length is 38, so a text with a lone brace
// fails the length test of 36.
base::Result<GUID> parseGuid(std::string_view text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    auto bad = [&] { return base::Error{1, "not a GUID: " + std::string(text)}; };
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return bad();
    auto hex = [&](size_t at, int digits, std::uint64_t& out) {
        out = 0;
        for (int i = 0; i < digits; ++i) {
            char c = text[at + size_t(i)];
            int v = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (v < 0)
                return false;
            out = out * 16 + std::uint64_t(v);
        }
        return true;
    };
    GUID g;
    std::uint64_t v;
    if (!hex(0, 8, v))
        return bad();
    g.Data1 = std::uint32_t(v);
    if (!hex(9, 4, v))
        return bad();
    g.Data2 = std::uint16_t(v);
    if (!hex(14, 4, v))
        return bad();
    g.Data3 = std::uint16_t(v);
    // Offsets of the digit pairs for Data4; the step from 21 to 24 skips the dash at 23.
    const size_t bytes[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!hex(bytes[i], 2, v))
            return bad();
        g.Data4[i] = std::uint8_t(v);
    }
    return g;
}

} // namespace com

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) {
    // 38 characters and the NUL make 39, which is also the count returned on success; 0 means
    // nothing was written.
    if (!buffer || size < 39)
        return 0;
    std::string text = com::formatGuid(guid);
    for (size_t i = 0; i < text.size(); ++i)
        buffer[i] = char16_t(text[i]);
    buffer[text.size()] = 0;
    return int(text.size() + 1);
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    if (!text || !clsid)
        return E_INVALIDARG;
    auto g = com::parseGuid(base::utf16ToUtf8(text));
    if (!g)
        return CO_E_CLASSSTRING;
    *clsid = g.value();
    return S_OK;
}
