// A type library as a static description: the library's identity and its
// interfaces (com/Dispatch.h descriptions). Registration writes the keys a
// type library leaves under HKEY_CLASSES_ROOT:
//   TypeLib\{LIBID}\<major>.<minor> = help text, with 0\linux64 = module path,
//   FLAGS = "0" and HELPDIR; and per interface Interface\{IID} = name, with
//   ProxyStubClsid32 (the dispatch marshaler's class) and TypeLib = {LIBID}
//   with Version.
#pragma once
#include "com/Dispatch.h"

#include <string>

namespace com {

struct EnumItem {
    const char16_t* name;
    LONG value;
};

struct TypeLibDescription {
    GUID libid;
    WORD major = 1;
    WORD minor = 0;
    LCID lcid = 0;
    const char16_t* name;
    const char* help;
    const DispatchInterface* const* interfaces;
    UINT interfaceCount;
};

HRESULT registerTypeLib(const TypeLibDescription& lib, const std::string& modulePath,
                        const std::string& helpDir);
// Removes the library's version key (and the library key once empty) and its interfaces' keys.
HRESULT unregisterTypeLib(const TypeLibDescription& lib);

} // namespace com
