#include "JetReader.h"

#include "base/Text.h"

#include <cstdlib>
#include <cstring>
#include <mdbtools.h>

namespace jet {

struct FileReader::Impl {
    MdbHandle* mdb = nullptr;
    ~Impl() {
        if (mdb) mdb_close(mdb);
    }
};

FileReader::FileReader(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
FileReader::~FileReader() = default;

base::Result<std::unique_ptr<FileReader>> FileReader::open(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return base::Error{3024, "Could not find file '" + path.string() + "'."};
    auto impl = std::make_unique<Impl>();
    impl->mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!impl->mdb || !mdb_read_catalog(impl->mdb, MDB_ANY))
        return base::Error{3343, "Unrecognized database format '" + path.string() + "'."};
    return std::unique_ptr<FileReader>(new FileReader(std::move(impl)));
}

int FileReader::jetVersion() const { return IS_JET3(m_impl->mdb) ? 3 : 4; }

std::vector<std::string> FileReader::tableNames(bool withSystem) const {
    std::vector<std::string> out;
    MdbHandle* mdb = m_impl->mdb;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type != MDB_TABLE) continue;
        if (!withSystem && mdb_is_system_table(e)) continue;
        out.emplace_back(e->object_name);
    }
    return out;
}

bool FileReader::hasTable(std::string_view name) const {
    for (const auto& n : tableNames(true))
        if (n == name) return true;
    return false;
}

namespace {

ColumnType typeOf(int mdbType) {
    switch (mdbType) {
    case MDB_BOOL: return ColumnType::Boolean;
    case MDB_BYTE: return ColumnType::Byte;
    case MDB_INT: return ColumnType::Integer;
    case MDB_LONGINT: return ColumnType::Long;
    case MDB_MONEY: return ColumnType::Currency;
    case MDB_FLOAT: return ColumnType::Single;
    case MDB_DOUBLE: return ColumnType::Double;
    case MDB_DATETIME: return ColumnType::DateTime;
    case MDB_BINARY: return ColumnType::Binary;
    case MDB_OLE: return ColumnType::LongBinary;
    case MDB_MEMO: return ColumnType::Memo;
    default: return ColumnType::Text;
    }
}

struct TableCloser {
    MdbTableDef* t;
    ~TableCloser() {
        if (t) mdb_free_tabledef(t);
    }
};

} // namespace

base::Result<Table> FileReader::readTable(std::string_view name) const {
    MdbHandle* mdb = m_impl->mdb;
    std::string n(name);
    MdbTableDef* t = mdb_read_table_by_name(mdb, n.data(), MDB_TABLE);
    if (!t) return base::Error{3265, "Item not found in this collection."};
    TableCloser closer{t};
    if (!mdb_read_columns(t)) return base::Error{3343, "cannot read the columns of " + n};
    mdb_read_indices(t);
    Table out;
    out.name = n;
    const unsigned ncols = t->num_cols;
    for (unsigned i = 0; i < ncols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        Column col;
        col.name = c->name;
        col.type = typeOf(c->col_type);
        col.size = c->col_size;
        if (col.type == ColumnType::Text && !IS_JET3(mdb)) col.size = c->col_size / 2;
        col.autoIncrement = c->is_long_auto != 0;
        out.columns.push_back(col);
    }
    for (unsigned i = 0; t->indices && i < t->num_idxs; ++i) {
        auto* ix = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, i));
        if (ix->index_type == 2) continue; // foreign-key halves
        Index index;
        index.name = ix->name;
        index.primary = ix->index_type == 1;
        index.unique = (ix->flags & MDB_IDX_UNIQUE) != 0;
        for (unsigned k = 0; k < ix->num_keys; ++k) index.columns.push_back(ix->key_col_num[k] - 1);
        out.indexes.push_back(index);
    }
    const size_t bindSize = 65536;
    mdb_set_bind_size(mdb, bindSize);
    std::vector<std::vector<char>> buffers(ncols, std::vector<char>(bindSize + 1));
    std::vector<int> lens(ncols, 0);
    for (unsigned i = 0; i < ncols; ++i) mdb_bind_column(t, int(i + 1), buffers[i].data(), &lens[i]);
    std::vector<MdbField> fields(ncols + 1);
    mdb_rewind_table(t);
    while (mdb_fetch_row(t)) {
        // NULL is read from the row's null mask; bound lengths cannot tell
        // an empty text from a NULL one.
        std::vector<bool> isNull(ncols, false);
        bool cracked = false;
        int start = 0;
        size_t size = 0;
        if (t->cur_row > 0 && mdb_find_row(mdb, int(t->cur_row - 1), &start, &size) == 0) {
            int nf = mdb_crack_row(t, start, size, fields.data());
            if (nf > 0) {
                cracked = true;
                for (int f = 0; f < nf && f < int(ncols); ++f)
                    if (fields[size_t(f)].colnum >= 0 && fields[size_t(f)].colnum < int(ncols))
                        isNull[size_t(fields[size_t(f)].colnum)] = fields[size_t(f)].is_null != 0;
            }
        }
        std::vector<Value> row(ncols);
        for (unsigned i = 0; i < ncols; ++i) {
            auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
            ColumnType type = out.columns[i].type;
            bool null = cracked ? isNull[i] : c->cur_value_len == 0;
            if (type == ColumnType::Boolean) {
                row[i] = int64_t(std::strcmp(buffers[i].data(), "0") != 0 && buffers[i][0] != 0);
                continue;
            }
            if (null) continue;
            const char* s = buffers[i].data();
            switch (type) {
            case ColumnType::Byte:
            case ColumnType::Integer:
            case ColumnType::Long: row[i] = int64_t(std::strtoll(s, nullptr, 10)); break;
            case ColumnType::Currency:
            case ColumnType::Single:
            case ColumnType::Double: row[i] = std::strtod(s, nullptr); break;
            case ColumnType::LongBinary: {
                size_t n2 = 0;
                void* data = mdb_ole_read_full(mdb, c, &n2);
                Bytes b;
                if (data) {
                    b.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n2);
                    std::free(data);
                }
                row[i] = std::move(b);
                break;
            }
            case ColumnType::Binary:
                row[i] = Bytes(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<const uint8_t*>(s) + lens[i]);
                break;
            default: row[i] = base::utf8ToUtf16(std::string_view(s, size_t(lens[i]))); break;
            }
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

} // namespace jet
