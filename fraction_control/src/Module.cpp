// The module: its lock count, the class factory and the four exports.
// ELF modules have no export ordinals; the four functions are the module's
// only exported symbols.
#include "Module.h"

#include "CFraction.h"
#include "CNumbrelApp.h"
#include "FractionDispatch.h"
#include "NumbrelResources.h"
#include "com/Guids.h"
#include "com/Registrar.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <new>

namespace numbrel {

namespace {

// DllCanUnloadNow answers S_OK only while this is zero; factory references and LockServer both
// count here.
std::atomic<long> g_locks{0};

// The single instance, g_factory, has static storage and is never deleted, so it keeps no count of
// its own.
class CFractionFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory lives as long as the module; handing it out keeps the module in.
    ULONG AddRef() override {
        moduleLock();
        // The result is a constant, not a live count: callers can't read from it how many
        // references are out.
        return 2;
    }
    ULONG Release() override {
        moduleUnlock();
        return 1;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The nothrow form turns a failed allocation into E_OUTOFMEMORY, so no exception crosses
        // the COM call.
        auto* control = new (std::nothrow) CFraction;
        if (!control)
            return E_OUTOFMEMORY;
        HRESULT hr = control->FinalConstruct();
        if (SUCCEEDED(hr))
            hr = control->QueryInterface(riid, object);
        // Drops the reference the control was created with. After a successful QueryInterface the
        // caller's reference keeps it alive; after a failure this is the last one and destroys it.
        control->Release();
        return hr;
    }
    // Moves the same counter as AddRef and Release, so each TRUE has to be paired with one FALSE.
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            moduleLock();
        else
            moduleUnlock();
        return S_OK;
    }
};

CFractionFactory g_factory;
CNumbrelApp theApp;

} // namespace

void moduleLock() {
    ++g_locks;
}
void moduleUnlock() {
    --g_locks;
}
long moduleLockCount() {
    return g_locks;
}

// Asks the loader which file holds the address of DllRegisterServer, then resolves links and
// relative parts. If resolving fails the loader's own name is returned; if the lookup fails, an
// empty string.
std::string modulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname)
        return {};
    std::error_code ec;
    std::filesystem::path path = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : path.string();
}

bool CNumbrelApp::InitInstance() {
    return true;
}
int CNumbrelApp::ExitInstance() {
    return 0;
}

} // namespace numbrel

using namespace numbrel;

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return moduleLockCount() == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_Fraction)
        return CLASS_E_CLASSNOTAVAILABLE;
    // A successful query adds one to the lock count: from 0 it goes to 1, and DllCanUnloadNow
    // answers S_FALSE until the factory is released.
    return g_factory.QueryInterface(riid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    const std::string path = modulePath();
    if (path.empty())
        return E_UNEXPECTED;
    HRESULT hr = com::registerScript(kRegistryScript, {{"MODULE", path}}, com::RegistrarAction::Register);
    if (FAILED(hr))
        return hr;
    hr = com::registerTypeLib(kNumbrelTypeLib, path, std::filesystem::path(path).parent_path().string());
    if (FAILED(hr)) {
        // Leave no half registration behind.
        (void)com::registerScript(kRegistryScript, {{"MODULE", path}}, com::RegistrarAction::Unregister);
        return hr;
    }
    return S_OK;
}

// Both removals run even if the first fails; the script's failure is then the one reported.
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    const std::string path = modulePath();
    HRESULT hr = com::registerScript(kRegistryScript, {{"MODULE", path}}, com::RegistrarAction::Unregister);
    HRESULT typeLib = com::unregisterTypeLib(kNumbrelTypeLib);
    return FAILED(hr) ? hr : typeLib;
}
