// The list view control in report style: items kept in insertion order,
// one or more columns, selection and focus states, and the change and
// double-click notifications sent to the parent (LVN_ITEMCHANGED, NM_DBLCLK).
// Templates name it by its window class "SysListView32".
#pragma once
#include "ui/CWnd.h"

#include <string>

constexpr DWORD LVS_REPORT = 0x1;
constexpr DWORD LVS_SINGLESEL = 0x4;
constexpr DWORD LVS_SHOWSELALWAYS = 0x8;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr int LVNI_ALL = 0x0;
constexpr int LVNI_SELECTED = 0x2;
constexpr int LVCFMT_LEFT = 0x0;
constexpr int LVN_ITEMCHANGED = -101;

class CListCtrl : public CWnd {
public:
    CListCtrl();

    DWORD SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const { return m_extendedStyle; }
    int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT, int width = -1);
    BOOL SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    int InsertItem(int index, const std::string& text);
    BOOL DeleteAllItems();
    BOOL DeleteItem(int index);
    int GetItemCount() const;
    std::string GetItemText(int index, int column) const;
    // Sets the states in mask to the bits of state.
    BOOL SetItemState(int index, UINT state, UINT mask);
    UINT GetItemState(int index, UINT mask) const;
    // The next item after start (-1: from the top) with the flags' state.
    int GetNextItem(int start, int flags) const;
    // Width of text in the list's font, in pixels.
    int GetStringWidth(const std::string& text) const;

private:
    DWORD m_extendedStyle = 0;
};

namespace ui {
// Makes "SysListView32" known to templates; CListCtrl's constructor does it.
void registerListViewClass();
} // namespace ui
