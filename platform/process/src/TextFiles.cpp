#include "process/TextFiles.h"

#include "base/Text.h"

namespace process {

bool IsTextUnicode(const void* lpv, int iSize, int* lpiResult) {
    // Only the statistics test exists, so a request without that bit is answered with false; a
    // null lpiResult runs it.
    if (lpiResult && !(*lpiResult & IS_TEXT_UNICODE_STATISTICS)) {
        *lpiResult = 0;
        return false;
    }
    const auto* b = static_cast<const unsigned char*>(lpv);
    const int units = lpv && iSize > 1 ? iSize / 2 : 0;
    int zeroHigh = 0; // ASCII-range units: low byte set, high byte zero
    int zeroLow = 0;  // units whose low byte is zero: rare in UTF-16LE text, common in big-endian
    for (int i = 0; i < units; ++i) {
        const unsigned char lo = b[2 * i];
        const unsigned char hi = b[2 * i + 1];
        if (hi == 0 && lo != 0)
            ++zeroHigh;
        if (lo == 0)
            ++zeroLow;
    }
    // At least a quarter of the units must look like ASCII and at most an eighth may have a zero
    // low byte: of 34 units, 9 or more and 4 or fewer.
    const bool unicode = units > 0 && zeroHigh * 4 >= units && zeroLow * 8 <= units;
    if (lpiResult)
        *lpiResult = unicode ? IS_TEXT_UNICODE_STATISTICS : 0;
    return unicode;
}

bool LineReader::next(std::string& piece) {
    piece.clear();
    if (m_encoding == TextEncoding::Ansi) {
        int c;
        while (piece.size() < kPieceUnits && (c = std::getc(m_file)) != EOF) {
            piece += static_cast<char>(c);
            if (c == '\n')
                break;
        }
        return !piece.empty();
    }
    std::u16string units;
    if (m_pending) {
        units += m_pending;
        m_pending = 0;
    }
    while (units.size() < kPieceUnits) {
        const int lo = std::getc(m_file);
        if (lo == EOF)
            break;
        const int hi = std::getc(m_file);
        if (hi == EOF)
            break; // half a unit at the end is no character
        const auto u = static_cast<char16_t>(lo | (hi << 8));
        units += u;
        if (u == u'\n')
            break;
    }
    if (units.empty())
        return false;
    // A full piece that ends inside a surrogate pair hands the first half to
    // the next piece, so that the character is not cut in two.
    if (units.size() == kPieceUnits && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
        m_pending = units.back();
        units.pop_back();
    }
    piece = base::utf16ToUtf8(units);
    return true;
}

} // namespace process
