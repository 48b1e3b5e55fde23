// The in-memory picture of a Jet database that the writer turns into pages
// and the reader fills from a file: tables with their columns, indexes and
// rows. Text is UTF-16 as Jet 4 stores it; names are kept as UTF-8.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

namespace jet {

// Jet column type codes; they equal the DAO field type numbers.
enum class ColumnType : uint8_t {
    Boolean = 1,
    Byte = 2,
    Integer = 3,
    Long = 4,
    Currency = 5,
    Single = 6,
    Double = 7,
    DateTime = 8,
    Binary = 9,
    Text = 10,
    LongBinary = 11,
    Memo = 12,
};

using Bytes = std::vector<uint8_t>;
// NULL, integer kinds (boolean as 0/1), double, text, bytes.
using Value = std::variant<std::monostate, int64_t, double, std::u16string, Bytes>;

struct Column {
    std::string name;
    ColumnType type = ColumnType::Text;
    int size = 0; // characters for text, bytes for fixed types
    bool autoIncrement = false;
};

struct Index {
    std::string name;
    std::vector<int> columns; // positions in Table::columns
    bool primary = false;
    bool unique = false;
};

struct Table {
    std::string name;
    bool system = false;
    std::vector<Column> columns;
    std::vector<Index> indexes;
    std::vector<std::vector<Value>> rows;
    int64_t lastAutoNumber = 0;

    int columnIndex(std::string_view columnName) const {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == columnName)
                return int(i);
        return -1;
    }
};

struct Database {
    std::deque<Table> tables; // user tables, in creation order; pointers stay valid
    double created = 0;       // OLE automation date

    Table* find(std::string_view name) {
        for (auto& t : tables)
            if (t.name == name)
                return &t;
        return nullptr;
    }
};

inline bool isFixedType(ColumnType type) {
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Binary:
    case ColumnType::LongBinary:
    case ColumnType::Memo:
        return false;
    default:
        return true;
    }
}

// Bytes a fixed column takes in a row (0 for Boolean).
inline int fixedSize(ColumnType type) {
    switch (type) {
    case ColumnType::Byte:
        return 1;
    case ColumnType::Integer:
        return 2;
    case ColumnType::Long:
    case ColumnType::Single:
        return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return 8;
    default:
        return 0;
    }
}

} // namespace jet
