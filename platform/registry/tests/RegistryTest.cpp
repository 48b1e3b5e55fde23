/*
 * Checks a registry API in the Win32 style against a store kept on disk: names, enumeration,
 * buffer sizes, path rules, deletion, access rights and transactions. The tests share one fixture
 * whose helpers create, open and fill keys, by default below HKEY_CURRENT_USER, and two
 * parameterised suites extend it to run tables of cases. A test builds its own keys, then asserts
 * on return codes and on data read back. Two of the transaction tests also compare
 * storeWriteCount() before and after, because the number of writes is what they pin down. Handles
 * are closed by the tests, not by the fixture.
 */
#include "registry/Registry.h"
#include "registry/Store.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace registry;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so each test gets its own TempHome and
    // doesn't meet the keys of another.
    testing_support::TempHome m_home;

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failure
    // the test therefore runs on with whatever handle came back. The caller closes the handle.
    HKEY create(const char* path, HKEY parent = HKEY_CURRENT_USER) {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExA(parent, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        return k;
    }
    // Hands back the code unchecked, so that tests can expect a failure as well as a success.
    LONG open(const char* path, HKEY& k, HKEY parent = HKEY_CURRENT_USER) {
        return RegOpenKeyExA(parent, path, 0, KEY_READ | KEY_WRITE, &k);
    }
    // A failed ASSERT here leaves only this helper, not the calling test. The size counts the NUL:
    // "one" is stored as 4 bytes.
    void setString(HKEY k, const char* name, const std::string& text) {
        ASSERT_EQ(RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
    }
};

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
    HKEY a = create("Software\\Tarn\\Profiles");
    DWORD disposition = 0;
    HKEY b = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\tarn\\PROFILES", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &b, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    setString(a, "Value", "one");
    // The second write goes through the other handle and another spelling. It must replace the
    // data but keep the name, so index 0 below yields "Value" with "two" and index 1 yields
    // nothing.
    setString(b, "VALUE", "two");

    HKEY tarn = nullptr;
    ASSERT_EQ(open("software\\TARN", tarn), ERROR_SUCCESS);
    char name[260];
    DWORD cch = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(tarn, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Profiles");
    // The length is both input and output, so the full capacity is set again before each call that
    // reuses it.
    cch = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(tarn, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    char data[16];
    DWORD cb = sizeof data, type = 0;
    cch = sizeof name;
    ASSERT_EQ(RegEnumValueA(a, 0, name, &cch, nullptr, &type, reinterpret_cast<BYTE*>(data), &cb),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "Value");
    EXPECT_STREQ(data, "two");
    cch = sizeof name;
    EXPECT_EQ(RegEnumValueA(a, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    for (HKEY k : {a, b, tarn})
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_F(RegistryTest, SubKeysEnumerateSortedWithoutRegardToCase) {
    HKEY root = create("R");
    for (const char* n : {"beta", "Alpha", "gamma", "ALPHA2"})
        RegCloseKey(create(n, root));
    std::string seen;
    char name[260];
    for (DWORD i = 0;; ++i) {
        DWORD cch = sizeof name;
        if (RegEnumKeyExA(root, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        seen += std::string(name) + ",";
    }
    // Tells the two orders apart: by plain byte value ALPHA2 would come first, as 'L' sorts before
    // 'l'. Without case, "alpha" is a prefix of "alpha2" and comes first.
    EXPECT_EQ(seen, "Alpha,ALPHA2,beta,gamma,");
    RegCloseKey(root);
}

// One row of the buffer size table. The stream operator lets gtest print a readable name for a
// failing case instead of the raw bytes of the struct.
struct BufferCase {
    const char* name;
    std::size_t textLength; // characters before the NUL
    DWORD buffer;
    LONG expected;
    friend std::ostream& operator<<(std::ostream& os, const BufferCase& c) { return os << c.name; }
};

// The NUL needs room too, so a text fits when textLength + 1 <= buffer: 259 + 1 fills 260 exactly,
// while 260 + 1 = 261 is one byte too many.
const BufferCase kBufferCases[] = {
    {"fits_259_in_260", 259, 260, ERROR_SUCCESS},
    {"one_over_260", 260, 260, ERROR_MORE_DATA},
    {"fits_1023_in_1024", 1023, 1024, ERROR_SUCCESS},
    {"one_over_1024", 1024, 1024, ERROR_MORE_DATA},
    {"empty_text", 0, 260, ERROR_SUCCESS},
};

class RegistryBufferTest : public RegistryTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(RegistryBufferTest, QueryAnswersMoreDataWithTheNeededSize) {
    const BufferCase& c = GetParam();
    HKEY k = create("B");
    setString(k, nullptr, std::string(c.textLength, 'x'));
    // Filled with a byte other than NUL, so that the terminator has to come from the query. If it
    // were missing in the 259 case, strlen would run on to the string's own end and give 260.
    std::string buf(c.buffer, '\1');
    DWORD cb = c.buffer, type = 0;
    EXPECT_EQ(RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &cb),
              c.expected);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Holds for both outcomes: a buffer that is too small still gets the full size back, such as
    // 261 for a text of 260, so that a caller can allocate and ask again.
    EXPECT_EQ(cb, static_cast<DWORD>(c.textLength + 1));
    if (c.expected == ERROR_SUCCESS) {
        EXPECT_EQ(std::strlen(buf.c_str()), c.textLength);
    }
    // Without a data pointer the call only reports the size. That counts as success even though
    // the size passed in is 0.
    DWORD sizeOnly = 0;
    EXPECT_EQ(RegQueryValueExA(k, "", nullptr, nullptr, nullptr, &sizeOnly), ERROR_SUCCESS);
    EXPECT_EQ(sizeOnly, static_cast<DWORD>(c.textLength + 1));
    RegCloseKey(k);
}

// gtest accepts only letters, digits and underscores in these names and needs them to be unique,
// which new rows of the table must respect.
INSTANTIATE_TEST_SUITE_P(Limits, RegistryBufferTest, ::testing::ValuesIn(kBufferCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
    const char* name;
    std::string path;
    LONG expected;
    friend std::ostream& operator<<(std::ostream& os, const PathCase& c) { return os << c.name; }
};

// Each component between backslashes must be non-empty, at most 255 long, valid UTF-8 and without
// control characters. Quotes and brackets are allowed although the store's text format uses them
// as delimiters, which is why the test also reads the store back.
const PathCase kPathCases[] = {
    {"plain", "a\\b", ERROR_SUCCESS},
    {"empty_component", "a\\\\b", ERROR_INVALID_PARAMETER},
    {"leading_backslash", "\\a", ERROR_INVALID_PARAMETER},
    {"trailing_backslash", "a\\", ERROR_INVALID_PARAMETER},
    {"name_of_255", std::string(255, 'n'), ERROR_SUCCESS},
    {"name_of_256", std::string(256, 'n'), ERROR_INVALID_PARAMETER},
    {"control_character", "a\tb", ERROR_INVALID_PARAMETER},
    {"invalid_utf8", "a\xff", ERROR_INVALID_PARAMETER},
    {"quote_and_brackets", "a\"[b]", ERROR_SUCCESS},
};

class RegistryPathTest : public RegistryTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(RegistryPathTest, CreateChecksEveryComponent) {
    const PathCase& c = GetParam();
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              c.expected);
    // Rejected paths end here, as they give no handle to close.
    if (c.expected == ERROR_SUCCESS) {
        RegCloseKey(k);
        // And the store still reads back after the write.
        ASSERT_TRUE(readStore().ok());
        HKEY again = nullptr;
        EXPECT_EQ(open(c.path.c_str(), again), ERROR_SUCCESS);
        RegCloseKey(again);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RegistryPathTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, OpenNeverCreates) {
    HKEY k = nullptr;
    EXPECT_EQ(open("Missing\\Key", k), ERROR_FILE_NOT_FOUND);
    // Asks for the parent alone, to show that the failed open of the longer path did not leave
    // "Missing" behind.
    EXPECT_EQ(open("Missing", k), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, MissingValueAndWrongAccess) {
    HKEY k = create("V");
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExA(k, "nope", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(k, "nope"), ERROR_FILE_NOT_FOUND);
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "V", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    const BYTE one[] = {1, 0, 0, 0};
    // The right is checked per handle: the key was created with write access through k, yet this
    // handle was opened with KEY_READ only.
    EXPECT_EQ(RegSetValueExA(readOnly, "x", 0, REG_DWORD, one, 4), ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
    RegCloseKey(k);
    // The second close must be reported as an error, so a closed handle doesn't stay valid.
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, RecursiveDeleteAndHandlesOfDeletedKeys) {
    // Creates the missing parents P and Q on the way. The returned handle is that of R, the
    // deepest key, and it stays open while the tree above it is deleted.
    HKEY p = create("P\\Q\\R");
    setString(p, "v", "x");
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "P"), ERROR_ACCESS_DENIED); // has sub-keys
    EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "p"), ERROR_SUCCESS);
    HKEY k = nullptr;
    EXPECT_EQ(open("P", k), ERROR_FILE_NOT_FOUND);
    DWORD cb = 0;
    // A handle outlives its key: the calls below report ERROR_KEY_DELETED rather than
    // ERROR_FILE_NOT_FOUND or ERROR_INVALID_HANDLE, and the handle still has to be closed at the
    // end.
    EXPECT_EQ(RegQueryValueExA(p, "v", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
    const BYTE one[] = {1, 0, 0, 0};
    EXPECT_EQ(RegSetValueExA(p, "v", 0, REG_DWORD, one, 4), ERROR_KEY_DELETED);
    EXPECT_EQ(open("P", k), ERROR_FILE_NOT_FOUND); // the write above did not bring it back
    EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "P"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(p);
}

TEST_F(RegistryTest, ClassesRootIsAViewOfSoftwareClasses) {
    HKEY clsid = create("CLSID\\{X}", HKEY_CLASSES_ROOT);
    setString(clsid, nullptr, "Thing");
    RegCloseKey(clsid);
    HKEY k = nullptr;
    // Reads through the other path and in another case what was written under HKEY_CLASSES_ROOT.
    // The delete further down goes the opposite way, from the view to the underlying key.
    ASSERT_EQ(open("Software\\Classes\\clsid\\{x}", k), ERROR_SUCCESS);
    char buf[32];
    DWORD cb = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "Thing");
    RegCloseKey(k);
    EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID"), ERROR_SUCCESS);
    EXPECT_EQ(open("Software\\Classes\\CLSID", k), ERROR_FILE_NOT_FOUND);
    HKEY lm = nullptr;
    // Even read access is refused for this root, so the result is denied rather than not found.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &lm), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, TransactionWritesOnceOrNotAtAll) {
    // The tests compare with this starting count, so they don't depend on writes made earlier in
    // the process.
    const auto before = storeWriteCount();
    {
        Transaction tx;
        ASSERT_EQ(tx.status(), ERROR_SUCCESS);
        // Makes 50 keys with one value each. These 100 changes must leave the write count alone
        // until commit, which then adds exactly one.
        for (int i = 0; i < 50; ++i) {
            HKEY k = create(("T\\k" + std::to_string(i)).c_str());
            setString(k, "v", "x");
            RegCloseKey(k);
        }
        EXPECT_EQ(storeWriteCount(), before);
        EXPECT_EQ(tx.commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(storeWriteCount(), before + 1);
    {
        // This one ends its scope without commit. The delete is visible to calls inside the scope,
        // but afterwards T\k49, the last key of the loop, is there again and the count hasn't
        // moved.
        Transaction tx;
        EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "T"), ERROR_SUCCESS);
        HKEY k = nullptr;
        EXPECT_EQ(open("T", k), ERROR_FILE_NOT_FOUND); // seen inside
    }                                                  // dropped without commit
    HKEY k = nullptr;
    ASSERT_EQ(open("T\\k49", k), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(storeWriteCount(), before + 1);
}

TEST_F(RegistryTest, AStoreUpdateInsideATransactionJoinsIt) {
    const auto before = storeWriteCount();
    {
        Transaction tx;
        RegCloseKey(create("U"));
        // Goes through the store interface instead of the registry calls. It must neither write on
        // its own nor lose the key made just before, so both changes share the single write at
        // commit.
        ASSERT_TRUE(updateStore([](Key& hkcu) -> base::Status {
                        hkcu.child("U").setValue("v", REG_DWORD, std::string(4, '\1'));
                        return {};
                    }).ok());
        EXPECT_EQ(storeWriteCount(), before);
        EXPECT_EQ(tx.commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(storeWriteCount(), before + 1);
    HKEY k = nullptr;
    ASSERT_EQ(open("U", k), ERROR_SUCCESS);
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    RegCloseKey(k);
}

TEST_F(RegistryTest, TheClassesViewItselfCanBeOpenedBeforeItExists) {
    HKEY k = nullptr;
    // The null path stands for the view's root itself. Nothing in this test has made
    // Software\Classes before, so the call has to create it there.
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
        ERROR_SUCCESS);
    setString(k, "v", "x");
    RegCloseKey(k);
    HKEY classes = nullptr;
    EXPECT_EQ(open("Software\\Classes", classes), ERROR_SUCCESS);
    RegCloseKey(classes);
}

TEST_F(RegistryTest, AJoinedTransactionThatFailsFailsTheOuterOne) {
    {
        Transaction outer;
        RegCloseKey(create("J"));
        {
            // Joins the outer transaction and is dropped without commit. That spoils the whole:
            // the outer commit must fail, and J is lost although it was created outside this inner
            // scope.
            Transaction inner;
            RegCloseKey(create("J2"));
        }
        EXPECT_NE(outer.commit(), ERROR_SUCCESS);
    }
    HKEY k = nullptr;
    EXPECT_EQ(open("J", k), ERROR_FILE_NOT_FOUND);
}

} // namespace
