// The standard controls the dialogs use, as thin views over a bound child
// window: push and check buttons, edits, combo boxes, tab strips, statics.
#pragma once
#include "ui/CWnd.h"

#include <string>

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
    // A push button made at run time as a child of any window.
    BOOL Create(const std::string& caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
};

class CEdit : public CWnd {
public:
    // start 0 and end -1 select all; start -1 removes the selection.
    void SetSel(int start, int end);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    void LimitText(int chars);
};

class CStatic : public CWnd {};

// Items are kept sorted (case-insensitively, as the system's list boxes sort)
// when the control has CBS_SORT; otherwise in the order added.
class CComboBox : public CWnd {
public:
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetLBText(int index, std::string& text) const;
    std::string GetLBText(int index) const;
    // Whole-text match ignoring letter case, searching after `start` and
    // wrapping around (start -1 searches from the top).
    int FindStringExact(int start, const std::string& text) const;
    // Prefix match ignoring letter case, same search order; selects the hit.
    int SelectString(int start, const std::string& text);
    int FindString(int start, const std::string& text) const;
    void ShowDropDown(BOOL show = TRUE);
};

class CTabCtrl : public CWnd {
public:
    int InsertItem(int index, const std::string& text);
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetItemCount() const;
};
