// IDispatch from a static description of an interface: its members with
// dispatch ids, kinds, parameters and a call for each. Invoke checks the
// argument count, coerces each argument to its declared type (arguments
// arrive in reverse order), passes by-reference out-parameters through and
// returns the result; GetIDsOfNames compares names without regard to case.
// The same description feeds the type-library registration (com/TypeLib.h).
#pragma once
#include "com/Interfaces.h"

namespace com {

struct DispatchParam {
    const char16_t* name;
    VARTYPE type;     // VT_VARIANT accepts any
    bool out = false; // passed as VT_BYREF | type
};

struct DispatchMember {
    const char16_t* name;
    DISPID id;
    WORD kind; // DISPATCH_METHOD, _PROPERTYGET, _PROPERTYPUT or _PROPERTYPUTREF
    const DispatchParam* params;
    UINT paramCount;
    VARTYPE result; // VT_EMPTY: none
    // args in declared order, coerced (out-parameters hold the caller's
    // pointer in byref); result is never null.
    HRESULT (*call)(void* self, VARIANT* args, VARIANT* result);
    const char* help;
};

struct DispatchInterface {
    const char16_t* name;
    IID iid;
    const DispatchMember* members;
    UINT memberCount;
    const char* help;
    bool dual = true; // false: a dispinterface
};

HRESULT dispatchIdsOfNames(const DispatchInterface& iface, LPOLESTR* names, UINT count, DISPID* ids);
HRESULT dispatchInvoke(const DispatchInterface& iface, void* self, DISPID id, WORD flags, DISPPARAMS* params,
                       VARIANT* result, UINT* argError);

} // namespace com
