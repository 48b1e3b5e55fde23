/*
 * Carries out late-bound calls from a table of members, so an object need not write its own name
 * lookup and argument handling. dispatchIdsOfNames turns a member name and its parameter names
 * into ids, and dispatchInvoke takes such an id, picks the table entry of the right kind, puts the
 * arguments in declared order and type, and calls the entry's function. Neither keeps state
 * between calls; the table and the object come from the caller.
 */
#include "com/Dispatch.h"

#include "com/Runtime.h"

#include <vector>

namespace com {

namespace {

// Folds ASCII letters only: 'A' (65) becomes 'a' (97), while accented letters must match exactly.
char16_t fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

bool sameName(const char16_t* a, const char16_t* b) {
    for (; *a && *b; ++a, ++b)
        if (fold(*a) != fold(*b))
            return false;
    // The loop stops at the end of the shorter name, so this is true only if both ended: "Top"
    // against "TopMost" compares NUL with 'M'.
    return *a == *b;
}

// The kind must match as well, because reading and writing a property are separate entries under
// one id.
const DispatchMember* find(const DispatchInterface& iface, DISPID id, WORD kind) {
    for (UINT i = 0; i < iface.memberCount; ++i)
        if (iface.members[i].id == id && iface.members[i].kind == kind)
            return &iface.members[i];
    return nullptr;
}

} // namespace

HRESULT dispatchIdsOfNames(const DispatchInterface& iface, LPOLESTR* names, UINT count, DISPID* ids) {
    if (!names || !ids)
        return E_POINTER;
    if (count == 0)
        return S_OK;
    HRESULT hr = S_OK;
    ids[0] = DISPID_UNKNOWN;
    for (UINT i = 0; names[0] && i < iface.memberCount; ++i)
        if (sameName(names[0], iface.members[i].name)) {
            ids[0] = iface.members[i].id;
            break;
        }
    if (ids[0] == DISPID_UNKNOWN)
        hr = DISP_E_UNKNOWNNAME;
    // Parameter names, for the member found.
    for (UINT n = 1; n < count; ++n) {
        ids[n] = DISPID_UNKNOWN;
        // Visits every entry with the id, since the entries sharing it can have different
        // parameter lists.
        for (UINT i = 0; ids[0] != DISPID_UNKNOWN && i < iface.memberCount; ++i) {
            const DispatchMember& m = iface.members[i];
            if (m.id != ids[0])
                continue;
            for (UINT p = 0; p < m.paramCount; ++p)
                if (names[n] && sameName(names[n], m.params[p].name))
                    ids[n] = DISPID(p);
        }
        // One unknown name fails the call, yet the ids that were found stay filled in.
        if (ids[n] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT dispatchInvoke(const DispatchInterface& iface, void* self, DISPID id, WORD flags, DISPPARAMS* params,
                       VARIANT* result, UINT* argError) {
    if (!params)
        return E_INVALIDARG;
    const DispatchMember* member = nullptr;
    if (flags & DISPATCH_PROPERTYPUTREF)
        member = find(iface, id, DISPATCH_PROPERTYPUTREF);
    // A put by reference falls back to the plain put. In the same way, a method call below falls
    // back to reading a property, so flags 3 tries the method first.
    if (!member && (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
        member = find(iface, id, DISPATCH_PROPERTYPUT);
    if (!member && (flags & DISPATCH_METHOD))
        member = find(iface, id, DISPATCH_METHOD);
    if (!member && (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)))
        member = find(iface, id, DISPATCH_PROPERTYGET);
    if (!member)
        return DISP_E_MEMBERNOTFOUND;

    const bool put = member->kind == DISPATCH_PROPERTYPUT || member->kind == DISPATCH_PROPERTYPUTREF;
    if (put) {
        // A put must name exactly one argument, the new value, which is also counted in
        // paramCount.
        if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return params->cNamedArgs ? DISP_E_PARAMNOTFOUND : DISP_E_PARAMNOTOPTIONAL;
    } else if (params->cNamedArgs) {
        return DISP_E_NONAMEDARGS;
    }
    if (params->cArgs != member->paramCount)
        return DISP_E_BADPARAMCOUNT;
    if (params->cArgs && !params->rgvarg)
        return E_INVALIDARG;

    // The elements start as VT_EMPTY, so the cleanup at the end can also clear those that a failed
    // conversion left unreached.
    std::vector<VARIANT> args(member->paramCount);
    HRESULT hr = S_OK;
    for (UINT i = 0; i < member->paramCount && SUCCEEDED(hr); ++i) {
        // Callers pass arguments last first: with three, parameter 0 is at position 2 and
        // parameter 2 at position 0.
        const UINT position = params->cArgs - 1 - i;
        const VARIANT& given = params->rgvarg[position];
        const DispatchParam& p = member->params[i];
        if (p.out) {
            // No conversion for an out parameter: a LONG result needs exactly VT_BYREF | VT_I4.
            // The copied pointer lets the member write straight into the caller's variable.
            if (given.vt != (VT_BYREF | p.type) || !given.byref)
                hr = DISP_E_TYPEMISMATCH;
            else
                args[i] = given;
        } else if (p.type == VT_VARIANT) {
            hr = VariantCopy(&args[i], &given);
        } else {
            hr = VariantChangeType(&args[i], &given, 0, p.type);
        }
        // Reports the index in the caller's reversed array, not the parameter number.
        if (FAILED(hr) && argError)
            *argError = position;
    }
    if (SUCCEEDED(hr)) {
        VARIANT local;
        hr = member->call(self, args.data(), &local);
        // The struct copy hands over whatever local owns, so local is cleared only on the other
        // branch. The old content of *result is overwritten, not released.
        if (result && SUCCEEDED(hr))
            *result = local;
        else
            VariantClear(&local);
    }
    for (UINT i = 0; i < member->paramCount; ++i)
        if (!member->params[i].out)
            VariantClear(&args[i]);
    return hr;
}

} // namespace com
