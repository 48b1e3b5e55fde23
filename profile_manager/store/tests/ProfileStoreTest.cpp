#include "StoreFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

// ---- delete guard ---------------------------------------------------------

struct DeleteCase {
    const char* name;
    const char* current; // null: no current profile
    const char* target;
    bool expected;
    friend std::ostream& operator<<(std::ostream& os, const DeleteCase& c) { return os << c.name; }
};

// Deleting needs a mark that names something else, compared without regard to case. A mark naming
// a missing profile is enough, but no mark at all blocks the delete.
const DeleteCase kDeleteCases[] = {
    {"another_profile_is_current", "A", "B", true},           {"it_is_the_current_one", "A", "A", false},
    {"it_is_the_current_one_in_other_case", "a", "A", false}, {"no_current_profile", nullptr, "B", false},
    {"current_names_a_missing_profile", "Gone", "B", true},   {"missing_profile", "A", "Nope", false},
};

class DeleteTest : public StoreFixture, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, DeletesOnlyWhileAnotherProfileIsCurrent) {
    const auto& c = GetParam();
    makeProfile("A");
    makeProfile("B");
    setCurrent(c.current);
    CProfileStore store(kRoot);
    EXPECT_EQ(store.DeleteProfile(c.target), c.expected);
    // A refused delete must leave the key in place. Nope is the exception: it never existed, so
    // its key is absent although the call fails.
    EXPECT_EQ(keyExists(profilePath(c.target)), !c.expected && std::strcmp(c.target, "Nope") != 0);
}

INSTANTIATE_TEST_SUITE_P(Guard, DeleteTest, ::testing::ValuesIn(kDeleteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- create ---------------------------------------------------------------

struct CreateCase {
    const char* name;
    const char* current;
    const char* profile;
    bool expected;
    bool oldValueSurvives; // "origin" of an existing profile of that name
    friend std::ostream& operator<<(std::ostream& os, const CreateCase& c) { return os << c.name; }
};

// Creating over an existing profile follows the delete rule: where the old one may not be deleted,
// the call fails and the old one stays whole. The name "a" counts as the current "A".
const CreateCase kCreateCases[] = {
    {"new_name", "A", "C", true, false},
    {"over_a_profile_that_may_go", "A", "B", true, false},
    {"over_the_current_profile", "A", "a", false, true},
    {"over_a_profile_while_none_is_current", nullptr, "B", false, true},
};

class CreateTest : public StoreFixture, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateTest, ReplacesOnlyWhatMayBeDeleted) {
    const auto& c = GetParam();
    makeProfile("A");
    makeProfile("B");
    setCurrent(c.current);
    CProfileStore store(kRoot);
    EXPECT_EQ(store.CreateProfile(c.profile, "fresh"), c.expected);
    EXPECT_TRUE(keyExists(profilePath(c.profile)));
    // A newly created profile has no origin value, so finding one shows that the old key was kept
    // rather than replaced.
    EXPECT_EQ(hasValue(profilePath(c.profile), "origin"), c.oldValueSurvives);
    std::string description;
    ASSERT_TRUE(store.GetDescription(c.profile, description));
    // Reads both ways: success must store the new description, and a refusal must not have touched
    // the old one.
    EXPECT_EQ(description == "fresh", c.expected);
}

INSTANTIATE_TEST_SUITE_P(Existing, CreateTest, ::testing::ValuesIn(kCreateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- copy -----------------------------------------------------------------

struct CopyCase {
    const char* name;
    const char* current;
    const char* target;
    bool merged; // the target's own value survives
    friend std::ostream& operator<<(std::ostream& os, const CopyCase& c) { return os << c.name; }
};

// Unlike creating, copying onto a profile that may not be deleted still succeeds: the source is
// merged into it. Only a target that may go is emptied first.
const CopyCase kCopyCases[] = {
    {"to_a_new_name", "A", "C", false},
    {"to_a_new_name_without_current", nullptr, "C", false},
    {"onto_a_profile_that_may_go", "A", "B", false},
    {"onto_the_current_profile_merges", "B", "B", true},
    {"onto_a_profile_while_none_is_current_merges", nullptr, "B", true},
};

class CopyTest : public StoreFixture, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyTest, CopiesEverythingAndReplacesOrMerges) {
    const auto& c = GetParam();
    makeProfile("A");
    makeProfile("B");
    // This value has no counterpart in A, so it survives a merge and disappears in a replacement.
    setString(profilePath("B"), "only in B", "b");
    setCurrent(c.current);
    CProfileStore store(kRoot);
    ASSERT_TRUE(store.CopyProfile("A", c.target, "copied"));
    std::string text;
    ASSERT_TRUE(hasValue(profilePath(c.target), "origin", &text));
    // Even in a merge the source wins for values that both profiles have.
    EXPECT_EQ(text, "A");
    ASSERT_TRUE(hasValue(profilePath(c.target) + "\\Sub", "deep", &text));
    EXPECT_EQ(text, "A deep");
    EXPECT_EQ(hasValue(profilePath(c.target), "only in B"), c.merged);
    ASSERT_TRUE(store.GetDescription(c.target, text));
    EXPECT_EQ(text, "copied");
    ASSERT_TRUE(store.GetDescription("A", text));
    // The new description belongs to the copy only; the source must keep its own.
    EXPECT_EQ(text, "about A");
    EXPECT_TRUE(tempFolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(Targets, CopyTest, ::testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFixture, AFailedImportLeavesTheTargetAsItWas) {
    makeProfile("A");
    makeProfile("B");
    setCurrent("A");
    // The script passes an export (/e) on to the real program and fails everything else, so the
    // copy gets as far as the import. B could be replaced here, since A is current, yet its
    // removal must not last once the import fails.
    fakeRegedit("if [ \"$2\" = /e ]; then exec \"$REAL\" \"$@\"; fi\nexit 1");
    CProfileStore store(kRoot);
    EXPECT_FALSE(store.CopyProfile("A", "B", nullptr));
    std::string text;
    ASSERT_TRUE(hasValue(profilePath("B"), "origin", &text));
    EXPECT_EQ(text, "B");
    EXPECT_TRUE(tempFolderEmpty());
}

TEST_F(StoreFixture, AnExportThatWroteNothingIsNoCopy) {
    makeProfile("A");
    makeProfile("B");
    setCurrent("A");
    // The export reports success without writing a file. An exit code of 0 is therefore not
    // enough: the copy must notice the missing content before it creates C or removes B.
    fakeRegedit("if [ \"$2\" = /e ]; then exit 0; fi\nexec \"$REAL\" \"$@\"");
    CProfileStore store(kRoot);
    EXPECT_FALSE(store.CopyProfile("A", "C", nullptr));
    EXPECT_FALSE(keyExists(profilePath("C")));
    EXPECT_FALSE(store.CopyProfile("A", "B", nullptr));
    EXPECT_TRUE(hasValue(profilePath("B"), "origin"));
    EXPECT_TRUE(tempFolderEmpty());
}

TEST_F(StoreFixture, RegeditThatCannotStartIsShownAsASystemError) {
    makeProfile("A");
    // With no usable folder in PATH the program cannot be found. This comes after the profile is
    // made and affects the two calls below.
    setenv("PATH", "/nonexistent-folder", 1);
    CProfileStore store(kRoot);
    EXPECT_FALSE(store.ExportProfile("A", (m_home.root() / "a.arg").string()));
    EXPECT_FALSE(store.CopyProfile("A", "C", nullptr));
    // One message for each call: the copy stops at its failed export and does not go on to report
    // a failed import as well.
    ASSERT_EQ(m_errors.size(), 2u);
    EXPECT_EQ(m_errors[0], "The system cannot find the file specified.\r\n");
    EXPECT_EQ(m_captions[0], "Roamset");
    EXPECT_TRUE(tempFolderEmpty());
}

TEST_F(StoreFixture, PathsAndNamesWithQuotesNeverReachRegedit) {
    makeProfile("A");
    setString(profilePath("Bad\"Name"), "v", "x");
    setCurrent("A");
    // The script notes each start in the file ran and then does the real work. A missing file at
    // the end proves that the program was never started, not merely that it failed.
    fakeRegedit("echo \"$@\" >> \"$HOME/ran\"; exec \"$REAL\" \"$@\"");
    CProfileStore store(kRoot);
    EXPECT_FALSE(store.ExportProfile("A", (m_home.root() / "a\"b.arg").string()));
    EXPECT_FALSE(store.ExportProfile("Bad\"Name", (m_home.root() / "ok.arg").string()));
    // A line break in a name is refused just like a quote.
    EXPECT_FALSE(store.CopyProfile("A", "New\nLine", nullptr));
    EXPECT_FALSE(store.ImportFile((m_home.root() / "x\".arg").string()));
    EXPECT_FALSE(std::filesystem::exists(m_home.root() / "home" / "ran"))
        << readBytes(m_home.root() / "home" / "ran");
    EXPECT_TRUE(tempFolderEmpty());
}

// ---- rename ---------------------------------------------------------------

struct RenameCase {
    const char* name;
    const char* current;
    const char* from;
    const char* to;
    bool expected;
    // Also true when only the letter case changes, because looking up the old name then finds the
    // renamed key.
    bool oldRemains;
    const char* currentAfter; // null: none
    const char* spelling;     // the key's name afterwards
    friend std::ostream& operator<<(std::ostream& os, const RenameCase& c) { return os << c.name; }
};

// A rename behaves like a copy followed by a delete, and the mark moves along if it named the old
// profile. With no current profile the delete is refused, so the call returns false and both names
// remain. A change of letter case alone needs no such permission and works without a mark.
const RenameCase kRenameCases[] = {
    {"while_another_is_current", "B", "A", "C", true, false, "B", "C"},
    {"the_current_profile_moves_the_mark", "A", "A", "C", true, false, "C", "C"},
    {"the_current_profile_in_other_case", "a", "A", "C", true, false, "C", "C"},
    {"while_none_is_current_leaves_both", nullptr, "A", "C", false, true, nullptr, "C"},
    {"letter_case_only_keeps_the_profile", "B", "A", "a", true, true, "B", "a"},
    {"letter_case_only_of_the_current_one", "A", "A", "a", true, true, "a", "a"},
    {"letter_case_only_without_current", nullptr, "A", "a", true, true, nullptr, "a"},
    {"same_name", "B", "A", "A", true, true, "B", "A"},
};

class RenameTest : public StoreFixture, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameTest, MovesTheProfile) {
    const auto& c = GetParam();
    makeProfile("A");
    makeProfile("B");
    setCurrent(c.current);
    CProfileStore store(kRoot);
    EXPECT_EQ(store.RenameProfile(c.from, c.to, "renamed"), c.expected);
    std::string text;
    ASSERT_TRUE(hasValue(profilePath(c.to), "origin", &text));
    EXPECT_EQ(text, "A");
    EXPECT_TRUE(hasValue(profilePath(c.to) + "\\Sub", "deep"));
    EXPECT_EQ(keyExists(profilePath(c.from)), c.oldRemains);
    ASSERT_TRUE(store.GetDescription(c.to, text));
    EXPECT_EQ(text, "renamed");
    std::string current;
    EXPECT_EQ(store.GetCurrentProfile(current), c.currentAfter != nullptr);
    if (c.currentAfter) {
        EXPECT_EQ(current, c.currentAfter);
    }
    // Key lookups ignore case, so only the listed names can show whether A was really respelled as
    // a.
    std::vector<std::string> names;
    ASSERT_TRUE(store.EnumerateProfiles(names));
    EXPECT_NE(std::find(names.begin(), names.end(), c.spelling), names.end());
    EXPECT_TRUE(tempFolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(Names, RenameTest, ::testing::ValuesIn(kRenameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- import as ------------------------------------------------------------

TEST_F(StoreFixture, ImportAsBringsAnExportedProfileUnderANewName) {
    makeProfile("A");
    setCurrent("A");
    CProfileStore store(kRoot);
    const std::string file = (m_home.root() / "a.arg").string();
    ASSERT_TRUE(store.ExportProfile("A", file));
    // The exported file starts with the UTF-16 little-endian mark, so the import below covers that
    // encoding, while rewritten files are 8-bit text.
    EXPECT_EQ(readBytes(file).substr(0, 2), "\xFF\xFE");
    ASSERT_TRUE(store.ImportProfileAs(file, "Imported"));
    std::string text;
    ASSERT_TRUE(hasValue(profilePath("Imported") + "\\Sub", "deep", &text));
    EXPECT_EQ(text, "A deep");
    ASSERT_TRUE(store.GetDescription("Imported", text));
    EXPECT_EQ(text, "about A");
    EXPECT_TRUE(tempFolderEmpty());
}

struct ImportCase {
    const char* name;
    std::string file; // 8-bit text; {root} stands for the store's root
    bool utf16;
    bool expected;
    friend std::ostream& operator<<(std::ostream& os, const ImportCase& c) { return os << c.name; }
};

const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// A file is accepted only if all its key lines lie in the one profile found first, under this
// store's root in exact case. A single line outside refuses the whole file, even one that deletes
// a key or names another hive. PX is outside P, as a shared beginning without a following
// backslash does not count.
const ImportCase kImportCases[] = {
    {"ansi_file", kHeader + "[HKEY_CURRENT_USER\\{root}\\P]\r\n@=\"d\"\r\n\"v\"=\"x\"\r\n", false, true},
    {"utf16_file", kHeader + "[HKEY_CURRENT_USER\\{root}\\P]\r\n@=\"d\"\r\n\"v\"=\"é\"\r\n", true, true},
    {"another_root", kHeader + "[HKEY_CURRENT_USER\\Software\\Other\\Profiles\\P]\r\n\"v\"=\"x\"\r\n", false,
     false},
    {"root_in_other_case",
     kHeader + "[HKEY_CURRENT_USER\\software\\test\\r1\\profiles\\P]\r\n\"v\"=\"x\"\r\n", false, false},
    {"a_second_profile_inside",
     kHeader + "[HKEY_CURRENT_USER\\{root}\\P]\r\n\"v\"=\"x\"\r\n\r\n[HKEY_CURRENT_USER\\{root}\\Victim]"
               "\r\n\"v\"=\"y\"\r\n",
     false, false},
    {"a_foreign_key",
     kHeader + "[HKEY_CURRENT_USER\\{root}\\P]\r\n\"v\"=\"x\"\r\n[HKEY_CURRENT_USER\\Software\\Run]\r\n",
     false, false},
    {"a_deletion_elsewhere",
     kHeader + "[HKEY_CURRENT_USER\\{root}\\P]\r\n[-HKEY_CURRENT_USER\\{root}\\Victim]\r\n", false, false},
    {"a_sibling_with_the_name_as_prefix",
     kHeader + "[HKEY_CURRENT_USER\\{root}\\P]\r\n\"v\"=\"x\"\r\n[HKEY_CURRENT_USER\\{root}\\PX]\r\n", false,
     false},
    {"classes_root", kHeader + "[HKEY_CURRENT_USER\\{root}\\P]\r\n[HKEY_CLASSES_ROOT\\.arg]\r\n", false,
     false},
};

class ImportTest : public StoreFixture, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportTest, ImportsOnlyTheOneProfile) {
    const auto& c = GetParam();
    makeProfile("Victim");
    setCurrent("Victim");
    // Taken after the setup, so that any later difference comes from the import.
    const std::string before = readBytes(registry::storeFile());
    std::string text = c.file;
    for (std::size_t at; (at = text.find("{root}")) != std::string::npos;)
        text.replace(at, 6, kRoot);
    const auto file = m_home.root() / "in.arg";
    writeBytes(file, c.utf16 ? utf16(text) : text);
    CProfileStore store(kRoot);
    EXPECT_EQ(store.ImportProfileAs(file.string(), "New"), c.expected);
    if (c.expected) {
        EXPECT_TRUE(hasValue(profilePath("New"), "v"));
        std::string description;
        ASSERT_TRUE(store.GetDescription("New", description));
        EXPECT_EQ(description, "d");
    } else {
        // Comparing the whole registry file also catches a half-made New, a changed Victim or a
        // foreign key, without having to look for each.
        EXPECT_EQ(readBytes(registry::storeFile()), before);
    }
    EXPECT_TRUE(tempFolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, ImportTest, ::testing::ValuesIn(kImportCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFixture, DescriptionsSurviveExportAndImportUnchanged) {
    makeProfile("A");
    setCurrent("A");
    // Each part can trip the parser: backslashes and quotes need escapes, the line break spans two
    // lines, the last line begins like a key line, and the final backslash stands right before the
    // closing quote.
    const std::string description = "C:\\dir\\ \"quoted\" \\\\server\r\nsecond line\r\n[bracketed]\\";
    CProfileStore store(kRoot);
    ASSERT_TRUE(store.SetDescription("A", description.c_str()));
    const std::string file = (m_home.root() / "a.arg").string();
    // A mistake in escaping may add or lose a character on each trip; repeating export and import
    // onto the same profile makes it add up.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(store.ExportProfile("A", file));
        std::string name, parsed;
        ASSERT_TRUE(store.ParseProfileFile(file, name, parsed));
        EXPECT_EQ(name, "A");
        EXPECT_EQ(parsed, description);
        ASSERT_TRUE(store.ImportProfileAs(file, "A"));
        std::string text;
        ASSERT_TRUE(store.GetDescription("A", text));
        EXPECT_EQ(text, description);
    }
}

TEST_F(StoreFixture, AProfileOfMostlyChineseTextCopiesRenamesAndImports) {
    // 416 characters: the export's statistics look like 8-bit text.
    std::string description;
    for (int i = 0; i < 416; ++i)
        description += "\xE4\xB8\xAD";
    makeProfile("A");
    makeProfile("Current");
    setCurrent("Current");
    CProfileStore store(kRoot);
    ASSERT_TRUE(store.SetDescription("A", description.c_str()));
    ASSERT_TRUE(store.CopyProfile("A", "B", nullptr));
    ASSERT_TRUE(store.RenameProfile("B", "C", nullptr));
    const std::string file = (m_home.root() / "c.arg").string();
    ASSERT_TRUE(store.ExportProfile("C", file));
    std::string name, parsed;
    ASSERT_TRUE(store.ParseProfileFile(file, name, parsed));
    EXPECT_EQ(name, "C");
    ASSERT_TRUE(store.ImportProfileAs(file, "D"));
    EXPECT_TRUE(parsed == description);
    for (const char* profile : {"C", "D"}) {
        // Longer than the description's read buffer: read it whole.
        std::string text;
        ASSERT_TRUE(hasValue(profilePath(profile), nullptr, &text)) << profile;
        EXPECT_TRUE(text == description) << profile;
        EXPECT_TRUE(hasValue(profilePath(profile) + "\\Sub", "deep")) << profile;
    }
    EXPECT_FALSE(keyExists(profilePath("B")));
    EXPECT_TRUE(tempFolderEmpty());
}

// ---- small operations -----------------------------------------------------

TEST_F(StoreFixture, AnEmptyRootFailsEverything) {
    CProfileStore store("");
    EXPECT_EQ(store.GetRoot(), "");
    // Starts with an entry, so the check below proves that a failed enumeration empties the list.
    std::vector<std::string> names{"stale"};
    EXPECT_FALSE(store.EnumerateProfiles(names));
    EXPECT_TRUE(names.empty());
    std::string text;
    EXPECT_FALSE(store.GetCurrentProfile(text));
    EXPECT_FALSE(store.CreateProfile("A", nullptr));
    EXPECT_FALSE(store.ProfileExists("A"));
    EXPECT_FALSE(store.RootExists());
    EXPECT_FALSE(store.ImportProfileAs("x", "A"));
    EXPECT_FALSE(store.ParseProfileFile("x", text, text));
}

TEST_F(StoreFixture, OnlyProfileOperationsCreateAMissingRoot) {
    RegCloseKey(key(kRoot));
    CProfileStore store(kRoot);
    ASSERT_EQ(store.GetRoot(), kRoot);
    // The root is removed behind the store's back; the store keeps its path and has to cope with
    // the missing key.
    EXPECT_EQ(registry::RegDeleteTreeA(registry::HKEY_CURRENT_USER, kRoot), registry::ERROR_SUCCESS);
    EXPECT_FALSE(store.RootExists());
    EXPECT_FALSE(store.SetRoot(kRoot));
    // Neither asking for the root nor setting it may create the key. Enumerating, below, does
    // create it and then succeeds with an empty list.
    EXPECT_FALSE(keyExists(kRoot));
    std::vector<std::string> names;
    EXPECT_TRUE(store.EnumerateProfiles(names));
    EXPECT_TRUE(store.RootExists());
    EXPECT_FALSE(store.SetRoot("Software\\Missing"));
    // A refused root leaves the previous one in force.
    EXPECT_EQ(store.GetRoot(), kRoot);
}

TEST_F(StoreFixture, ProfilesEnumerateInTheRegistrysOrder) {
    // Made out of order on purpose, so the expected list cannot be the order of creation.
    for (const char* n : {"beta", "Alpha", "gamma"})
        makeProfile(n);
    CProfileStore store(kRoot);
    std::vector<std::string> names;
    ASSERT_TRUE(store.EnumerateProfiles(names));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_TRUE(store.ProfileExists("ALPHA"));
}

struct LimitCase {
    const char* name;
    bool description; // else the current-profile mark
    std::size_t length;
    bool reads;
    friend std::ostream& operator<<(std::ostream& os, const LimitCase& c) { return os << c.name; }
};

// The terminating zero takes one byte of the buffer: 259 characters fill 260 bytes and 1023 fill
// 1024, and one more does not fit. An empty mark counts as no current profile.
const LimitCase kLimits[] = {
    {"current_259", false, 259, true},       {"current_260", false, 260, false},
    {"current_empty", false, 0, false},      {"description_1023", true, 1023, true},
    {"description_1024", true, 1024, false},
};

class LimitTest : public StoreFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTest, BuffersEndExactly) {
    const auto& c = GetParam();
    makeProfile("A");
    const std::string text(c.length, 'n');
    CProfileStore store(kRoot);
    std::string got = "stale";
    if (c.description) {
        setString(profilePath("A"), nullptr, text);
        ASSERT_TRUE(store.GetDescription("A", got));
        // A description that is too long still reports success but comes back empty, whereas an
        // oversized mark makes the call fail.
        EXPECT_EQ(got, c.reads ? text : "");
    } else {
        setString(kRoot, nullptr, text);
        EXPECT_EQ(store.GetCurrentProfile(got), c.reads);
        if (c.reads) {
            EXPECT_EQ(got, text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Buffers, LimitTest, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFixture, ACurrentMarkThatIsNoStringIsNone) {
    makeProfile("A");
    registry::HKEY k = key(kRoot);
    // Four bytes, the size of a REG_DWORD. The value exists but has the wrong type, which must
    // count as no mark.
    const registry::BYTE one[] = {1, 0, 0, 0};
    registry::RegSetValueExA(k, nullptr, 0, registry::REG_DWORD, one, 4);
    registry::RegCloseKey(k);
    CProfileStore store(kRoot);
    std::string name;
    EXPECT_FALSE(store.GetCurrentProfile(name));
    EXPECT_FALSE(store.SetCurrentProfile("Missing"));
    EXPECT_TRUE(store.SetCurrentProfile("a"));
    ASSERT_TRUE(store.GetCurrentProfile(name));
    // The profile must exist, but the mark keeps the spelling it was given: "a" is stored although
    // the key is named A.
    EXPECT_EQ(name, "a");
}

TEST_F(StoreFixture, TempFilesAreNamedAndMadeAtOnce) {
    CProfileStore store(kRoot);
    std::string a, b;
    // Both files stay on disk, so the second call has to find another name.
    ASSERT_TRUE(store.MakeTempFile(a));
    ASSERT_TRUE(store.MakeTempFile(b));
    EXPECT_NE(a, b);
    EXPECT_EQ(std::filesystem::path(a).parent_path(), m_home.tmp());
    EXPECT_EQ(std::filesystem::path(a).filename().string().substr(0, 3), "prf");
    EXPECT_TRUE(std::filesystem::exists(a));
    // Set after the store was built and used, so this also shows that the folder is looked up on
    // each call and not remembered.
    setenv("TMPDIR", (m_home.root() / "gone").c_str(), 1);
    EXPECT_FALSE(store.MakeTempFile(a));
}

TEST_F(StoreFixture, TempFilesOfKilledRunsAreRemovedAndOthersKept) {
    CProfileStore store(kRoot);
    std::string mine;
    ASSERT_TRUE(store.MakeTempFile(mine));
    EXPECT_EQ(std::filesystem::status(mine).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A process that has ended, as a killed run has.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const auto dead = m_home.tmp() / ("prf" + std::to_string(child) + "-aB3dE9.tmp");
    const auto running = m_home.tmp() / ("prf" + std::to_string(::getppid()) + "-aB3dE9.tmp");
    const auto foreign = m_home.tmp() / "prfaB3dE9.tmp"; // not named by a run of ours
    for (const auto& p : {dead, running, foreign})
        std::ofstream(p) << "x";
    RemoveStaleTempFiles();
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(foreign));
    EXPECT_TRUE(std::filesystem::exists(mine));
}

TEST_F(StoreFixture, SystemErrorsWithoutTextSayTheyHaveNone) {
    // The prefix is joined as it stands, with its trailing spaces; a null prefix adds nothing.
    ShowSystemError(2, "Brennox.exe :  ");
    ShowSystemError(999999, nullptr);
    ASSERT_EQ(m_errors.size(), 2u);
    EXPECT_EQ(m_errors[0], "Brennox.exe :  The system cannot find the file specified.\r\n");
    EXPECT_EQ(m_errors[1], "\n<No system message defined>");
    EXPECT_EQ(m_captions[1], "Roamset");
}

} // namespace

namespace {

struct MergeCase {
    const char* name;
    const char* current;
    friend std::ostream& operator<<(std::ostream& os, const MergeCase& c) { return os << c.name; }
};

// The same outcome is expected for all three marks, because importing under a name does not depend
// on the delete rule.
const MergeCase kMergeCases[] = {
    {"with_another_current_profile", "A"},
    {"with_the_target_current", "B"},
    {"without_a_current_profile", nullptr},
};

class ImportMergeTest : public StoreFixture, public ::testing::WithParamInterface<MergeCase> {};

// Copying A to B while A is current would replace B. Importing a file as B never empties it first:
// values from the file win, and the others stay.
TEST_P(ImportMergeTest, ImportAsMergesIntoAnExistingProfile) {
    makeProfile("A");
    makeProfile("B");
    setString(profilePath("B"), "only in B", "b");
    setCurrent(GetParam().current);
    CProfileStore store(kRoot);
    const std::string file = (m_home.root() / "a.arg").string();
    ASSERT_TRUE(store.ExportProfile("A", file));
    ASSERT_TRUE(store.ImportProfileAs(file, "B"));
    std::string text;
    ASSERT_TRUE(hasValue(profilePath("B"), "origin", &text));
    EXPECT_EQ(text, "A");
    EXPECT_TRUE(hasValue(profilePath("B"), "only in B"));
    std::string current;
    // The import must neither set a mark where there was none nor remove an existing one.
    EXPECT_EQ(store.GetCurrentProfile(current), GetParam().current != nullptr);
    EXPECT_TRUE(tempFolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(Current, ImportMergeTest, ::testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
