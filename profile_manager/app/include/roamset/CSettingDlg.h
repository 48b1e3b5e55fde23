// The settings dialog: the profiles root key picked from the root-key
// history or typed, shown in its short form between the fixed prefix and
// suffix.
#pragma once
#include "ui/CDialog.h"
#include "ui/Controls.h"

#include <string>
#include <vector>

class CSettingDlg : public CDialog {
public:
    explicit CSettingDlg(CWnd* parent = nullptr);

    CComboBox m_combo;
    // The first item's root while the dialog runs; after OK the normalized
    // root the user chose.
    std::string m_root;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    void FillRootCombo();
    void SelectChosenRoot();

    static void LoadRootHistory(std::vector<std::string>& roots);
    static void SaveRootHistory(const std::vector<std::string>& roots);
};
