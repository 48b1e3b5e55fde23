// The control as a container meets it: registration, creation by ProgID,
// the interface map, the vtable and dispatch ids, sites, notifications and
// module unloading.
#include "Container.h"

#include "com/Activation.h"
#include "com/Guids.h"
#include "com/Runtime.h"
#include "com/TypeInfo.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <ostream>

namespace {

using com::ComPtr;

// Folds every outcome into one string so a table row can expect a missing key or a missing value
// as easily as a text. The buffer starts zeroed.
std::string keyText(const std::string& path, const char* name = nullptr) {
    registry::HKEY key = nullptr;
    if (registry::RegOpenKeyExA(registry::HKEY_CLASSES_ROOT, path.c_str(), 0, registry::KEY_READ, &key) !=
        registry::ERROR_SUCCESS)
        return "<no key>";
    char buffer[1024] = {};
    registry::DWORD size = sizeof buffer, type = 0;
    registry::LONG rc = registry::RegQueryValueExA(key, name, nullptr, &type,
                                                   reinterpret_cast<registry::BYTE*>(buffer), &size);
    registry::RegCloseKey(key);
    return rc == registry::ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

// Has to stay above kKeys: both are initialised at run time in order of definition, and the table
// builds its paths from this string.
const std::string kClsidKey = "CLSID\\{83255EA4-A7A4-4CA0-BF65-4CDEE12F9A4F}";

// The stream operator makes a failing test print the row's name.
struct KeyCase {
    const char* name;
    std::string path;
    const char* value;  // null: the default value
    std::string expect; // "%MODULE%" stands for the module's path
    friend std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }
};

// A row expecting "<no value>" still requires the key to exist, since a missing key reads "<no
// key>". The last two rows check what registerTypeLib writes; the others come from the registry
// script.
const KeyCase kKeys[] = {
    {"progid", "Numbrel.Fraction.1", nullptr, "Fraction Class"},
    {"progid_clsid", "Numbrel.Fraction.1\\CLSID", nullptr, "{83255EA4-A7A4-4CA0-BF65-4CDEE12F9A4F}"},
    {"independent_progid", "Numbrel.Fraction", nullptr, "Fraction Class"},
    {"curver", "Numbrel.Fraction\\CurVer", nullptr, "Numbrel.Fraction.1"},
    {"class", kClsidKey, nullptr, "Fraction Class"},
    {"class_progid", kClsidKey + "\\ProgID", nullptr, "Numbrel.Fraction.1"},
    {"class_independent", kClsidKey + "\\VersionIndependentProgID", nullptr, "Numbrel.Fraction"},
    {"programmable", kClsidKey + "\\Programmable", nullptr, "<no value>"},
    {"server", kClsidKey + "\\InprocServer32", nullptr, "%MODULE%"},
    {"threading", kClsidKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
    {"control", kClsidKey + "\\Control", nullptr, "<no value>"},
    {"insertable", kClsidKey + "\\Insertable", nullptr, "<no value>"},
    {"toolbox", kClsidKey + "\\ToolboxBitmap32", nullptr, "%MODULE%, 102"},
    {"misc", kClsidKey + "\\MiscStatus", nullptr, "0"},
    {"misc_content", kClsidKey + "\\MiscStatus\\1", nullptr, "131473"},
    {"typelib", kClsidKey + "\\TypeLib", nullptr, "{D0A8CD1C-C454-4237-8E66-62FAEB6A6D14}"},
    {"version", kClsidKey + "\\Version", nullptr, "1.0"},
    {"library", "TypeLib\\{D0A8CD1C-C454-4237-8E66-62FAEB6A6D14}\\1.0", nullptr, "Numbrel 1.0 Type Library"},
    {"interface", "Interface\\{552C76D1-B45D-4D72-835D-0078C61F2E48}", nullptr, "IFraction"},
};

class RegistrationTest : public testing::TestWithParam<KeyCase> {};

// Each row does a full register and unregister cycle, so it depends on no other row and leaves the
// shared store without the module's keys.
TEST_P(RegistrationTest, writesTheKeyAndRemovesIt) {
    const KeyCase& c = GetParam();
    ASSERT_EQ(container::registerModule(), S_OK);
    std::string expect = c.expect;
    // The marker is 8 characters long, so "%MODULE%, 102" becomes the path followed by ", 102".
    // The path is made canonical because the module registers its own path in that form.
    if (auto at = expect.find("%MODULE%"); at != std::string::npos)
        expect.replace(at, 8, std::filesystem::canonical(container::modulePath()).string());
    EXPECT_EQ(keyText(c.path, c.value), expect);
    ASSERT_EQ(container::unregisterModule(), S_OK);
    EXPECT_EQ(keyText(c.path, c.value), "<no key>");
    // The script marks CLSID as NoRemove, because other classes register under the same key.
    EXPECT_NE(keyText("CLSID"), "<no key>") << "CLSID itself is never removed";
}

// The row names become test names, so they have to be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Container, RegistrationTest, testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows the whole life of a registered class: look up the ProgID, create, keep the module loaded
// while the control lives, let it unload, then unregister.
TEST(Container, createsByProgIdAndFailsOnceUnregistered) {
    ASSERT_EQ(container::registerModule(), S_OK);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"Numbrel.Fraction", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Fraction);
    ComPtr<IFraction> control;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IFraction, control.putVoid()), S_OK);
    const std::string path = std::filesystem::canonical(container::modulePath()).string();
    EXPECT_TRUE(CoIsModuleLoaded(path.c_str()));
    // Unused modules are found by asking DllCanUnloadNow. The live control makes it answer
    // S_FALSE, so this first call must leave the module in, and only the call after the reset may
    // unload it.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(CoIsModuleLoaded(path.c_str())) << "a control is alive";
    control.reset();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(CoIsModuleLoaded(path.c_str()));
    ASSERT_EQ(container::unregisterModule(), S_OK);
    EXPECT_EQ(
        CoCreateInstance(CLSID_Fraction, nullptr, CLSCTX_INPROC_SERVER, IID_IFraction, control.putVoid()),
        REGDB_E_CLASSNOTREG);
    // The lookup above used the version-independent name; this one checks that the versioned
    // ProgID has gone too.
    EXPECT_EQ(CLSIDFromProgID(u"Numbrel.Fraction.1", &clsid), CO_E_CLASSSTRING);
}

TEST(Container, canUnloadOnlyWithoutObjectsAndLocks) {
    // Opening a module that is already loaded returns the same one, so this function reads the
    // very lock count that createDirect changes.
    auto canUnload =
        reinterpret_cast<HRESULT (*)()>(dlsym(dlopen(container::modulePath(), RTLD_NOW), "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_OK);
    auto control = container::createDirect();
    ASSERT_TRUE(control);
    EXPECT_EQ(canUnload(), S_FALSE);
    control.reset();
    EXPECT_EQ(canUnload(), S_OK);
    auto get = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(
        dlsym(dlopen(container::modulePath(), RTLD_NOW), "DllGetClassObject"));
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(get(CLSID_Fraction, IID_IClassFactory, factory.putVoid()), S_OK);
    EXPECT_EQ(get(IID_IFraction, IID_IClassFactory, factory.putVoid()), CLASS_E_CLASSNOTAVAILABLE);
    // The refused request above set the pointer to null before it looked at the class, so the
    // factory has to be fetched again.
    ASSERT_EQ(get(CLSID_Fraction, IID_IClassFactory, factory.putVoid()), S_OK);
    // The factory reference already counts 1 and the lock makes it 2. Unlocking goes back to 1 and
    // releasing the factory to 0, where unloading is allowed again.
    factory->LockServer(TRUE);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->LockServer(FALSE);
    factory.reset();
    EXPECT_EQ(canUnload(), S_OK);
    // Only needs to be non-null: CreateInstance refuses aggregation before it would use the
    // pointer.
    IUnknown* outer = reinterpret_cast<IUnknown*>(1);
    ASSERT_EQ(get(CLSID_Fraction, IID_IClassFactory, factory.putVoid()), S_OK);
    void* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
}

struct InterfaceCase {
    const char* name;
    IID iid;
    friend std::ostream& operator<<(std::ostream& os, const InterfaceCase& c) { return os << c.name; }
};

// The interface map, in its order.
const InterfaceCase kInterfaces[] = {
    {"IFraction", IID_IFraction},
    {"IDispatch", IID_IDispatch},
    {"IViewObjectEx", IID_IViewObjectEx},
    {"IViewObject2", IID_IViewObject2},
    {"IViewObject", IID_IViewObject},
    {"IOleInPlaceObjectWindowless", IID_IOleInPlaceObjectWindowless},
    {"IOleInPlaceObject", IID_IOleInPlaceObject},
    {"IOleWindow", IID_IOleWindow},
    {"IOleInPlaceActiveObject", IID_IOleInPlaceActiveObject},
    {"IOleControl", IID_IOleControl},
    {"IOleObject", IID_IOleObject},
    {"IPersistStreamInit", IID_IPersistStreamInit},
    {"IPersist", IID_IPersist},
    {"ISupportErrorInfo", IID_ISupportErrorInfo},
    {"IConnectionPointContainer", IID_IConnectionPointContainer},
    {"ISpecifyPropertyPages", IID_ISpecifyPropertyPages},
    {"IQuickActivate", IID_IQuickActivate},
    {"IPersistStorage", IID_IPersistStorage},
    {"IDataObject", IID_IDataObject},
    {"IProvideClassInfo", IID_IProvideClassInfo},
    {"IProvideClassInfo2", IID_IProvideClassInfo2},
    {"IMarshal", IID_IMarshal},
};

class InterfaceTest : public testing::TestWithParam<InterfaceCase> {};

// COM compares objects by their IUnknown pointer, so every interface has to lead back to the same
// one. This includes IMarshal, which comes from the aggregated marshaler and not from the
// control's own class.
TEST_P(InterfaceTest, answersWithTheSameIdentity) {
    auto control = container::createDirect();
    ASSERT_TRUE(control);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(control->QueryInterface(IID_IUnknown, identity.putVoid()), S_OK);
    ComPtr<IUnknown> iface;
    ASSERT_EQ(control->QueryInterface(GetParam().iid, iface.putVoid()), S_OK);
    ComPtr<IUnknown> back;
    ASSERT_EQ(iface->QueryInterface(IID_IUnknown, back.putVoid()), S_OK);
    EXPECT_EQ(back.get(), identity.get());
}

INSTANTIATE_TEST_SUITE_P(Container, InterfaceTest, testing::ValuesIn(kInterfaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Container, answersNoOtherInterface) {
    auto control = container::createDirect();
    // Starts non-null so that the check below proves the failed query wrote null.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(control->QueryInterface(IID_IPersistPropertyBag, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(control->QueryInterface(IID_IFraction, nullptr), E_POINTER);
    ComPtr<IConnectionPointContainer> points;
    control.as(IID_IConnectionPointContainer, points);
    ComPtr<IConnectionPoint> point;
    // The events interface is described in the type library, yet the control offers no connection
    // point for it; only property notifications can be subscribed to.
    EXPECT_EQ(points->FindConnectionPoint(DIID__IFractionEvents, point.put()), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(points->FindConnectionPoint(IID_IPropertyNotifySink, point.put()), S_OK);
}

// Slots after IUnknown (3) and IDispatch (4): the vtable order callers compile against.
TEST(Container, vtableSlotsFollowTheInterface) {
    auto control = container::createDirect();
    // The object's first word points to its vtable. Calling an entry with the object as first
    // argument is what a compiled caller does, so a method moved in the interface fails here even
    // though named calls still compile.
    void** vtable = *reinterpret_cast<void***>(control.get());
    using PutColor = HRESULT (*)(IFraction*, OLE_COLOR);
    using GetLong = HRESULT (*)(IFraction*, LONG*);
    using PutLong = HRESULT (*)(IFraction*, LONG);
    // Slots count from zero, so 3 + 4 inherited methods fill 0 to 6 and 7 is the interface's first
    // own method.
    reinterpret_cast<PutColor>(vtable[7])(control.get(), 0x123456);
    OLE_COLOR colour = 0;
    control->get_BackColor(&colour);
    EXPECT_EQ(colour, 0x123456u);
    reinterpret_cast<PutColor>(vtable[12])(control.get(), 0x654321);
    control->get_ForeColor(&colour);
    EXPECT_EQ(colour, 0x654321u);
    reinterpret_cast<PutLong>(vtable[16])(control.get(), 77);
    LONG value = 0;
    // This property is read back through its own slot as well, while the other writes are checked
    // with the named getters.
    reinterpret_cast<GetLong>(vtable[15])(control.get(), &value);
    EXPECT_EQ(value, 77);
    reinterpret_cast<PutLong>(vtable[24])(control.get(), 250);
    control->get_Zoom(&value);
    EXPECT_EQ(value, 250);
    reinterpret_cast<PutLong>(vtable[26])(control.get(), 9);
    control->get_FractionSize(&value);
    EXPECT_EQ(value, 9);
}

struct DispatchCase {
    const char* name;
    DISPID id;
    LONG value;
    // Null for FractionType, whose getter takes a tagFracType pointer and so doesn't fit this
    // signature; the test then calls that getter itself.
    HRESULT (IFraction::*read)(LONG*);
    friend std::ostream& operator<<(std::ostream& os, const DispatchCase& c) { return os << c.name; }
};

// The values all differ, so a put that lands on the wrong property is noticed.
const DispatchCase kDispatch[] = {
    {"Width", 2, 31, &IFraction::get_Width},
    {"Height", 3, 32, &IFraction::get_Height},
    {"FractionType", 5, 3, nullptr},
    {"Zoom", 7, 150, &IFraction::get_Zoom},
    {"FractionSize", 8, 4, &IFraction::get_FractionSize},
};

class DispatchTest : public testing::TestWithParam<DispatchCase> {};

// Puts through Invoke, reads with the direct getter, gets through Invoke, then resolves the name.
// The direct read in between stops a put and a get that share the same mistake from agreeing with
// each other.
TEST_P(DispatchTest, putAndGetThroughInvoke) {
    const DispatchCase& c = GetParam();
    auto control = container::createDirect();
    VARIANT arg;
    arg.vt = VT_I4;
    arg.lVal = c.value;
    // Automation passes a property's new value as a named argument with this id, so the call
    // counts one argument and one named argument.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&arg, &named, 1, 1};
    ASSERT_EQ(control->Invoke(c.id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
              S_OK);
    LONG direct = 0;
    if (c.read) {
        (control.get()->*c.read)(&direct);
    } else {
        tagFracType t;
        control->get_FractionType(&t);
        direct = t;
    }
    EXPECT_EQ(direct, c.value);
    VARIANT result;
    DISPPARAMS none{};
    ASSERT_EQ(control->Invoke(c.id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, c.value);
    // GetIDsOfNames takes writable strings, so the name is widened into a local buffer. The
    // characters are plain ASCII, and the longest name, 12 characters, fits with its terminator.
    OLECHAR name[32];
    std::u16string wide(c.name, c.name + std::strlen(c.name));
    std::copy(wide.begin(), wide.end(), name);
    name[wide.size()] = 0;
    LPOLESTR names[] = {name};
    DISPID id = 0;
    EXPECT_EQ(control->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, c.id);
}

INSTANTIATE_TEST_SUITE_P(Container, DispatchTest, testing::ValuesIn(kDispatch),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Container, textsAndColoursThroughInvoke) {
    auto control = container::createDirect();
    VARIANT args[2];
    args[1].vt = VT_BSTR; // first parameter last
    args[1].bstrVal = SysAllocString(u"3");
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(u"4");
    DISPPARAMS call{args, nullptr, 2, 0};
    ASSERT_EQ(control->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &call, nullptr, nullptr, nullptr), S_OK);
    // The caller still owns the strings it passed in, so they are freed here, after the call has
    // finished.
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    BSTR numerator = nullptr, denominator = nullptr;
    VARIANT out[2];
    // By-reference arguments let the method store new strings in the two locals. Again the first
    // parameter sits last, so out[1] receives the numerator. The caller frees both strings.
    out[1].vt = VT_BYREF | VT_BSTR;
    out[1].pbstrVal = &numerator;
    out[0].vt = VT_BYREF | VT_BSTR;
    out[0].pbstrVal = &denominator;
    DISPPARAMS get{out, nullptr, 2, 0};
    ASSERT_EQ(control->Invoke(4, GUID_NULL, 0, DISPATCH_METHOD, &get, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(numerator), u"3");
    EXPECT_EQ(std::u16string(denominator), u"4");
    SysFreeString(numerator);
    SysFreeString(denominator);

    VARIANT colour;
    colour.vt = VT_I4;
    colour.lVal = 0x00FF00;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&colour, &named, 1, 1};
    ASSERT_EQ(control->Invoke(DISPID_BACKCOLOR, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr,
                              nullptr),
              S_OK);
    OLE_COLOR text = 0;
    control->get_BackColor(&text);
    EXPECT_EQ(text, 0x00FF00u);
    auto font = container::makeFont();
    VARIANT f;
    f.vt = VT_DISPATCH;
    // The variant borrows the pointer without adding a reference, so it must not be cleared: that
    // would release a reference held by font.
    f.pdispVal = font.get();
    DISPPARAMS putFont{&f, &named, 1, 1};
    ASSERT_EQ(control->Invoke(DISPID_FONT, GUID_NULL, 0, DISPATCH_PROPERTYPUTREF, &putFont, nullptr, nullptr,
                              nullptr),
              S_OK);
    ComPtr<IFontDisp> held;
    control->get_Font(held.put());
    EXPECT_EQ(held.get(), font.get()) << "putref keeps the very font";
    // Passes the same arguments again; only the flag changes from put-by-reference to put, and
    // that alone decides between sharing the font and copying it.
    ASSERT_EQ(
        control->Invoke(DISPID_FONT, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &putFont, nullptr, nullptr, nullptr),
        S_OK);
    control->get_Font(held.put());
    EXPECT_NE(held.get(), font.get()) << "put keeps a clone";
}

// Lambdas that capture nothing convert to the plain function pointer, so each row can hold its own
// call.
struct NullCase {
    const char* name;
    HRESULT (*call)(IFraction*);
    friend std::ostream& operator<<(std::ostream& os, const NullCase& c) { return os << c.name; }
};

const NullCase kNulls[] = {
    {"get_BackColor", [](IFraction* f) { return f->get_BackColor(nullptr); }},
    {"get_Font", [](IFraction* f) { return f->get_Font(nullptr); }},
    {"get_ForeColor", [](IFraction* f) { return f->get_ForeColor(nullptr); }},
    {"get_Width", [](IFraction* f) { return f->get_Width(nullptr); }},
    {"get_Height", [](IFraction* f) { return f->get_Height(nullptr); }},
    {"get_FractionType", [](IFraction* f) { return f->get_FractionType(nullptr); }},
    {"get_Zoom", [](IFraction* f) { return f->get_Zoom(nullptr); }},
    {"get_FractionSize", [](IFraction* f) { return f->get_FractionSize(nullptr); }},
    {"texts_both", [](IFraction* f) { return f->GetNumeratorAndDenominator(nullptr, nullptr); }},
    {"texts_second",
     [](IFraction* f) {
         BSTR n = nullptr;
         // The first pointer is valid here. The method has to check both before it writes either
         // one, or the caller would get a string along with an error.
         HRESULT hr = f->GetNumeratorAndDenominator(&n, nullptr);
         return n ? E_UNEXPECTED : hr; // nothing may be handed out
     }},
};

class NullPointerTest : public testing::TestWithParam<NullCase> {};

TEST_P(NullPointerTest, answersEPointer) {
    auto control = container::createDirect();
    EXPECT_EQ(GetParam().call(control.get()), E_POINTER);
}

INSTANTIATE_TEST_SUITE_P(Container, NullPointerTest, testing::ValuesIn(kNulls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Container, ownSettersMarkDirtyStockSettersNotify) {
    auto control = container::createDirect();
    ComPtr<IPersistStreamInit> persist;
    control.as(IID_IPersistStreamInit, persist);
    // Gives the control a clean start, so the dirty state seen after put_Zoom can only come from
    // that setter.
    persist->InitNew();
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    control->put_Zoom(120);
    EXPECT_EQ(persist->IsDirty(), S_OK);

    container::Site site;
    ComPtr<IConnectionPointContainer> points;
    control.as(IID_IConnectionPointContainer, points);
    ComPtr<IConnectionPoint> point;
    points->FindConnectionPoint(IID_IPropertyNotifySink, point.put());
    DWORD cookie = 0;
    // Site inherits IUnknown by several paths, so the cast picks one; without it the conversion is
    // ambiguous.
    ASSERT_EQ(point->Advise(static_cast<IOleClientSite*>(&site), &cookie), S_OK);
    control->put_ForeColor(0x0000FF);
    EXPECT_EQ(site.changed, std::vector<DISPID>{DISPID_FORECOLOR});
    site.refuseEdits = true;
    // S_FALSE is a success code, so a caller that tests only for failure won't notice the refusal.
    // Reading the colour back is what shows that the old value stayed.
    EXPECT_EQ(control->put_ForeColor(0x00FF00), S_FALSE);
    OLE_COLOR colour = 0;
    control->get_ForeColor(&colour);
    EXPECT_EQ(colour, 0x0000FFu) << "a refused edit changes nothing";
    control->put_BackColor(0x111111);
    // The one entry is from the first put_ForeColor; neither the refused edit nor put_BackColor
    // added another.
    EXPECT_EQ(site.changed.size(), 1u) << "the control's own setters send no notification";
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    // Back to the test's own reference, so Unadvise released the one that Advise took.
    EXPECT_EQ(site.refs(), 1u);
}

TEST(Container, quickActivateReportsStatusAndCookies) {
    auto control = container::createDirect();
    container::Site site;
    ComPtr<IQuickActivate> quick;
    ASSERT_EQ(control.as(IID_IQuickActivate, quick), S_OK);
    QACONTAINER qc;
    qc.pClientSite = &site;
    qc.pAdviseSink = &site;
    qc.pPropertyNotifySink = &site;
    QACONTROL qctl;
    ASSERT_EQ(quick->QuickActivate(&qc, &qctl), S_OK);
    // The same number the registry script stores under MiscStatus\1; the two have to be changed
    // together.
    EXPECT_EQ(qctl.dwMiscStatus, 131473u);
    EXPECT_EQ(qctl.dwViewStatus, 3u);
    // A non-zero cookie shows the property sink was connected. The event cookie stays zero, as the
    // control has no connection point for events.
    EXPECT_NE(qctl.dwPropNotifyCookie, 0u);
    EXPECT_EQ(qctl.dwEventCookie, 0u);
    ComPtr<ISpecifyPropertyPages> pages;
    control.as(IID_ISpecifyPropertyPages, pages);
    CAUUID list;
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 2u);
    EXPECT_EQ(list.pElems[0], CLSID_StockColorPage);
    EXPECT_EQ(list.pElems[1], CLSID_StockFontPage);
    // GetPages allocates the array and hands it over, so the caller frees it.
    CoTaskMemFree(list.pElems);
    ComPtr<IProvideClassInfo2> info;
    control.as(IID_IProvideClassInfo2, info);
    GUID source;
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, DIID__IFractionEvents);
    ComPtr<ITypeInfo> classInfo;
    ASSERT_EQ(info->GetClassInfo(classInfo.put()), S_OK);
    TYPEATTR* attr = nullptr;
    classInfo->GetTypeAttr(&attr);
    EXPECT_EQ(attr->guid, CLSID_Fraction);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    // The attributes belong to the type info that returned them and go back to that same object
    // before attr is reused.
    classInfo->ReleaseTypeAttr(attr);
    ComPtr<ITypeInfo> defaultInfo;
    // Index 0 of the class is its default interface, which has to be IFraction.
    ASSERT_EQ(classInfo->GetRefTypeInfo(0, defaultInfo.put()), S_OK);
    defaultInfo->GetTypeAttr(&attr);
    EXPECT_EQ(attr->guid, IID_IFraction);
    defaultInfo->ReleaseTypeAttr(attr);
    BSTR doc = nullptr;
    // 6 is the dispatch id of ChangeSize, not its position in the interface.
    ASSERT_EQ(defaultInfo->GetDocumentation(6, nullptr, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(doc), u"method ChangeSize");
    SysFreeString(doc);
    ComPtr<ITypeInfo> dispatchInfo;
    ASSERT_EQ(control->GetTypeInfo(0, 0, dispatchInfo.put()), S_OK);
    EXPECT_EQ(control->GetTypeInfo(1, 0, dispatchInfo.put()), DISP_E_BADINDEX);
    classInfo.reset();
    defaultInfo.reset();

    ComPtr<IOleObject> ole;
    control.as(IID_IOleObject, ole);
    // Detaching drops the client site. The references taken for the two sinks go when the control
    // is destroyed, so every pointer that keeps it alive is reset before the count is checked.
    ole->SetClientSite(nullptr);
    control.reset();
    ole.reset();
    quick.reset();
    pages.reset();
    info.reset();
    EXPECT_EQ(site.refs(), 1u) << "every reference to the site was given back";
}

struct ChangeSizeCase {
    const char* name;
    bool activate;
    bool nullFrame;
    HRESULT expect;
    friend std::ostream& operator<<(std::ostream& os, const ChangeSizeCase& c) { return os << c.name; }
};

// Without activation the call must answer S_FALSE. The two active rows differ only in whether the
// site hands out a frame and document, since the control has to cope with both.
const ChangeSizeCase kChangeSizes[] = {
    {"not_in_place", false, true, S_FALSE},
    {"in_place_null_frame", true, true, S_OK},
    {"in_place_with_frame", true, false, S_OK},
};

class ChangeSizeTest : public testing::TestWithParam<ChangeSizeCase> {};

TEST_P(ChangeSizeTest, resizesThroughTheSite) {
    const ChangeSizeCase& c = GetParam();
    auto control = container::createDirect();
    container::Site site;
    site.nullFrame = c.nullFrame;
    ComPtr<IOleObject> ole;
    control.as(IID_IOleObject, ole);
    ole->SetClientSite(&site);
    if (c.activate) {
        ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, nullptr, &site.position), S_OK);
    }
    // Forgets the calls made during activation, so the checks below see only those caused by
    // ChangeSize.
    site.calls.clear();
    EXPECT_EQ(control->ChangeSize(96, 48, TRUE), c.expect);
    if (c.activate) {
        SIZEL extent;
        ole->GetExtent(DVASPECT_CONTENT, &extent);
        // Extents are in hundredths of a millimetre, 2540 to the inch. At 96 pixels per inch, 96
        // pixels give 2540 and 48 give 1270.
        EXPECT_EQ(extent.cx, 2540);
        EXPECT_EQ(extent.cy, 1270);
        ASSERT_FALSE(site.calls.empty());
        EXPECT_EQ(site.calls.back(), "OnPosRectChange");
        // The control passes on the rectangle the site gave it: left 10 and right 130, not 10 + 96
        // = 106. The new size shows in the extent alone.
        EXPECT_EQ(site.lastPosRect.left, site.position.left);
        EXPECT_EQ(site.lastPosRect.right, site.position.right);
    }
    // Closing ends the in-place state before the site is detached. The count below then also
    // covers the frame and document references, which exist only in the row with a frame.
    ole->Close(OLECLOSE_NOSAVE);
    ole->SetClientSite(nullptr);
    ole.reset();
    control.reset();
    EXPECT_EQ(site.refs(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Container, ChangeSizeTest, testing::ValuesIn(kChangeSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Container, refusesActivationWithoutAWindowlessSite) {
    auto control = container::createDirect();
    container::Site site;
    site.windowless = false;
    ComPtr<IOleObject> ole;
    control.as(IID_IOleObject, ole);
    ole->SetClientSite(&site);
    // The site answers S_FALSE to CanWindowlessActivate and has no window to offer, so activation
    // has to fail.
    EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, nullptr, nullptr), E_FAIL);
    // The failed activation leaves the control not in place, so this gives the same answer as the
    // not_in_place row.
    EXPECT_EQ(control->ChangeSize(10, 10, 0), S_FALSE);
    // Locals are destroyed in reverse order, so site goes before control; detaching first keeps
    // the control from holding a pointer to a destroyed site.
    ole->SetClientSite(nullptr);
}

} // namespace
