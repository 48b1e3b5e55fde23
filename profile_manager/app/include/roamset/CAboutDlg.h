// The About dialog with its one link.
#pragma once
#include "ui/CDialog.h"
#include "ui/CHyperLink.h"

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* parent = nullptr);

    CHyperLink m_link;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
