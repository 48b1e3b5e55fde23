// Type information made from the dispatch descriptions (com/Dispatch.h):
// ITypeInfo for an interface (the dispatch view of a dual interface) and for
// a class with its default and source interfaces, as IDispatch::GetTypeInfo
// and IProvideClassInfo::GetClassInfo hand them out. Only what a container
// reads is there: attributes, functions, names, documentation, the class's
// implemented interfaces, and Invoke; the rest answers E_NOTIMPL.
#pragma once
#include "com/Dispatch.h"

using HREFTYPE = DWORD;
// Stands for no member; passed to GetDocumentation it selects the type itself.
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

// The enumerators count up from 0, so their order is part of the binary contract: TKIND_DISPATCH
// is 4 and TKIND_COCLASS is 5.
enum TYPEKIND : int {
    TKIND_ENUM = 0,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION
};
enum FUNCKIND : int { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL, FUNC_NONVIRTUAL, FUNC_STATIC, FUNC_DISPATCH };
// Values are single bits, so they can serve as a mask; a property's getter and setter share one
// member id and are told apart by this kind.
enum INVOKEKIND : int {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8
};
enum CALLCONV : int { CC_CDECL = 1, CC_STDCALL = 4 };

// A return-value parameter carries FOUT with FRETVAL, which makes 0xA.
inline constexpr USHORT PARAMFLAG_FIN = 0x1;
inline constexpr USHORT PARAMFLAG_FOUT = 0x2;
inline constexpr USHORT PARAMFLAG_FRETVAL = 0x8;
inline constexpr INT IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr INT IMPLTYPEFLAG_FSOURCE = 0x2;
inline constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
inline constexpr WORD TYPEFLAG_FCONTROL = 0x20;
// A dual, automation-compatible, dispatchable interface combines the last three flags to 0x1140.
inline constexpr WORD TYPEFLAG_FDUAL = 0x40;
inline constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;
inline constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;

// vt tells which union member is meaningful: the pointer for VT_PTR, the handle for
// VT_USERDEFINED. Plain types use none of them.
struct TYPEDESC {
    union {
        TYPEDESC* lptdesc;
        void* lpadesc;
        HREFTYPE hreftype;
    };
    VARTYPE vt = VT_EMPTY;
    // Without this the union would stay uninitialised, since only vt has a default initialiser.
    TYPEDESC() : lptdesc(nullptr) {}
};
struct IDLDESC {
    ULONG_PTR dwReserved = 0;
    USHORT wIDLFlags = 0;
};
struct PARAMDESC {
    void* pparamdescex = nullptr;
    USHORT wParamFlags = 0;
};
struct ELEMDESC {
    TYPEDESC tdesc;
    union {
        IDLDESC idldesc;
        PARAMDESC paramdesc;
    };
    // Needed because both union members have default initialisers, which would delete the implicit
    // constructor. It makes idldesc the active member, with its flags at 0.
    ELEMDESC() : idldesc() {}
};
struct TYPEATTR {
    GUID guid;
    LCID lcid = 0;
    DWORD dwReserved = 0;
    MEMBERID memidConstructor = MEMBERID_NIL;
    MEMBERID memidDestructor = MEMBERID_NIL;
    LPOLESTR lpstrSchema = nullptr;
    ULONG cbSizeInstance = 0;
    TYPEKIND typekind = TKIND_DISPATCH;
    // Bounds the index of GetFuncDesc: with 3 functions the valid values are 0 to 2. cImplTypes
    // does the same for GetRefTypeOfImplType and GetImplTypeFlags.
    WORD cFuncs = 0;
    WORD cVars = 0;
    WORD cImplTypes = 0;
    WORD cbSizeVft = 0;
    WORD cbAlignment = 8;
    WORD wTypeFlags = 0;
    WORD wMajorVerNum = 0;
    WORD wMinorVerNum = 0;
    TYPEDESC tdescAlias;
    IDLDESC idldescType;
};
struct FUNCDESC {
    MEMBERID memid = 0;
    SCODE* lprgscode = nullptr;
    // Points to cParams elements; the function's own return type is in elemdescFunc.
    ELEMDESC* lprgelemdescParam = nullptr;
    FUNCKIND funckind = FUNC_DISPATCH;
    INVOKEKIND invkind = INVOKE_FUNC;
    CALLCONV callconv = CC_STDCALL;
    SHORT cParams = 0;
    SHORT cParamsOpt = 0;
    SHORT oVft = 0;
    SHORT cScodes = 0;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags = 0;
};
struct VARDESC;
struct ITypeComp;
struct ITypeLib;

struct ITypeInfo : IUnknown {
    // The record belongs to the type info and must go back through ReleaseTypeAttr on the same
    // object; function descriptions are returned through ReleaseFuncDesc.
    virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
    virtual HRESULT GetTypeComp(ITypeComp** comp) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** desc) = 0;
    // The member's own name comes first, then its parameters; count tells how many were written,
    // and the caller frees each BSTR.
    virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) = 0;
    // Gives only a handle, which GetRefTypeInfo on the same object turns into the described
    // interface.
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, INT* flags) = 0;
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    // instance is untyped, so the compiler cannot check that it points to the interface described
    // here.
    virtual HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) = 0;
    // Callers pass null for the texts they do not want.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                                     BSTR* helpFile) = 0;
    virtual HRESULT GetDllEntry(MEMBERID id, INVOKEKIND kind, BSTR* dll, BSTR* name, WORD* ordinal) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;
    virtual HRESULT AddressOfMember(MEMBERID id, INVOKEKIND kind, void** address) = 0;
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT GetMops(MEMBERID id, BSTR* mops) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;
    virtual void ReleaseVarDesc(VARDESC* desc) = 0;
};

namespace com {

// Holds plain pointers and frees nothing, so the name, help text and interface descriptions must
// outlive it.
struct ClassDescription {
    const char16_t* name;
    CLSID clsid;
    const DispatchInterface* defaultInterface;
    const DispatchInterface* defaultSource; // may be null
    const char* help;
    WORD flags; // TYPEFLAG_FCANCREATE, TYPEFLAG_FCONTROL ...
};

HRESULT createTypeInfo(const DispatchInterface& iface, ITypeInfo** info);
HRESULT createClassTypeInfo(const ClassDescription& cls, ITypeInfo** info);

} // namespace com
