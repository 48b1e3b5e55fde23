/*
 * Runs the About dialog and attaches its link control during data exchange, calling
 * PreSubclassWindow just when the control first gets its window.
 */
#include "roamset/CAboutDlg.h"

#include "roamset/Resource.h"

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {}

BOOL CAboutDlg::OnInitDialog() {
    return CDialog::OnInitDialog();
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    const bool fresh = m_link.m_hWnd == nullptr;
    DDX_Control(pDX, IDC_LINK, m_link);
    if (fresh && m_link.m_hWnd)
        m_link.PreSubclassWindow();
}
