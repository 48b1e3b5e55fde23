/*
 * Answers ITypeInfo questions from constant description tables instead of a type library. One
 * class serves two kinds of type: a dispatch interface with its members, or a class that names a
 * default interface and perhaps an event source. A caller starts from class information, turns an
 * index into a reference and the reference into a new object for that interface. Name lookup and
 * calls are passed on to the shared dispatch functions. The objects keep bare pointers to the
 * tables, so the tables must outlive them.
 */
#include "com/TypeInfo.h"

#include "RefCounted.h"
#include "base/Text.h"
#include "com/Guids.h"
#include "com/Runtime.h"

#include <new>

namespace com {

namespace {

// Null text is replaced first, because SysAllocString answers a null pointer with null.
BSTR bstrOf(const char16_t* text) {
    return SysAllocString(text ? text : u"");
}
BSTR bstrOf(const char* text) {
    std::u16string wide = base::utf8ToUtf16(text ? text : "");
    return SysAllocStringLen(wide.data(), UINT(wide.size()));
}

// A function description and its parameter records in one task-memory block.
struct FuncBlock {
    // Must stay the first member. GetFuncDesc hands out its address, and ReleaseFuncDesc frees
    // that same address as the whole block.
    FUNCDESC desc;
    ELEMDESC params[8];
    // The entry at i is what params[i] points to when that parameter is an out parameter. Sharing
    // the block means one free releases everything.
    TYPEDESC pointees[8];
};

// Exactly one of m_iface and m_class is set, and methods test m_class before they touch m_iface.
class TypeInfo final : public detail::SingleInterfaceObject<ITypeInfo, IID_ITypeInfo> {
public:
    TypeInfo(const DispatchInterface* iface, const ClassDescription* cls) : m_iface(iface), m_class(cls) {}

    HRESULT GetTypeAttr(TYPEATTR** attr) override {
        if (!attr)
            return E_INVALIDARG;
        // The memory comes from the task allocator to match the CoTaskMemFree in ReleaseTypeAttr;
        // delete would be wrong for it.
        auto* a = new (CoTaskMemAlloc(sizeof(TYPEATTR))) TYPEATTR;
        a->wMajorVerNum = 1;
        if (m_class) {
            a->guid = m_class->clsid;
            a->typekind = TKIND_COCLASS;
            // The default interface, and the event interface if the class has one.
            // GetRefTypeOfImplType accepts the same range of indexes.
            a->cImplTypes = m_class->defaultSource ? 2 : 1;
            a->wTypeFlags = m_class->flags;
        } else {
            a->guid = m_iface->iid;
            a->typekind = TKIND_DISPATCH;
            a->cFuncs = WORD(m_iface->memberCount);
            a->cImplTypes = m_iface->dual ? 1 : 0;
            // Seven slots: three of IUnknown and four of IDispatch.
            a->cbSizeVft = WORD(7 * sizeof(void*));
            a->wTypeFlags =
                WORD(TYPEFLAG_FDISPATCHABLE | (m_iface->dual ? TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION : 0));
        }
        *attr = a;
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR* attr) override { CoTaskMemFree(attr); }

    HRESULT GetFuncDesc(UINT index, FUNCDESC** out) override {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        // The order matters: for a class m_iface is null, and the first test keeps the second from
        // reading it.
        if (m_class || index >= m_iface->memberCount)
            return TYPE_E_ELEMENTNOTFOUND;
        const DispatchMember& m = m_iface->members[index];
        // Eight is the size of both arrays in FuncBlock; the three must change together.
        if (m.paramCount > 8)
            return E_UNEXPECTED;
        auto* block = new (CoTaskMemAlloc(sizeof(FuncBlock))) FuncBlock;
        FUNCDESC& d = block->desc;
        d.memid = m.id;
        d.invkind = INVOKEKIND(m.kind);
        d.cParams = SHORT(m.paramCount);
        d.lprgelemdescParam = m.paramCount ? block->params : nullptr;
        for (UINT i = 0; i < m.paramCount; ++i) {
            ELEMDESC& e = block->params[i];
            // An out parameter is described as a pointer to its type: a VT_BSTR one becomes VT_PTR
            // with a pointee of VT_BSTR. The pointee lies in the same block, so it is valid until
            // ReleaseFuncDesc.
            if (m.params[i].out) {
                block->pointees[i].vt = m.params[i].type;
                e.tdesc.vt = VT_PTR;
                e.tdesc.lptdesc = &block->pointees[i];
                e.paramdesc.wParamFlags = PARAMFLAG_FOUT;
            } else {
                e.tdesc.vt = m.params[i].type;
                e.paramdesc.wParamFlags = PARAMFLAG_FIN;
            }
        }
        // The tables mark a member without a result as VT_EMPTY, while a type description says
        // VT_VOID.
        d.elemdescFunc.tdesc.vt = m.result == VT_EMPTY ? VARTYPE(VT_VOID) : m.result;
        *out = &block->desc;
        return S_OK;
    }
    void ReleaseFuncDesc(FUNCDESC* desc) override { CoTaskMemFree(desc); }

    // Gives the member's name first, then its parameters' names, up to max; the caller frees them.
    // The first entry with the id decides, so for a property listed as get and then put the put's
    // parameter is not named. With max 0 the call succeeds and counts none.
    HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override {
        if (!names || !count)
            return E_INVALIDARG;
        *count = 0;
        if (m_class)
            return TYPE_E_ELEMENTNOTFOUND;
        for (UINT i = 0; i < m_iface->memberCount; ++i) {
            const DispatchMember& m = m_iface->members[i];
            if (m.id != id)
                continue;
            if (max > 0)
                names[(*count)++] = bstrOf(m.name);
            for (UINT p = 0; p < m.paramCount && *count < max; ++p)
                names[(*count)++] = bstrOf(m.params[p].name);
            return S_OK;
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }

    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override {
        if (!ref)
            return E_INVALIDARG;
        // Index 0 is the default interface and 1 the event source. The index itself serves as the
        // reference, which GetRefTypeInfo reads back.
        if (!m_class || index >= (m_class->defaultSource ? 2u : 1u))
            return TYPE_E_ELEMENTNOTFOUND;
        *ref = index;
        return S_OK;
    }
    HRESULT GetImplTypeFlags(UINT index, INT* flags) override {
        if (!flags)
            return E_INVALIDARG;
        if (!m_class || index >= (m_class->defaultSource ? 2u : 1u))
            return TYPE_E_ELEMENTNOTFOUND;
        *flags = index == 0 ? IMPLTYPEFLAG_FDEFAULT : IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
        return S_OK;
    }
    HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override {
        if (!info)
            return E_INVALIDARG;
        *info = nullptr;
        if (!m_class || ref > 1 || (ref == 1 && !m_class->defaultSource))
            return TYPE_E_ELEMENTNOTFOUND;
        // Makes a new object on each call, and the caller owns its reference.
        return createTypeInfo(ref == 0 ? *m_class->defaultInterface : *m_class->defaultSource, info);
    }

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
        if (m_class)
            return DISP_E_UNKNOWNNAME;
        return dispatchIdsOfNames(*m_iface, names, count, ids);
    }
    HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argError) override {
        if (m_class || !instance)
            return E_INVALIDARG;
        return dispatchInvoke(*m_iface, instance, id, flags, params, result, argError);
    }

    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                             BSTR* helpFile) override {
        const char16_t* n = nullptr;
        const char* d = nullptr;
        // This id asks about the type itself. Any other id is looked up among an interface's
        // members, so for a class it ends in TYPE_E_ELEMENTNOTFOUND.
        if (id == MEMBERID_NIL) {
            n = m_class ? m_class->name : m_iface->name;
            d = m_class ? m_class->help : m_iface->help;
        } else if (!m_class) {
            for (UINT i = 0; i < m_iface->memberCount && !n; ++i)
                if (m_iface->members[i].id == id) {
                    n = m_iface->members[i].name;
                    d = m_iface->members[i].help;
                }
        }
        if (!n)
            return TYPE_E_ELEMENTNOTFOUND;
        if (name)
            *name = bstrOf(n);
        // Each output is optional. Without a help text the caller gets a null string and still
        // S_OK.
        if (doc)
            *doc = d ? bstrOf(d) : nullptr;
        if (helpContext)
            *helpContext = 0;
        if (helpFile)
            *helpFile = nullptr;
        return S_OK;
    }

    HRESULT GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
    HRESULT GetVarDesc(UINT, VARDESC**) override { return TYPE_E_ELEMENTNOTFOUND; }
    HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return TYPE_E_ELEMENTNOTFOUND; }
    HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void**) override { return E_NOTIMPL; }
    HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT GetMops(MEMBERID, BSTR* mops) override {
        if (mops)
            *mops = nullptr;
        return S_OK;
    }
    HRESULT GetContainingTypeLib(ITypeLib**, UINT*) override { return E_NOTIMPL; }
    // Nothing to free, as GetVarDesc never hands one out.
    void ReleaseVarDesc(VARDESC*) override {}

private:
    // Neither pointer is owned or counted.
    const DispatchInterface* m_iface;
    const ClassDescription* m_class;
};

} // namespace

// Keeps the address of iface, so a temporary must not be passed.
HRESULT createTypeInfo(const DispatchInterface& iface, ITypeInfo** info) {
    if (!info)
        return E_POINTER;
    *info = new TypeInfo(&iface, nullptr);
    return S_OK;
}

HRESULT createClassTypeInfo(const ClassDescription& cls, ITypeInfo** info) {
    if (!info)
        return E_POINTER;
    // Checked here because GetRefTypeInfo later dereferences the default interface without a test.
    // The event source may be null.
    if (!cls.defaultInterface)
        return E_INVALIDARG;
    *info = new TypeInfo(nullptr, &cls);
    return S_OK;
}

} // namespace com
