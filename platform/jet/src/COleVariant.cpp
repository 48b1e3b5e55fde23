/*
 * Builds tagged values: each constructor sets vt along with the member that holds the data, so vt
 * tells a reader which member counts.
 */
#include "jet/COleVariant.h"

COleVariant::COleVariant(long value, VARTYPE type) : vt(type) {
    if (type == VT_BOOL)
        m_int = value ? VARIANT_TRUE : VARIANT_FALSE;
    else if (type == VT_I2)
        m_int = short(value);
    else {
        // Types other than VT_BOOL and VT_I2 become VT_I4, whatever the caller asked for.
        vt = VT_I4;
        m_int = value;
    }
}
COleVariant::COleVariant(unsigned char value) : vt(VT_UI1), m_int(value) {}
COleVariant::COleVariant(double value, VARTYPE type)
    : vt(type == VT_DATE ? VT_DATE : VT_R8), m_double(value) {}
COleVariant::COleVariant(const base::CString& text) : vt(VT_BSTR), m_text(text) {}
COleVariant::COleVariant(const char16_t* text) : vt(VT_BSTR), m_text(text) {}
COleVariant::COleVariant(const std::vector<uint8_t>& bytes) : vt(VT_ARRAY | VT_UI1), m_bytes(bytes) {}

COleVariant COleVariant::null() {
    COleVariant v;
    v.vt = VT_NULL;
    return v;
}
