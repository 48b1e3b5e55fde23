// CGridCtrl: the grid window. Fixed rows and columns are real cells (row 0
// is the header of a grid with a fixed row), so indexes are the kit's; cells
// are objects of a runtime class; the parent hears GVN_SELCHANGED and
// GVN_ENDLABELEDIT; commands from the grid's children and its popup menu run
// through the grid's own message map.
#pragma once
#include "grid/CGridCellBase.h"
#include "grid/CInPlaceList.h"
#include "ui/CWnd.h"

#include <functional>
#include <memory>
#include <string>

namespace grid::detail {
class GridWindow;
}

class CGridCtrl : public CWnd {
public:
    CGridCtrl();
    ~CGridCtrl() override;

    // Lets templates name the custom control class "MFCGridCtrl".
    static void RegisterWindowClass();
    // A grid window made at run time (rect in the parent's client pixels).
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    void SetDefCellHeight(int height);
    int GetDefCellHeight() const;
    void EnableTitleTips(BOOL enable = TRUE) { m_titleTips = enable != FALSE; }
    BOOL GetTitleTips() const { return m_titleTips ? TRUE : FALSE; }

    // Sizing throws CMemoryException when the cells cannot be allocated.
    BOOL SetRowCount(int rows);
    BOOL SetColumnCount(int cols);
    BOOL SetFixedRowCount(int rows);
    BOOL SetFixedColumnCount(int cols);
    int GetRowCount() const;
    int GetColumnCount() const;
    int GetFixedRowCount() const;
    int GetFixedColumnCount() const;

    BOOL SetItem(const GV_ITEM* item);
    // Nothing for a cell outside the grid.
    BOOL SetItemText(int row, int col, const std::string& text);
    std::string GetItemText(int row, int col) const;
    BOOL SetItemState(int row, int col, UINT state);
    UINT GetItemState(int row, int col) const;
    BOOL SetItemFormat(int row, int col, UINT format);
    BOOL SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    int GetRowHeight(int row) const;

    // Replaces the cell by a new object of the class, keeping text and state;
    // nothing for a cell outside the grid or a class that cannot be created.
    BOOL SetCellType(int row, int col, const CRuntimeClass* cls);
    CGridCellBase* GetCell(int row, int col) const;

    // Inserts an empty row at row (the row there moves down); -1 appends; a
    // row inside the fixed rows or past the end inserts nothing. Answers the
    // new row's index or -1.
    int InsertRow(const std::string& heading, int row = -1);
    // Removes the row when 0 <= row < row count, fixed rows included.
    BOOL DeleteRow(int row);

    CCellID GetFocusCell() const;
    void SetFocusCell(int row, int col);
    // The row of the cell the left mouse button was last pressed on, header
    // cells included; -1 until the first press.
    int GetClickedRow() const { return m_clickedRow; }
    // The cell rectangle in the grid window's client coordinates.
    BOOL GetCellRect(int row, int col, RECT* rect) const;

    // In-place editors, opened by the cells' Edit. Each ends through the
    // kit's end of editing (focus loss, Tab, Return, Escape).
    BOOL OpenInPlaceEdit(const RECT& rect, DWORD style, UINT id, int row, int col, const std::string& text,
                         UINT firstKey);
    CInPlaceList* OpenInPlaceList(std::unique_ptr<CInPlaceList> list, const RECT& rect, DWORD style, UINT id,
                                  int row, int col, const std::vector<std::string>& options,
                                  const std::string& text, UINT firstKey);
    // Starts editing the cell as a double click does; ends it again.
    BOOL EditCell(int row, int col);
    void EndEditing();
    // The open list, while a list cell is edited.
    CInPlaceList* GetOpenList() const;

    // The right-button menu: runs with the screen point of the click.
    std::function<void(CWnd* grid, CPoint screen)> m_onContextMenu;
    void OnContextMenu(CPoint screen);

    // Draws check boxes (the toolkit's native renderer) or leaves them out.
    static void SetThemedCheckBoxes(bool drawn);
    static bool ThemedCheckBoxes();

    void onWindowDestroyed() override;
    grid::detail::GridWindow* window() const;

private:
    bool m_titleTips = true;
    int m_clickedRow = -1;
    friend class grid::detail::GridWindow;
};
