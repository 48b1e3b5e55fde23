// The kit's in-place list: the drop-down combo a list cell opens over
// itself while it is edited. A program derives from it to change what the
// edit shows and what is read back when editing ends.
#pragma once
#include "ui/Win.h"

#include <string>
#include <vector>

class CGridCtrl;

namespace grid::detail {
class ListEditor;
}

class CInPlaceList {
public:
    CInPlaceList() = default;
    virtual ~CInPlaceList() = default;
    CInPlaceList(const CInPlaceList&) = delete;
    CInPlaceList& operator=(const CInPlaceList&) = delete;

    int AddString(const std::string& text);
    int GetCount() const;
    std::string GetLBText(int index) const;
    int GetCurSel() const;
    int SetCurSel(int index);
    // Prefix match ignoring case after start, wrapping (start -1: from the top).
    int SelectString(int start, const std::string& text);
    // Whole-text match ignoring case, same order.
    int FindStringExact(int start, const std::string& text) const;
    // What the edit field shows now (its own text).
    std::string GetEditText() const;
    void SetEditText(const std::string& text);
    int GetRow() const { return m_row; }
    int GetColumn() const { return m_col; }
    CGridCtrl* GetGrid() const { return m_grid; }

    // The user picked an item: answers what the edit shows next. previous is
    // the edit's text before the pick. The kit's list shows the item.
    virtual std::string OnItemPicked(const std::string& previous, const std::string& item) { return item; }
    // Editing ends: answers the text the cell takes from the edit's own text.
    virtual std::string OnReadText(const std::string& own) { return own; }

private:
    friend class grid::detail::ListEditor;
    friend class CGridCtrl;
    grid::detail::ListEditor* m_editor = nullptr;
    CGridCtrl* m_grid = nullptr;
    int m_row = -1;
    int m_col = -1;
};
