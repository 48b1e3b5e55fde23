// The name dialog of New, Copy, Rename and Import: a profile name and its
// description. Refuses an empty name and names holding a character that
// can't be part of a profile name.
#pragma once
#include "ui/CDialog.h"
#include "ui/Controls.h"

#include <string>

class CCopyProfileDlg : public CDialog {
public:
    explicit CCopyProfileDlg(CWnd* parent = nullptr);

    std::string m_description;
    std::string m_name;
    std::string m_title; // the caption, set before the dialog runs

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    // The first character of name that a profile name may not hold, or 0.
    static char ForbiddenCharacter(const std::string& name);

private:
    CEdit m_nameEdit; // the name edit 1011, for its length limit
};
