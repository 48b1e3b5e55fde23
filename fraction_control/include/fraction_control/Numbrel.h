// What a container needs to use the Numbrel module's Fraction control: the
// identifiers of its type library and the dual interface IFraction, in the
// vtable order that callers of the module rely on.
#pragma once
#include "com/Font.h"
#include "com/Interfaces.h"

inline constexpr CLSID CLSID_Fraction = {
    0x83255EA4, 0xA7A4, 0x4CA0, {0xBF, 0x65, 0x4C, 0xDE, 0xE1, 0x2F, 0x9A, 0x4F}};
inline constexpr IID IID_IFraction = {
    0x552C76D1, 0xB45D, 0x4D72, {0x83, 0x5D, 0x00, 0x78, 0xC6, 0x1F, 0x2E, 0x48}};
// CFraction::GetGUID returns this as the default source interface, though the control offers a
// connection point for property notifications only.
inline constexpr IID DIID__IFractionEvents = {
    0x3DE2CB64, 0x65DD, 0x49B6, {0x8F, 0x56, 0x69, 0xED, 0x67, 0x0E, 0x35, 0x14}};
inline constexpr GUID LIBID_NUMBRELLib = {
    0xD0A8CD1C, 0xC454, 0x4237, {0x8E, 0x66, 0x62, 0xFA, 0xEB, 0x6A, 0x6D, 0x14}};

// The LONG base fixes the size of the value in calls. Horizontal stacks the texts with a line
// between them, diagonal sets them side by side with a slanting line, and tolerance stacks them
// left-aligned without a line.
enum tagFracType : LONG {
    fracHorizontal = 1,
    fracDiagonal = 2,
    fracTolerance = 3,
};

// Callers reach methods by their position, so inserting, removing or reordering one breaks modules
// already built against this interface.
struct IFraction : IDispatch {
    virtual HRESULT put_BackColor(OLE_COLOR clr) = 0;
    virtual HRESULT get_BackColor(OLE_COLOR* pclr) = 0;
    // putref_Font keeps the caller's own font object, while put_Font takes a clone.
    virtual HRESULT putref_Font(IFontDisp* pFont) = 0;
    virtual HRESULT put_Font(IFontDisp* pFont) = 0;
    virtual HRESULT get_Font(IFontDisp** ppFont) = 0;
    virtual HRESULT put_ForeColor(OLE_COLOR clr) = 0;
    virtual HRESULT get_ForeColor(OLE_COLOR* pclr) = 0;
    virtual HRESULT SetNumeratorAndDenominator(BSTR Numerator, BSTR Denominator) = 0;
    virtual HRESULT get_Width(LONG* pVal) = 0;
    virtual HRESULT put_Width(LONG newVal) = 0;
    virtual HRESULT get_Height(LONG* pVal) = 0;
    virtual HRESULT put_Height(LONG newVal) = 0;
    // The caller owns both returned strings and frees them with SysFreeString.
    virtual HRESULT GetNumeratorAndDenominator(BSTR* Numerator, BSTR* Denominator) = 0;
    virtual HRESULT get_FractionType(tagFracType* pVal) = 0;
    virtual HRESULT put_FractionType(tagFracType newVal) = 0;
    virtual HRESULT ChangeSize(LONG newWidth, LONG newHeight, LONG bRepaint) = 0;
    virtual HRESULT get_Zoom(LONG* pVal) = 0;
    virtual HRESULT put_Zoom(LONG newVal) = 0;
    virtual HRESULT get_FractionSize(LONG* pVal) = 0;
    virtual HRESULT put_FractionSize(LONG newVal) = 0;
};

// The module's exports.
extern "C" {
HRESULT DllCanUnloadNow();
HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
}
