// The VARIANT-shaped value the DAO classes exchange: empty, NULL, 16- and
// 32-bit integers, VARIANT booleans (-1 / 0), bytes, BSTR text (UTF-16),
// doubles and one-dimensional byte arrays.
#pragma once
#include "base/CString.h"

#include <cstdint>
#include <vector>

using VARTYPE = unsigned short;
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
};
constexpr short VARIANT_TRUE = -1;
constexpr short VARIANT_FALSE = 0;

class COleVariant {
public:
    COleVariant() = default;
    // VT_I4 by default; VT_BOOL stores -1 for any nonzero value, VT_I2 the low 16 bits.
    COleVariant(long value, VARTYPE vt = VT_I4);
    COleVariant(int value, VARTYPE vt = VT_I4) : COleVariant(long(value), vt) {}
    COleVariant(unsigned char value);
    COleVariant(double value, VARTYPE vt = VT_R8);
    COleVariant(const base::CString& text);
    COleVariant(const char16_t* text);
    COleVariant(const std::vector<uint8_t>& bytes); // VT_ARRAY | VT_UI1

    static COleVariant null();

    VARTYPE vt = VT_EMPTY;

    bool isNull() const { return vt == VT_NULL || vt == VT_EMPTY; }
    long lVal() const { return m_int; }
    short iVal() const { return short(m_int); }
    short boolVal() const { return short(m_int); }
    unsigned char bVal() const { return static_cast<unsigned char>(m_int); }
    double dblVal() const { return m_double; }
    const base::CString& bstrVal() const { return m_text; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    long m_int = 0;
    double m_double = 0;
    base::CString m_text;
    std::vector<uint8_t> m_bytes;
};
