#include "JetWriter.h"

#include "DatabaseBuilder.h"

namespace jet {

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
        return builder.save(target);
    } catch (const WriteFailure& w) {
        return w.error;
    } catch (const std::bad_alloc&) {
        return base::Error{2, "out of memory while writing the database"};
    }
}

} // namespace jet
