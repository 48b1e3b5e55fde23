// Message boxes, file dialogs and popup menus go through one replaceable
// interface, so that a test answers them from a script and no modal window
// ever waits for a person.
#pragma once
#include "ui/DialogTemplate.h"
#include "ui/Win.h"

#include <memory>
#include <optional>
#include <string>

class CWnd;

namespace ui {

struct MessageRequest {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = MB_OK;
};

struct FileRequest {
    HWND owner = nullptr;
    bool open = true;
    std::string filter; // "desc|*.A;*.B||"
    std::string defaultExt;
    std::string initialName;
    DWORD flags = 0;
};

struct MenuRequest {
    HWND owner = nullptr;
    const MenuPopup* popup = nullptr;
    CPoint at; // screen coordinates
    UINT flags = 0;
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // Answers IDOK, IDCANCEL, IDYES or IDNO as the buttons of the type allow.
    virtual int messageBox(const MessageRequest& request) = 0;
    // The chosen full path, or none when the user cancelled.
    virtual std::optional<std::string> chooseFile(const FileRequest& request) = 0;
    // The chosen command id, 0 when the menu was dismissed.
    virtual UINT trackPopupMenu(const MenuRequest& request) = 0;
};

// The prompts in use; the toolkit's own dialogs unless replaced.
Prompts& prompts();
// Installs new prompts and answers the previous ones (none: the toolkit's).
std::unique_ptr<Prompts> setPrompts(std::unique_ptr<Prompts> replacement);

} // namespace ui

class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);
    std::intptr_t DoModal();
    std::string GetPathName() const { return m_path; }
    std::string GetFileName() const;
    std::string GetFileExt() const;
    std::string GetFileTitle() const;

private:
    ui::FileRequest m_request;
    std::string m_path;
};

class CMenu {
public:
    BOOL LoadMenu(UINT id);
    CMenu* GetSubMenu(int position);
    int GetMenuItemCount() const;
    // Shows the popup at (x, y) in screen coordinates; the chosen command is
    // sent to owner as WM_COMMAND, or answered with TPM_RETURNCMD.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner);

private:
    const ui::MenuTemplate* m_menu = nullptr;
    const ui::MenuPopup* m_popup = nullptr;
    std::unique_ptr<CMenu> m_sub;
};
