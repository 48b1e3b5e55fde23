// Where each column of a table lives in a Jet 4 row: fixed columns at
// offsets after the column count, variable ones through the offset table at
// the row's end; and a view that reads a stored row back in place.
#pragma once
#include "JetModel.h"
#include "PageStore.h"

#include <utility>

namespace jet {

struct ColumnLayout {
    int fixedOffset = 0;
    int varIndex = -1;
};

struct TableLayout {
    std::vector<ColumnLayout> columns;
    int fixedBytes = 0;
    int varCount = 0;
};

TableLayout layoutOf(const Table& t);
bool isLongValue(ColumnType t);

class RowView {
public:
    RowView(const uint8_t* row, size_t size, const TableLayout& layout);

    // For a boolean column the value itself; for others, not NULL.
    bool bit(size_t column) const;
    const uint8_t* fixed(size_t column) const;
    // The bytes of a variable column (a long value's header and inline data included).
    std::pair<const uint8_t*, size_t> variable(size_t column) const;

private:
    const uint8_t* m_row;
    size_t m_size;
    const TableLayout& m_layout;
    size_t m_maskAt;
};

// The value of a column of a stored row; long values are followed through
// the store's pages.
Value columnValue(const PageStore& store, const RowView& row, const Column& column, size_t index,
                  const TableLayout& layout);

} // namespace jet
