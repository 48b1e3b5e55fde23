/*
 * Shows the profiles of one root and carries out the user's operations on them. The handlers share
 * a pattern: take the selected name, ask through a dialog or message, change m_store, and only
 * then adjust m_names and refill the list. m_names must match the list item for item, because the
 * selection is turned into a name by its index; so a change to m_names is followed by
 * FillProfileList. Selecting an item there raises a change notice, which refreshes the description
 * and the buttons. Root, current profile and description are read from the store again whenever
 * they are shown.
 */
#include "roamset/CSetwrightDlg.h"

#include "process/Process.h"
#include "roamset/AppText.h"
#include "roamset/CAboutDlg.h"
#include "roamset/CCopyProfileDlg.h"
#include "roamset/CSettingDlg.h"
#include "roamset/Resource.h"
#include "roamset/ShowSystemError.h"
#include "ui/CHyperLink.h"
#include "ui/Prompts.h"
#include "ui/TopLevel.h"

#include <algorithm>
#include <optional>

namespace {

// Used by Copy and New, where Yes is the default button.
constexpr UINT kOverwriteStyle = MB_YESNO | MB_ICONEXCLAMATION;                   // 0x34
// Used by Rename and Import: No is the default, so a hasty Enter overwrites nothing.
constexpr UINT kOverwriteNoStyle = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2; // 0x134
constexpr UINT kDeleteStyle = MB_YESNO | MB_ICONHAND | MB_DEFBUTTON2;             // 0x114
constexpr UINT kRefusalStyle = MB_OK | MB_ICONEXCLAMATION;                        // 0x30

// Describes how a host is started: the file to search for, the form of its profile argument and
// the text put before a system error.
struct HostProgram {
    const char* file;
    bool blankBeforeName; // " /p \"%s\"" rather than " /P\"%s\""
    const char* errorPrefix;
};

// The drafting host that goes with a root; "intellicad" is looked for first.
std::optional<HostProgram> hostFor(const std::string& root) {
    // Compared in lower case, so the spelling of the root doesn't matter.
    // "Software\Tarnwick\IntelliCAD 8.1\Profiles" gives Brennox.exe, "Software\AutoCAD\Profiles"
    // gives acad.exe, and a root with neither word gives no host, which disables the start button.
    const std::string lower = ToLower(root);
    if (lower.find("intellicad") != std::string::npos)
        return HostProgram{"Brennox.exe", false, "Brennox.exe :  "};
    if (lower.find("autocad") != std::string::npos)
        return HostProgram{"acad.exe", true, "acad.exe :  "};
    return std::nullopt;
}

} // namespace

CSetwrightDlg::CSetwrightDlg(const std::string& root, CWnd* parent)
    : CDialog(IDD_SETWRIGHT_DIALOG, parent), m_store(root) {
    // The handlers are bound here, before a window exists; they run once DoModal has created the
    // controls. They capture this, so the map must not outlive the dialog.
    MessageMap& map = messageMap();
    map.command(IDC_SET_CURRENT, [this] { OnSetCurrent(); });
    map.command(IDC_COPY, [this] { OnCopyProfile(); });
    map.command(IDC_RENAME, [this] { OnRenameProfile(); });
    map.command(IDC_DELETE, [this] { OnDeleteProfile(); });
    map.command(IDC_EXPORT, [this] { OnExportProfile(); });
    map.command(IDC_IMPORT, [this] { OnImportProfile(); });
    map.command(IDC_LINK_BUTTON, [this] { OnOpenLink(); });
    map.command(IDC_SETTINGS, [this] { OnSettings(); });
    map.command(IDC_START_HOST, [this] { LaunchHost(); });
    map.command(IDC_NEW, [this] { OnNewProfile(); });
    // Also fires for selections made by code, which is how FillProfileList gets the description
    // and buttons refreshed.
    map.notify(IDC_PROFILES, LVN_ITEMCHANGED, [this](NMHDR* h, LRESULT* r) { OnProfileItemChanged(h, r); });
    map.notify(IDC_PROFILES, NM_DBLCLK, [this](NMHDR* h, LRESULT* r) { OnProfileDblClk(h, r); });
}

void CSetwrightDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_PROFILES, m_list);
}

BOOL CSetwrightDlg::OnInitDialog() {
    // Must run first: the base class performs the data exchange that attaches m_list to its
    // control, and the list is used below.
    CDialog::OnInitDialog();
    SetWindowText(LoadResString(IDS_TITLE));

    // The window manager's system menu can't take items here: the same
    // items make the window's context menu.
    m_systemMenu = {};
    const std::string settings = LoadResString(IDS_SETTINGS);
    if (!settings.empty())
        m_systemMenu.items.push_back({IDM_SETTINGS, settings});
    const std::string about = LoadResString(IDS_ABOUTBOX);
    if (!about.empty()) {
        // The separator is an item with number 0 and goes in only when the settings item stands
        // above it, so the menu can't begin with a line.
        if (!m_systemMenu.items.empty())
            m_systemMenu.items.push_back({0, {}});
        m_systemMenu.items.push_back({IDM_ABOUTBOX, about});
    }
    ui::onContextMenu(*this, [this](CPoint at) { ShowSystemMenu(at); });
    ui::routeEnterToOK(*this);

    m_link.AutoLoad(IDC_LINK_BUTTON, this);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    CRect client;
    m_list.GetClientRect(&client);
    // A list in report view shows no items without a column. The header is hidden by the template,
    // so the column needs no title.
    m_list.InsertColumn(0, "", LVCFMT_LEFT, client.Width());

    m_store.EnumerateProfiles(m_names);
    FillProfileList();
    ShowRoot();
    ShowDescription();
    EnableButtons();
    return TRUE;
}

void CSetwrightDlg::ShowSystemMenu(CPoint at) {
    if (m_systemMenu.items.empty())
        return;
    // TPM_RETURNCMD makes the call return the chosen item's number instead of sending a command; 0
    // means that the menu was closed without a choice.
    const UINT command = ui::prompts().trackPopupMenu({m_hWnd, &m_systemMenu, at, TPM_RETURNCMD});
    if (command)
        OnSysCommand(command, 0);
}

void CSetwrightDlg::OnSysCommand(UINT id, LPARAM) {
    // The system keeps the low four bits of a system command for itself, so they are masked off:
    // 0x13 would still open the About dialog.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        // The About dialog is built anew each time, so the visited state is handed in before it
        // runs and taken back afterwards.
        about.m_link.SetVisited(m_visited);
        about.m_link.SetURL(LoadResString(IDS_LINK_ADDRESS));
        about.DoModal();
        m_visited = about.m_link.GetVisited();
    } else if ((id & 0xFFF0) == IDM_SETTINGS) {
        OnSettings();
    }
}

// Enter is routed here whatever control has the focus. On the link button it must open the link;
// without this test it would close the main window.
void CSetwrightDlg::OnOK() {
    CWnd* focus = CWnd::GetFocus();
    if (focus && m_link.m_hWnd && focus->m_hWnd == m_link.m_hWnd) {
        OnOpenLink();
        return;
    }
    CDialog::OnOK();
}

int CSetwrightDlg::Message(unsigned id, UINT style, std::initializer_list<std::string> arguments) {
    return MessageBox(FormatString(id, arguments), LoadResString(IDS_TITLE), style);
}

// Starting after -1 searches from the first item. On false the name is left untouched. The index
// is also checked against m_names, which may already have changed while the list still shows the
// old items.
bool CSetwrightDlg::GetSelectedProfile(std::string& name) const {
    const int index = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (index < 0 || index >= static_cast<int>(m_names.size()))
        return false;
    name = m_names[static_cast<std::size_t>(index)];
    return true;
}

void CSetwrightDlg::FillProfileList() {
    // Read before DeleteAllItems, which would lose it. With nothing selected, as on the first
    // fill, the first item is taken.
    int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (selected < 0)
        selected = 0;
    m_list.DeleteAllItems();
    int widest = 0;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        m_list.InsertItem(static_cast<int>(i), m_names[i]);
        widest = std::max(widest, m_list.GetStringWidth(m_names[i]));
    }
    CRect client;
    m_list.GetClientRect(&client);
    // The column is at least as wide as the list, so a click beside a short name still hits its
    // row. With a list 190 wide, a widest name of 120 gives 190, and one of 300 gives 310.
    m_list.SetColumnWidth(
        0, static_cast<std::uint16_t>(std::max(widest + 10, static_cast<int>(client.Width()))));
    if (m_names.empty()) {
        // Nothing is left to select, so no change notice comes: the last
        // description and the enabled buttons would stay behind.
        SetDlgItemText(IDC_DESCRIPTION, "");
        EnableButtons();
        return;
    }
    // The index selected before, when it still exists; else the first.
    const int index = selected < static_cast<int>(m_names.size()) ? selected : 0;
    // This selection triggers OnProfileItemChanged. After deleting the last of five profiles,
    // index 4 no longer exists and the first is selected; after deleting the second, index 1 now
    // shows the profile that followed it.
    m_list.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CSetwrightDlg::ShowRoot() {
    std::string shortRoot, current;
    ShortRoot(m_store.GetRoot(), shortRoot);
    std::string text = LoadResString(IDS_ROOT_LABEL) + shortRoot + "\n";
    // Without a current profile the second line stays empty.
    if (m_store.GetCurrentProfile(current))
        text += current;
    SetDlgItemText(IDC_ROOT, text);
}

void CSetwrightDlg::ShowDescription() {
    std::string name, description;
    // With nothing selected the text shown stays as it is; FillProfileList clears it itself when
    // the list becomes empty.
    if (!GetSelectedProfile(name))
        return;
    m_store.GetDescription(name, description);
    SetDlgItemText(IDC_DESCRIPTION, CrLfToLf(description));
}

void CSetwrightDlg::EnableButtons() {
    const bool root = m_store.RootExists();
    std::string name;
    const bool selected = GetSelectedProfile(name);
    // Covers Set current, Copy, Rename, Delete and Export, which work on the selected profile.
    // Import needs just an existing root, and New is not touched here, so it stays available
    // without one.
    for (int id = IDC_SET_CURRENT; id <= IDC_EXPORT; ++id)
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(root && selected);
    if (CWnd* button = GetDlgItem(IDC_IMPORT))
        button->EnableWindow(root);
    if (CWnd* button = GetDlgItem(IDC_START_HOST))
        button->EnableWindow(root && selected && hostFor(m_store.GetRoot()).has_value());
}

void CSetwrightDlg::OnProfileItemChanged(NMHDR*, LRESULT* result) {
    ShowDescription();
    EnableButtons();
    *result = 0;
}

void CSetwrightDlg::OnProfileDblClk(NMHDR*, LRESULT* result) {
    // A double click bypasses the disabled start button, so LaunchHost checks host and selection
    // itself.
    LaunchHost();
    *result = 0;
}

bool CSetwrightDlg::ReplaceName(const std::string& name) {
    // Names that differ in letter case alone are one registry key, so the existing entry is
    // respelled; adding a second would show the same profile twice.
    for (std::string& entry : m_names)
        if (EqualNoCase(entry, name)) {
            entry = name;
            return true;
        }
    return false;
}

void CSetwrightDlg::ReplaceOrAppend(const std::string& name) {
    // Appending covers a profile that is in the store but not in the list, for example one created
    // there by another program since the list was read.
    if (!ReplaceName(name))
        m_names.push_back(name);
}

void CSetwrightDlg::OnSetCurrent() {
    std::string name;
    if (!GetSelectedProfile(name))
        return;
    m_store.SetCurrentProfile(name);
    // Reads the current profile from the store again, so the label shows what is really set there,
    // even if the change failed.
    ShowRoot();
}

void CSetwrightDlg::OnCopyProfile() {
    std::string source;
    if (!GetSelectedProfile(source))
        return;
    CCopyProfileDlg dlg(this);
    dlg.m_title = LoadResString(IDS_COPY_TITLE);
    if (dlg.DoModal() != IDOK)
        return;
    // Asked before the copy, since afterwards the name would exist in either case; the answer also
    // decides below whether an entry is respelled or added.
    const bool existed = m_store.ProfileExists(dlg.m_name);
    if (existed && Message(IDS_OVERWRITE, kOverwriteStyle, {dlg.m_name}) != IDYES)
        return;
    if (!m_store.CopyProfile(source, dlg.m_name, dlg.m_description.c_str()))
        return;
    if (existed)
        ReplaceOrAppend(dlg.m_name);
    else
        m_names.push_back(dlg.m_name);
    FillProfileList();
    ShowDescription();
}

void CSetwrightDlg::OnRenameProfile() {
    std::string oldName;
    if (!GetSelectedProfile(oldName))
        return;
    CCopyProfileDlg dlg(this);
    dlg.m_title = LoadResString(IDS_RENAME_TITLE);
    dlg.m_name = oldName;
    m_store.GetDescription(oldName, dlg.m_description);
    // Kept for comparison after the dialog: dlg.m_description then holds the text as edited.
    const std::string shown = dlg.m_description;
    if (dlg.DoModal() != IDOK)
        return;
    const std::string& newName = dlg.m_name;
    // A description left as it was shown is not written: one too long to be
    // read (shown empty) then stays as it is in the store.
    const char* description = dlg.m_description == shown ? nullptr : dlg.m_description.c_str();
    // An unchanged name needs no rename; just the description is written, and only if it was
    // edited.
    if (newName == oldName) {
        if (description)
            m_store.SetDescription(oldName, description);
        ShowDescription();
        return;
    }
    // Tells a mere respelling such as "site" to "Site" from a real rename: both spellings name one
    // key, so there is no old key to delete and no current profile is required.
    const bool caseOnly = EqualNoCase(newName, oldName);
    const bool existed = m_store.ProfileExists(newName);
    if (existed && Message(IDS_OVERWRITE, kOverwriteNoStyle, {newName}) != IDYES)
        return;
    // Without a current profile the old one could not be deleted after the
    // copy: the copy would stay behind, unseen. Refuse before anything
    // changes, as Delete does.
    std::string current;
    if (!caseOnly && !m_store.GetCurrentProfile(current)) {
        Message(IDS_CURRENT_PROFILE, kRefusalStyle);
        return;
    }
    if (!m_store.RenameProfile(oldName, newName, description))
        return;
    if (caseOnly) {
        // One key, now spelled the new way: its entry keeps its place.
        for (std::string& entry : m_names)
            if (entry == oldName)
                entry = newName;
    } else if (existed) {
        // The old entry goes; the new name's entry takes the new spelling.
        const auto old = std::find(m_names.begin(), m_names.end(), oldName);
        // The old entry is removed before the new name is placed: renaming A to b in the list A,
        // B, C leaves B, C and then b, C.
        if (old != m_names.end())
            m_names.erase(old);
        ReplaceOrAppend(newName);
    } else {
        const auto old = std::find(m_names.begin(), m_names.end(), oldName);
        // The renamed profile takes over its old place, so the order of the list doesn't change.
        if (old != m_names.end())
            *old = newName;
        else
            m_names.push_back(newName);
    }
    // The current profile is read again here, so a change made to it by the rename shows at once.
    ShowRoot();
    FillProfileList();
    ShowDescription();
}

void CSetwrightDlg::OnDeleteProfile() {
    std::string name, current;
    if (!GetSelectedProfile(name))
        return;
    // Deleting is refused when there is no current profile as well as when the selected one is
    // current. This comes before the question, so the user isn't asked to confirm something that
    // can't be done.
    if (!m_store.GetCurrentProfile(current) || EqualNoCase(current, name)) {
        Message(IDS_CURRENT_PROFILE, kRefusalStyle);
        return;
    }
    if (Message(IDS_CONFIRM_DELETE, kDeleteStyle) != IDYES)
        return;
    if (!m_store.DeleteProfile(name))
        return;
    // Runs only after the store has deleted the profile, so a failed deletion leaves the entry in
    // the list.
    m_names.erase(std::remove_if(m_names.begin(), m_names.end(),
                                 [&](const std::string& entry) { return EqualNoCase(entry, name); }),
                  m_names.end());
    FillProfileList();
    ShowDescription();
}

// Needs no selection, unlike Copy and Rename, so it also works on an empty list.
void CSetwrightDlg::OnNewProfile() {
    CCopyProfileDlg dlg(this);
    dlg.m_title = LoadResString(IDS_NEW_TITLE);
    if (dlg.DoModal() != IDOK)
        return;
    const bool existed = m_store.ProfileExists(dlg.m_name);
    if (existed) {
        std::string current;
        // Replacing the current profile is refused before the overwrite question. The comparison
        // ignores case because "site" would replace "Site".
        if (m_store.GetCurrentProfile(current) && EqualNoCase(current, dlg.m_name)) {
            Message(IDS_CURRENT_PROFILE, kRefusalStyle);
            return;
        }
        if (Message(IDS_OVERWRITE, kOverwriteStyle, {dlg.m_name}) != IDYES)
            return;
    }
    if (!m_store.CreateProfile(dlg.m_name, dlg.m_description.c_str()))
        return;
    if (existed)
        ReplaceOrAppend(dlg.m_name);
    else
        m_names.push_back(dlg.m_name);
    ShowRoot();
    FillProfileList();
    ShowDescription();
}

void CSetwrightDlg::OnExportProfile() {
    std::string name;
    if (!GetSelectedProfile(name))
        return;
    // The extension goes in twice, once for the shown text and once for the pattern: "Profile
    // files (*.arg)|*.arg|All files (*)|*||".
    const std::string filter = FormatString(IDS_FILE_FILTER, {"arg", "arg"});
    CFileDialog dlg(FALSE, "arg", name.c_str(), 0, filter.c_str(), this);
    if (dlg.DoModal() != IDOK)
        return;
    m_store.ExportProfile(name, dlg.GetPathName());
}

void CSetwrightDlg::OnImportProfile() {
    const std::string filter = FormatString(IDS_FILE_FILTER, {"arg", "arg"});
    CFileDialog file(TRUE, "arg", nullptr, 0, filter.c_str(), this);
    if (file.DoModal() != IDOK)
        return;
    const std::string path = file.GetPathName();
    std::string parsedName, description;
    m_store.ParseProfileFile(path, parsedName, description);

    CCopyProfileDlg dlg(this);
    dlg.m_title = LoadResString(IDS_IMPORT_TITLE);
    // The name offered comes from the file's title and not from the name parsed out of the file;
    // the description does come from the file. Both can be edited before the import.
    dlg.m_name = file.GetFileTitle();
    dlg.m_description = description;
    if (dlg.DoModal() != IDOK)
        return;
    const bool existed = m_store.ProfileExists(dlg.m_name);
    if (existed && Message(IDS_OVERWRITE, kOverwriteNoStyle, {dlg.m_name}) != IDYES)
        return;
    // The order matters: the description typed in the dialog is written after the import, so it
    // takes the place of the one the file brought. When the import fails, the second call is not
    // made.
    if (!m_store.ImportProfileAs(path, dlg.m_name) ||
        !m_store.SetDescription(dlg.m_name, dlg.m_description.c_str())) {
        Message(IDS_IMPORT_FAILED, kRefusalStyle);
        return;
    }
    if (existed)
        ReplaceOrAppend(dlg.m_name);
    else
        m_names.push_back(dlg.m_name);
    FillProfileList();
    ShowDescription();
}

void CSetwrightDlg::OnSettings() {
    CSettingDlg dlg(this);
    // Choosing the root already shown, in whatever letter case, changes nothing and keeps the list
    // and its selection.
    if (dlg.DoModal() != IDOK || dlg.m_root.empty() || EqualNoCase(dlg.m_root, m_store.GetRoot()))
        return;
    if (!m_store.SetRoot(dlg.m_root))
        return;
    // The names of the new root must be read before the list is filled. The buttons follow last,
    // because the host that can be started depends on the root.
    m_store.EnumerateProfiles(m_names);
    FillProfileList();
    ShowRoot();
    ShowDescription();
    EnableButtons();
}

void CSetwrightDlg::OnOpenLink() {
    const std::intptr_t result = CHyperLink::GotoURL(LoadResString(IDS_LINK_ADDRESS), SW_SHOW);
    // Follows the ShellExecute convention: values up to 32 are error codes, larger ones mean
    // success.
    if (result <= 32)
        CHyperLink::ReportError(result);
}

void CSetwrightDlg::LaunchHost() {
    const auto host = hostFor(m_store.GetRoot());
    if (!host)
        return;
    std::string name;
    if (!GetSelectedProfile(name))
        return;
    char path[520];
    const process::DWORD found =
        process::SearchPathA(nullptr, host->file, nullptr, sizeof(path), path, nullptr);
    // SearchPathA returns 0 when nothing is found, and the size it needs when the buffer is too
    // small. In the second case path holds no usable text, and no system error is set, so the code
    // is supplied here.
    if (found == 0 || found >= sizeof(path)) {
        ShowSystemError(found == 0 ? process::GetLastError() : process::ERROR_INSUFFICIENT_BUFFER,
                        host->errorPrefix);
        return;
    }
    // The arguments a Windows program would parse out of " /P\"name\"" and
    // " /p \"name\"", handed over as they are: nothing in a name is re-read.
    process::StartRequest request;
    request.file = path;
    // For a profile "Site A", acad.exe gets two arguments, "/p" and "Site A"; Brennox.exe gets the
    // single argument "/PSite A". The blank in the name splits neither, because arguments are
    // passed as a list.
    if (host->blankBeforeName)
        request.arguments = {"/p", name};
    else
        request.arguments = {"/P" + name};
    process::shellExecute(request);
}
