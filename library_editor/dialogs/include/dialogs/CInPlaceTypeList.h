// The template list of the output-format cell: it keeps the template text
// while the list is open, so a picked token is appended to what the edit
// holds (once: a token already in the text is not added again), and the cell
// takes the whole merged text when editing ends.
#pragma once
#include "base/CString.h"
#include "grid/CInPlaceList.h"

class CInPlaceTypeList : public CInPlaceList {
public:
    // An item was picked: the template text becomes that item's text.
    void OnSelendOK();
    // The template text, as the edit shows it.
    const CString& OnGetTemplateText() const { return m_strTemplate; }
    // The template text becomes text; with an item selected its text is
    // appended unless already contained. Answers 0 (text unchanged) without a
    // selection, else 1 with text set to the template text, whole.
    int OnMergeSelectedToken(CString& text);

    std::string OnItemPicked(const std::string& previous, const std::string& item) override;
    std::string OnReadText(const std::string& own) override;

private:
    CString m_strTemplate;
};
