// The main window: the profiles of the current root in a list, one button
// per profile operation, the root and the selected profile's description,
// and the start of the drafting host with the selected profile.
#pragma once
#include "roamset/CProfileStore.h"
#include "ui/CBitmapButton.h"
#include "ui/CDialog.h"
#include "ui/CListCtrl.h"
#include "ui/DialogTemplate.h"

#include <string>
#include <vector>

class CSetwrightDlg : public CDialog {
public:
    explicit CSetwrightDlg(const std::string& root, CWnd* parent = nullptr);

    CListCtrl m_list;
    CBitmapButton m_link;
    CProfileStore m_store;
    std::vector<std::string> m_names; // list item i shows name i
    BOOL m_visited = FALSE;           // of the About dialog's link, for the run

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnSysCommand(UINT id, LPARAM lParam);

    void OnSetCurrent();
    void OnCopyProfile();
    void OnRenameProfile();
    void OnDeleteProfile();
    void OnExportProfile();
    void OnImportProfile();
    void OnOpenLink();
    void OnSettings();
    void LaunchHost();
    void OnNewProfile();
    void OnProfileItemChanged(NMHDR* header, LRESULT* result);
    void OnProfileDblClk(NMHDR* header, LRESULT* result);

    bool GetSelectedProfile(std::string& name) const;
    void FillProfileList();
    void ShowRoot();
    void ShowDescription();
    void EnableButtons();

    // The items of the system menu, offered as the window's context menu.
    const ui::MenuPopup& SystemMenu() const { return m_systemMenu; }
    void ShowSystemMenu(CPoint at);

private:
    int Message(unsigned id, UINT style, std::initializer_list<std::string> arguments = {});
    // "replace": the first entry equal to name without regard to case takes
    // name as typed; false when there is none.
    bool ReplaceName(const std::string& name);
    void ReplaceOrAppend(const std::string& name);

    ui::MenuPopup m_systemMenu;
};
