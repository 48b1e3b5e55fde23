/*
 * Checks how typed root names become full registry paths and short forms, and how the list of
 * recent roots is loaded and saved. The path cases run from a table, each in a fresh fixture where
 * the same keys are created first, so rows differ only in the typed text. The history tests write
 * values through the fixture's registry helpers and compare what loading and saving make of them.
 */
#include "StoreFixture.h"

#include "roamset/RootHistory.h"

namespace {

struct RootCase {
    const char* name;
    const char* typed;
    bool ok;
    const char* normalized;
    const char* shortForm;
    friend std::ostream& operator<<(std::ostream& os, const RootCase& c) { return os << c.name; }
};

// Prefix "Software\Test\", suffix "\Profiles" (the fixture's strings).
const RootCase kRootCases[] = {
    {"middle_part", "R1", true, "Software\\Test\\R1\\Profiles", "R1"},
    {"forward_slashes_and_ends", "/A/B/", true, "Software\\Test\\A\\B\\Profiles", "A\\B"},
    {"blanks_then_backslashes", " \t\\\\A\\B\\\\  ", true, "Software\\Test\\A\\B\\Profiles", "A\\B"},
    {"other_letter_case_opens", "a/b", true, "Software\\Test\\a\\b\\Profiles", "a\\b"},
    {"prefix_and_suffix_kept_once", "SOFTWARE\\test\\R1\\profiles", true, "SOFTWARE\\test\\R1\\profiles",
     "R1"},
    {"overlapping_prefix_and_suffix", "Software\\Test\\Profiles", true, "Software\\Test\\Profiles", ""},
    {"missing_key", "Nothing", false, "", ""},
    {"empty", "", false, "", ""},
    {"only_slashes", "///", false, "", ""},
};

class RootPathTest : public StoreFixture, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootPathTest, NormalizesAndShortens) {
    const auto& c = GetParam();
    // Normalizing succeeds only for keys that exist, so these must come first; the "a/b" row opens
    // the A\B key and keeps its typed letter case.
    for (const char* k : {"Software\\Test\\R1\\Profiles", "Software\\Test\\A\\B\\Profiles"})
        registry::RegCloseKey(key(k));
    // Prefix and suffix share one backslash here, which leaves nothing between them: the call
    // succeeds with an empty short form.
    registry::RegCloseKey(key("Software\\Test\\Profiles"));
    // The old text proves that a failed call clears the output instead of leaving it untouched.
    std::string out = "stale";
    EXPECT_EQ(NormalizeRoot(c.typed, out), c.ok);
    EXPECT_EQ(out, c.normalized);
    out = "stale";
    EXPECT_EQ(ShortRoot(c.typed, out), c.ok);
    EXPECT_EQ(out, c.shortForm);
    EXPECT_FALSE(keyExists("Software\\Test\\Nothing\\Profiles")); // never created
}

INSTANTIATE_TEST_SUITE_P(Forms, RootPathTest, ::testing::ValuesIn(kRootCases),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr const char* kHistory = "Software\\Test\\Settings\\History";

TEST_F(StoreFixture, HistoryReadsUpToTheFirstGap) {
    std::vector<std::string> roots{"stale"};
    LoadRootHistory(roots);
    EXPECT_TRUE(roots.empty());
    setString(kHistory, "Key0", "first");
    setString(kHistory, "Key1", "second");
    // With Key2 absent, reading stops after Key1 and never reaches this entry.
    setString(kHistory, "Key3", "fourth");
    LoadRootHistory(roots);
    EXPECT_EQ(roots, (std::vector<std::string>{"first", "second"}));
    // With its terminator this takes 261 bytes; an entry that long ends the list just as a gap
    // does.
    setString(kHistory, "Key1", std::string(260, 'x'));
    LoadRootHistory(roots);
    EXPECT_EQ(roots, (std::vector<std::string>{"first"}));
}

TEST_F(StoreFixture, SavingReplacesTheWholeHistoryInOneWrite) {
    setString(kHistory, "Key0", "old");
    setString(kHistory, "Key5", "older");
    setString(std::string(kHistory) + "\\Junk", "v", "x");
    setString("Software\\Test\\Settings", "Other", "kept");
    // Taken after the setup writes, so the difference counts the save alone.
    const auto writes = registry::storeWriteCount();
    SaveRootHistory({"a", "b", "c"});
    EXPECT_EQ(registry::storeWriteCount(), writes + 1);
    std::vector<std::string> roots;
    LoadRootHistory(roots);
    EXPECT_EQ(roots, (std::vector<std::string>{"a", "b", "c"}));
    // Loading would stop at the gap before Key5, so its removal has to be checked directly.
    EXPECT_FALSE(hasValue(kHistory, "Key5"));
    EXPECT_FALSE(keyExists(std::string(kHistory) + "\\Junk"));
    EXPECT_TRUE(hasValue("Software\\Test\\Settings", "Other"));
}

} // namespace
