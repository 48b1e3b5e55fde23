#include "AppFixture.h"
#include "roamset/CSettingDlg.h"
#include "roamset/Resource.h"
#include "ui/CHyperLink.h"
#include "ui/CListCtrl.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <thread>

namespace roamset_test {
namespace {

using Names = std::vector<std::string>;

// The order expected ignores letter case: a plain byte comparison would put "Plot" and "Work"
// before "alpha". The first entry is selected at the start even though "Work" is current, so
// selection and current mark are separate things. The root label drops "Software\" in front and
// "\Profiles" behind, and adds the current profile on a second line.
TEST_F(AppFixture, OpensWithTheProfilesInRegistryOrderAndShowsRootAndDescription) {
    makeProfiles(kBrennoxRoot, {"Work", "alpha", "Plot"}, "Work");
    open(kBrennoxRoot);
    EXPECT_EQ(m_dlg->GetWindowText(), "Roamset");
    EXPECT_EQ(listItems(), (Names{"alpha", "Plot", "Work"}));
    EXPECT_EQ(selected(), "alpha");
    EXPECT_EQ(text(IDC_ROOT), "Profiles root: Tarnwick\\IntelliCAD 8.1\nWork");
    EXPECT_EQ(text(IDC_DESCRIPTION), "About alpha");
    select(2);
    EXPECT_EQ(text(IDC_DESCRIPTION), "About Work");
}

// One row of the enabling table: the registry state to build, and which buttons must then be
// usable. The stream operator makes a failing case print its name instead of its raw bytes.
struct EnableCase {
    const char* name;
    const char* root;
    Names profiles;
    bool profileButtons; // 1003 to 1007
    bool import;
    bool startHost;
    friend std::ostream& operator<<(std::ostream& os, const EnableCase& c) { return os << c.name; }
};

class ButtonEnabling : public AppFixture, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(ButtonEnabling, FollowsRootSelectionAndHost) {
    const EnableCase& c = GetParam();
    // Tells an empty root from a missing one. With no profiles, the key is still created for
    // kOtherRoot, so Import has a place to write to; the "Software\Missing" row skips the call and
    // its root key stays absent.
    if (!c.profiles.empty() || std::string(c.root) == kOtherRoot)
        makeProfiles(c.root, c.profiles);
    open(c.root);
    // Relies on the ids from IDC_SET_CURRENT to IDC_EXPORT being consecutive and belonging to
    // buttons that need a selected profile. A control given an id inside that range would be
    // checked here too.
    for (int id = IDC_SET_CURRENT; id <= IDC_EXPORT; ++id)
        EXPECT_EQ(enabled(id), c.profileButtons) << "button " << id;
    EXPECT_EQ(enabled(IDC_IMPORT), c.import);
    EXPECT_EQ(enabled(IDC_START_HOST), c.startHost);
    EXPECT_TRUE(enabled(IDC_NEW));
    EXPECT_TRUE(enabled(IDC_SETTINGS));
}

// Three conditions are kept apart by these rows: the profile buttons need a selected profile,
// Import needs the root key to exist, and Start needs a profile under a root of a known host. The
// third row has a profile but no known host, so Start alone is off.
const EnableCase kEnableCases[] = {
    {"intellicad_root_with_profiles", kBrennoxRoot, {"A"}, true, true, true},
    {"autocad_root_with_profiles", kAcadRoot, {"A"}, true, true, true},
    {"other_root_keeps_start_disabled", kOtherRoot, {"A"}, true, true, false},
    {"empty_root_only_imports", kOtherRoot, {}, false, true, false},
    {"missing_root_disables_all", "Software\\Missing\\Profiles", {}, false, false, false},
};
// The generator turns the row's name into the test's suffix. GoogleTest accepts letters, digits
// and underscores there and wants the names unique, so a new row has to follow that.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonEnabling, ::testing::ValuesIn(kEnableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The current mark is the default value of the root key, which is why it is read with a null value
// name. The label must follow at once, without the dialog being opened again.
TEST_F(AppFixture, SetCurrentMarksTheSelectedProfile) {
    makeProfiles(kBrennoxRoot, {"A", "B"}, "A");
    open(kBrennoxRoot);
    select(1);
    ui_testing::click(*m_dlg, IDC_SET_CURRENT);
    EXPECT_EQ(getString(kBrennoxRoot, nullptr), "B");
    EXPECT_EQ(text(IDC_ROOT), "Profiles root: Tarnwick\\IntelliCAD 8.1\nB");
}

// The description is typed with a bare line feed but stored with CR LF, as the default value of
// the profile's own key. The new entry goes to the end of the list.
TEST_F(AppFixture, NewAppendsTheProfileWithItsDescription) {
    makeProfiles(kBrennoxRoot, {"A"}, "A");
    open(kBrennoxRoot);
    ui_testing::AllowModalRuns allow;
    std::string title;
    answerName({{"Night shift", "Two\nlines"}}, &title);
    ui_testing::click(*m_dlg, IDC_NEW);
    EXPECT_EQ(title, "New profile");
    EXPECT_EQ(listItems(), (Names{"A", "Night shift"}));
    EXPECT_EQ(getString(std::string(kBrennoxRoot) + "\\Night shift", nullptr), "Two\r\nlines");
    EXPECT_TRUE(messageTexts().empty());
}

// One attempt to create a profile under a name already taken. The answers and the expected
// messages run in parallel: the first answer closes the first box, and so on.
struct NewCase {
    const char* name;
    const char* typed;
    std::vector<int> answers; // to the message boxes, in order
    Names messages;
    Names listAfter;
    bool replaced; // the old profile's data are gone
    friend std::ostream& operator<<(std::ostream& os, const NewCase& c) { return os << c.name; }
};

class NewOverExisting : public AppFixture, public ::testing::WithParamInterface<NewCase> {};

// Names are matched without regard to letter case, so "cur" hits the current profile "Cur" and
// "OLD" hits "Old". The current profile is refused outright, with one message and no question;
// another profile is replaced only after Yes.
TEST_P(NewOverExisting, AsksOrRefusesAsTheCurrentMarkAllows) {
    const NewCase& c = GetParam();
    makeProfiles(kBrennoxRoot, {"Cur", "Old"}, "Cur");
    open(kBrennoxRoot);
    ui_testing::AllowModalRuns allow;
    for (int a : c.answers)
        script().answerMessage(a);
    answerName({{c.typed}});
    ui_testing::click(*m_dlg, IDC_NEW);
    EXPECT_EQ(messageTexts(), c.messages);
    EXPECT_EQ(listItems(), c.listAfter);
    // makeProfiles gives the old profile a "Data" value, and a newly created profile has none. A
    // missing value therefore proves the old contents were removed, not just that the key was
    // given a new spelling. In the "cur" row the path still finds the data of "Cur", since key
    // lookup ignores case.
    const bool dataGone = !getString(std::string(kBrennoxRoot) + "\\" + c.typed + "\\General", "Data");
    EXPECT_EQ(dataGone, c.replaced);
}

// After Yes the list shows "OLD", the spelling just typed, in place of "Old". After No both the
// spelling and the data stay as they were.
const NewCase kNewCases[] = {
    {"current_profile_is_refused_before_any_question",
     "cur",
     {IDOK},
     {"The current profile can't be removed or replaced, and a profile can only be deleted or renamed while "
      "another "
      "profile is current."},
     {"Cur", "Old"},
     false},
    {"other_profile_replaced_on_yes",
     "OLD",
     {IDYES},
     {"A profile named \"OLD\" already exists.\nDo you want to overwrite it?"},
     {"Cur", "OLD"},
     true},
    {"other_profile_kept_on_no",
     "Old",
     {IDNO},
     {"A profile named \"Old\" already exists.\nDo you want to overwrite it?"},
     {"Cur", "Old"},
     false},
};
INSTANTIATE_TEST_SUITE_P(Cases, NewOverExisting, ::testing::ValuesIn(kNewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The name field starts empty, so a copy never proposes the name of its source. "Data" still reads
// "Base" under the new key, which shows that the contents below the profile were carried over,
// while the description is the one typed, not the source's "About Base".
TEST_F(AppFixture, CopyGoesThroughRegeditAndAppends) {
    makeProfiles(kBrennoxRoot, {"Base"}, "Base");
    open(kBrennoxRoot);
    ui_testing::AllowModalRuns allow;
    std::string title, name;
    answerName({{"Base copy", "copied"}}, &title, &name);
    ui_testing::click(*m_dlg, IDC_COPY);
    EXPECT_EQ(title, "Copy profile");
    EXPECT_EQ(name, "");
    EXPECT_EQ(listItems(), (Names{"Base", "Base copy"}));
    EXPECT_EQ(getString(std::string(kBrennoxRoot) + "\\Base copy\\General", "Data"), "Base");
    EXPECT_EQ(getString(std::string(kBrennoxRoot) + "\\Base copy", nullptr), "copied");
    EXPECT_TRUE(messageTexts().empty());
}

// The selected profile is also the current one, so the mark has to move along with the name;
// otherwise the root would point to a key that is gone. "Data" keeps the old name "B" as its text,
// which proves the contents were moved and not created afresh. The list entry keeps its position
// between "A" and "C".
TEST_F(AppFixture, RenameReplacesTheEntryInPlaceAndMovesTheCurrentMark) {
    makeProfiles(kBrennoxRoot, {"A", "B", "C"}, "B");
    open(kBrennoxRoot);
    select(1);
    ui_testing::AllowModalRuns allow;
    std::string title, name, description;
    answerName({{"B2"}}, &title, &name, &description);
    ui_testing::click(*m_dlg, IDC_RENAME);
    EXPECT_EQ(title, "Rename profile");
    EXPECT_EQ(name, "B");
    EXPECT_EQ(description, "About B");
    EXPECT_EQ(listItems(), (Names{"A", "B2", "C"}));
    EXPECT_FALSE(keyExists(std::string(kBrennoxRoot) + "\\B"));
    EXPECT_EQ(getString(std::string(kBrennoxRoot) + "\\B2\\General", "Data"), "B");
    EXPECT_EQ(getString(kBrennoxRoot, nullptr), "B2");
    EXPECT_EQ(text(IDC_ROOT), "Profiles root: Tarnwick\\IntelliCAD 8.1\nB2");
}

// To the store "plot" and "Plot" are one key, so the new name counts as taken and the overwrite
// question appears. Saying Yes must not delete the target first, because the target is the source:
// the "plot" data has to survive under the new spelling.
TEST_F(AppFixture, RenameChangingOnlyLetterCaseKeepsOneEntryAndTheData) {
    makeProfiles(kBrennoxRoot, {"A", "plot"}, "A");
    open(kBrennoxRoot);
    select(1);
    ui_testing::AllowModalRuns allow;
    script().answerMessage(IDYES); // the same key "exists"
    answerName({{"Plot"}});
    ui_testing::click(*m_dlg, IDC_RENAME);
    EXPECT_EQ(listItems(), (Names{"A", "Plot"}));
    EXPECT_EQ(getString(std::string(kBrennoxRoot) + "\\Plot\\General", "Data"), "plot");
    // Read from the store itself, since the list control could look right while the registry held
    // the old spelling or a second key.
    std::vector<std::string> keys;
    CProfileStore(kBrennoxRoot).EnumerateProfiles(keys);
    EXPECT_EQ(keys, (Names{"A", "Plot"}));
}

// An unchanged name takes a shorter way: no overwrite question and no refusal, although "A" both
// exists and is current. Just the description is written, and the main dialog shows it at once.
TEST_F(AppFixture, RenameToTheSameNameOnlyStoresTheDescription) {
    makeProfiles(kBrennoxRoot, {"A"}, "A");
    open(kBrennoxRoot);
    ui_testing::AllowModalRuns allow;
    answerName({{"A", "new words"}});
    ui_testing::click(*m_dlg, IDC_RENAME);
    EXPECT_EQ(getString(std::string(kBrennoxRoot) + "\\A", nullptr), "new words");
    EXPECT_EQ(text(IDC_DESCRIPTION), "new words");
    EXPECT_TRUE(messageTexts().empty());
}

// The stored text has 1500 bytes, more than the 1023 the name dialog accepts, so the field is left
// empty. An empty field that nobody edited must then not be taken as a wish to clear the
// description. The test covers both ways through a rename: to a new name, and to the same name.
TEST_F(AppFixture, RenameKeepsADescriptionTooLongToBeShown) {
    makeProfiles(kBrennoxRoot, {"A", "B"}, "A");
    const std::string longText(1500, 'd');
    setString(std::string(kBrennoxRoot) + "\\B", nullptr, longText);
    open(kBrennoxRoot);
    select(1);
    ui_testing::AllowModalRuns allow;
    // Starts with other text so that the empty string expected below can only come from the
    // dialog's field.
    std::string shown = "stale";
    answerName({{"B2"}}, nullptr, nullptr, &shown);
    ui_testing::click(*m_dlg, IDC_RENAME);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(listItems(), (Names{"A", "B2"}));
    EXPECT_EQ(getString(std::string(kBrennoxRoot) + "\\B2", nullptr), longText);
    // Renamed to the same name, with the description left alone.
    select(1);
    answerName({{"B2"}});
    ui_testing::click(*m_dlg, IDC_RENAME);
    EXPECT_EQ(getString(std::string(kBrennoxRoot) + "\\B2", nullptr), longText);
    EXPECT_TRUE(messageTexts().empty());
}

TEST_F(AppFixture, ALinkThatCannotBeOpenedIsReported) {
    makeProfiles(kBrennoxRoot, {"A"}, "A");
    open(kBrennoxRoot);
    // Takes away the fixture's recording opener, so the click goes on to the desktop's xdg-open,
    // here replaced by a script that merely ends with the wanted code.
    ui::setUrlOpener({});
    // The desktop's opener, first on the path, ending as xdg-open does.
    const auto opener = m_hosts / "xdg-open";
    for (const int exitCode : {3, 4, 0}) {
        // The unnamed stream is closed at the end of this statement. The script is thus completely
        // written before it is made executable and started.
        std::ofstream(opener) << "#!/bin/sh\nexit " << exitCode << "\n";
        ::chmod(opener.c_str(), 0755);
        // Empties the record of the round before, so the counts below belong to this exit code
        // alone. No answer is queued for code 0, where a message box would be an error.
        script().clear();
        if (exitCode != 0)
            script().answerMessage(IDOK);
        ui_testing::click(*m_dlg, IDC_LINK_BUTTON);
        if (exitCode == 0) {
            EXPECT_TRUE(messageTexts().empty());
            continue;
        }
        ASSERT_EQ(messageTexts().size(), 1u) << exitCode;
        EXPECT_NE(messageTexts()[0].find("could not be opened"), std::string::npos) << messageTexts()[0];
    }
}

// Looks for the border in a screenshot, pixel by pixel, because no control property tells whether
// a frame was really drawn. The description is set to empty so that no text can be mistaken for a
// border.
TEST_F(AppFixture, TheDescriptionHasTheBorderItsTemplateAsksFor) {
    makeProfiles(kBrennoxRoot, {"A"}, "A");
    setString(std::string(kBrennoxRoot) + "\\A", nullptr, "");
    open(kBrennoxRoot);
    ui_testing::settle();
    // Gives the window time to be painted; the second settle() handles the events that arrived in
    // the meantime.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ui_testing::settle();
    const auto png = m_home.root() / "main.png";
    ASSERT_TRUE(ui_testing::saveScreenshot(*m_dlg, png));
    const ui_testing::Picture picture = ui_testing::readPng(png);
    RECT dialog{}, description{}, root{};
    m_dlg->GetWindowRect(&dialog);
    m_dlg->GetDlgItem(IDC_DESCRIPTION)->GetWindowRect(&description);
    m_dlg->GetDlgItem(IDC_ROOT)->GetWindowRect(&root); // a label without a border
    // The right-hand probe starts at description.right + 3, so the picture must be wider than that
    // or the lookup would leave it.
    ASSERT_GT(picture.width, description.right - dialog.left + 3);
    // Window rectangles are in screen coordinates and the picture starts at the dialog's corner,
    // so the dialog's origin is subtracted.
    const auto at = [&](long x, long y) { return picture.at(int(x - dialog.left), int(y - dialog.top)); };
    const long midY = (description.top + description.bottom) / 2;
    const long midX = (description.left + description.right) / 2;
    const std::uint32_t background = at(root.left - 2, (root.top + root.bottom) / 2);
    // Some pixel on each side of the text, within a few pixels, is not background.
    const auto framed = [&](long x0, long y0, long dx, long dy) {
        // Walks five pixels from outside the edge inward. With a left edge at 100 it reads 96 to
        // 100; with a right edge at 300 it starts at 303 and ends at 299, the last column inside,
        // as the right side of a RECT is exclusive.
        for (int k = 0; k <= 4; ++k)
            if (at(x0 + k * dx, y0 + k * dy) != background)
                return true;
        return false;
    };
    EXPECT_TRUE(framed(description.left - 4, midY, 1, 0));
    EXPECT_TRUE(framed(description.right + 3, midY, -1, 0));
    EXPECT_TRUE(framed(midX, description.top - 4, 0, 1));
    EXPECT_TRUE(framed(midX, description.bottom + 3, 0, -1));
    // The counter-check: the same probe on the borderless label must find nothing, or the four
    // results above would prove nothing.
    EXPECT_FALSE(framed(root.left - 4, (root.top + root.bottom) / 2, 1, 0));
}

// No profile is marked as current here. The missing "A2" key shows that the check comes before any
// copying, so a refused rename leaves no half-made profile behind.
TEST_F(AppFixture, RenameWithoutACurrentProfileIsRefusedBeforeAnythingChanges) {
    makeProfiles(kBrennoxRoot, {"A", "B"});
    open(kBrennoxRoot);
    ui_testing::AllowModalRuns allow;
    script().answerMessage(IDOK);
    answerName({{"A2"}});
    ui_testing::click(*m_dlg, IDC_RENAME);
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_FALSE(keyExists(std::string(kBrennoxRoot) + "\\A2"));
    EXPECT_TRUE(keyExists(std::string(kBrennoxRoot) + "\\A"));
    EXPECT_EQ(listItems(), (Names{"A", "B"}));
}

// One deletion attempt: which profile is current, which is selected, and how the box is answered.
// When confirmation is false the answer just closes the refusal.
struct DeleteCase {
    const char* name;
    const char* current; // "" for none
    int selectIndex;
    int answer;
    bool confirmation; // asked (else refused with 103)
    Names listAfter;
    friend std::ostream& operator<<(std::ostream& os, const DeleteCase& c) { return os << c.name; }
};

class DeleteGuard : public AppFixture, public ::testing::WithParamInterface<DeleteCase> {};

// Deleting needs a current profile that differs from the selected one, compared without regard to
// letter case: with "b" current, selecting "B" is refused. The list and the store are both
// checked, so neither can be changed without the other.
TEST_P(DeleteGuard, DeletesOnlyAnotherThanTheCurrentProfile) {
    const DeleteCase& c = GetParam();
    makeProfiles(kBrennoxRoot, {"A", "B"}, c.current);
    open(kBrennoxRoot);
    select(c.selectIndex);
    script().answerMessage(c.answer);
    ui_testing::click(*m_dlg, IDC_DELETE);
    ASSERT_EQ(script().messages().size(), 1u);
    const auto& box = script().messages()[0];
    EXPECT_EQ(box.caption, "Roamset");
    EXPECT_EQ(box.owner, m_dlg->m_hWnd);
    if (c.confirmation) {
        EXPECT_EQ(box.text, "Do you really want to delete the selected profile?");
        EXPECT_EQ(box.type, 0x114u);
    } else {
        EXPECT_EQ(box.type, 0x30u);
    }
    EXPECT_EQ(listItems(), c.listAfter);
    std::vector<std::string> keys;
    CProfileStore(kBrennoxRoot).EnumerateProfiles(keys);
    EXPECT_EQ(keys, c.listAfter);
}

const DeleteCase kDeleteCases[] = {
    {"another_profile_on_yes", "a", 1, IDYES, true, {"A"}},
    {"another_profile_kept_on_no", "A", 1, IDNO, true, {"A", "B"}},
    {"current_profile_in_other_case_refused", "b", 1, IDOK, false, {"A", "B"}},
    {"no_current_profile_refused", "", 0, IDOK, false, {"A", "B"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, DeleteGuard, ::testing::ValuesIn(kDeleteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The current mark names a profile that does not exist. That is what lets the last profile be
// deleted at all, since having no mark, or marking "Only" itself, would lead to a refusal. With
// the list empty, Delete goes off while Import stays on because the root key is still there.
TEST_F(AppFixture, DeletingTheLastOtherProfileLeavesNoStaleDescription) {
    makeProfiles(kBrennoxRoot, {"Only"}, "Gone");
    open(kBrennoxRoot);
    script().answerMessage(IDYES);
    ui_testing::click(*m_dlg, IDC_DELETE);
    EXPECT_TRUE(listItems().empty());
    EXPECT_EQ(text(IDC_DESCRIPTION), "");
    EXPECT_FALSE(enabled(IDC_DELETE));
    EXPECT_TRUE(enabled(IDC_IMPORT));
}

// A round trip through a file named differently from the profile inside it. The proposed name
// comes from the file, "Travel", the description from its contents, and "Data" still reading
// "Desk" shows that the exported keys were written below the new name.
TEST_F(AppFixture, ExportThenImportUnderTheFileTitle) {
    makeProfiles(kBrennoxRoot, {"Desk"}, "Desk");
    open(kBrennoxRoot);
    const std::string file = (m_home.root() / "Travel.arg").string();
    script().answerFile(file);
    ui_testing::click(*m_dlg, IDC_EXPORT);
    ASSERT_EQ(script().files().size(), 1u);
    EXPECT_FALSE(script().files()[0].open);
    EXPECT_EQ(script().files()[0].defaultExt, "arg");
    EXPECT_EQ(script().files()[0].initialName, "Desk");
    EXPECT_EQ(script().files()[0].filter, "Profile files (*.arg)|*.arg|All files (*)|*||");
    ASSERT_TRUE(std::filesystem::exists(file));

    ui_testing::AllowModalRuns allow;
    script().answerFile(file);
    std::string title, name, description;
    answerName({{"Travel"}}, &title, &name, &description);
    ui_testing::click(*m_dlg, IDC_IMPORT);
    EXPECT_EQ(title, "Import profile");
    EXPECT_EQ(name, "Travel"); // the file's title, not the name inside
    EXPECT_EQ(description, "About Desk");
    EXPECT_EQ(listItems(), (Names{"Desk", "Travel"}));
    EXPECT_EQ(getString(std::string(kBrennoxRoot) + "\\Travel\\General", "Data"), "Desk");
    EXPECT_EQ(getString(std::string(kBrennoxRoot) + "\\Travel", nullptr), "About Desk");
    EXPECT_TRUE(messageTexts().empty());
}

// The file is well formed but its key lies under another root. The import must report failure and
// leave neither a key nor a list entry, even though a valid new name was given.
TEST_F(AppFixture, ImportOfAFileFromAnotherRootFails) {
    makeProfiles(kBrennoxRoot, {"Desk"}, "Desk");
    const std::string file = (m_home.root() / "Foreign.arg").string();
    std::ofstream(file, std::ios::binary)
        << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Else\\Profiles\\X]\r\n"
           "@=\"foreign\"\r\n";
    open(kBrennoxRoot);
    ui_testing::AllowModalRuns allow;
    script().answerFile(file);
    script().answerMessage(IDOK);
    answerName({{"Foreign"}});
    ui_testing::click(*m_dlg, IDC_IMPORT);
    EXPECT_EQ(messageTexts(), (Names{"The profile could not be imported."}));
    EXPECT_EQ(listItems(), (Names{"Desk"}));
    EXPECT_FALSE(keyExists(std::string(kBrennoxRoot) + "\\Foreign"));
}

// The handler runs inside the click on the settings button, while the settings dialog is open, so
// it may safely fill the local list by reference. Afterwards the store holds the full path, the
// label the shortened one, and the history has the chosen root ahead of the one used before.
TEST_F(AppFixture, SettingsSwitchToAnotherRootAndRefillTheList) {
    makeProfiles(kBrennoxRoot, {"A"}, "A");
    makeProfiles(kAcadRoot, {"P1", "P2"}, "P2");
    open(kBrennoxRoot);
    ui_testing::AllowModalRuns allow;
    std::vector<std::string> offered;
    whenModal<CSettingDlg>([&](CSettingDlg& dlg) {
        for (int i = 0; i < dlg.m_combo.GetCount(); ++i)
            offered.push_back(dlg.m_combo.GetLBText(i));
        ui_testing::selectComboItem(dlg, IDC_ROOT_COMBO, 0);
        ui_testing::click(dlg, IDOK);
    });
    ui_testing::click(*m_dlg, IDC_SETTINGS);
    // No history yet: string 120, then string 126.
    EXPECT_EQ(offered, (Names{"AutoCAD", "Tarnwick\\IntelliCAD 8.1"}));
    EXPECT_EQ(m_dlg->m_store.GetRoot(), kAcadRoot);
    EXPECT_EQ(listItems(), (Names{"P1", "P2"}));
    EXPECT_EQ(text(IDC_ROOT), "Profiles root: AutoCAD\nP2");
    std::vector<std::string> history;
    CSettingDlg::LoadRootHistory(history);
    EXPECT_EQ(history, (Names{kAcadRoot, kBrennoxRoot}));
}

struct HostCase {
    const char* name;
    const char* root;
    const char* program;
    Names arguments;
    friend std::ostream& operator<<(std::ostream& os, const HostCase& c) { return os << c.name; }
};

class StartHost : public AppFixture, public ::testing::WithParamInterface<HostCase> {};

// The quotes and blanks in the profile name test the building of the command line: the host must
// receive the name unbroken, with its quotes.
TEST_P(StartHost, StartsTheHostOfTheRootWithTheSelectedProfile) {
    const HostCase& c = GetParam();
    makeProfiles(c.root, {"My \"best\" profile"}, "My \"best\" profile");
    open(c.root);
    ui_testing::click(*m_dlg, IDC_START_HOST);
    // The host is a separate process, so its record appears some time after the click; the call
    // waits for up to five seconds.
    const auto args = hostArguments(c.program);
    ASSERT_TRUE(args.has_value()) << c.program << " was not started";
    EXPECT_EQ(*args, c.arguments);
    EXPECT_TRUE(messageTexts().empty());
}

// The host is picked by looking for its name in the root path, ignoring case. A path holding both
// words goes to Brennox.exe. The forms differ as well: Brennox.exe gets "/P" and the name joined
// into one argument, acad.exe gets "/p" and the name as two.
const HostCase kHostCases[] = {
    {"intellicad_root_starts_brennox", kBrennoxRoot, "Brennox.exe", {"/PMy \"best\" profile"}},
    {"autocad_root_starts_acad",
     "Software\\Old\\AUTOCAD\\Profiles",
     "acad.exe",
     {"/p", "My \"best\" profile"}},
    {"intellicad_is_looked_for_first",
     "Software\\AutoCAD\\IntelliCAD\\Profiles",
     "Brennox.exe",
     {"/PMy \"best\" profile"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, StartHost, ::testing::ValuesIn(kHostCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppFixture, DoubleClickStartsTheHostOnlyForAHostRoot) {
    makeProfiles(kOtherRoot, {"A"}, "A");
    makeProfiles(kAcadRoot, {"B"}, "B");
    open(kOtherRoot);
    NMHDR header;
    header.idFrom = IDC_PROFILES;
    header.code = NM_DBLCLK;
    // Set to nonzero so that the 0 expected below must have been written by the handler.
    LRESULT result = 1;
    m_dlg->dispatchNotify(header, &result);
    EXPECT_EQ(result, 0);
    // Proving that nothing started takes a wait. The first call allows 300 ms; by then the other
    // host has had the same time, so it is checked without a further wait.
    EXPECT_FALSE(hostArguments("acad.exe", 300) || hostArguments("Brennox.exe", 0));

    // The first window is closed before open() builds another dialog over the second root. The
    // notification can be reused, as it holds just a control id and a code.
    m_dlg->DestroyWindow();
    open(kAcadRoot);
    m_dlg->dispatchNotify(header, &result);
    const auto args = hostArguments("acad.exe");
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, (Names{"/p", "B"}));
}

TEST_F(AppFixture, AMissingHostIsReportedWithItsPrefix) {
    makeProfiles(kBrennoxRoot, {"A"}, "A");
    std::filesystem::remove(m_hosts / "Brennox.exe");
    open(kBrennoxRoot);
    script().answerMessage(IDOK);
    ui_testing::click(*m_dlg, IDC_START_HOST);
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0].caption, "Roamset");
    EXPECT_EQ(script().messages()[0].text.rfind("Brennox.exe :  ", 0), 0u) << script().messages()[0].text;
}

} // namespace
} // namespace roamset_test
