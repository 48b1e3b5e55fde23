/*
 * Finds the code behind a class id and has it create objects. A class id leads through the
 * registry to a module path, the module is loaded once and kept in a table shared by the process,
 * and its class factory makes the object; the standard font is built in and skips that path. One
 * mutex guards the table, while the initialisation count is a separate atomic that does not affect
 * loading. Modules stay loaded until CoFreeUnusedLibraries asks them and they agree to go.
 */
#include "com/Activation.h"

#include "RegKey.h"
#include "com/Guids.h"
#include "com/Runtime.h"

#include "base/Text.h"

#include <atomic>
#include <charconv>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT (*)();

// canUnloadNow is null when the module does not export it; such a module is not unloaded.
struct Module {
    void* handle = nullptr;
    GetClassObjectFn getClassObject = nullptr;
    CanUnloadNowFn canUnloadNow = nullptr;
};

// The mutex and the table are created on first use and not destroyed, so code that runs during
// static destruction can still reach them.
std::mutex& modulesMutex() {
    static auto* m = new std::mutex;
    return *m;
}
// The key is the path text as registered. Two spellings of one file make two entries, each with
// its own dlopen reference.
std::map<std::string, Module>& modules() {
    static auto* m = new std::map<std::string, Module>;
    return *m;
}
std::atomic<int> g_initCount{0};

// One static instance serves every request, so the reference counts are fixed numbers and Release
// deletes nothing.
class FontFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return OleCreateFontIndirect(nullptr, riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

} // namespace

HRESULT CoInitialize(void*) {
    return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}
HRESULT CoInitializeEx(void*, DWORD) {
    // The post-increment returns the old count: the first call sees 0 and gets S_OK, the second
    // sees 1 and gets S_FALSE. Both are successes, and each needs its own CoUninitialize.
    return g_initCount++ == 0 ? S_OK : S_FALSE;
}
// A surplus call leaves the count at zero. Loaded modules are not touched here.
void CoUninitialize() {
    if (g_initCount > 0)
        --g_initCount;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Answered before the context and the registry are looked at, so fonts need no registration.
    if (clsid == CLSID_StdFont) {
        static FontFactory factory;
        return factory.QueryInterface(riid, object);
    }
    // Modules are only loaded into this process, so a request without the in-process flag finds
    // nothing.
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    auto server = com::detail::openKey(registry::HKEY_CLASSES_ROOT,
                                       "CLSID\\" + com::formatGuid(clsid) + "\\InprocServer32");
    if (!server)
        return REGDB_E_CLASSNOTREG;
    std::optional<std::string> path = com::detail::readString(server.get(), nullptr);
    if (!path || path->empty())
        return REGDB_E_CLASSNOTREG;
    if (path->front() != '/')
        return CO_E_DLLNOTFOUND; // relative module paths would be searched for

    // Held until the return, so CoFreeUnusedLibraries cannot close the module between the lookup
    // and the call into it.
    std::lock_guard lock(modulesMutex());
    auto it = modules().find(*path);
    if (it == modules().end()) {
        Module m;
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call.
        // RTLD_LOCAL keeps the equally named entry points of different servers apart.
        m.handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m.handle)
            return CO_E_DLLNOTFOUND;
        m.getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(m.handle, "DllGetClassObject"));
        m.canUnloadNow = reinterpret_cast<CanUnloadNowFn>(dlsym(m.handle, "DllCanUnloadNow"));
        // Closed without being recorded, so the next request tries to load it afresh.
        if (!m.getClassObject) {
            dlclose(m.handle);
            return CO_E_ERRORINDLL;
        }
        it = modules().emplace(*path, m).first;
    }
    return it->second.getClassObject(clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr =
        CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, riid, object);
    // The factory is released whether or not creation worked; the new object has its own
    // reference.
    factory->Release();
    return hr;
}

// Every failed lookup or parse gives CO_E_CLASSSTRING, and *clsid is written only on success.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (!progId || !clsid)
        return E_INVALIDARG;
    std::string name = base::utf16ToUtf8(progId);
    if (name.empty())
        return CO_E_CLASSSTRING;
    auto key = com::detail::openKey(registry::HKEY_CLASSES_ROOT, name + "\\CLSID");
    if (!key)
        return CO_E_CLASSSTRING;
    std::optional<std::string> text = com::detail::readString(key.get(), nullptr);
    if (!text)
        return CO_E_CLASSSTRING;
    auto guid = com::parseGuid(*text);
    if (!guid)
        return CO_E_CLASSSTRING;
    *clsid = guid.value();
    return S_OK;
}

void CoFreeUnusedLibraries() {
    std::lock_guard lock(modulesMutex());
    // erase returns the next entry, so the iterator advances by itself only when the module stays.
    for (auto it = modules().begin(); it != modules().end();) {
        if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
            dlclose(it->second.handle);
            it = modules().erase(it);
        } else {
            ++it;
        }
    }
}

// The path must match the registered text exactly.
bool CoIsModuleLoaded(const char* path) {
    std::lock_guard lock(modulesMutex());
    return path && modules().count(path);
}

HRESULT OleRegGetMiscStatus(REFCLSID clsid, DWORD aspect, DWORD* status) {
    if (!status)
        return E_POINTER;
    *status = 0;
    auto misc = com::detail::openKey(registry::HKEY_CLASSES_ROOT,
                                     "CLSID\\" + com::formatGuid(clsid) + "\\MiscStatus");
    if (!misc)
        return REGDB_E_CLASSNOTREG;
    std::optional<std::string> text;
    // A value for the aspect wins over the general one: aspect 1 reads MiscStatus\1 first. The
    // fallback below covers both a missing subkey and one without a string.
    if (auto perAspect = com::detail::openKey(misc.get(), std::to_string(aspect)))
        text = com::detail::readString(perAspect.get(), nullptr);
    if (!text)
        text = com::detail::readString(misc.get(), nullptr);
    if (!text)
        return REGDB_E_READREGDB;
    DWORD value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be a decimal number. "12 " and "0x10" stop early and are refused, and a
    // value too large for DWORD sets ec.
    if (ec != std::errc{} || end != text->data() + text->size())
        return REGDB_E_READREGDB;
    *status = value;
    return S_OK;
}
