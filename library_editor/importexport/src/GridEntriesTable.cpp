/*
 * Lets code written against EntriesTable work on a grid control: each call goes straight to m_grid
 * with row and column unchanged, and no copy of the cells is kept here.
 */
#include "grid/CGridCtrl.h"
#include "importexport/EntriesTable.h"

namespace importexport {

int GridEntriesTable::rowCount() const {
    return m_grid.GetRowCount();
}

int GridEntriesTable::columnCount() const {
    return m_grid.GetColumnCount();
}

void GridEntriesTable::setRowCount(int rows) {
    m_grid.SetRowCount(rows);
}

std::string GridEntriesTable::text(int row, int column) const {
    return m_grid.GetItemText(row, column);
}

void GridEntriesTable::setText(int row, int column, const std::string& text) {
    m_grid.SetItemText(row, column, text);
}

} // namespace importexport
