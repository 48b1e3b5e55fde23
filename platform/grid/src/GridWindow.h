// The toolkit side of the grid: a wxGrid over a table of cell objects, with
// the kit's renderers and editors and the notifications to the parent.
#pragma once
#include "grid/CGridCtrl.h"

#include <memory>
#include <vector>

#include <wx/combobox.h>
#include <wx/grid.h>

namespace grid::detail {

class CellTable : public wxGridTableBase {
public:
    int GetNumberRows() override { return static_cast<int>(m_rows.size()); }
    int GetNumberCols() override { return m_cols; }
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    bool IsEmptyCell(int row, int col) override;
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;

    bool valid(int row, int col) const { return row >= 0 && col >= 0 && row < rowCount() && col < m_cols; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int colCount() const { return m_cols; }
    // The cell object, made on first use (a plain cell).
    CGridCellBase* cell(int row, int col);
    void replace(int row, int col, std::unique_ptr<CGridCellBase> cell);
    void setRowCount(int rows);
    void setColCount(int cols);
    void insertRow(int at);
    void deleteRow(int at);

    int fixedRows = 0;
    int fixedCols = 0;
    class GridWindow* window = nullptr;

private:
    static void checkSize(long long rows, long long cols);
    using Row = std::vector<std::unique_ptr<CGridCellBase>>;
    std::vector<Row> m_rows;
    int m_cols = 0;
};

class ListEditor;
class TextEditor;

class GridWindow : public wxGrid {
public:
    GridWindow(wxWindow* parent, int id, const wxRect& rect);
    ~GridWindow() override;

    CellTable& table() { return *m_table; }
    CGridCtrl* ctrl() const;
    void applyFreeze();
    void tableChanged(int oldRows, int oldCols);
    void notifyParent(int code, int row, int col);
    // Client rectangle of a cell in the grid window (scrolling applied).
    wxRect clientCellRect(int row, int col) const;
    void afterDraw(int row, int col, CGridCellBase* cell);

    wxGridCellRenderer* renderer() const { return m_renderer; }
    TextEditor* textEditor() const { return m_textEditor; }
    ListEditor* listEditor() const { return m_listEditor; }
    // The editor whose BeginEdit is running, for OpenInPlace*.
    wxGridCellEditor* m_beginning = nullptr;

private:
    void onLeftClick(wxGridEvent& event);
    void onRightClick(wxGridEvent& event);
    void onSelectCell(wxGridEvent& event);
    void onCellChanged(wxGridEvent& event);
    void onButton(wxCommandEvent& event);

    CellTable* m_table;
    wxGridCellRenderer* m_renderer;
    TextEditor* m_textEditor;
    ListEditor* m_listEditor;
};

class TextEditor : public wxGridCellTextEditor {
public:
    void BeginEdit(int row, int col, wxGrid* grid) override;
    bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval) override;
    void Reset() override;
    wxGridCellEditor* Clone() const override { return new TextEditor; }
    // Insets of the in-place edit from the cell rectangle.
    void setInsets(int left, int right);

private:
    void finish();
    int m_left = 0, m_right = 0;
    const wxGrid* m_grid = nullptr;
    int m_row = -1, m_col = -1;
};

class ListEditor : public wxGridCellEditor {
public:
    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler) override;
    void SetSize(const wxRect& rect) override;
    void BeginEdit(int row, int col, wxGrid* grid) override;
    bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval) override;
    void ApplyEdit(int row, int col, wxGrid* grid) override;
    void Reset() override;
    wxString GetValue() const override;
    wxGridCellEditor* Clone() const override { return new ListEditor; }

    wxComboBox* combo() const { return static_cast<wxComboBox*>(m_control); }
    CInPlaceList* open(std::unique_ptr<CInPlaceList> list, int row, int col,
                       const std::vector<std::string>& options, const std::string& text);
    CInPlaceList* list() const { return m_list.get(); }
    void pick(int index);
    void rememberTyped();
    // The list's selection, kept here: the toolkit drops it whenever the
    // edit shows a text that is not exactly an item.
    int selected = -1;

private:
    void finish();
    std::unique_ptr<CInPlaceList> m_list;
    wxString m_value;
    wxString m_typed;
    int m_row = -1, m_col = -1;
    wxGrid* m_grid = nullptr;
};

} // namespace grid::detail
