/*
 * Lets the user pick or type a profiles root and keeps the history of chosen roots. On opening,
 * the combo is filled from the history, or from two built-in roots, and its first item is
 * selected. OK normalizes the choice, stores it in m_root and saves the history; the caller reads
 * m_root after IDOK.
 */
#include "roamset/CSettingDlg.h"

#include "roamset/AppText.h"
#include "roamset/CProfileStore.h"
#include "roamset/Resource.h"
#include "roamset/RootHistory.h"

CSettingDlg::CSettingDlg(CWnd* parent) : CDialog(IDD_SETTINGS, parent) {}

// The leading :: picks the free function; without it this member would call itself without end.
void CSettingDlg::LoadRootHistory(std::vector<std::string>& roots) {
    ::LoadRootHistory(roots);
}

void CSettingDlg::SaveRootHistory(const std::vector<std::string>& roots) {
    ::SaveRootHistory(roots);
}

void CSettingDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_ROOT_COMBO, m_combo);
}

BOOL CSettingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_SETTINGS_LABEL, LoadResString(IDS_SETTINGS_LABEL));
    SetDlgItemText(IDC_PREFIX, "HKEY_CURRENT_USER\\" + LoadResString(IDS_PREFIX));
    SetDlgItemText(IDC_SUFFIX, LoadResString(IDS_SUFFIX));
    FillRootCombo();
    SelectChosenRoot();
    UpdateData(FALSE);
    return TRUE;
}

void CSettingDlg::FillRootCombo() {
    m_combo.ResetContent();
    std::vector<std::string> history;
    LoadRootHistory(history);
    std::string shortForm;
    for (const std::string& root : history)
        if (ShortRoot(root, shortForm))
            m_combo.AddString(shortForm);
    // Reached with an empty history or with one where no root has a short form.
    if (m_combo.GetCount() == 0) {
        if (ShortRoot(LoadResString(IDS_SECOND_ROOT), shortForm))
            m_combo.AddString(shortForm);
        if (ShortRoot(LoadResString(IDS_DEFAULT_ROOT), shortForm))
            m_combo.AddString(shortForm);
    }
    // With nothing to offer the chosen root stays empty and is ignored.
    if (m_combo.GetCount() == 0) {
        m_root.clear();
        return;
    }
    m_combo.SetCurSel(0);
    m_root = m_combo.GetLBText(0);
}

void CSettingDlg::SelectChosenRoot() {
    if (m_root.empty())
        return;
    std::string shortForm;
    ShortRoot(m_root, shortForm);
    const int at = m_combo.FindStringExact(-1, shortForm);
    if (at == CB_ERR) {
        m_combo.InsertString(0, shortForm);
    } else if (at != 0) {
        // Deleting before inserting moves the item to the top without leaving a duplicate.
        m_combo.DeleteString(at);
        m_combo.InsertString(0, shortForm);
    }
    m_combo.SetCurSel(0);
}

void CSettingDlg::OnOK() {
    UpdateData(TRUE);
    const int selected = m_combo.GetCurSel();
    // With no item selected, the text typed into the combo counts.
    const std::string text = selected != CB_ERR ? m_combo.GetLBText(selected) : m_combo.GetWindowText();
    std::string root;
    if (!NormalizeRoot(text, root)) {
        MessageBox(LoadResString(IDS_BAD_ROOT), LoadResString(IDS_TITLE), MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(&m_combo);
        return;
    }
    m_root = root;
    // The chosen root goes first and is skipped among the rest: picking B from A, B, C saves B, A,
    // C.
    std::vector<std::string> history{m_root};
    for (int i = 0; i < m_combo.GetCount(); ++i) {
        std::string item;
        NormalizeRoot(m_combo.GetLBText(i), item); // a key gone since reads as empty
        if (!EqualNoCase(item, m_root))
            history.push_back(item);
    }
    SaveRootHistory(history);
    EndDialog(IDOK);
}
