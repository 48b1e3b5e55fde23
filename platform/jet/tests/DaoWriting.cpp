/*
 * Builds a database file from table models through the DAO classes, for tests that read it back by
 * other means. Value builders fill the rows, variantOf turns each cell into the variant its column
 * type calls for, and writeWithDao takes one table from definition to last row before it starts
 * the next.
 */
#include "DaoWriting.h"

#include "jet/CDaoDatabase.h"
#include "jet/CDaoRecordset.h"
#include "jet/CDaoTableDef.h"

#include "base/Text.h"

namespace jet_testing {

using namespace jet;

Value text(const char* utf8) {
    return base::utf8ToUtf16(utf8);
}
Value number(int64_t v) {
    return v;
}
// The i >> 8 term keeps 256-byte stretches from repeating, as i * 31 alone would: with seed 1,
// byte 0 is 1 and byte 256 is 2.
Value bytes(size_t size, uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = uint8_t(seed + i * 31 + (i >> 8));
    return b;
}

namespace {
COleVariant variantOf(const Column& c, const Value& v) {
    if (std::holds_alternative<std::monostate>(v))
        return COleVariant::null();
    if (auto s = std::get_if<std::u16string>(&v))
        return COleVariant(base::CString(*s));
    if (auto b = std::get_if<Bytes>(&v))
        return COleVariant(*b);
    if (auto d = std::get_if<double>(&v))
        return COleVariant(*d, c.type == ColumnType::DateTime ? VT_DATE : VT_R8);
    // Booleans, bytes and longer integers all arrive as int64_t, so only the column type can tell
    // them apart.
    int64_t n = std::get<int64_t>(v);
    if (c.type == ColumnType::Boolean)
        return COleVariant(long(n), VT_BOOL);
    if (c.type == ColumnType::Byte)
        return COleVariant(static_cast<unsigned char>(n));
    return COleVariant(long(n));
}
base::CString u(const std::string& s) {
    return base::CString::fromUtf8(s);
}
} // namespace

void writeWithDao(const std::filesystem::path& file, const std::deque<Table>& tables,
                  const std::function<void(CDaoDatabase&)>& beforeClose) {
    CDaoDatabase db;
    db.Create(u(file.string()));
    for (const auto& t : tables) {
        CDaoTableDef def(&db);
        def.Create(u(t.name));
        for (const auto& c : t.columns)
            def.CreateField(u(c.name), short(c.type), c.type == ColumnType::Text ? c.size : 4,
                            c.autoIncrement ? dbAutoIncrField | dbFixedField
                                            : (isFixedType(c.type) ? dbFixedField : dbVariableField));
        def.Append();
        // These statements name the table, so it must be appended first. Columns 0 and 1 of ID and
        // Name give "ID, Name".
        for (const auto& ix : t.indexes) {
            std::string cols;
            for (int k : ix.columns)
                cols += (cols.empty() ? "" : ", ") + t.columns[size_t(k)].name;
            if (ix.primary)
                db.Execute(u("ALTER TABLE " + t.name + " ADD PRIMARY KEY (" + cols + ")"));
            else
                db.Execute(u(std::string(ix.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + ix.name +
                             " ON " + t.name + " (" + cols + ")"));
        }
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        for (const auto& row : t.rows) {
            rs.AddNew();
            // A row has an entry for skipped columns too, so that i means the same column in both.
            for (size_t i = 0; i < t.columns.size(); ++i)
                if (!t.columns[i].autoIncrement)
                    rs.SetFieldValue(u(t.columns[i].name), variantOf(t.columns[i], row[i]));
            rs.Update();
        }
        rs.Close();
        def.Close();
    }
    // Calling an empty std::function would throw.
    if (beforeClose)
        beforeClose(db);
    db.Close();
}

} // namespace jet_testing
