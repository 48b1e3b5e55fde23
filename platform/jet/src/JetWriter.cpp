#include "JetWriter.h"

#include "DatabaseBuilder.h"

namespace jet {

bool isFixedType(ColumnType type) {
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

int fixedSize(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean:
        return 0;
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

base::Status writeDatabase(const Database& db, const std::filesystem::path& target,
                           const WriteOptions& options) {
    try {
        DatabaseBuilder builder(db.created, options.maxFileBytes);
        for (const auto& t : db.tables) {
            Table schema = t;
            schema.rows.clear();
            TableBuilder& b = builder.addTable(std::move(schema));
            for (const auto& row : t.rows)
                b.addRow(row);
        }
        return builder.save(target, options);
    } catch (const WriteFailure& w) {
        return w.error;
    } catch (const std::bad_alloc&) {
        return base::Error{2, "out of memory while writing the database"};
    }
}

} // namespace jet
