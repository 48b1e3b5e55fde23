// libFuzzer target for the entries text import: any bytes read as GB18030
// lines and split into fields, or are refused; what is read goes into a
// grid-shaped table as the import puts it there.
#include "importexport/EntriesText.h"

#include "testing/FuzzInput.h"

#include <map>

namespace {

// A table as the import sees the grid, with the grid's growth.
class Table : public importexport::EntriesTable {
public:
    int rowCount() const override { return m_rows; }
    int columnCount() const override { return 4; }
    void setRowCount(int rows) override { m_rows = rows; }
    std::string text(int row, int column) const override {
        auto it = m_cells.find({row, column});
        return it == m_cells.end() ? std::string() : it->second;
    }
    void setText(int row, int column, const std::string& text) override {
        if (row >= 0 && row < m_rows && column >= 0 && column < 4)
            m_cells[{row, column}] = text;
    }

private:
    int m_rows = 200;
    std::map<std::pair<int, int>, std::string> m_cells{{{0, 0}, "名称"}};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)importexport::splitEntriesLine(std::string_view(reinterpret_cast<const char*>(data), size));
    auto lines = importexport::readEntriesText(testing_support::fuzzInputFile(data, size, "entries.txt"));
    if (!lines || lines.value().empty())
        return 0;
    Table table;
    importexport::putLines(table, lines.value());
    for (int r = 0; r < table.rowCount() && r < 1000; ++r)
        (void)importexport::joinEntriesRow(table, r);
    return 0;
}
