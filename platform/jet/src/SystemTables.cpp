/*
 * Declares the four catalogue tables with their columns and indexes, then fills in the rows of the
 * first. The schemas come without rows because a table's definition page number serves as its Id,
 * so pages must be assigned before the catalogue can be filled. Both steps depend on zero-based
 * column positions: indexes name their columns by position and catalogue cells are written by
 * position, so moving a column means changing every place that counts it.
 */
#include "SystemTables.h"

#include "PageFormat.h"

#include "base/Text.h"

namespace jet {

namespace {
Column col(const char* name, ColumnType type, int size = 0) {
    Column c;
    c.name = name;
    c.type = type;
    c.size = size;
    return c;
}
Index idx(const char* name, std::vector<int> columns, bool primary, bool unique) {
    Index i;
    i.name = name;
    i.columns = std::move(columns);
    i.primary = primary;
    i.unique = unique;
    return i;
}
} // namespace

std::vector<Table> systemTables() {
    using T = ColumnType;
    // Sized up front and never grown, so the references taken into it below stay valid.
    std::vector<Table> out(4);
    Table& objects = out[0];
    objects.name = "MSysObjects";
    objects.columns = {col("Id", T::Long, 4),
                       col("ParentId", T::Long, 4),
                       col("Name", T::Text, 255),
                       col("Type", T::Integer, 2),
                       col("DateCreate", T::DateTime, 8),
                       col("DateUpdate", T::DateTime, 8),
                       col("Owner", T::Binary, 255),
                       col("Flags", T::Long, 4),
                       col("Database", T::Memo),
                       col("Connect", T::Memo),
                       col("ForeignName", T::Text, 255),
                       col("RmtInfoShort", T::Binary, 255),
                       col("RmtInfoLong", T::LongBinary),
                       col("Lv", T::LongBinary),
                       col("LvProp", T::LongBinary),
                       col("LvModule", T::LongBinary),
                       col("LvExtra", T::LongBinary)};
    // Positions 1 and 2 are ParentId and Name. With that pair unique, a name may repeat only under
    // a different parent.
    objects.indexes = {idx("ParentIdName", {1, 2}, false, true), idx("Id", {0}, true, true)};

    Table& aces = out[1];
    aces.name = "MSysACEs";
    aces.columns = {col("ObjectId", T::Long, 4), col("SID", T::Binary, 255), col("ACM", T::Long, 4),
                    col("FInheritable", T::Boolean, 1)};
    aces.indexes = {idx("ObjectId", {0}, false, false)};

    Table& queries = out[2];
    queries.name = "MSysQueries";
    queries.columns = {col("ObjectId", T::Long, 4),  col("Attribute", T::Byte, 1),
                       col("Order", T::Binary, 255), col("Name1", T::Text, 255),
                       col("Name2", T::Text, 255),   col("Expression", T::Memo),
                       col("Flag", T::Integer, 2),   col("LvExtra", T::LongBinary)};
    queries.indexes = {idx("ObjectIdAttribute", {0, 1, 2}, true, true)};

    Table& rel = out[3];
    rel.name = "MSysRelationships";
    rel.columns = {col("szRelationship", T::Text, 255),
                   col("grbit", T::Long, 4),
                   col("ccolumn", T::Long, 4),
                   col("icolumn", T::Long, 4),
                   col("szObject", T::Text, 255),
                   col("szColumn", T::Text, 255),
                   col("szReferencedObject", T::Text, 255),
                   col("szReferencedColumn", T::Text, 255)};
    rel.indexes = {idx("szRelationship", {0}, false, false), idx("szObject", {4}, false, false),
                   idx("szReferencedObject", {6}, false, false)};
    // fillCatalogue reads this mark to choose the flags of a table's catalogue row.
    for (auto& t : out)
        t.system = true;
    return out;
}

void fillCatalogue(Table& objects, const std::vector<const Table*>& all, const std::vector<uint32_t>& pages,
                   double created) {
    using namespace format;
    // Starting from no rows lets a repeated call replace the catalogue instead of adding to it.
    objects.rows.clear();
    auto add = [&](int32_t id, int32_t parent, const std::string& name, int type, int32_t flags) {
        // The row has one cell for each column. Those not assigned below, such as Owner at
        // position 6, keep a default Value.
        std::vector<Value> row(objects.columns.size());
        row[0] = int64_t(id);
        row[1] = int64_t(parent);
        row[2] = base::utf8ToUtf16(name);
        row[3] = int64_t(type);
        row[4] = created;
        row[5] = created;
        row[7] = int64_t(flags);
        objects.rows.push_back(std::move(row));
    };
    add(kTablesContainer, kContainersParent, "Tables", 3, kSystemObjectFlag);
    add(kDatabasesContainer, kContainersParent, "Databases", 3, kSystemObjectFlag);
    add(kRelationshipsContainer, kContainersParent, "Relationships", 3, kSystemObjectFlag);
    add(kDatabaseObject, kDatabasesContainer, "MSysDb", 2, kSystemObjectFlag);
    // pages must be at least as long as all; nothing here checks it. A 2 GiB file of 4 KiB pages
    // has 524288 pages, so a page number used as Id stays far below the container numbers, which
    // start at 0x0F000000.
    for (size_t i = 0; i < all.size(); ++i)
        add(int32_t(pages[i]), kTablesContainer, all[i]->name, 1, all[i]->system ? kSystemObjectFlag : 0);
}

} // namespace jet
