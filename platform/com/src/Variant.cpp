// VARIANT lifetime and the coercions that IDispatch::Invoke needs.
#include "com/Runtime.h"

#include "base/Text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

// Overwrites the contents without releasing them, so a variant that owns a string or an interface
// must go through VariantClear instead.
void VariantInit(VARIANT* v) {
    if (v) {
        v->vt = VT_EMPTY;
        v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
        v->record[0] = v->record[1] = nullptr;
    }
}

HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    // A by-reference variant only points at storage that belongs to someone else, so what it
    // points at is left alone.
    if (!(v->vt & VT_BYREF)) {
        switch (v->vt) {
        case VT_BSTR:
            // SysFreeString accepts null, whereas the interface cases below need their own check.
            SysFreeString(v->bstrVal);
            break;
        case VT_DISPATCH:
            if (v->pdispVal)
                v->pdispVal->Release();
            break;
        case VT_UNKNOWN:
            if (v->punkVal)
                v->punkVal->Release();
            break;
        default:
            break;
        }
    }
    // Resetting to VT_EMPTY makes a second clear harmless.
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
    if (!target || !source)
        return E_INVALIDARG;
    if (target == source)
        return S_OK;
    // The duplicate is completed before the target is touched, so running out of memory leaves the
    // target as it was. A by-reference source is copied as a pointer, and both variants then refer
    // to the same storage.
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt == VT_BSTR && source->bstrVal) {
            // Copying by length keeps any null characters embedded in the string.
            copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((source->vt == VT_DISPATCH || source->vt == VT_UNKNOWN) && source->punkVal) {
            // Taken before the target is cleared: if both variants hold the same object, its count
            // cannot drop to zero in between. punkVal also serves VT_DISPATCH, because the members
            // share storage and IDispatch derives from IUnknown.
            source->punkVal->AddRef();
        }
    }
    VariantClear(target);
    *target = copy;
    return S_OK;
}

namespace {

// Types that a parsed string may be converted to, besides VT_R4 and VT_R8. VT_BOOL and VT_ERROR
// count as integers here.
bool isInteger(VARTYPE t) {
    switch (t) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_BOOL:
    case VT_ERROR:
        return true;
    default:
        return false;
    }
}

// The value as a wide integer; false when it has none.
bool readInteger(const VARIANT& v, long double& out) {
    switch (v.vt) {
    case VT_EMPTY:
        out = 0;
        return true;
    case VT_I1:
        out = v.cVal;
        return true;
    case VT_I2:
        out = v.iVal;
        return true;
    case VT_I4:
        out = v.lVal;
        return true;
    case VT_I8:
        out = v.llVal;
        return true;
    case VT_UI1:
        out = v.bVal;
        return true;
    case VT_UI2:
        out = v.uiVal;
        return true;
    case VT_UI4:
        out = v.ulVal;
        return true;
    case VT_UI8:
        // The payload is kept in the signed member, so the cast restores large values: a stored -1
        // reads as 18446744073709551615.
        out = static_cast<ULONGLONG>(v.llVal);
        return true;
    case VT_INT:
        out = v.intVal;
        return true;
    case VT_UINT:
        out = v.uintVal;
        return true;
    case VT_BOOL:
        // True reads as -1, matching VARIANT_TRUE, so converting it to VT_I4 gives -1 and not 1.
        out = v.boolVal ? -1 : 0;
        return true;
    case VT_ERROR:
        out = v.scode;
        return true;
    case VT_R4:
        // In the default rounding mode halves go to the even neighbour, so 2.5 becomes 2 and 3.5
        // becomes 4.
        out = std::nearbyint(v.fltVal);
        return true;
    case VT_R8:
        out = std::nearbyint(v.dblVal);
        return true;
    default:
        return false;
    }
}

template <typename T> bool fits(long double x) {
    // Both limits are included: for BYTE, 255 passes and 256 fails. NaN fails the comparisons and
    // is therefore reported as overflow by the callers.
    return x >= static_cast<long double>(std::numeric_limits<T>::min()) &&
           x <= static_cast<long double>(std::numeric_limits<T>::max());
}

HRESULT writeInteger(long double x, VARTYPE type, VARIANT& out) {
    // The type is set before the range check, so on failure the output holds a zeroed value of
    // that type. VariantChangeType passes a local and discards it in that case.
    VariantInit(&out);
    out.vt = type;
    switch (type) {
    case VT_I1:
        if (!fits<signed char>(x))
            return DISP_E_OVERFLOW;
        out.cVal = char(x);
        return S_OK;
    case VT_I2:
        if (!fits<SHORT>(x))
            return DISP_E_OVERFLOW;
        out.iVal = SHORT(x);
        return S_OK;
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
        // The three types share one 32-bit range and the same storage, so writing lVal serves them
        // all.
        if (!fits<LONG>(x))
            return DISP_E_OVERFLOW;
        out.lVal = LONG(x);
        return S_OK;
    case VT_I8:
        if (!fits<LONGLONG>(x))
            return DISP_E_OVERFLOW;
        out.llVal = LONGLONG(x);
        return S_OK;
    case VT_UI1:
        if (!fits<BYTE>(x))
            return DISP_E_OVERFLOW;
        out.bVal = BYTE(x);
        return S_OK;
    case VT_UI2:
        if (!fits<USHORT>(x))
            return DISP_E_OVERFLOW;
        out.uiVal = USHORT(x);
        return S_OK;
    case VT_UI4:
    case VT_UINT:
        if (!fits<ULONG>(x))
            return DISP_E_OVERFLOW;
        out.ulVal = ULONG(x);
        return S_OK;
    case VT_UI8:
        if (!fits<ULONGLONG>(x))
            return DISP_E_OVERFLOW;
        // Goes through the unsigned type first, because a value such as 2^63 does not fit a signed
        // 64-bit integer and converting it directly would be undefined.
        out.llVal = LONGLONG(ULONGLONG(x));
        return S_OK;
    case VT_BOOL:
        out.boolVal = x != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case VT_R8:
        out.dblVal = double(x);
        return S_OK;
    case VT_R4:
        out.fltVal = float(x);
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The value a VT_BYREF variant points at, as a plain variant (not owned).
bool deref(const VARIANT& v, VARIANT& out) {
    VariantInit(&out);
    // Removing the flag leaves the pointee's type, so VT_BYREF | VT_I4 selects the VT_I4 case.
    out.vt = VARTYPE(v.vt & ~VT_BYREF);
    if (!v.byref)
        return false;
    switch (out.vt) {
    case VT_I2:
        out.iVal = *v.piVal;
        return true;
    case VT_I4:
        out.lVal = *v.plVal;
        return true;
    case VT_UI4:
        out.ulVal = *static_cast<ULONG*>(v.byref);
        return true;
    case VT_BOOL:
        out.boolVal = *static_cast<VARIANT_BOOL*>(v.byref);
        return true;
    case VT_R8:
        out.dblVal = *static_cast<double*>(v.byref);
        return true;
    case VT_BSTR:
        // The string stays the property of the referenced variable, as do the interface pointers
        // below, so the output must not be passed to VariantClear.
        out.bstrVal = *v.pbstrVal;
        return true;
    case VT_DISPATCH:
        out.pdispVal = *v.ppdispVal;
        return true;
    case VT_UNKNOWN:
        out.punkVal = *v.ppunkVal;
        return true;
    case VT_VARIANT:
        // Takes over the inner variant's own type as well. Only this one level of indirection is
        // followed.
        out = *v.pvarVal;
        return true;
    default:
        return false;
    }
}

} // namespace

HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, WORD, VARTYPE type) {
    if (!target || !source)
        return E_INVALIDARG;
    // A shallow, borrowed view of the source that is never cleared. The result is built separately
    // and the target replaced last, so a failed conversion leaves the target unchanged and target
    // and source may be the same variant.
    VARIANT from = *source;
    if (source->vt & VT_BYREF) {
        if (!deref(*source, from))
            return DISP_E_BADVARTYPE;
    }
    // VariantCopy makes an owned duplicate, which is needed because the view only borrows its
    // string or interface.
    if (from.vt == type)
        return VariantCopy(target, &from);
    VARIANT result;
    if (type == VT_BSTR) {
        long double x;
        std::string text;
        if (from.vt == VT_R8) {
            // Gives six decimals, so 1.5 becomes "1.500000".
            text = std::to_string(from.dblVal);
        } else if (from.vt == VT_BOOL) {
            // Handled before readInteger, which would turn true into "-1".
            text = from.boolVal ? "True" : "False";
        } else if (readInteger(from, x)) {
            text = std::to_string(static_cast<long long>(x));
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        std::u16string wide = base::utf8ToUtf16(text);
        result.vt = VT_BSTR;
        result.bstrVal = SysAllocStringLen(wide.data(), UINT(wide.size()));
    } else if (from.vt == VT_BSTR) {
        std::string text = base::utf16ToUtf8(
            std::u16string_view(from.bstrVal ? from.bstrVal : u"", SysStringLen(from.bstrVal)));
        long long n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        // The whole text must be one decimal integer: "42" is accepted, while "42 ", "1.5" and an
        // empty string are a type mismatch. "300" parses, but converting it to VT_UI1 then fails
        // in writeInteger with DISP_E_OVERFLOW.
        if (ec != std::errc{} || end != text.data() + text.size() || text.empty())
            return DISP_E_TYPEMISMATCH;
        if (!isInteger(type) && type != VT_R8 && type != VT_R4)
            return DISP_E_TYPEMISMATCH;
        HRESULT hr = writeInteger(static_cast<long double>(n), type, result);
        if (FAILED(hr))
            return hr;
    } else if (type == VT_DISPATCH || type == VT_UNKNOWN) {
        if (from.vt != VT_DISPATCH && from.vt != VT_UNKNOWN && from.vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        result.vt = type;
        result.punkVal = nullptr;
        // An empty variant or a null pointer converts to a null pointer of the requested type and
        // still succeeds.
        if (from.vt != VT_EMPTY && from.punkVal) {
            const IID& iid = type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
            void* p = nullptr;
            // The object is asked for the interface because a VT_UNKNOWN pointer need not support
            // IDispatch. The reference this returns passes to the result, so no further AddRef is
            // needed.
            if (FAILED(from.punkVal->QueryInterface(iid, &p)))
                return DISP_E_TYPEMISMATCH;
            result.punkVal = static_cast<IUnknown*>(p);
        }
    } else {
        long double x;
        if (!readInteger(from, x))
            return DISP_E_TYPEMISMATCH;
        // Numbers pass through the wide value and are range-checked for the new type: VT_I4 40000
        // to VT_I2 is an overflow, since the limit is 32767.
        HRESULT hr = writeInteger(x, type, result);
        if (FAILED(hr))
            return hr;
    }
    // Safe to release only now, because the result no longer depends on anything the target may
    // own.
    VariantClear(target);
    *target = result;
    return S_OK;
}
