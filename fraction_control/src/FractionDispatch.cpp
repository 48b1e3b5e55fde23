/*
 * Describes the control's interfaces, class and type library as constant tables, so that IFraction
 * can be called by name or dispatch id. Each row of kMembers joins a name, an id and a kind of
 * call to its argument and result types and to a small function. That function receives the object
 * as a void pointer, unpacks the variants and calls the matching IFraction method. The interface
 * descriptions wrap the rows, and the type library and class descriptions point to the interfaces.
 */
#include "FractionDispatch.h"

#include "com/Runtime.h"
#include "fraction_control/Numbrel.h"

namespace numbrel {

namespace {

// The pointer must have been an IFraction* when it became void*. A cast from void* adjusts no
// address, so a pointer to another base of the control would call through the wrong vtable.
IFraction* self(void* p) {
    return static_cast<IFraction*>(p);
}

// The method is a template argument, so each property gets a plain function whose address fits in
// the table. The getter writes directly into the result variant.
template <HRESULT (IFraction::*Get)(LONG*)> HRESULT getLong(void* p, VARIANT*, VARIANT* r) {
    r->vt = VT_I4;
    return (self(p)->*Get)(&r->lVal);
}
// Reads lVal without looking at the variant's type, and so depends on the argument having the
// VT_I4 that kValue declares.
template <HRESULT (IFraction::*Put)(LONG)> HRESULT putLong(void* p, VARIANT* a, VARIANT*) {
    return (self(p)->*Put)(a[0].lVal);
}
template <HRESULT (IFraction::*Get)(OLE_COLOR*)> HRESULT getColor(void* p, VARIANT*, VARIANT* r) {
    r->vt = VT_UI4;
    return (self(p)->*Get)(&r->ulVal);
}
template <HRESULT (IFraction::*Put)(OLE_COLOR)> HRESULT putColor(void* p, VARIANT* a, VARIANT*) {
    return (self(p)->*Put)(a[0].ulVal);
}
// A null font is passed on as null; an object that is not a font is a type mismatch. The reference
// from QueryInterface is dropped after the call, so a setter that keeps the font must add its own.
template <HRESULT (IFraction::*Put)(IFontDisp*)> HRESULT putFont(void* p, VARIANT* a, VARIANT*) {
    IFontDisp* font = nullptr;
    if (a[0].pdispVal &&
        FAILED(a[0].pdispVal->QueryInterface(IID_IFontDisp, reinterpret_cast<void**>(&font))))
        return DISP_E_TYPEMISMATCH;
    HRESULT hr = (self(p)->*Put)(font);
    if (font)
        font->Release();
    return hr;
}

const com::DispatchParam kColor[] = {{u"clr", VT_UI4}};
const com::DispatchParam kFont[] = {{u"pFont", VT_DISPATCH}};
const com::DispatchParam kTexts[] = {{u"Numerator", VT_BSTR}, {u"Denominator", VT_BSTR}};
// The type library gives these no [out]; dispatch passes them by reference.
const com::DispatchParam kOutTexts[] = {{u"Numerator", VT_BSTR, true}, {u"Denominator", VT_BSTR, true}};
const com::DispatchParam kValue[] = {{u"newVal", VT_I4}};
const com::DispatchParam kSize[] = {{u"newWidth", VT_I4}, {u"newHeight", VT_I4}, {u"bRepaint", VT_I4}};

// A property has one row for each kind of call, with the same name and id; the DISPATCH_ flag
// tells them apart. Font has three, as it can be set by value or by reference. The argument counts
// are typed by hand and must match the parameter arrays beside them.
const com::DispatchMember kMembers[] = {
    {u"BackColor", DISPID_BACKCOLOR, DISPATCH_PROPERTYPUT, kColor, 1, VT_EMPTY,
     putColor<&IFraction::put_BackColor>, nullptr},
    {u"BackColor", DISPID_BACKCOLOR, DISPATCH_PROPERTYGET, nullptr, 0, VT_UI4,
     getColor<&IFraction::get_BackColor>, nullptr},
    {u"Font", DISPID_FONT, DISPATCH_PROPERTYPUTREF, kFont, 1, VT_EMPTY, putFont<&IFraction::putref_Font>,
     nullptr},
    {u"Font", DISPID_FONT, DISPATCH_PROPERTYPUT, kFont, 1, VT_EMPTY, putFont<&IFraction::put_Font>, nullptr},
    {u"Font", DISPID_FONT, DISPATCH_PROPERTYGET, nullptr, 0, VT_DISPATCH,
     [](void* p, VARIANT*, VARIANT* r) {
         // The reference get_Font hands out moves into the result without another AddRef, so
         // clearing the result releases it.
         IFontDisp* font = nullptr;
         HRESULT hr = self(p)->get_Font(&font);
         r->vt = VT_DISPATCH;
         r->pdispVal = font;
         return hr;
     },
     nullptr},
    {u"ForeColor", DISPID_FORECOLOR, DISPATCH_PROPERTYPUT, kColor, 1, VT_EMPTY,
     putColor<&IFraction::put_ForeColor>, nullptr},
    {u"ForeColor", DISPID_FORECOLOR, DISPATCH_PROPERTYGET, nullptr, 0, VT_UI4,
     getColor<&IFraction::get_ForeColor>, nullptr},
    {u"SetNumeratorAndDenominator", 1, DISPATCH_METHOD, kTexts, 2, VT_EMPTY,
     [](void* p, VARIANT* a, VARIANT*) {
         // Arguments are expected in declared order, numerator first, whereas DISPPARAMS holds
         // them last first.
         return self(p)->SetNumeratorAndDenominator(a[0].bstrVal, a[1].bstrVal);
     },
     "method SetNumeratorAndDenominator"},
    {u"Width", 2, DISPATCH_PROPERTYGET, nullptr, 0, VT_I4, getLong<&IFraction::get_Width>, "property Width"},
    {u"Width", 2, DISPATCH_PROPERTYPUT, kValue, 1, VT_EMPTY, putLong<&IFraction::put_Width>,
     "property Width"},
    {u"Height", 3, DISPATCH_PROPERTYGET, nullptr, 0, VT_I4, getLong<&IFraction::get_Height>,
     "property Height"},
    {u"Height", 3, DISPATCH_PROPERTYPUT, kValue, 1, VT_EMPTY, putLong<&IFraction::put_Height>,
     "property Height"},
    {u"GetNumeratorAndDenominator", 4, DISPATCH_METHOD, kOutTexts, 2, VT_EMPTY,
     [](void* p, VARIANT* a, VARIANT*) {
         // The caller's BSTRs are replaced, as for [in, out] parameters.
         BSTR numerator = nullptr, denominator = nullptr;
         // The new strings are fetched before the old ones are freed, so a failure leaves the
         // caller's texts untouched.
         HRESULT hr = self(p)->GetNumeratorAndDenominator(&numerator, &denominator);
         if (FAILED(hr))
             return hr;
         // SysFreeString accepts null, so a caller may pass empty variables. Ownership of the new
         // strings goes to the caller.
         SysFreeString(*a[0].pbstrVal);
         SysFreeString(*a[1].pbstrVal);
         *a[0].pbstrVal = numerator;
         *a[1].pbstrVal = denominator;
         return hr;
     },
     "method GetNumeratorAndDenominator"},
    {u"FractionType", 5, DISPATCH_PROPERTYGET, nullptr, 0, VT_I4,
     [](void* p, VARIANT*, VARIANT* r) {
         // get_FractionType takes an enum pointer, so getLong does not fit; the value goes through
         // a local and is widened to VT_I4.
         tagFracType t = fracHorizontal;
         HRESULT hr = self(p)->get_FractionType(&t);
         r->vt = VT_I4;
         r->lVal = t;
         return hr;
     },
     "property FractionType"},
    {u"FractionType", 5, DISPATCH_PROPERTYPUT, kValue, 1, VT_EMPTY,
     [](void* p, VARIANT* a, VARIANT*) { return self(p)->put_FractionType(tagFracType(a[0].lVal)); },
     "property FractionType"},
    {u"ChangeSize", 6, DISPATCH_METHOD, kSize, 3, VT_EMPTY,
     [](void* p, VARIANT* a, VARIANT*) { return self(p)->ChangeSize(a[0].lVal, a[1].lVal, a[2].lVal); },
     "method ChangeSize"},
    {u"Zoom", 7, DISPATCH_PROPERTYGET, nullptr, 0, VT_I4, getLong<&IFraction::get_Zoom>, "property Zoom"},
    {u"Zoom", 7, DISPATCH_PROPERTYPUT, kValue, 1, VT_EMPTY, putLong<&IFraction::put_Zoom>, "property Zoom"},
    {u"FractionSize", 8, DISPATCH_PROPERTYGET, nullptr, 0, VT_I4, getLong<&IFraction::get_FractionSize>,
     "property FractionSize"},
    {u"FractionSize", 8, DISPATCH_PROPERTYPUT, kValue, 1, VT_EMPTY, putLong<&IFraction::put_FractionSize>,
     "property FractionSize"},
};

const com::DispatchInterface* const kInterfaces[] = {&kIFractionDispatch, &kIFractionEventsDispatch};

} // namespace

// The row count is computed, so a row added to kMembers is included without a change here.
const com::DispatchInterface kIFractionDispatch{
    u"IFraction", IID_IFraction, kMembers, UINT(sizeof kMembers / sizeof kMembers[0]), "IFraction Interface"};
// The event interface has an id and a name but no members, hence the null table and the count of
// 0.
const com::DispatchInterface kIFractionEventsDispatch{
    u"_IFractionEvents", DIID__IFractionEvents, nullptr, 0, "_IFractionEvents Interface", false};
// The closing 2 is the length of kInterfaces and must change with it.
const com::TypeLibDescription kNumbrelTypeLib{LIBID_NUMBRELLib,           1,           0, 1033, u"NUMBRELLib",
                                              "Numbrel 1.0 Type Library", kInterfaces, 2};

// Names IFraction as the interface to call and _IFractionEvents as the event source.
// TYPEFLAG_FCANCREATE marks the class as one that clients can create.
const com::ClassDescription kFractionClass{u"Fraction",         CLSID_Fraction,
                                           &kIFractionDispatch, &kIFractionEventsDispatch,
                                           "Fraction Class",    TYPEFLAG_FCANCREATE};

} // namespace numbrel
