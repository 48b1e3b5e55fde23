// The COM ABI's plain types: HRESULT and its codes, GUIDs, OLECHAR (two bytes,
// never wchar_t), BSTR, VARIANT and the records the interfaces pass.
#pragma once
#include "base/WinTypes.h"

#include <cstddef>
#include <cstdint>

using HRESULT = std::int32_t;
using SCODE = HRESULT;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*; // points after a 4-byte byte count, NUL-terminated
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DISPID = LONG;
using MEMBERID = DISPID;
using LCID = DWORD;
using OLE_COLOR = DWORD;
using DATE = double;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using ULONG_PTR = std::uintptr_t;
using HWND = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Only the sign is tested, so S_FALSE (1) passes as success; a caller that must tell it from S_OK
// has to compare the code itself.
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
// Takes the code unsigned because the failure values do not fit a signed 32-bit literal. The cast
// keeps the bits, so 0x80004005 becomes -2147467259 and FAILED sees a negative number.
constexpr HRESULT hresult(std::uint32_t v) {
    return HRESULT(v);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = hresult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = hresult(0x80004002);
inline constexpr HRESULT E_POINTER = hresult(0x80004003);
inline constexpr HRESULT E_ABORT = hresult(0x80004004);
inline constexpr HRESULT E_FAIL = hresult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = hresult(0x8000FFFF);
// The 0x8007xxxx codes carry a Win32 error number in their low 16 bits: here 5, then 14 (0x0E) and
// 87 (0x57) below.
inline constexpr HRESULT E_ACCESSDENIED = hresult(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = hresult(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = hresult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111);
inline constexpr HRESULT REGDB_E_READREGDB = hresult(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = hresult(0x80040151);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = hresult(0x80040154);
inline constexpr HRESULT REGDB_E_IIDNOTREG = hresult(0x80040155);
inline constexpr HRESULT CO_E_CLASSSTRING = hresult(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = hresult(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = hresult(0x800401F9);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = hresult(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = hresult(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = hresult(0x80040202);
inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = hresult(0x80040003);
inline constexpr HRESULT OLE_E_NOCONNECTION = hresult(0x80040004);
inline constexpr HRESULT OLE_E_NOTRUNNING = hresult(0x80040005);
inline constexpr HRESULT OLE_E_BLANK = hresult(0x80040007);
inline constexpr HRESULT OLE_E_NOEXTENT = hresult(0x80040009);
inline constexpr HRESULT DV_E_FORMATETC = hresult(0x80040064);
inline constexpr HRESULT DV_E_DVASPECT = hresult(0x8004006B);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = hresult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = hresult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = hresult(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = hresult(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = hresult(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = hresult(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = hresult(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = hresult(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = hresult(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hresult(0x8002000F);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = hresult(0x8002802B);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = hresult(0x8002801D);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = hresult(0x80029C4A);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = hresult(0x80030001);
inline constexpr HRESULT STG_E_FILENOTFOUND = hresult(0x80030002);
inline constexpr HRESULT STG_E_INVALIDPOINTER = hresult(0x80030009);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = hresult(0x80030008);
inline constexpr HRESULT STG_E_ACCESSDENIED = hresult(0x80030005);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = hresult(0x80030057);
inline constexpr HRESULT STG_E_MEDIUMFULL = hresult(0x80030070);
inline constexpr HRESULT STG_E_WRITEFAULT = hresult(0x8003001D);
inline constexpr HRESULT STG_E_READFAULT = hresult(0x8003001E);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = hresult(0x80030050);
inline constexpr HRESULT STG_E_INVALIDNAME = hresult(0x800300FC);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = hresult(0x80030109);
// This and the next code share their values with CONNECT_E_NOCONNECTION and CONNECT_E_ADVISELIMIT.
// The call that returned the code decides the meaning, and one switch cannot list both names.
inline constexpr HRESULT SELFREG_E_TYPELIB = hresult(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = hresult(0x80040201);

// IID and CLSID are aliases of this one type, so the compiler does not stop an interface id from
// being passed where a class id belongs.
struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
    friend bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
};
// The fields add up to 4 + 2 + 2 + 8 bytes with no padding. Ids cross module boundaries in binary
// form, so the size must not drift.
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
inline constexpr GUID GUID_NULL{};
inline constexpr GUID CLSID_NULL{};
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b;
}
inline bool IsEqualIID(REFIID a, REFIID b) {
    return a == b;
}

// The integer is the amount times 10000: 1.25 is held as 12500.
struct CY {
    LONGLONG int64 = 0; // fixed point, four decimal places
};

struct LARGE_INTEGER {
    LONGLONG QuadPart = 0;
};
struct ULARGE_INTEGER {
    ULONGLONG QuadPart = 0;
};

struct SIZEL {
    LONG cx = 0;
    LONG cy = 0;
};
struct RECTL {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using LPCRECTL = const RECTL*;
using LPSIZEL = SIZEL*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// One 64-bit count split in two: the value is high * 2^32 + low, so high 1 and low 0 mean
// 4294967296. Join the halves by arithmetic, since the struct need not have the alignment of a
// 64-bit integer.
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

// Whoever receives a filled record owns pwcsName and frees it with CoTaskMemFree. STATFLAG_NONAME
// asks for the name to be left out.
struct STATSTG {
    LPOLESTR pwcsName = nullptr; // CoTaskMem, when asked for
    DWORD type = 0;
    ULARGE_INTEGER cbSize;
    FILETIME mtime, ctime, atime;
    DWORD grfMode = 0;
    DWORD grfLocksSupported = 0;
    CLSID clsid;
    DWORD grfStateBits = 0;
    DWORD reserved = 0;
};
inline constexpr DWORD STGTY_STORAGE = 1;
inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;
inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;
// The access modes are the numbers 0, 1 and 2, not separate bits. STGM_READ is zero, so testing
// for it with & cannot succeed; mask the low bits and compare.
inline constexpr DWORD STGM_READ = 0x0;
inline constexpr DWORD STGM_WRITE = 0x1;
inline constexpr DWORD STGM_READWRITE = 0x2;
// Sharing and creation are combined with an access mode by OR: create, exclusive, read and write
// give 0x1012.
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr DWORD STGM_CREATE = 0x1000;

// VARIANT types.
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_USERDEFINED = 29,
    // A flag added to a base type, not a type of its own. VT_BYREF | VT_I4 is 0x4003, and masking
    // with VT_TYPEMASK gives back 3, VT_I4.
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};
// True has all 16 bits set, so ~VARIANT_TRUE equals VARIANT_FALSE. Comparing a VARIANT_BOOL with 1
// misses a proper true value.
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct IUnknown;
struct IDispatch;

// A tagged union: vt says which member may be read. Plain assignment copies the bits only, without
// duplicating a string or adding a reference, so after it just one of the two may be cleared.
// VariantCopy makes an independent value.
struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    // These fill the header to 8 bytes, which puts the union at offset 8.
    WORD wReserved1 = 0, wReserved2 = 0, wReserved3 = 0;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        // Shares its storage with the typed pointers above, so one null test on byref serves for
        // each by-reference type.
        void* byref;
        char cVal;
        USHORT uiVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        // Two pointers make this the widest member, 16 bytes with 64-bit pointers, and so set the
        // size of the union.
        void* record[2];
    };
    // CY has a default member initialiser, which makes its constructor non-trivial, so the union
    // needs a constructor that picks a member. Picking record, the widest, clears the whole union.
    VARIANT() : record{nullptr, nullptr} {}
};
// 8 bytes of header and 16 of union. This holds with 8-byte pointers; 4-byte ones would give 16 in
// all.
static_assert(sizeof(VARIANT) == 24);
using VARIANTARG = VARIANT;

// For a call f(a, b, c), rgvarg[0] is c and rgvarg[2] is a. cArgs counts the named arguments too,
// and those come first in rgvarg, matching rgdispidNamedArgs index by index.
struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr; // arguments in reverse order
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

// Goes with DISP_E_EXCEPTION. The caller frees the three strings, and when pfnDeferredFillIn is
// set it calls that first to have the record completed.
struct EXCEPINFO {
    WORD wCode = 0;
    WORD wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    DWORD dwHelpContext = 0;
    void* pvReserved = nullptr;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*) = nullptr;
    SCODE scode = 0;
};

// These are bits, and a caller may set several: a script that cannot tell a method from a property
// read passes 1 | 2 = 3.
inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 8;
// Marks a name that was not found, so no real member may use -1 as its id.
inline constexpr DISPID DISPID_UNKNOWN = -1;
// Names the new value in a property put. It is an argument id, not a member id.
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_BACKCOLOR = -501;
inline constexpr DISPID DISPID_FONT = -512;
inline constexpr DISPID DISPID_FORECOLOR = -513;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// A counted array; the receiver frees pElems with CoTaskMemFree.
struct CAUUID {
    ULONG cElems = 0;
    GUID* pElems = nullptr; // CoTaskMem
};

// Font description for OleCreateFontIndirect.
struct FONTDESC {
    // Filled in by default, so code that sets up the struct by hand need not set it.
    UINT cbSizeofstruct = sizeof(FONTDESC);
    LPOLESTR lpstrName = nullptr;
    // In CY's scale, 12 points is int64 = 120000.
    CY cySize; // points
    // Weights follow the usual scale, where 400 is regular and 700 bold.
    SHORT sWeight = 400;
    SHORT sCharset = 0;
    BOOL fItalic = FALSE;
    BOOL fUnderline = FALSE;
    BOOL fStrikethrough = FALSE;
};
