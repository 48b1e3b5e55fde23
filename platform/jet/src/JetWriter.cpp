/*
 * Feeds an in-memory database through a DatabaseBuilder, table by table and row by row, then saves
 * it to an atomic file, turning WriteFailure and bad_alloc exceptions into returned errors.
 */
#include "JetWriter.h"

#include "DatabaseBuilder.h"

#include "files/AtomicFile.h"

namespace jet {

base::Status writeDatabase(const Database& db, const std::filesystem::path& target,
                           const WriteOptions& options) {
    try {
        DatabaseBuilder builder(db.created, options.maxFileBytes);
        for (const auto& t : db.tables) {
            Table schema = t;
            // db is const, so the rows are dropped from a copy; addRow supplies them below.
            schema.rows.clear();
            TableBuilder& b = builder.addTable(std::move(schema));
            for (const auto& row : t.rows)
                b.addRow(row);
        }
        // Created only after every row was accepted, so a WriteFailure thrown above leaves no
        // temporary file to discard.
        auto file = files::AtomicFile::create(target);
        if (!file)
            return base::Error{FileSystem, file.error().text};
        return builder.save(file.value());
    } catch (const WriteFailure& w) {
        return w.error;
    } catch (const std::bad_alloc&) {
        return base::Error{FileSystem, "out of memory while writing the database"};
    }
}

} // namespace jet
