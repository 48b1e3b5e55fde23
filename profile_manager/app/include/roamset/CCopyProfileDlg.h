// The name dialog of New, Copy, Rename and Import: a profile name and its
// description. Refuses an empty name, names holding a character that can't
// be part of a profile name, and a name or description longer than the
// registry keeps or the profile store reads back.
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

    static constexpr std::size_t kMaxNameBytes = 255;         // a key name
    static constexpr std::size_t kMaxDescriptionBytes = 1023; // the description's read buffer, less its NUL

    // The first character of name that a profile name may not hold, or 0.
    static char ForbiddenCharacter(const std::string& name);

private:
    CEdit m_nameEdit; // the name edit 1011, for its length limit
};
