/*
 * Runs the name dialog and lets it close with OK only when the name and description pass its
 * checks. A caller sets the caption and the starting texts, calls DoModal and reads m_name and
 * m_description afterwards. DoDataExchange moves the texts both ways and converts line breaks, so
 * the members hold CR LF while the edit control holds LF. OnOK fetches the texts first and stops
 * at the first check that fails, leaving the dialog open with the focus on the field to correct.
 */
#include "roamset/CCopyProfileDlg.h"

#include "roamset/AppText.h"
#include "roamset/Resource.h"
#include "ui/Controls.h"

namespace {

// In the order of the program's list.
constexpr char kForbidden[] = {'&', '@', '*',  '?', '^', ':', ';', '.', ',', '"', '\\', '|', '/', '!',
                               '~', '`', '\'', '$', '%', '(', ')', '{', '}', '[', ']',  '+', '='};
// Keeps the list in step with the 27 characters that string 115 shows to the user.
static_assert(sizeof(kForbidden) == 27);

} // namespace

CCopyProfileDlg::CCopyProfileDlg(CWnd* parent) : CDialog(IDD_COPY_PROFILE, parent) {}

// The order of the name decides, not that of the list: "a.b&" gives '.'. An empty name gives 0, so
// OnOK tests for that separately.
char CCopyProfileDlg::ForbiddenCharacter(const std::string& name) {
    for (const char c : name)
        for (const char f : kForbidden)
            if (c == f)
                return c;
    return 0;
}

BOOL CCopyProfileDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_title);
    SetDlgItemText(IDC_NAME_LABEL, LoadResString(IDS_NAME_LABEL));
    SetDlgItemText(IDC_DESCRIPTION_LABEL, LoadResString(IDS_DESCRIPTION_LABEL));
    // A window already attached is not subclassed again. The limit of 260 lies above
    // kMaxNameBytes, so a name of 256 letters can be typed and is then refused by OnOK with a
    // message.
    if (m_nameEdit.m_hWnd || m_nameEdit.SubclassDlgItem(IDC_NAME, this))
        m_nameEdit.LimitText(260);
    UpdateData(FALSE);
    return TRUE;
}

void CCopyProfileDlg::DoDataExchange(CDataExchange* pDX) {
    // Stored descriptions break lines with CR LF, the edit control with LF.
    std::string shown = CrLfToLf(m_description);
    DDX_Text(pDX, IDC_DESCRIPTION_EDIT, shown);
    // Written back only when saving; while the dialog is being filled the member must stay as the
    // caller set it.
    if (pDX->m_bSaveAndValidate)
        m_description = LfToCrLf(shown);
    DDX_Text(pDX, IDC_NAME, m_name);
}

void CCopyProfileDlg::OnOK() {
    UpdateData(TRUE);
    const std::string caption = LoadResString(IDS_TITLE);
    if (m_name.empty()) {
        MessageBox(LoadResString(IDS_EMPTY_NAME), caption, MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(IDC_NAME));
        return;
    }
    if (ForbiddenCharacter(m_name)) {
        MessageBox(FormatString(IDS_BAD_NAME, {m_name}), caption, MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(IDC_NAME));
        return;
    }
    // The edit counts characters, the registry bytes: a name or description
    // it can't keep (or read back) must not get past the dialog.
    if (m_name.size() > kMaxNameBytes) {
        MessageBox(FormatString(IDS_NAME_TOO_LONG, {m_name}), caption, MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(IDC_NAME));
        return;
    }
    // The size is taken after the conversion to CR LF, so a line break counts as two: 1000 letters
    // and 12 breaks make 1024 bytes and are refused.
    if (m_description.size() > kMaxDescriptionBytes) {
        MessageBox(LoadResString(IDS_DESCRIPTION_TOO_LONG), caption, MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(IDC_DESCRIPTION_EDIT));
        return;
    }
    EndDialog(IDOK);
}
