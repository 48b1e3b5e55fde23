// The class library's wide string as the editor's code uses it: UTF-16 text in
// char16_t code units, positions and lengths counted in those units, -1 for
// "not found". Conversions to the file system's UTF-8 are explicit.
#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base {

class CString {
public:
    CString() = default;
    CString(const char16_t* text) : m_text(text ? text : u"") {}
    CString(std::u16string text) : m_text(std::move(text)) {}
    explicit CString(std::u16string_view text) : m_text(text) {}
    explicit CString(char16_t ch, int repeat = 1) : m_text(repeat > 0 ? size_t(repeat) : 0, ch) {}

    // Malformed UTF-8 becomes U+FFFD; lone surrogates become U+FFFD on the way back.
    static CString fromUtf8(std::string_view utf8);
    std::string toUtf8() const;

    int GetLength() const { return int(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Out-of-range positions are a programming mistake (asserted).
    char16_t GetAt(int index) const;
    char16_t operator[](int index) const { return GetAt(index); }
    const char16_t* GetString() const { return m_text.c_str(); }
    operator std::u16string_view() const { return m_text; }
    const std::u16string& str() const { return m_text; }

    // White space: the C0 blanks (tab, line feed, vertical tab, form feed,
    // carriage return), the blank, and the Unicode spaces, the ideographic
    // space U+3000 among them. Each returns *this.
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();

    // First position at or after start, -1 when absent or when start lies
    // beyond the end (a negative start counts as 0).
    int Find(char16_t ch, int start = 0) const;
    int Find(std::u16string_view sub, int start = 0) const;
    int Find(const char16_t* sub, int start = 0) const {
        return Find(std::u16string_view(sub ? sub : u""), start);
    }
    int ReverseFind(char16_t ch) const;

    // Counts and positions are clamped to the text, as the class library does:
    // a negative count gives an empty text, a count past the end stops there.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;

    // Case mapping covers Basic Latin and Latin-1 letters and the full-width
    // Latin letters; other characters stay as they are.
    CString& MakeUpper();
    CString& MakeLower();

    // Replaces every occurrence, left to right without overlaps; answers how
    // many were replaced. An empty old text replaces nothing.
    int Replace(char16_t oldCh, char16_t newCh);
    int Replace(std::u16string_view oldText, std::u16string_view newText);

    // Ordinal comparison by code unit (<0, 0, >0); CompareNoCase folds with
    // the same mapping as MakeUpper.
    int Compare(std::u16string_view other) const;
    int CompareNoCase(std::u16string_view other) const;

    CString& operator+=(const CString& other) {
        m_text += other.m_text;
        return *this;
    }
    CString& operator+=(const char16_t* other) {
        m_text += other ? other : u"";
        return *this;
    }
    CString& operator+=(char16_t ch) {
        m_text += ch;
        return *this;
    }
    // A number is never appended as a character by accident; Format it.
    CString& operator+=(int) = delete;

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char16_t* b) { return a.m_text == (b ? b : u""); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) {
        return a.m_text <=> b.m_text;
    }

    // printf-style formatting, checked at the argument's type: %s takes a
    // CString, std::u16string or const char16_t*; %d, %i, %u, %x, %X, %o (with
    // h, l, ll, I64 accepted and ignored) take any integer at its full width;
    // %f, %e, %g take floating point; %c a character; %% a percent sign.
    // Flags, width and precision work as in printf. An argument that does not
    // match its directive, or a missing one, is a programming mistake (asserted;
    // without asserts it prints nothing).
    template <typename... Args> void Format(const char16_t* format, const Args&... args) {
        const FormatArg list[] = {FormatArg(), toArg(args)...};
        m_text = formatList(format, list + 1, sizeof...(Args));
    }

    struct FormatArg {
        enum class Kind { None, Signed, Unsigned, Floating, Text, Char } kind = Kind::None;
        std::int64_t i = 0;
        std::uint64_t u = 0;
        double d = 0;
        std::u16string_view s;
    };

private:
    static std::u16string formatList(const char16_t* format, const FormatArg* args, size_t count);

    static FormatArg toArg(const CString& v) { return textArg(v.m_text); }
    static FormatArg toArg(const std::u16string& v) { return textArg(v); }
    static FormatArg toArg(std::u16string_view v) { return textArg(v); }
    static FormatArg toArg(const char16_t* v) { return textArg(v ? v : u""); }
    static FormatArg toArg(char16_t v) {
        FormatArg a;
        a.kind = FormatArg::Kind::Char;
        a.u = v;
        return a;
    }
    template <typename T> static FormatArg toArg(const T& v) {
        static_assert(std::is_arithmetic_v<T>, "Format takes strings, characters and numbers");
        FormatArg a;
        if constexpr (std::is_floating_point_v<T>) {
            a.kind = FormatArg::Kind::Floating;
            a.d = double(v);
        } else if constexpr (std::is_signed_v<T>) {
            a.kind = FormatArg::Kind::Signed;
            a.i = std::int64_t(v);
        } else {
            a.kind = FormatArg::Kind::Unsigned;
            a.u = std::uint64_t(v);
        }
        return a;
    }
    static FormatArg textArg(std::u16string_view v) {
        FormatArg a;
        a.kind = FormatArg::Kind::Text;
        a.s = v;
        return a;
    }

    std::u16string m_text;
};

inline CString operator+(CString a, const CString& b) {
    return a += b;
}
inline CString operator+(CString a, const char16_t* b) {
    return a += b;
}
inline CString operator+(const char16_t* a, const CString& b) {
    return CString(a) += b;
}
inline CString operator+(CString a, char16_t b) {
    return a += b;
}
inline CString operator+(char16_t a, const CString& b) {
    return CString(a) += b;
}
CString operator+(const CString&, int) = delete;
CString operator+(int, const CString&) = delete;

// The white-space rule of Trim, for code that splits text itself.
bool isTrimSpace(char16_t ch);

} // namespace base

// The editor's code names the type as the class library does.
using CString = base::CString;
