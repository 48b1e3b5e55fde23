/*
 * Implements the UTF-16 string class: trimming, searching, slicing, case mapping, replacing,
 * comparing and printf-style formatting over the one std::u16string in m_text. Editing methods
 * change m_text in place and return the object or a count; slicing methods return new strings.
 * Indices and lengths are UTF-16 code units, so a character outside the BMP counts as two.
 * Formatting runs from formatList through parseDirective to appendArgument, which checks the type
 * of the argument before printing it.
 */
#include "base/CString.h"

#include "base/Text.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace base {
namespace {

// Maps one unit to one unit, so case changes never alter the length. Most ranges sit 0x20 apart,
// for example 0xE9 to 0xC9. Letters outside these ranges, such as Greek and Cyrillic, come back
// unchanged.
char16_t upperOf(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return char16_t(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) // Latin-1 letters, not the division sign
        return char16_t(c - 0x20);
    // The capital of U+00FF lies outside Latin-1, so the 0x20 step does not apply.
    if (c == 0xFF)
        return 0x178;
    if (c >= 0xFF41 && c <= 0xFF5A) // full-width a..z
        return char16_t(c - 0x20);
    return c;
}

char16_t lowerOf(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 0x20);
    // The range stops at 0xDE because 0xDF is a small letter without a capital in Latin-1.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) // not the multiplication sign
        return char16_t(c + 0x20);
    if (c == 0x178)
        return 0xFF;
    if (c >= 0xFF21 && c <= 0xFF3A)
        return char16_t(c + 0x20);
    return c;
}

void appendAscii(std::u16string& out, const char* text) {
    for (; *text; ++text)
        out += char16_t(static_cast<unsigned char>(*text));
}

// The width is a minimum: a body longer than it gives a negative gap and is appended whole. "ab"
// with width 5 gets three spaces, after it when left is set, otherwise before it.
void pad(std::u16string& out, std::u16string_view body, int width, bool left) {
    const int gap = width - int(body.size());
    if (!left && gap > 0)
        out.append(size_t(gap), u' ');
    out += body;
    if (left && gap > 0)
        out.append(size_t(gap), u' ');
}

} // namespace

// Covers the Unicode white space of the BMP, including the no-break space and the ideographic
// space. The zero-width space U+200B is not part of the set and stays in trimmed text.
bool isTrimSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

CString CString::fromUtf8(std::string_view utf8) {
    return CString(utf8ToUtf16(utf8));
}

// A surrogate left alone, for instance after Left or Mid cut through a pair, comes out as U+FFFD.
std::string CString::toUtf8() const {
    return utf16ToUtf8(m_text);
}

// The caller must keep the index in range; the position just past the end is outside too.
char16_t CString::GetAt(int index) const {
    assert(index >= 0 && index < GetLength() && "GetAt outside the text");
    return m_text[size_t(index)];
}

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < m_text.size() && isTrimSpace(m_text[i]))
        ++i;
    m_text.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    size_t n = m_text.size();
    while (n > 0 && isTrimSpace(m_text[n - 1]))
        --n;
    m_text.resize(n);
    return *this;
}

CString& CString::Trim() {
    // Cutting the tail first leaves fewer units for the front erase to move.
    return TrimRight().TrimLeft();
}

int CString::Find(char16_t ch, int start) const {
    if (start < 0)
        start = 0;
    // A start equal to the length passes this test; an empty sub is then found there, while a
    // character gives -1.
    if (start > GetLength())
        return -1;
    const size_t at = m_text.find(ch, size_t(start));
    return at == std::u16string::npos ? -1 : int(at);
}

int CString::Find(std::u16string_view sub, int start) const {
    if (start < 0)
        start = 0;
    if (start > GetLength())
        return -1;
    const size_t at = std::u16string_view(m_text).find(sub, size_t(start));
    return at == std::u16string::npos ? -1 : int(at);
}

int CString::ReverseFind(char16_t ch) const {
    const size_t at = m_text.rfind(ch);
    return at == std::u16string::npos ? -1 : int(at);
}

CString CString::Mid(int first) const {
    // The count may exceed what is left, since substr clamps it: "abcde".Mid(3) asks for 5 units
    // and gets "de".
    return Mid(first, GetLength());
}

// A negative first becomes 0 without shortening the count, so Mid(-2, 3) of "abcdef" is "abc".
CString CString::Mid(int first, int count) const {
    if (first < 0)
        first = 0;
    // Returning early keeps substr from throwing on a start past the end and a negative count from
    // turning into a huge size_t.
    if (count < 0 || first >= GetLength())
        return CString();
    return CString(m_text.substr(size_t(first), size_t(count)));
}

CString CString::Left(int count) const {
    if (count <= 0)
        return CString();
    return CString(m_text.substr(0, size_t(count)));
}

CString CString::Right(int count) const {
    if (count <= 0)
        return CString();
    // This also keeps the subtraction below from wrapping around.
    if (count >= GetLength())
        return *this;
    return CString(m_text.substr(m_text.size() - size_t(count)));
}

CString& CString::MakeUpper() {
    for (auto& c : m_text)
        c = upperOf(c);
    return *this;
}

CString& CString::MakeLower() {
    for (auto& c : m_text)
        c = lowerOf(c);
    return *this;
}

int CString::Replace(char16_t oldCh, char16_t newCh) {
    int n = 0;
    for (auto& c : m_text)
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    return n;
}

int CString::Replace(std::u16string_view oldText, std::u16string_view newText) {
    // An empty pattern would match without moving from forward, and the loop would not end.
    if (oldText.empty())
        return 0;
    // The result grows in a separate string, so inserted text is not searched again, and both
    // views may point into m_text, which stays unchanged until the end. Replacing "--" by "+" in
    // "a--b--c" gives "a+b+c" and returns 2.
    std::u16string out;
    int n = 0;
    size_t from = 0;
    for (size_t at; (at = m_text.find(oldText, from)) != std::u16string::npos; from = at + oldText.size()) {
        out.append(m_text, from, at - from);
        out += newText;
        ++n;
    }
    if (n == 0)
        return 0;
    out.append(m_text, from);
    m_text = std::move(out);
    return n;
}

// Orders by code unit value, so a surrogate pair sorts before units from U+E000 up.
int CString::Compare(std::u16string_view other) const {
    const int c = std::u16string_view(m_text).compare(other);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Folds both sides to upper case, which puts letters before '_' whichever case they have. When the
// common part is equal, the shorter text is the smaller.
int CString::CompareNoCase(std::u16string_view other) const {
    const size_t n = std::min(m_text.size(), other.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t a = upperOf(m_text[i]), b = upperOf(other[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return m_text.size() == other.size() ? 0 : m_text.size() < other.size() ? -1 : 1;
}

namespace {

// A directive's flags, width and precision, and the printf form they make.
struct Directive {
    // Still lacks the length modifier and the conversion letter; appendArgument adds them.
    std::string spec = "%";
    bool left = false;
    // Kept beside spec because text is padded by pad, while numbers leave padding to snprintf.
    int width = 0;
    // -1 means no precision was given, which differs from 0.
    int precision = -1;
};

// Reads flags, width, precision and length from p on; leaves p at the
// conversion.
Directive parseDirective(const char16_t*& p) {
    // "%-8.3f" gives spec "%-8.3", left true, width 8 and precision 3, with p at the 'f'.
    Directive d;
    for (; *p == u'-' || *p == u'+' || *p == u' ' || *p == u'0' || *p == u'#'; ++p) {
        d.left |= *p == u'-';
        d.spec += char(*p);
    }
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        d.width = d.width * 10 + (*p - u'0');
        d.spec += char(*p);
    }
    if (*p == u'.') {
        d.spec += '.';
        ++p;
        // A point without digits means precision 0, so "%.s" prints no text.
        d.precision = 0;
        for (; *p >= u'0' && *p <= u'9'; ++p) {
            d.precision = d.precision * 10 + (*p - u'0');
            d.spec += char(*p);
        }
    }
    // Length modifiers are skipped, not copied: FormatArg carries its own type, and integers are
    // printed through "ll".
    for (;;) {
        if (*p == u'h' || *p == u'l' || *p == u'L')
            ++p;
        else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4')
            p += 3;
        else
            break;
    }
    return d;
}

// Numbers go through snprintf into a narrow buffer and are then widened; text and characters go
// through pad. On a type mismatch a build without asserts appends nothing.
void appendArgument(std::u16string& out, Directive& d, char16_t conv, const CString::FormatArg& arg) {
    using Kind = CString::FormatArg::Kind;
    char buf[512];
    switch (conv) {
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o': {
        if (arg.kind != Kind::Signed && arg.kind != Kind::Unsigned && arg.kind != Kind::Char) {
            assert(false && "Format: an integer directive given another type");
            break;
        }
        const bool isSigned = arg.kind == Kind::Signed;
        d.spec += "ll";
        // %i follows the sign of the argument: it becomes 'd' for a signed value and 'u' for an
        // unsigned one.
        d.spec += (conv == u'i' || conv == u'u') && !isSigned ? 'u' : char(conv == u'i' ? 'd' : conv);
        if (isSigned && (conv == u'd' || conv == u'i'))
            std::snprintf(buf, sizeof buf, d.spec.c_str(), static_cast<long long>(arg.i));
        else
            std::snprintf(buf, sizeof buf, d.spec.c_str(),
                          static_cast<unsigned long long>(isSigned ? std::uint64_t(arg.i) : arg.u));
        appendAscii(out, buf);
        break;
    }
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G': {
        double v = arg.d;
        // Integers are converted here because snprintf reads a double; 3 under "%.1f" prints
        // "3.0".
        if (arg.kind == Kind::Signed)
            v = double(arg.i);
        else if (arg.kind == Kind::Unsigned)
            v = double(arg.u);
        else if (arg.kind != Kind::Floating) {
            assert(false && "Format: a floating-point directive given another type");
            break;
        }
        d.spec += char(conv);
        std::snprintf(buf, sizeof buf, d.spec.c_str(), v);
        appendAscii(out, buf);
        break;
    }
    case u's':
    case u'S': {
        if (arg.kind != Kind::Text) {
            assert(false && "Format: %s given something other than text");
            break;
        }
        std::u16string_view s = arg.s;
        if (d.precision >= 0 && size_t(d.precision) < s.size())
            s = s.substr(0, size_t(d.precision));
        pad(out, s, d.width, d.left);
        break;
    }
    case u'c': {
        if (arg.kind != Kind::Char && arg.kind != Kind::Signed && arg.kind != Kind::Unsigned) {
            assert(false && "Format: %c given something other than a character");
            break;
        }
        const char16_t ch = char16_t(arg.kind == Kind::Signed ? std::uint64_t(arg.i) : arg.u);
        // The explicit length of 1 keeps a zero character, which would otherwise end the text.
        pad(out, std::u16string_view(&ch, 1), d.width, d.left);
        break;
    }
    default:
        assert(false && "Format: unknown directive");
        break;
    }
}

} // namespace

std::u16string CString::formatList(const char16_t* format, const FormatArg* args, size_t count) {
    std::u16string out;
    size_t next = 0;
    // A null format gives an empty string.
    for (const char16_t* p = format; p && *p; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == u'%') {
            out += u'%';
            continue;
        }
        Directive d = parseDirective(p);
        const char16_t conv = *p;
        // The format ended inside a directive; leaving now keeps the loop's ++p from stepping past
        // the terminator.
        if (!conv)
            break;
        if (next >= count) {
            assert(false && "Format: fewer arguments than directives");
            // The directive is dropped, but the literal text after it is still copied.
            continue;
        }
        // next advances even when the argument has the wrong type, so later directives keep their
        // own arguments.
        appendArgument(out, d, conv, args[next++]);
    }
    return out;
}

} // namespace base
