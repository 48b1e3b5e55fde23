// Registration scripts, type-library keys and class lookup against a private
// registry store.
#include "com/Registrar.h"
#include "com/Activation.h"
#include "com/Runtime.h"
#include "com/TypeLib.h"
#include "registry/Registry.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace {

using namespace registry;

// Writes registration scripts and type-library descriptions into a registry store, then reads the
// results back through the registry API and through class lookup. SetUp points
// PROJECT_REGISTRY_DIR at the fixture's own m_home before each test body runs and TearDown unsets
// it, so the order matters: nothing may touch the registry before SetUp. The helpers work below
// HKEY_CLASSES_ROOT, so paths in the tests are relative to that root. The variable belongs to the
// whole process, so these tests cannot run side by side on threads of one process.
class Store : public testing::Test {
protected:
    void SetUp() override { setenv("PROJECT_REGISTRY_DIR", m_home.configHome().c_str(), 1); }
    void TearDown() override { unsetenv("PROJECT_REGISTRY_DIR"); }

    static bool exists(const std::string& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    // Failures come back as marker strings instead of assertions, so a failed EXPECT_EQ shows
    // whether the key or only the value was absent. A null name reads the key's default value.
    static std::string text(const std::string& path, const char* name = nullptr) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "<missing key>";
        // Zero-filled, so a value stored without its NUL still ends properly when it is shorter
        // than the buffer. The value's type is fetched but not compared.
        char buffer[512] = {};
        DWORD size = sizeof buffer, type = 0;
        LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? std::string(buffer) : "<missing value>";
    }
    // ASSERT_EQ needs a function returning void, and it leaves only this helper: after a failure
    // here the calling test goes on.
    static void make(const std::string& path) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    testing_support::TempHome m_home;
};

// Covers the grammar in one script: default values after "=", named values after "val", quoted and
// bare key names, string (s) and number (d) data, and a %MODULE% replacement. NoRemove and
// ForceRemove sit on nested keys, because the shared CLSID key must outlive the class key below
// it.
const char* kScript = R"(
HKCR
{
    Sample.Thing.1 = s 'Thing Class'
    {
        CLSID = s '{11111111-2222-3333-4444-555555555555}'
    }
    NoRemove CLSID
    {
        ForceRemove {11111111-2222-3333-4444-555555555555} = s 'Thing Class'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            'MiscStatus' = s '0'
            {
                '1' = s '131473'
            }
            Flags = d '7'
        }
    }
}
)";

TEST_F(Store, registersAndUnregistersAScript) {
    // Two seeds with opposite fates: the leftover subkey lies inside the ForceRemove key and must
    // vanish on registering, while the other class must survive unregistering.
    make("CLSID\\{11111111-2222-3333-4444-555555555555}\\Stale");
    make("CLSID\\{99999999-2222-3333-4444-555555555555}");
    // The path holds a quote, spaces and braces, which are all script syntax. It reads back
    // unchanged only if replacing it does not let those characters end the quoted string or open a
    // block.
    const com::Replacements module{{"MODULE", "/opt/it's {odd}/libthing.so"}};
    ASSERT_EQ(com::registerScript(kScript, module, com::RegistrarAction::Register), S_OK);
    const std::string clsid = "CLSID\\{11111111-2222-3333-4444-555555555555}";
    EXPECT_EQ(text("Sample.Thing.1"), "Thing Class");
    EXPECT_EQ(text(clsid + "\\InprocServer32"), "/opt/it's {odd}/libthing.so");
    EXPECT_EQ(text(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_FALSE(exists(clsid + "\\Stale")) << "ForceRemove clears what was there";
    DWORD misc = 0;
    // Asks for aspect 1, so the answer must come from the '1' subkey (131473) and not from the '0'
    // that is MiscStatus's own default value.
    EXPECT_EQ(OleRegGetMiscStatus(
                  {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}}, 1, &misc),
              S_OK);
    EXPECT_EQ(misc, 131473u);
    CLSID found;
    EXPECT_EQ(CLSIDFromProgID(u"Sample.Thing.1", &found), S_OK);
    EXPECT_EQ(found.Data1, 0x11111111u);
    EXPECT_EQ(CLSIDFromProgID(u"Sample.Missing", &found), CO_E_CLASSSTRING);

    // Registering over existing keys must succeed too, and a single unregister afterwards must
    // still remove everything the script owns.
    ASSERT_EQ(com::registerScript(kScript, module, com::RegistrarAction::Register), S_OK) << "again";
    ASSERT_EQ(com::registerScript(kScript, module, com::RegistrarAction::Unregister), S_OK);
    EXPECT_FALSE(exists("Sample.Thing.1"));
    EXPECT_FALSE(exists(clsid));
    EXPECT_TRUE(exists("CLSID")) << "NoRemove";
    EXPECT_TRUE(exists("CLSID\\{99999999-2222-3333-4444-555555555555}")) << "an unrelated sibling";
}

struct BadScript {
    const char* name;
    const char* script;
    friend std::ostream& operator<<(std::ostream& os, const BadScript& c) { return os << c.name; }
};

// Each row breaks one rule of the grammar. The name also becomes part of the test's name, so it
// has to be unique and made of letters, digits and underscores.
const BadScript kBadScripts[] = {
    {"unknown_root", "HKLM { A = s 'x' }"},
    {"unclosed_block", "HKCR { A = s 'x' { B = s 'y' }"},
    {"unknown_replacement", "HKCR { A = s '%OTHER%' }"},
    {"bad_value_type", "HKCR { A = q 'x' }"},
    {"unterminated_quote", "HKCR { A = s 'x }"},
};

class BadScriptTest : public Store, public testing::WithParamInterface<BadScript> {};

TEST_P(BadScriptTest, failsAndWritesNothing) {
    // A valid block goes in front of the broken one. If keys were written while the script is
    // still being parsed, Before would already exist when the error is met, so its absence shows
    // that nothing is written until the script has been accepted.
    base::Status s = com::runRegistrationScript(std::string("HKCR { Before = s 'x' }\n") + GetParam().script,
                                                {{"MODULE", "/m.so"}}, com::RegistrarAction::Register);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().text.find("line"), std::string::npos) << s.error().text;
    EXPECT_FALSE(exists("Before"));
}

INSTANTIATE_TEST_SUITE_P(Registrar, BadScriptTest, testing::ValuesIn(kBadScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Store, typeLibraryKeysComeAndGo) {
    // The GUID's fields are padded in the key names: 1 and 2 become 0001 and 0002, the first two
    // of the eight bytes form the group 0102, and the other six form 030405060708.
    const com::DispatchInterface iface{
        u"ISample", {0xAAAA0001, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}}, nullptr, 0, "ISample Interface"};
    const com::DispatchInterface* list[] = {&iface};
    // The numbers 1, 0 and 1033 show up in the key path as "1.0" and "1033", both in decimal.
    const com::TypeLibDescription lib{{0xBBBB0001, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
                                      1,
                                      0,
                                      1033,
                                      u"SAMPLELib",
                                      "Sample 1.0 Type Library",
                                      list,
                                      1};
    ASSERT_EQ(com::registerTypeLib(lib, "/opt/libsample.so", "/opt"), S_OK);
    EXPECT_EQ(text("TypeLib\\{BBBB0001-0001-0002-0102-030405060708}\\1.0"), "Sample 1.0 Type Library");
    EXPECT_EQ(text("TypeLib\\{BBBB0001-0001-0002-0102-030405060708}\\1.0\\1033\\linux64"),
              "/opt/libsample.so");
    EXPECT_EQ(text("Interface\\{AAAA0001-0001-0002-0102-030405060708}\\TypeLib"),
              "{BBBB0001-0001-0002-0102-030405060708}");
    ASSERT_EQ(com::unregisterTypeLib(lib), S_OK);
    // The whole library key has to go, not just its 1.0 subkey, since no other version is
    // registered below it.
    EXPECT_FALSE(exists("TypeLib\\{BBBB0001-0001-0002-0102-030405060708}"));
    EXPECT_FALSE(exists("Interface\\{AAAA0001-0001-0002-0102-030405060708}"));
}

TEST_F(Store, unregisteredClassesAreNotFound) {
    void* object = nullptr;
    const CLSID clsid{0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    // With the key present but the path relative, the error must change from "class not
    // registered" to "DLL not found", which tells the two failures apart.
    make("CLSID\\" + com::formatGuid(clsid) + "\\InprocServer32");
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + com::formatGuid(clsid) + "\\InprocServer32").c_str(), 0,
                  KEY_WRITE, &key);
    const char relative[] = "libthing.so";
    // sizeof counts the NUL as well, 12 bytes for 11 characters, as REG_SZ data should include its
    // terminator.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(relative), sizeof relative);
    RegCloseKey(key);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CO_E_DLLNOTFOUND)
        << "a relative module path is never searched for";
    // The standard font is created although this test has put no key for it in the store.
    EXPECT_EQ(CoCreateInstance(CLSID_StdFont, nullptr, CLSCTX_INPROC_SERVER, IID_IFont, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
}

} // namespace
