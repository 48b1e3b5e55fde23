/*
 * Reads tables from an existing Jet file through libmdb, never writing to it. FileReader::open
 * maps the file, checks how it starts and loads the catalog; openCursor then gives each caller a
 * cursor with its own cloned handle, schema and bound buffers. TableCursor::next fetches one row
 * at a time and turns libmdb's text output and the raw row bytes into Value objects. readTable
 * runs such a cursor to its end to load a whole table.
 */
#include "JetReader.h"

#include "base/Text.h"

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
    // MAP_FAILED, not null, stands for "no mapping", since that is what mmap returns on failure.
    void* map = MAP_FAILED;
    size_t size = 0;
    ~Impl() {
        // The handle is closed before the memory it reads from is unmapped.
        if (mdb)
            mdb_close(mdb);
        if (map != MAP_FAILED)
            ::munmap(map, size);
    }
};

FileReader::FileReader(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}
FileReader::~FileReader() = default;

base::Result<std::unique_ptr<FileReader>> FileReader::open(const std::filesystem::path& path) {
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as not found instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, ec))
        return base::Error{3024, "Could not find file '" + path.string() + "'."};
    auto impl = std::make_shared<Impl>();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return base::Error{3024, "Could not find file '" + path.string() + "'."};
    struct stat st {};
    // An empty file cannot be mapped; it keeps MAP_FAILED and ends up reported as an unrecognized
    // format.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        impl->size = size_t(st.st_size);
        // The mapping stays valid after the descriptor is closed below.
        impl->map = ::mmap(nullptr, impl->size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    // Only files that start as a Jet database reach libmdb.
    const auto* head = static_cast<const unsigned char*>(impl->map);
    // The order of the tests matters: head may be read only once the mapping and the size are
    // known to be good. The smallest file accepted has 4096 bytes, and the 4096-byte pages of Jet
    // 4 also pass the test for multiples of 2048.
    bool looksLikeJet = impl->map != MAP_FAILED && impl->size >= 2 * 2048 && impl->size % 2048 == 0 &&
                        head[0] == 0 &&
                        (std::memcmp(head + 4, "Standard Jet DB", 15) == 0 ||
                         std::memcmp(head + 4, "Standard ACE DB", 15) == 0);
    if (looksLikeJet)
        impl->mdb = mdb_open_buffer(impl->map, impl->size, MDB_NOFLAGS);
    // On failure the shared Impl goes out of scope here, which closes the handle and unmaps the
    // file.
    if (!impl->mdb || !mdb_read_catalog(impl->mdb, MDB_ANY))
        return base::Error{3343, "Unrecognized database format '" + path.string() + "'."};
    return std::unique_ptr<FileReader>(new FileReader(std::move(impl)));
}

int FileReader::jetVersion() const {
    // Whatever is not Jet 3 is reported as 4, newer formats included.
    return IS_JET3(m_impl->mdb) ? 3 : 4;
}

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

// Compares names exactly, whereas DaoState::hasTable ignores ASCII case.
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
    default:
        // Types not listed above are treated as text, so next() returns them in the string form
        // libmdb gives.
        return ColumnType::Text;
    }
}

} // namespace

namespace {
// UTF-16LE, or the compressed form that starts with FF FE: single bytes for
// characters below U+0100, a zero byte switching to and from two-byte units.
std::u16string decodeJet4Text(std::string_view raw) {
    std::u16string out;
    // The cast keeps bytes above 0x7F from turning negative before they are shifted and combined.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(raw[i]); };
    if (raw.size() >= 2 && byte(0) == 0xff && byte(1) == 0xfe) {
        // For example, FF FE 41 42 00 34 12 00 43 gives A and B, switches, gives U+1234, switches
        // back and gives C.
        bool compressed = true;
        for (size_t i = 2; i < raw.size();) {
            if (byte(i) == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out.push_back(char16_t(byte(i)));
                ++i;
            } else {
                // A single byte left over at the end is dropped.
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
    // libmdb keeps pointers to these buffers and to lens once they are bound, so neither may be
    // resized during the cursor's life.
    std::vector<std::vector<char>> buffers;
    std::vector<int> lens;
    std::vector<MdbField> fields;
    // The table definition is freed before the handle it belongs to. The file member is released
    // after this body has run, so the mapping outlasts both.
    ~Impl() {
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
size_t TableCursor::count() const {
    // Taken from the table definition; no rows are read to work it out.
    return m_impl->t->num_rows;
}
void TableCursor::rewind() {
    mdb_rewind_table(m_impl->t);
}

base::Result<std::unique_ptr<TableCursor>> FileReader::openCursor(std::string_view name) const {
    auto impl = std::make_unique<TableCursor::Impl>();
    impl->file = m_impl;
    // With a handle of its own, each cursor keeps its place while others read the same file.
    impl->mdb = mdb_clone_handle(m_impl->mdb);
    if (!impl->mdb)
        return base::Error{3343, "cannot read the database"};
    // libmdb wants a terminated string, which a string_view does not promise.
    std::string n(name);
    impl->t = mdb_read_table_by_name(impl->mdb, n.data(), MDB_TABLE);
    if (!impl->t)
        return base::Error{3265, "Item not found in this collection."};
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
        // col_size counts bytes, and Jet 4 text takes two per character: 100 bytes make a size of
        // 50. Jet 3 uses one byte per character, so its figure stands.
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
        // libmdb numbers key columns from 1, while Index::columns holds positions from 0.
        for (unsigned k = 0; k < ix->num_keys; ++k)
            index.columns.push_back(ix->key_col_num[k] - 1);
        out.indexes.push_back(index);
    }
    // Text is at most 255 characters; only memo text needs room.
    size_t bindSize = 4096;
    for (const auto& c : out.columns)
        if (c.type == ColumnType::Memo)
            bindSize = 65536;
    // Limits what libmdb writes per column to what the buffers bound below can hold.
    mdb_set_bind_size(impl->mdb, bindSize);
    // One memo column raises the size for all of them, so ten columns then take about 655 KB per
    // cursor.
    impl->buffers.assign(ncols, std::vector<char>(bindSize + 1));
    impl->lens.assign(ncols, 0);
    // Columns are bound by numbers starting at 1.
    for (unsigned i = 0; i < ncols; ++i)
        mdb_bind_column(t, int(i + 1), impl->buffers[i].data(), &impl->lens[i]);
    impl->fields.resize(ncols + 1);
    mdb_rewind_table(t);
    return std::make_unique<TableCursor>(std::move(impl));
}

// libmdb first fills the bound buffers with text; the same row is then taken apart again for its
// null flags and raw text bytes. Returns false at the end of the table and leaves row untouched in
// that case.
bool TableCursor::next(std::vector<Value>& row) {
    Impl& m = *m_impl;
    MdbTableDef* t = m.t;
    if (!mdb_fetch_row(t))
        return false;
    const unsigned ncols = t->num_cols;
    // NULL is read from the row's null mask; bound lengths cannot tell an
    // empty text from a NULL one.
    std::vector<bool> isNull(ncols, false);
    std::vector<std::optional<std::string_view>> rawText(ncols);
    bool cracked = false;
    int start = 0;
    size_t size = 0;
    // cur_row has already moved past the row just fetched, hence the minus one.
    if (t->cur_row > 0 && mdb_find_row(m.mdb, int(t->cur_row - 1), &start, &size) == 0) {
        int nf = mdb_crack_row(t, start, size, m.fields.data());
        if (nf > 0) {
            cracked = true;
            for (int f = 0; f < nf && f < int(ncols); ++f) {
                const MdbField& field = m.fields[size_t(f)];
                // Results are filed by column number, so a number outside the vectors has to be
                // skipped.
                if (field.colnum < 0 || field.colnum >= int(ncols))
                    continue;
                isNull[size_t(field.colnum)] = field.is_null != 0;
                // These views copy nothing, so they are decoded into row before the next fetch.
                rawText[size_t(field.colnum)] =
                    field.value && field.siz >= 0
                        ? std::string_view(static_cast<const char*>(field.value), size_t(field.siz))
                        : std::string_view();
            }
        }
    }
    row.assign(ncols, Value{});
    for (unsigned i = 0; i < ncols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        ColumnType type = m.schema.columns[i].type;
        // If the row could not be taken apart, a length of zero has to stand for null, and an
        // empty text then reads as null too.
        bool null = cracked ? isNull[i] : c->cur_value_len == 0;
        const char* s = m.buffers[i].data();
        // Handled before the null test because Jet stores a boolean in the null mask itself; the
        // flag there is the value, and a boolean is never null.
        if (type == ColumnType::Boolean) {
            row[i] = int64_t(std::strcmp(s, "0") != 0 && s[0] != 0);
            continue;
        }
        if (null)
            continue;
        switch (type) {
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
            // The buffers hold numbers as decimal text, so they are parsed back here.
            row[i] = int64_t(std::strtoll(s, nullptr, 10));
            break;
        case ColumnType::Currency:
        case ColumnType::Single:
        case ColumnType::Double:
            row[i] = std::strtod(s, nullptr);
            break;
        case ColumnType::LongBinary: {
            size_t n = 0;
            // The bound buffer does not carry the whole object, so it is read separately into a
            // block that has to be freed here. If that read fails, the value is empty bytes, not
            // null.
            void* data = mdb_ole_read_full(m.mdb, c, &n);
            Bytes b;
            if (data) {
                b.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
                std::free(data);
            }
            row[i] = std::move(b);
            break;
        }
        case ColumnType::Binary:
            // The length comes from lens because binary data may contain zero bytes.
            row[i] =
                Bytes(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<const uint8_t*>(s) + m.lens[i]);
            break;
        // Memo text, Jet 3 text and the unlisted types use the UTF-8 string from the bound buffer.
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

base::Result<Table> FileReader::readTable(std::string_view name) const {
    auto cursor = openCursor(name);
    if (!cursor)
        return cursor.error();
    Table out = cursor.value()->schema();
    std::vector<Value> row;
    // row can be moved from on each pass because next() assigns it afresh.
    while (cursor.value()->next(row))
        out.rows.push_back(std::move(row));
    return out;
}

} // namespace jet
