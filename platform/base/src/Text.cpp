/*
 * Converts between UTF-8, UTF-16 and named encodings. The two Unicode functions are written by
 * hand, go through one code point at a time and put U+FFFD in place of malformed input, so they
 * have no failure to report. The GBK pair goes through convertEncoding, which drives iconv with a
 * growing buffer and returns an Error at the first bad byte. UTF-16 crosses that boundary as
 * little-endian bytes.
 */
#include "base/Text.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Picks one to four bytes by the size of c: U+4E3B becomes E4 B8 BB. Surrogates are not checked
// here; utf16ToUtf8 replaces lone ones before the call.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The 20 bits left after the subtraction are split in two halves: U+1F600 gives 0xF600,
        // hence D83D and DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Owner of an iconv descriptor.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (valid())
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor twice.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as -1 cast to the handle type, not as null.
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input: no sequence yields more units than it has bytes.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t min = 0;
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            // min is the smallest code point that needs this length. It exposes overlong forms: C0
            // AF decodes to 0x2F, below 0x80.
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            out += static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool good = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
                good = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
        }
        if (!good || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += static_cast<char16_t>(kReplacement);
            // A complete but forbidden sequence is skipped whole and gives one U+FFFD. A broken
            // one resumes at the byte that did not fit, so E4 followed by "A" gives U+FFFD and
            // then "A".
            i = good ? j : std::max(j, i + 1);
            continue;
        }
        appendUtf16(out, c);
        i = j;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // The bounds test comes before s[i + 1], so a high surrogate at the end falls through to
        // the replacement.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

Result<std::string> convertEncoding(std::string_view bytes, const char* from, const char* to) {
    Iconv cd(to, from);
    // A braced list is evaluated left to right, so errno is copied before the string work that
    // could change it.
    if (!cd.valid())
        return Error{errno, std::string("no conversion from ") + from + " to " + to};
    std::string out;
    // Twice the size holds ASCII turned into UTF-16, and the extra 16 keep the buffer from being
    // empty, which doubling could not enlarge.
    out.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t used = 0;
    for (;;) {
        // Computed anew in each round, because the resize below may move the storage.
        char* dst = out.data() + used;
        size_t outLeft = out.size() - used;
        // With no input left, by empty input or after growing during a flush, the null form asks
        // iconv for its closing bytes only.
        const size_t rc = inLeft ? iconv(cd.get(), &in, &inLeft, &dst, &outLeft)
                                 : iconv(cd.get(), nullptr, nullptr, &dst, &outLeft);
        used = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                // Flush any shift state once the input is consumed.
                if (iconv(cd.get(), nullptr, nullptr, &dst, &outLeft) != static_cast<size_t>(-1)) {
                    used = out.size() - outLeft;
                    break;
                }
            } else {
                continue;
            }
        }
        // Reached only after one of the calls failed. A full buffer is no error: iconv has
        // advanced in and inLeft, so the next round carries on from there.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // iconv stops at the start of the bad sequence, so the consumed length is its offset: "ab"
        // and a lone D6 leave 1 of 3 bytes, giving 2.
        const size_t offset = bytes.size() - inLeft;
        return Error{errno, std::string(errno == EINVAL ? "incomplete character" : "invalid character") +
                                " at byte " + std::to_string(offset) + " converting " + from + " to " + to};
    }
    out.resize(used);
    return out;
}

Result<std::u16string> gbkToUtf16(std::string_view gbk) {
    // Naming the byte order keeps iconv from putting a byte order mark in front.
    auto r = convertEncoding(gbk, "GB18030", "UTF-16LE");
    if (!r)
        return r.error();
    const std::string& b = r.value();
    std::u16string out(b.size() / 2, u'\0');
    // Joins low and high byte by value, so the host's byte order does not matter: 3B 4E becomes
    // 0x4E3B.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(b[2 * i]) |
                                       (static_cast<unsigned char>(b[2 * i + 1]) << 8));
    return out;
}

// Lays the units out low byte first, as the named encoding requires. An offset in the error counts
// these bytes, so it is twice the index of the unit.
Result<std::string> utf16ToGbk(std::u16string_view utf16) {
    std::string le(utf16.size() * 2, '\0');
    for (size_t i = 0; i < utf16.size(); ++i) {
        le[2 * i] = static_cast<char>(utf16[i] & 0xFF);
        le[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
    }
    return convertEncoding(le, "UTF-16LE", "GB18030");
}

} // namespace base
