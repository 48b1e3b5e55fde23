/*
 * Opens a Jet file read-only and delivers its tables row by row. FileReader::open maps the file,
 * checks its structure before libmdb reads it and builds the catalogue, which tableNames and
 * openCursor then search. A cursor works on a cloned handle and shares the mapping; next takes a
 * row position from TableScan, cracks the raw row for null flags, dates, long values and Jet 4
 * text, and uses libmdb's bound buffers for the rest. Damage ends a scan just as the last row
 * does, so callers ask damaged afterwards, as readTable does.
 */
#include "JetReader.h"

#include "JetStructure.h"
#include "TableScan.h"

#include "base/Text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mdbtools.h>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

// The file is mapped and libmdb reads its pages from memory, which spares
// two system calls per page on large libraries.
struct FileReader::Impl {
    MdbHandle* mdb = nullptr;
    // MAP_FAILED stands for no mapping, since that and not null is how mmap reports failure.
    void* map = MAP_FAILED;
    size_t size = 0;
    structure::Layout layout;
    structure::Bytes bytes() const { return {static_cast<const uint8_t*>(map), size}; }
    ~Impl() {
        // The handle reads from the mapping, so it is closed before the memory goes.
        if (mdb)
            mdb_close(mdb);
        if (map != MAP_FAILED)
            ::munmap(map, size);
    }
};

namespace {

// The catalogue as libmdb's own reader builds it, less the object
// properties: their parser loops on damaged property blocks, and nothing
// here needs them.
bool readCatalog(MdbHandle* mdb, const structure::Layout& layout, structure::Bytes file) {
    mdb_free_catalog(mdb);
    mdb->catalog = g_ptr_array_new();
    mdb->num_catalog = 0;
    // The catalogue cannot be looked up in itself, so an entry made by hand points libmdb at its
    // fixed page. It is declared before the table's owner and thus outlives the table.
    MdbCatalogEntry objects{};
    objects.mdb = mdb;
    objects.object_type = MDB_TABLE;
    objects.table_pg = format::kCatalogPage;
    std::strcpy(objects.object_name, "MSysObjects");
    MdbTableDef* table = mdb_read_table(&objects);
    if (!table)
        return false;
    struct Free {
        void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
    };
    std::unique_ptr<MdbTableDef, Free> owner(table);
    if (!mdb_read_columns(table))
        return false;
    const char* names[] = {"Id", "Name", "Type", "Flags"};
    // libmdb writes each row's values into these buffers as text, so they must keep their
    // addresses until the scan ends. The extra byte leaves room for a terminator.
    std::vector<std::vector<char>> values(4, std::vector<char>(mdb->bind_size + 1));
    for (size_t i = 0; i < 4; ++i)
        if (mdb_bind_column_by_name(table, const_cast<char*>(names[i]), values[i].data(), nullptr) == -1)
            return false;
    TableScan scan(table, layout, file);
    for (TableScan::Step step; (step = scan.next()) != TableScan::Step::End;) {
        // One damaged row refuses the whole catalogue, and the cap keeps the loop from adding more
        // entries than the file has room for.
        if (step == TableScan::Step::Damaged || mdb->num_catalog >= structure::maxRows(layout))
            return false;
        // Allocated through GLib because mdb_free_catalog releases the entries with g_free.
        auto* entry = static_cast<MdbCatalogEntry*>(g_malloc0(sizeof(MdbCatalogEntry)));
        entry->mdb = mdb;
        std::strncpy(entry->object_name, values[1].data(), MDB_MAX_OBJ_NAME);
        entry->object_type = std::atoi(values[2].data()) & 0x7f;
        // The low 24 bits of the Id are the definition's page. A negative Id works too:
        // -2147483643 has the low 32 bits 80000005, which leaves page 5.
        entry->table_pg = std::strtoul(values[0].data(), nullptr, 10) & 0x00ffffff;
        entry->flags = int(std::atol(values[3].data()));
        g_ptr_array_add(mdb->catalog, entry);
        mdb->num_catalog++;
    }
    return true;
}

} // namespace

FileReader::FileReader(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}
FileReader::~FileReader() = default;

// A missing or unopenable file gives 3024; whatever is refused after that, from mapping to a
// damaged table definition, gives 3343. The Impl is released on each early return and takes
// mapping and handle with it.
base::Result<std::unique_ptr<FileReader>> FileReader::open(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return base::Error{3024, "Could not find file '" + path.string() + "'."};
    auto impl = std::make_shared<Impl>();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return base::Error{3024, "Could not find file '" + path.string() + "'."};
    struct stat st {};
    // mmap refuses a length of 0, so an empty file stays unmapped and is reported as an
    // unrecognized format.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        impl->size = size_t(st.st_size);
        impl->map = ::mmap(nullptr, impl->size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    auto unreadable = [&] {
        return base::Error{3343, "Unrecognized database format '" + path.string() + "'."};
    };
    if (impl->map == MAP_FAILED)
        return unreadable();
    // Only files whose catalogue libmdb can walk without leaving the file
    // reach it.
    auto layout = structure::checkHeader(impl->bytes());
    if (!layout || !structure::checkTableDefinition(*layout, impl->bytes(), format::kCatalogPage))
        return unreadable();
    impl->layout = *layout;
    impl->mdb = mdb_open_buffer(impl->map, impl->size, MDB_NOFLAGS);
    if (!impl->mdb || !readCatalog(impl->mdb, impl->layout, impl->bytes()))
        return unreadable();
    // A table whose definition is damaged makes the whole file damaged.
    for (unsigned i = 0; i < impl->mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(impl->mdb->catalog, i));
        if (e->object_type == MDB_TABLE &&
            !structure::checkTableDefinition(impl->layout, impl->bytes(), uint32_t(e->table_pg)))
            return unreadable();
    }
    return std::unique_ptr<FileReader>(new FileReader(std::move(impl)));
}

int FileReader::jetVersion() const {
    return IS_JET3(m_impl->mdb) ? 3 : 4;
}

// Names come in catalogue order and as the file spells them; entries of other types, such as
// queries, are passed over.
std::vector<std::string> FileReader::tableNames(bool withSystem) const {
    std::vector<std::string> out;
    MdbHandle* mdb = m_impl->mdb;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type != MDB_TABLE)
            continue;
        if (!withSystem && mdb_is_system_table(e))
            continue;
        out.emplace_back(e->object_name);
    }
    return out;
}

bool FileReader::hasTable(std::string_view name) const {
    for (const auto& n : tableNames(true))
        if (n == name)
            return true;
    return false;
}

namespace {

ColumnType typeOf(int mdbType) {
    switch (mdbType) {
    case MDB_BOOL:
        return ColumnType::Boolean;
    case MDB_BYTE:
        return ColumnType::Byte;
    case MDB_INT:
        return ColumnType::Integer;
    case MDB_LONGINT:
        return ColumnType::Long;
    case MDB_MONEY:
        return ColumnType::Currency;
    case MDB_FLOAT:
        return ColumnType::Single;
    case MDB_DOUBLE:
        return ColumnType::Double;
    case MDB_DATETIME:
        return ColumnType::DateTime;
    case MDB_BINARY:
        return ColumnType::Binary;
    case MDB_OLE:
        return ColumnType::LongBinary;
    case MDB_MEMO:
        return ColumnType::Memo;
    // Types without a counterpart, such as MDB_NUMERIC and MDB_REPID, are read as text in the form
    // libmdb prints them.
    default:
        return ColumnType::Text;
    }
}

} // namespace

namespace {
// UTF-16LE, or the compressed form that starts with FF FE: single bytes for
// characters below U+0100, a zero byte switching to and from two-byte units.
std::u16string decodeJet4Text(std::string_view raw) {
    std::u16string out;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(raw[i]); };
    if (raw.size() >= 2 && byte(0) == 0xff && byte(1) == 0xfe) {
        bool compressed = true;
        for (size_t i = 2; i < raw.size();) {
            // FF FE 41 00 42 01 00 43, for example, gives A, then U+0142 as a two-byte unit
            // between the zero bytes, then C.
            if (byte(i) == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out.push_back(char16_t(byte(i)));
                ++i;
            } else {
                if (i + 1 >= raw.size())
                    break;
                out.push_back(char16_t(byte(i) | (byte(i + 1) << 8)));
                i += 2;
            }
        }
        return out;
    }
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
        out.push_back(char16_t(byte(i) | (byte(i + 1) << 8)));
    return out;
}
} // namespace

struct TableCursor::Impl {
    std::shared_ptr<FileReader::Impl> file; // keeps the mapping alive
    MdbHandle* mdb = nullptr;               // a clone with its own page buffers
    MdbTableDef* t = nullptr;
    Table schema;
    // One buffer per column, bound by address in openCursor, so they must not be resized while the
    // cursor lives.
    std::vector<std::vector<char>> buffers;
    std::vector<int> lens;
    std::vector<MdbField> fields;
    std::optional<TableScan> scan;
    // Set by next and cleared by rewind; while it is set, next delivers nothing.
    bool damaged = false;
    size_t fetched = 0;
    ~Impl() {
        // The definition is freed before the handle it was read through. The shared file is a
        // member and is released after this body, so the mapping is still there.
        if (t)
            mdb_free_tabledef(t);
        if (mdb)
            mdb_close(mdb);
    }
};

TableCursor::TableCursor(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
TableCursor::~TableCursor() = default;
const Table& TableCursor::schema() const {
    return m_impl->schema;
}
// The number the table definition states, known without a scan; next compares its own count with
// it at the end.
size_t TableCursor::count() const {
    return m_impl->t->num_rows;
}
void TableCursor::rewind() {
    m_impl->damaged = false;
    m_impl->fetched = 0;
    m_impl->scan->rewind();
}

base::Result<std::unique_ptr<TableCursor>> FileReader::openCursor(std::string_view name) const {
    auto impl = std::make_unique<TableCursor::Impl>();
    impl->file = m_impl;
    // Cloning gives each cursor a state of its own, so reading one table does not disturb a cursor
    // on another.
    impl->mdb = mdb_clone_handle(m_impl->mdb);
    if (!impl->mdb)
        return base::Error{3343, "cannot read the database"};
    std::string n(name);
    MdbCatalogEntry* entry = nullptr;
    for (unsigned i = 0; i < impl->mdb->num_catalog && !entry; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(impl->mdb->catalog, i));
        if (e->object_type == MDB_TABLE && g_ascii_strcasecmp(e->object_name, n.c_str()) == 0)
            entry = e;
    }
    if (!entry)
        return base::Error{3265, "Item not found in this collection."};
    if (!structure::checkTableDefinition(m_impl->layout, m_impl->bytes(), uint32_t(entry->table_pg)))
        return base::Error{3343, "The definition of table " + n + " is damaged."};
    impl->t = mdb_read_table(entry);
    if (!impl->t)
        return base::Error{3343, "The definition of table " + n + " is damaged."};
    MdbTableDef* t = impl->t;
    if (!mdb_read_columns(t))
        return base::Error{3343, "cannot read the columns of " + n};
    mdb_read_indices(t);
    Table& out = impl->schema;
    out.name = n;
    const unsigned ncols = t->num_cols;
    for (unsigned i = 0; i < ncols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        Column col;
        col.name = c->name;
        col.type = typeOf(c->col_type);
        col.size = c->col_size;
        // Jet 4 states text sizes in bytes at two per character: 100 means 50 characters. Jet 3
        // uses one byte per character.
        if (col.type == ColumnType::Text && !IS_JET3(impl->mdb))
            col.size = c->col_size / 2;
        col.autoIncrement = c->is_long_auto != 0;
        out.columns.push_back(col);
    }
    for (unsigned i = 0; t->indices && i < t->num_idxs; ++i) {
        auto* ix = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, i));
        if (ix->index_type == 2)
            continue; // foreign-key halves
        Index index;
        index.name = ix->name;
        index.primary = ix->index_type == 1;
        index.unique = (ix->flags & MDB_IDX_UNIQUE) != 0;
        // libmdb counts key columns from 1, Index::columns from 0.
        for (unsigned k = 0; k < ix->num_keys; ++k)
            index.columns.push_back(ix->key_col_num[k] - 1);
        out.indexes.push_back(index);
    }
    // Text is at most 255 characters. Memos and long binaries are not bound:
    // they are read whole from the row's own long-value header.
    const size_t bindSize = 4096;
    mdb_set_bind_size(impl->mdb, bindSize);
    impl->buffers.assign(ncols, std::vector<char>(bindSize + 1));
    impl->lens.assign(ncols, 0);
    for (unsigned i = 0; i < ncols; ++i)
        if (out.columns[i].type != ColumnType::Memo && out.columns[i].type != ColumnType::LongBinary)
            mdb_bind_column(t, int(i + 1), impl->buffers[i].data(), &impl->lens[i]);
    impl->fields.resize(ncols + 1);
    impl->scan.emplace(t, m_impl->layout, m_impl->bytes());
    impl->scan->rewind();
    return std::make_unique<TableCursor>(std::move(impl));
}

// Fills row and answers true, or answers false at the end and on damage alike. After false the
// content of row means nothing, as damage can be found halfway through the columns.
bool TableCursor::next(std::vector<Value>& row) {
    Impl& m = *m_impl;
    MdbTableDef* t = m.t;
    if (m.damaged)
        return false;
    switch (m.scan->next()) {
    case TableScan::Step::Damaged:
        m.damaged = true;
        return false;
    case TableScan::Step::End:
        // The definition counts every row once, moved ones too, and deleted
        // ones not at all: fewer means some were lost.
        m.damaged = m.fetched < t->num_rows;
        return false;
    case TableScan::Step::Row:
        break;
    }
    // A count above what the file can hold cannot be right, and stopping here bounds the loop of a
    // caller such as readTable.
    if (++m.fetched > structure::maxRows(m.file->layout)) {
        m.damaged = true;
        return false;
    }
    const unsigned ncols = t->num_cols;
    // NULL is read from the row's null mask; bound lengths cannot tell an
    // empty text from a NULL one.
    std::vector<bool> isNull(ncols, false);
    // These views point into the handle's page buffer, so the row is decoded in full before
    // another page is read. Long values come from the mapping and leave that buffer alone.
    std::vector<std::optional<std::string_view>> rawText(ncols);
    bool cracked = false;
    int start = 0;
    size_t size = 0;
    // The page buffer holds the row's page.
    if (mdb_find_row(m.mdb, int(m.scan->read() & 0xff), &start, &size) == 0) {
        start &= format::kRowOffsetMask;
        int nf = mdb_crack_row(t, start, size, m.fields.data());
        if (nf > 0) {
            cracked = true;
            for (int f = 0; f < nf && f < int(ncols); ++f) {
                const MdbField& field = m.fields[size_t(f)];
                if (field.colnum < 0 || field.colnum >= int(ncols))
                    continue;
                // Fields are filed under their column number, since their order in the row may
                // differ from that of the columns.
                isNull[size_t(field.colnum)] = field.is_null != 0;
                rawText[size_t(field.colnum)] =
                    field.value && field.siz >= 0
                        ? std::string_view(static_cast<const char*>(field.value), size_t(field.siz))
                        : std::string_view();
            }
        }
    }
    // Starts with every column NULL, so the loop below can simply skip a NULL value.
    row.assign(ncols, Value{});
    const structure::Layout& layout = m.file->layout;
    const structure::Bytes file = m.file->bytes();
    for (unsigned i = 0; i < ncols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        ColumnType type = m.schema.columns[i].type;
        bool null = cracked ? isNull[i] : c->cur_value_len == 0;
        const char* s = m.buffers[i].data();
        // Comes before the NULL test because Jet keeps a Boolean's value in the null mask: what
        // looks like NULL there means false.
        if (type == ColumnType::Boolean) {
            row[i] = int64_t(std::strcmp(s, "0") != 0 && s[0] != 0);
            continue;
        }
        if (null)
            continue;
        const std::string_view raw = rawText[i].value_or(std::string_view());
        switch (type) {
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
            row[i] = int64_t(std::strtoll(s, nullptr, 10));
            break;
        case ColumnType::Currency:
        case ColumnType::Single:
        case ColumnType::Double:
            row[i] = std::strtod(s, nullptr);
            break;
        case ColumnType::DateTime: {
            // Days since 30 December 1899, as stored; libmdb would give text.
            double days = 0;
            // The copy below needs exactly 8 bytes; any other length is damage.
            if (raw.size() != sizeof days) {
                m.damaged = true;
                return false;
            }
            std::memcpy(&days, raw.data(), sizeof days);
            row[i] = days;
            break;
        }
        case ColumnType::LongBinary:
        case ColumnType::Memo: {
            auto data = structure::readLongValue(
                layout, file, {reinterpret_cast<const uint8_t*>(raw.data()), raw.size()}, file.size());
            // A long value that cannot be followed ends the cursor rather than passing as NULL.
            if (!cracked || !data) {
                m.damaged = true;
                return false;
            }
            if (type == ColumnType::LongBinary) {
                row[i] = std::move(*data);
            } else if (!IS_JET3(m.mdb)) {
                row[i] = decodeJet4Text({reinterpret_cast<const char*>(data->data()), data->size()});
            } else {
                // Each Jet 3 byte becomes at most 3 bytes of UTF-8, and one more is for the
                // terminator: 10 bytes need 31.
                std::string text(3 * data->size() + 1, '\0');
                int n = mdb_unicode2ascii(m.mdb, reinterpret_cast<const char*>(data->data()), data->size(),
                                          text.data(), text.size());
                text.resize(size_t(std::max(n, 0)));
                row[i] = base::utf8ToUtf16(text);
            }
            break;
        }
        case ColumnType::Binary:
            // Copied by length, as byte strings may contain zeros.
            row[i] =
                Bytes(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<const uint8_t*>(s) + m.lens[i]);
            break;
        default:
            // Jet 4 text is decoded here from the row itself: libmdb's own
            // conversion knows UCS-2 only and loses surrogate pairs.
            if (c->col_type == MDB_TEXT && !IS_JET3(m.mdb) && rawText[i])
                row[i] = decodeJet4Text(*rawText[i]);
            else
                row[i] = base::utf8ToUtf16(std::string_view(s, size_t(m.lens[i])));
            break;
        }
    }
    return true;
}

bool TableCursor::damaged() const {
    return m_impl->damaged;
}

base::Result<Table> FileReader::readTable(std::string_view name) const {
    auto cursor = openCursor(name);
    if (!cursor)
        return cursor.error();
    Table out = cursor.value()->schema();
    std::vector<Value> row;
    // The moved-from row can be passed in again because next assigns it afresh.
    while (cursor.value()->next(row))
        out.rows.push_back(std::move(row));
    // Rows read before the damage are discarded: a partial table would look like a complete one.
    if (cursor.value()->damaged())
        return base::Error{3343, "Table " + std::string(name) + " holds damaged rows."};
    return out;
}

} // namespace jet
