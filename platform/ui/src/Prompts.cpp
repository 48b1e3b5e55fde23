/*
 * Turns requests for message boxes, file choosers and popup menus into toolkit windows, and holds
 * the CFileDialog and CMenu code that makes the last two. CFileDialog fills its request in the
 * constructor, DoModal hands it to whatever prompts() returns at that moment, and the getters take
 * the stored path apart afterwards. CMenu loads a template, GetSubMenu picks a popup out of it,
 * and TrackPopupMenu works only on such a popup. One static pointer holds the current
 * implementation, so setPrompts reroutes the later calls.
 */
#include "ui/Prompts.h"

#include "Handles.h"
#include "ui/CWnd.h"
#include "ui/FileFilter.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include <vector>

using ui::native::toWx;

namespace ui {
namespace {

constexpr int kFirstItemId = wxID_HIGHEST + 1;

// The toolkit's own windows, for a person at the screen.
class ToolkitPrompts : public Prompts {
public:
    // The type word packs button set, icon and default button into separate bit groups, so each is
    // masked out and translated on its own. A button set without a case here shows a lone OK
    // button.
    int messageBox(const MessageRequest& r) override {
        long style = 0;
        switch (r.type & MB_TYPEMASK) {
        case MB_YESNO:
            style = wxYES_NO;
            break;
        case MB_OKCANCEL:
            style = wxOK | wxCANCEL;
            break;
        default:
            style = wxOK;
            break;
        }
        if (r.type & MB_DEFBUTTON2)
            style |= (r.type & MB_TYPEMASK) == MB_YESNO ? wxNO_DEFAULT : wxCANCEL_DEFAULT;
        // These bits hold a number, not independent flags: MB_ICONEXCLAMATION (0x30) contains the
        // bits of both MB_ICONHAND (0x10) and MB_ICONQUESTION (0x20), so testing bit by bit would
        // pick the wrong icon.
        switch (r.type & 0xF0) {
        case MB_ICONHAND:
            style |= wxICON_ERROR;
            break;
        case MB_ICONQUESTION:
            style |= wxICON_QUESTION;
            break;
        case MB_ICONEXCLAMATION:
            style |= wxICON_EXCLAMATION;
            break;
        case MB_ICONINFORMATION:
            style |= wxICON_INFORMATION;
            break;
        default:
            break;
        }
        wxMessageDialog dialog(toWx(r.owner), wxString::FromUTF8(r.text), wxString::FromUTF8(r.caption),
                               style);
        switch (dialog.ShowModal()) {
        case wxID_YES:
            return IDYES;
        case wxID_NO:
            return IDNO;
        case wxID_OK:
            return IDOK;
        // A yes/no box has no Cancel to report, so closing it by other means counts as No.
        default:
            return (r.type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
        }
    }

    // Builds the toolkit's wildcard, where patterns are joined by ";" and entries by "|". An entry
    // "Logs" with the patterns *.log and *.txt, when saving, becomes "Logs|*.log;*.txt".
    std::optional<std::string> chooseFile(const FileRequest& r) override {
        // Patterns spelt in any letter case, as the system's dialog matches.
        wxString wildcard;
        const FileFilter filter = FileFilter::parse(r.filter);
        for (const FilterEntry& e : filter.entries()) {
            wxString patterns;
            for (const std::string& p : e.patterns) {
                if (!patterns.empty())
                    patterns += ";";
                // A save dialog takes its default extension from the
                // pattern, so it keeps the pattern as written.
                patterns += wxString::FromUTF8(r.open ? FileFilter::caseFreeGlob(p) : p);
            }
            if (!wildcard.empty())
                wildcard += "|";
            wildcard += wxString::FromUTF8(e.description) + "|" + patterns;
        }
        if (wildcard.empty())
            wildcard = "*";
        long style = r.open ? wxFD_OPEN : wxFD_SAVE;
        if (r.open && (r.flags & OFN_FILEMUSTEXIST))
            style |= wxFD_FILE_MUST_EXIST;
        if (!r.open && (r.flags & OFN_OVERWRITEPROMPT))
            style |= wxFD_OVERWRITE_PROMPT;
        wxFileDialog dialog(toWx(r.owner), wxString(), wxString(), wxString::FromUTF8(r.initialName),
                            wildcard, style);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        std::string path = dialog.GetPath().utf8_string();
        // The dot is looked for only behind the last slash: "/data.d/report" with the default
        // "txt" becomes "/data.d/report.txt". Without a slash npos + 1 wraps to 0 and the search
        // covers the whole path.
        if (!r.open && !r.defaultExt.empty() &&
            path.find('.', path.find_last_of('/') + 1) == std::string::npos)
            path += "." + r.defaultExt;
        return path;
    }

    // Gives the command id of the chosen item, or 0 when nothing was chosen or the owner or popup
    // is missing.
    UINT trackPopupMenu(const MenuRequest& r) override {
        wxWindow* owner = toWx(r.owner);
        if (!owner || !r.popup)
            return 0;
        // The toolkit takes item ids only below 0x7fff, and command ids such
        // as 32771 lie above: each item gets an id of its own place in the
        // menu, clear of the toolkit's stock ids, and the choice maps back.
        wxMenu menu;
        std::vector<UINT> commands;
        for (const MenuItem& item : r.popup->items) {
            // Separators take no place in commands, so ids count real items only: Copy, separator,
            // Paste get kFirstItemId + 0 and + 1, and choosing Paste reads commands[1].
            if (item.id == 0 && item.text.empty()) {
                menu.AppendSeparator();
                continue;
            }
            menu.Append(kFirstItemId + static_cast<int>(commands.size()), wxString::FromUTF8(item.text));
            commands.push_back(item.id);
        }
        // Blocks until the menu closes. The request's point is in screen coordinates, while the
        // toolkit wants it relative to the owner.
        const int chosen =
            owner->GetPopupMenuSelectionFromUser(menu, owner->ScreenToClient(wxPoint(r.at.x, r.at.y)));
        const int index = chosen - kFirstItemId;
        if (chosen == wxID_NONE || index < 0 || index >= static_cast<int>(commands.size()))
            return 0;
        return commands[static_cast<std::size_t>(index)];
    }
};

std::unique_ptr<Prompts>& installed() {
    static std::unique_ptr<Prompts> p;
    return p;
}

} // namespace

// Creates the toolkit prompts on first need. The reference must not be kept across setPrompts,
// which gives the object away.
Prompts& prompts() {
    if (!installed())
        installed() = std::make_unique<ToolkitPrompts>();
    return *installed();
}

// The former prompts go to the caller, who can put them back later; the result is null if none
// existed yet. Passing null makes the next prompts() call create the toolkit's again.
std::unique_ptr<Prompts> setPrompts(std::unique_ptr<Prompts> replacement) {
    std::unique_ptr<Prompts> old = std::move(installed());
    installed() = std::move(replacement);
    return old;
}

} // namespace ui

// Null strings become empty ones. The parent's handle is read here and not in DoModal, so a parent
// window created in between is not used as owner.
CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent) {
    m_request.open = openFileDialog != FALSE;
    m_request.defaultExt = defaultExt ? defaultExt : "";
    m_request.initialName = fileName ? fileName : "";
    m_request.flags = flags;
    m_request.filter = filter ? filter : "";
    m_request.owner = parent ? parent->m_hWnd : nullptr;
}

// Cancelling leaves m_path alone, so after a second, cancelled run the getters still describe the
// first choice.
std::intptr_t CFileDialog::DoModal() {
    std::optional<std::string> chosen = ui::prompts().chooseFile(m_request);
    if (!chosen)
        return IDCANCEL;
    m_path = *chosen;
    return IDOK;
}

std::string CFileDialog::GetFileName() const {
    return m_path.substr(m_path.find_last_of('/') + 1);
}

// Splits at the last dot, as GetFileTitle does: "a.tar.gz" has the extension "gz" and the title
// "a.tar".
std::string CFileDialog::GetFileExt() const {
    const std::string name = GetFileName();
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileDialog::GetFileTitle() const {
    const std::string name = GetFileName();
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

BOOL CMenu::LoadMenu(UINT id) {
    m_menu = ui::findMenuTemplate(id);
    m_popup = nullptr;
    return m_menu ? TRUE : FALSE;
}

// The submenu belongs to this object, and each successful call replaces it: a pointer from an
// earlier call is dead after the next one.
CMenu* CMenu::GetSubMenu(int position) {
    if (!m_menu || position < 0 || position >= static_cast<int>(m_menu->popups.size()))
        return nullptr;
    m_sub = std::make_unique<CMenu>();
    m_sub->m_popup = &m_menu->popups[static_cast<std::size_t>(position)];
    return m_sub.get();
}

int CMenu::GetMenuItemCount() const {
    if (m_popup)
        return static_cast<int>(m_popup->items.size());
    return m_menu ? static_cast<int>(m_menu->popups.size()) : -1;
}

// With TPM_RETURNCMD the choice is only returned, 0 if the menu was dismissed, and the owner hears
// nothing. Otherwise the owner gets the command before this returns, and TRUE says that the menu
// ran, not that something was chosen.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) {
    if (!m_popup || !owner)
        return FALSE;
    const UINT chosen = ui::prompts().trackPopupMenu({owner->m_hWnd, m_popup, CPoint(x, y), flags});
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen != 0)
        owner->dispatchCommand(static_cast<int>(chosen), BN_CLICKED);
    return TRUE;
}
