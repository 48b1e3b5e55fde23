// The entries grid as import and export see it: a table of UTF-8 cell texts
// whose row 0 is the header. The logic works on this, so it runs without a
// window; GridEntriesTable puts the dialog's grid behind it.
#pragma once
#include <string>

class CGridCtrl;

namespace importexport {

class EntriesTable {
public:
    virtual ~EntriesTable() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    // May throw when the rows cannot be allocated, as the grid does.
    virtual void setRowCount(int rows) = 0;
    virtual std::string text(int row, int column) const = 0;
    virtual void setText(int row, int column, const std::string& text) = 0;
};

class GridEntriesTable : public EntriesTable {
public:
    explicit GridEntriesTable(CGridCtrl& grid) : m_grid(grid) {}
    int rowCount() const override;
    int columnCount() const override;
    void setRowCount(int rows) override;
    std::string text(int row, int column) const override;
    void setText(int row, int column, const std::string& text) override;

private:
    CGridCtrl& m_grid;
};

} // namespace importexport
