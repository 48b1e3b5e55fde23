/*
 * Exercises the name, settings and about dialogs, and the link button of the main dialog. The name
 * and settings dialogs are mostly created without a modal run, so a test can set fields, click OK
 * and then still inspect the members and see whether the window stayed open. Tests that need a
 * modal run post their steps beforehand, as the call that opens the dialog blocks until it closes.
 * The root history lives in the test's registry store, from where dialogs and tests both read it.
 */
#include "AppFixture.h"
#include "roamset/CAboutDlg.h"
#include "roamset/CCopyProfileDlg.h"
#include "roamset/CSettingDlg.h"
#include "roamset/Resource.h"
#include "ui/Native.h"

#include <wx/hyperlink.h>

#include <chrono>
#include <ostream>
#include <thread>

namespace roamset_test {
namespace {

using Names = std::vector<std::string>;

// One input for the name dialog. The description has a default, so rows about the name alone can
// leave it out.
struct NameCase {
    const char* name;
    std::string typed;
    std::string message; // empty: accepted
    std::string description{};
    friend std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.name; }
};

std::string tooLong(const std::string& name) {
    return "The name \"" + name +
           "\" is too long: a profile name may hold at most 255 bytes (a character beyond ASCII takes two to "
           "four).";
}

// Repeats one character that takes three bytes in UTF-8, so the result is three times as long in
// bytes as in characters: 85 would give exactly 255 bytes, 86 give 258.
std::string chinese(int characters) {
    std::string s;
    for (int i = 0; i < characters; ++i)
        s += "\xE4\xB8\xAD";
    return s;
}

class NameDialog : public AppFixture, public ::testing::WithParamInterface<NameCase> {};

// A refusal must show one message owned by the dialog and keep the window open for another try. An
// accepted name must close it silently and arrive in m_name exactly as typed, blanks included.
TEST_P(NameDialog, RefusesEmptyNamesForbiddenCharactersAndWhatTheStoreCantKeep) {
    const NameCase& c = GetParam();
    CCopyProfileDlg dlg;
    dlg.m_title = "Copy profile";
    ASSERT_TRUE(dlg.Create(IDD_COPY_PROFILE));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(dlg.GetWindowText(), "Copy profile");
    EXPECT_EQ(dlg.GetDlgItem(IDC_NAME_LABEL)->GetWindowText(), "Profile name:");
    EXPECT_EQ(dlg.GetDlgItem(IDC_DESCRIPTION_LABEL)->GetWindowText(), "Description:");
    dlg.SetDlgItemText(IDC_NAME, c.typed);
    dlg.SetDlgItemText(IDC_DESCRIPTION_EDIT, c.description);
    // An answer is queued just for the rows that expect a box; in the others the script must stay
    // unused.
    if (!c.message.empty())
        script().answerMessage(IDOK);
    ui_testing::click(dlg, IDOK);
    if (!c.message.empty()) {
        ASSERT_EQ(script().messages().size(), 1u);
        EXPECT_EQ(script().messages()[0].text, c.message);
        EXPECT_EQ(script().messages()[0].caption, "Roamset");
        EXPECT_EQ(script().messages()[0].type, 0x30u);
        EXPECT_EQ(script().messages()[0].owner, dlg.m_hWnd);
        EXPECT_TRUE(dlg.IsWindowVisible()); // stays open
    } else {
        EXPECT_TRUE(script().messages().empty());
        EXPECT_FALSE(dlg.IsWindowVisible());
        EXPECT_EQ(dlg.m_name, c.typed); // not trimmed
    }
}

// The limits are tested on both sides, 255 and 256 bytes for the name, 1023 and 1024 for the
// description. The Chinese row shows that bytes are counted, not characters: 86 characters are far
// below 255 but are still refused.
const NameCase kNameCases[] = {
    {"empty", "", "Please enter a name for the profile."},
    {"blanks_only_pass", "   ", ""},
    {"blanks_hyphens_digits_and_letters_beyond_ascii_pass", "Plan 2-b_ü", ""},
    {"backslash", "a\\b",
     "The name \"a\\b\" holds a character that a profile name may not hold:\n"
     "& @ * ? ^ : ; . , \" \\ | / ! ~ ` ' $ % ( ) { } [ ] + ="},
    {"dot", "v1.2",
     "The name \"v1.2\" holds a character that a profile name may not hold:\n"
     "& @ * ? ^ : ; . , \" \\ | / ! ~ ` ' $ % ( ) { } [ ] + ="},
    {"square_bracket", "[x",
     "The name \"[x\" holds a character that a profile name may not hold:\n"
     "& @ * ? ^ : ; . , \" \\ | / ! ~ ` ' $ % ( ) { } [ ] + ="},
    {"name_of_255_bytes_passes", std::string(255, 'n'), ""},
    {"name_of_256_bytes", std::string(256, 'n'), tooLong(std::string(256, 'n'))},
    {"name_of_86_chinese_characters_is_258_bytes", chinese(86), tooLong(chinese(86))},
    {"description_of_1023_bytes_passes", "P", "", std::string(1023, 'd')},
    {"description_of_1024_bytes", "P",
     "The description is too long: it may hold at most 1023 bytes (a character beyond ASCII takes two to "
     "four, a line break two).",
     std::string(1024, 'd')},
};
INSTANTIATE_TEST_SUITE_P(Cases, NameDialog, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Tries each ASCII character from 1 to 127 as a name of its own, so that both a character missing
// from the rule and one too many are caught. Anything outside the list, such as the blank, the
// hyphen and the underscore, must give 0.
TEST(NameRule, RefusesExactlyTheTwentySevenCharacters) {
    const std::string forbidden = "&@*?^:;.,\"\\|/!~`'$%(){}[]+=";
    for (int c = 1; c < 128; ++c) {
        const std::string name(1, static_cast<char>(c));
        EXPECT_EQ(CCopyProfileDlg::ForbiddenCharacter(name) != 0,
                  forbidden.find(static_cast<char>(c)) != std::string::npos)
            << "character " << c;
    }
}

// The edit control works with bare line feeds while the member holds CR LF, so the text is
// converted on the way in and again on OK. "a\nb\nc" is 5 bytes in the field but 7 in the member,
// which is why a line break counts as two bytes towards the limit.
TEST_F(AppFixture, NameDialogKeepsDescriptionLineBreaksAsCrLf) {
    CCopyProfileDlg dlg;
    dlg.m_description = "one\r\ntwo";
    ASSERT_TRUE(dlg.Create(IDD_COPY_PROFILE));
    EXPECT_EQ(dlg.GetDlgItem(IDC_DESCRIPTION_EDIT)->GetWindowText(), "one\ntwo");
    dlg.SetDlgItemText(IDC_NAME, "n");
    dlg.SetDlgItemText(IDC_DESCRIPTION_EDIT, "a\nb\nc");
    ui_testing::click(dlg, IDOK);
    EXPECT_EQ(dlg.m_description, "a\r\nb\r\nc");
}

// Adds access to the saved root history and to the combo box. The history has to be saved before
// Create, which fills the box from it.
class SettingsDialog : public AppFixture {
protected:
    void history(const Names& roots) { CSettingDlg::SaveRootHistory(roots); }
    Names comboItems(CSettingDlg& dlg) {
        Names items;
        for (int i = 0; i < dlg.m_combo.GetCount(); ++i)
            items.push_back(dlg.m_combo.GetLBText(i));
        return items;
    }
};

// "Gone" has no key and is left out, so the first root that exists is selected. The box shows the
// short form, without the fixed prefix and suffix that stand in labels beside it, and m_root holds
// that form until OK.
TEST_F(SettingsDialog, ShowsTheLabelsAndTheHistoryEntriesWhoseKeysExist) {
    makeKey("Software\\One\\Profiles");
    makeKey("Software\\Two\\Profiles");
    history({"Software\\Gone\\Profiles", "Software\\One\\Profiles", "Software\\Two\\Profiles"});
    CSettingDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SETTINGS));
    EXPECT_EQ(dlg.GetDlgItem(IDC_SETTINGS_LABEL)->GetWindowText(),
              "Choose or type the key that holds the profiles:");
    EXPECT_EQ(dlg.GetDlgItem(IDC_PREFIX)->GetWindowText(), "HKEY_CURRENT_USER\\Software\\");
    EXPECT_EQ(dlg.GetDlgItem(IDC_SUFFIX)->GetWindowText(), "\\Profiles");
    EXPECT_EQ(comboItems(dlg), (Names{"One", "Two"}));
    EXPECT_EQ(dlg.m_combo.GetCurSel(), 0);
    EXPECT_EQ(dlg.m_root, "One");
}

// Each dialog looks at the registry when it is created, so the key made between the two shows up
// in the second. AutoCAD's default stays out because its key was never made.
TEST_F(SettingsDialog, WithoutHistoryOffersTheTwoDefaultsWhoseKeysExist) {
    CSettingDlg empty;
    ASSERT_TRUE(empty.Create(IDD_SETTINGS));
    EXPECT_TRUE(comboItems(empty).empty());
    EXPECT_EQ(empty.m_root, "");

    makeKey(kBrennoxRoot);
    CSettingDlg one;
    ASSERT_TRUE(one.Create(IDD_SETTINGS));
    EXPECT_EQ(comboItems(one), (Names{"Tarnwick\\IntelliCAD 8.1"}));
}

// Choosing the third of One, Two, Three saves Three, One, Two: the choice moves to the front and
// the rest keep their order. After OK, m_root is the full path and no longer the short form.
TEST_F(SettingsDialog, OkPutsTheChoiceFirstAndTheOthersInListOrder) {
    for (const char* k : {"Software\\One\\Profiles", "Software\\Two\\Profiles", "Software\\Three\\Profiles"})
        makeKey(k);
    history({"Software\\One\\Profiles", "Software\\Two\\Profiles", "Software\\Three\\Profiles"});
    CSettingDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SETTINGS));
    ui_testing::selectComboItem(dlg, IDC_ROOT_COMBO, 2);
    ui_testing::click(dlg, IDOK);
    EXPECT_EQ(dlg.m_root, "Software\\Three\\Profiles");
    Names saved;
    CSettingDlg::LoadRootHistory(saved);
    EXPECT_EQ(saved,
              (Names{"Software\\Three\\Profiles", "Software\\One\\Profiles", "Software\\Two\\Profiles"}));
}

// Blanks and slashes around the text are dropped and inner slashes become backslashes, so "
// /Deep/Er/ " leads to "Software\Deep\Er\Profiles". The refused root must not have entered the
// history, which is why the saved list has a single entry.
TEST_F(SettingsDialog, TypedRootsWithSlashesAreAcceptedAndMissingOnesRefused) {
    makeKey("Software\\Deep\\Er\\Profiles");
    CSettingDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SETTINGS));
    dlg.ShowWindow(SW_SHOW);
    dlg.m_combo.SetWindowText("/Nowhere/");
    script().answerMessage(IDOK);
    ui_testing::click(dlg, IDOK);
    EXPECT_EQ(messageTexts(), (Names{"The profiles root you chose does not exist."}));
    EXPECT_TRUE(dlg.IsWindowVisible());

    dlg.m_combo.SetWindowText(" /Deep/Er/ ");
    ui_testing::click(dlg, IDOK);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_EQ(dlg.m_root, "Software\\Deep\\Er\\Profiles");
    Names saved;
    CSettingDlg::LoadRootHistory(saved);
    EXPECT_EQ(saved, (Names{"Software\\Deep\\Er\\Profiles"}));
}

TEST_F(AppFixture, SystemMenuItemsOpenSettingsAndAboutWithItsLink) {
    makeProfiles(kBrennoxRoot, {"A"}, "A");
    open(kBrennoxRoot);
    const auto& items = m_dlg->SystemMenu().items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, IDM_SETTINGS);
    EXPECT_EQ(items[0].text, "&Settings...");
    EXPECT_EQ(items[1].id, 0u);
    EXPECT_EQ(items[2].id, IDM_ABOUTBOX);
    EXPECT_EQ(items[2].text, "&About Roamset...");

    ui_testing::AllowModalRuns allow;
    std::string url;
    // Starts as TRUE so that the FALSE expected below has to come from the link itself.
    BOOL visitedBefore = TRUE;
    whenModal<CAboutDlg>([&](CAboutDlg& about) {
        url = about.m_link.GetURL();
        visitedBefore = about.m_link.GetVisited();
        // A click on the link, as the toolkit delivers it.
        auto* link = dynamic_cast<wxHyperlinkCtrl*>(ui::native::toWx(about.GetDlgItem(IDC_LINK)));
        ASSERT_NE(link, nullptr);
        // The event is built and handed to the control directly, so the result does not depend on
        // the mouse position or on the focus.
        wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
        link->ProcessWindowEvent(click);
        ui_testing::click(about, IDOK);
    });
    // Both the menu answer and the handler above must be waiting before the menu opens, since the
    // about box runs within this call.
    script().answerMenu(IDM_ABOUTBOX);
    m_dlg->ShowSystemMenu(CPoint(10, 10));
    EXPECT_EQ(url, "https://www.example.com/tarnwick");
    EXPECT_FALSE(visitedBefore);
    EXPECT_EQ(m_opened, (Names{"https://www.example.com/tarnwick"}));
    // The about box is gone by now, so the visited state has to be kept in the main dialog for the
    // next time it is opened.
    EXPECT_TRUE(m_dlg->m_visited); // kept for the run

    // The settings item opens the settings dialog.
    bool settingsShown = false;
    whenModal<CSettingDlg>([&](CSettingDlg& dlg) {
        settingsShown = true;
        ui_testing::click(dlg, IDCANCEL);
    });
    m_dlg->OnSysCommand(IDM_SETTINGS, 0);
    EXPECT_TRUE(settingsShown);
}

// The question is whether Enter ends the modal run, so the dialog is built by hand and run with
// DoModal instead of being shown by open().
TEST_F(AppFixture, EnterOnTheLinkButtonOpensTheLinkAndKeepsTheDialog) {
    makeProfiles(kBrennoxRoot, {"A"}, "A");
    ui_testing::AllowModalRuns allow;
    m_dlg = std::make_unique<CSetwrightDlg>(kBrennoxRoot);
    m_app.m_pMainWnd = m_dlg.get();
    bool stillRunning = false;
    // The display server moves the focus in its own time; a loaded machine
    // needs more than one round of events.
    const auto focusOn = [](CWnd* wnd) {
        wnd->SetFocus();
        // Checks the focus after each round and allows up to 200 rounds with 10 ms between them,
        // about two seconds of waiting. It returns as soon as the wanted window has the focus.
        for (int i = 0; i < 200; ++i) {
            ui_testing::settle();
            CWnd* focus = CWnd::GetFocus();
            if (focus && focus->m_hWnd == wnd->m_hWnd)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // Posted before DoModal, which blocks until the dialog closes. The first OnOK, with the focus
    // on the link, must open the address and leave the run going; stillRunning is read before the
    // second OnOK, which ends it from the list.
    ui::post([&] {
        focusOn(&m_dlg->m_link);
        m_dlg->OnOK();
        stillRunning = m_dlg->isModalRunning();
        focusOn(m_dlg->GetDlgItem(IDC_PROFILES));
        m_dlg->OnOK(); // elsewhere Enter closes the dialog
    });
    EXPECT_EQ(m_dlg->DoModal(), IDOK);
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(m_opened, (Names{"https://www.example.com/tarnwick"}));
}

} // namespace
} // namespace roamset_test
