/*
 * Calls the control module's exports directly through dlopen and dlsym, so a test can get a
 * control without any registry lookup. A global test environment points the registry store at a
 * temporary directory before the first test runs. The rest supplies what a container passes to the
 * control: a font, and the site's interface lookup and window context.
 */
#include "Container.h"

#include "com/Guids.h"
#include "com/Runtime.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace container {

namespace {

// Every test program gets a registry store of its own, so no test reads or
// writes the user's.
class RegistryEnvironment : public testing::Environment {
public:
    void SetUp() override {
        m_dir = std::make_unique<testing_support::TempDir>();
        setenv("PROJECT_REGISTRY_DIR", m_dir->path().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PROJECT_REGISTRY_DIR");
        m_dir.reset();
    }

private:
    std::unique_ptr<testing_support::TempDir> m_dir;
};

// Runs during static initialisation, before the tests start. The test framework takes ownership of
// the environment and deletes it, hence the plain new.
[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new RegistryEnvironment);

// Gives null if the module can't be loaded or lacks the symbol. The static exists once per Fn
// type, but loading the same file again yields the same module, so they share its lock count.
template <typename Fn> Fn symbol(const char* name) {
    // Kept loaded for the test program's life, as the direct route needs no unloading.
    static void* module = dlopen(NUMBREL_MODULE, RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<Fn>(dlsym(module, name)) : nullptr;
}

} // namespace

const char* modulePath() {
    return NUMBREL_MODULE;
}

com::ComPtr<IFraction> createDirect() {
    auto get = symbol<HRESULT (*)(REFCLSID, REFIID, void**)>("DllGetClassObject");
    if (!get)
        return {};
    com::ComPtr<IClassFactory> factory;
    if (FAILED(get(CLSID_Fraction, IID_IClassFactory, factory.putVoid())))
        return {};
    com::ComPtr<IFraction> control;
    factory->CreateInstance(nullptr, IID_IFraction, control.putVoid());
    return control;
}

com::ComPtr<IFontDisp> makeFont(int points) {
    FONTDESC desc;
    OLECHAR name[] = u"DejaVu Sans";
    desc.lpstrName = name;
    // Currency values are scaled by 10,000, so 12 points is stored as 120,000.
    desc.cySize.int64 = points * 10000LL;
    com::ComPtr<IFontDisp> font;
    OleCreateFontIndirect(&desc, IID_IFontDisp, font.putVoid());
    return font;
}

HRESULT registerModule() {
    auto reg = symbol<HRESULT (*)()>("DllRegisterServer");
    return reg ? reg() : E_FAIL;
}

HRESULT unregisterModule() {
    auto unreg = symbol<HRESULT (*)()>("DllUnregisterServer");
    return unreg ? unreg() : E_FAIL;
}

// Site has several IUnknown bases, so IUnknown is answered through IOleClientSite each time to
// keep one identity. The window and in-place interfaces form one inheritance chain, which a single
// cast serves.
HRESULT Site::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
        *object = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite || riid == IID_IOleInPlaceSiteEx ||
             riid == IID_IOleInPlaceSiteWindowless)
        *object = static_cast<IOleInPlaceSiteWindowless*>(this);
    else if (riid == IID_IAdviseSink)
        *object = static_cast<IAdviseSink*>(this);
    else if (riid == IID_IPropertyNotifySink)
        *object = static_cast<IPropertyNotifySink*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT Site::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                               OLEINPLACEFRAMEINFO*) {
    calls.push_back("GetWindowContext");
    *frame = nullptr;
    *doc = nullptr;
    if (!nullFrame) {
        // This container's frame and document are the site itself.
        AddRef();
        *frame = reinterpret_cast<IOleInPlaceFrame*>(static_cast<IOleWindow*>(this));
        // Frame and document each carry their own reference, which the control has to release.
        AddRef();
        *doc = reinterpret_cast<IOleInPlaceUIWindow*>(static_cast<IOleWindow*>(this));
    }
    *pos = position;
    *clip = position;
    return S_OK;
}

} // namespace container
