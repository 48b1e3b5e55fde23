/*
 * Merges a picked list item into a template text, both when the item is picked and when the cell
 * reads the text back.
 */
#include "dialogs/CInPlaceTypeList.h"

void CInPlaceTypeList::OnSelendOK() {
    const int sel = GetCurSel();
    if (sel >= 0)
        m_strTemplate = CString::fromUtf8(GetLBText(sel));
}

int CInPlaceTypeList::OnMergeSelectedToken(CString& text) {
    m_strTemplate = text;
    const int sel = GetCurSel();
    if (sel < 0)
        return 0;
    const CString token = CString::fromUtf8(GetLBText(sel));
    if (m_strTemplate.Find(token.str()) < 0)
        m_strTemplate += token;
    // The whole template: no buffer of the edit's size cuts it.
    text = m_strTemplate;
    return 1;
}

// The merge starts again from previous, replacing what OnSelendOK stored: "[A]" with "[B]" picked
// gives "[A][B]", and picking "[A]" again changes nothing.
std::string CInPlaceTypeList::OnItemPicked(const std::string& previous, const std::string&) {
    OnSelendOK();
    CString text = CString::fromUtf8(previous);
    OnMergeSelectedToken(text);
    return OnGetTemplateText().toUtf8();
}

std::string CInPlaceTypeList::OnReadText(const std::string& own) {
    CString text = CString::fromUtf8(own);
    OnMergeSelectedToken(text);
    return text.toUtf8();
}
