/*
 * Keeps one DaoState per database, whose mode (Closed, Created or Opened) decides what a call may
 * do. Create fills it with a DatabaseBuilder for new tables, while Open attaches a FileReader and
 * permits no changes. Execute checks a parsed statement against the builder's table and rows, then
 * adds the index and marks the state dirty. Flush and Close turn that mark into a save, and Close
 * must come before the same object can be created or opened again.
 */
#include "jet/CDaoDatabase.h"

#include "DaoState.h"
#include "DdlParser.h"

#include "files/AtomicFile.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {
// Converts the UTC clock to fractional days; 25569 days lie between 30 December 1899 and 1 January
// 1970. Midday on 1 January 1970 gives 43200 / 86400 + 25569 = 25569.5.
double oleNow() {
    using namespace std::chrono;
    double seconds =
        double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
    return seconds / 86400.0 + 25569.0; // days since 30 December 1899
}
std::string utf8(const base::CString& s) {
    return s.toUtf8();
}
} // namespace

CDaoDatabase::CDaoDatabase() : m_state(std::make_unique<jet::DaoState>()) {}

// Close may save and throw, and an exception leaving a destructor would end the program. A caller
// who must know that the save worked calls Close or Flush first.
CDaoDatabase::~CDaoDatabase() {
    try {
        Close();
    } catch (const CDaoException&) {
        // A destructor cannot report; the file keeps its last complete state.
    }
}

jet::DaoState& CDaoDatabase::state() {
    return *m_state;
}

namespace {
// Runs before either Create touches the state, so a refused call changes nothing.
void requireNewDatabase(const jet::DaoState& state, const base::CString& locale, int options) {
    using namespace jet;
    if (state.mode != DaoMode::Closed)
        throwDao(err::InvalidArgument, "The database is already open.");
    if (locale != base::CString(dbLangGeneral) || options != 0)
        throwDao(err::InvalidArgument, "Only the general sort order and the default format are supported.");
}
} // namespace

void CDaoDatabase::Create(const base::CString& path, const base::CString& locale, int options) {
    using namespace jet;
    requireNewDatabase(*m_state, locale, options);
    std::filesystem::path p(utf8(path));
    std::error_code ec;
    if (path.IsEmpty())
        throwDao(err::InvalidName, "'' is not a valid name.");
    // With an error_code, a path that cannot be examined counts as absent instead of throwing a
    // filesystem exception; the later checks then deal with it.
    if (std::filesystem::exists(p, ec))
        throwDao(err::DatabaseExists, "Database already exists.");
    auto folder = p.parent_path();
    // A bare name such as "a.mdb" has an empty parent path and means the current folder, so there
    // is nothing to check.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        throwDao(err::FileNotFound, "Could not find file '" + p.string() + "'.");
    // Nothing is written before the first save, but a folder that refuses
    // new files is reported now.
    if (auto probe = files::AtomicFile::create(p); !probe)
        throwDao(err::ResourcesExceeded, probe.error().text);
    // Built aside and moved in last, so an exception on the way leaves this object closed.
    DaoState fresh;
    fresh.mode = DaoMode::Created;
    fresh.path = p;
    fresh.builder = std::make_unique<DatabaseBuilder>(oleNow());
    // Dirty from the start, so a database closed without any table is still written.
    fresh.dirty = true;
    *m_state = std::move(fresh);
}

void CDaoDatabase::Create(files::AtomicFile&& file, const base::CString& locale, int options) {
    using namespace jet;
    requireNewDatabase(*m_state, locale, options);
    DaoState fresh;
    fresh.mode = DaoMode::Created;
    // The target must be read before the next line moves file away.
    fresh.path = file.target();
    fresh.out.emplace(std::move(file));
    // Makes pending false in Close, so closing drops the uncommitted file instead of saving it.
    fresh.writeOnClose = false;
    fresh.builder = std::make_unique<DatabaseBuilder>(oleNow());
    fresh.dirty = true;
    *m_state = std::move(fresh);
}

void CDaoDatabase::Open(const base::CString& path, bool exclusive, bool readOnly,
                        const base::CString& connect) {
    using namespace jet;
    if (m_state->mode != DaoMode::Closed)
        throwDao(err::InvalidArgument, "The database is already open.");
    // The reader is opened before any member changes; after a refusal Open can be tried again.
    auto r = FileReader::open(std::filesystem::path(utf8(path)));
    if (!r)
        throwDao(r.error().code, r.error().text);
    m_state->mode = DaoMode::Opened;
    m_state->path = utf8(path);
    m_state->reader = std::move(r).value();
}

// All checks come before the index is added, so a statement that throws leaves the schema, the key
// sets and the dirty flag as they were.
void CDaoDatabase::Execute(const base::CString& sql, int options) {
    using namespace jet;
    m_state->requireOpen();
    if (m_state->mode != DaoMode::Created)
        throwDao(err::ReadOnly, "Cannot update. Database or object is read-only.");
    auto parsed = parseDdl(sql.str());
    if (!parsed)
        throwDao(parsed.error().code, parsed.error().text);
    const DdlStatement& st = parsed.value();
    TableBuilder* builder = m_state->builderTable(st.table);
    if (!builder)
        throwDao(err::TableNotFound, "Cannot find table or constraint.");
    Table* t = &builder->schema();
    Index index;
    for (const auto& c : st.columns) {
        int at = t->columnIndex(c);
        // Runs only when the exact lookup found nothing, and stops at the first column that
        // sameName accepts.
        for (size_t i = 0; at < 0 && i < t->columns.size(); ++i)
            if (sameName(t->columns[i].name, c))
                at = int(i);
        if (at < 0)
            throwDao(err::ItemNotFound, "Item not found in this collection.");
        if (t->columns[size_t(at)].type == ColumnType::LongBinary ||
            t->columns[size_t(at)].type == ColumnType::Memo ||
            t->columns[size_t(at)].type == ColumnType::Boolean)
            throwDao(3280, "Can't create index on the given field.");
        index.columns.push_back(at);
    }
    if (index.columns.size() > 10)
        throwDao(3285, "Too many fields defined.");
    if (st.kind == DdlStatement::Kind::AddPrimaryKey) {
        for (const auto& ix : t->indexes)
            if (ix.primary)
                throwDao(err::PrimaryKeyExists, "Primary key already exists.");
        // The key's name is fixed, so an ordinary index already called PrimaryKey makes the name
        // check below refuse the statement.
        index.name = "PrimaryKey";
        index.primary = true;
        index.unique = true;
    } else {
        index.name = st.index;
        index.unique = st.unique;
    }
    for (const auto& ix : t->indexes)
        if (sameName(ix.name, index.name))
            throwDao(err::IndexExists, "Index already exists.");
    if (index.unique && !uniqueByItself(*t, index)) {
        std::set<std::string> seen;
        // Existing rows must already satisfy the new index: the second row with the same encoded
        // key ends the scan with an error.
        for (size_t r = 0; r < builder->rowCount(); ++r) {
            bool hasNull = false;
            std::string k = encodeKey(*t, index, builder->row(r), hasNull);
            if (hasNull && index.primary)
                throwDao(err::NullKey, "Index or primary key cannot contain a Null value.");
            // A unique index passes over rows with a NULL in the key, so several of them may
            // exist; a primary key has refused them above.
            if (hasNull)
                continue;
            if (!seen.insert(k).second)
                throwDao(err::DuplicateKey,
                         "The changes you requested to the table were not successful because "
                         "they would create duplicate values in the index, primary key, or "
                         "relationship.");
        }
    }
    t->indexes.push_back(index);
    // Update fetches key sets by index position, so sets made for the old index list are dropped.
    m_state->keys.clear();
    m_state->dirty = true;
}

void CDaoDatabase::GetTableDefInfo(const base::CString& name, CDaoTableDefInfo& info, int infoOptions) {
    using namespace jet;
    m_state->requireOpen();
    std::string n = utf8(name);
    if (!m_state->hasTable(n))
        throwDao(err::ItemNotFound, "Item not found in this collection.");
    // The name is returned as the caller spelled it, not as the table stores it.
    info.m_strName = name;
    info.m_lAttributes = 0;
    if (m_state->mode == DaoMode::Created)
        info.m_lRecordCount = long(m_state->builderTable(n)->rowCount());
}

void CDaoDatabase::Flush() {
    using namespace jet;
    m_state->requireOpen();
    if (m_state->mode == DaoMode::Created && m_state->dirty)
        m_state->save();
}

namespace {
struct TableEntry {
    std::string name;
    bool system = false;
};
// Lists tables in the order that GetTableDefInfo's index counts. The reader gives no system flag
// here, so a name found in the full listing but not in the user listing is marked as system.
std::vector<TableEntry> tablesOf(const jet::DaoState& state) {
    std::vector<TableEntry> out;
    if (state.mode == jet::DaoMode::Created) {
        for (const auto& t : state.builder->tables())
            out.push_back({t.schema().name, false});
    } else if (state.mode == jet::DaoMode::Opened) {
        const auto user = state.reader->tableNames(false);
        for (auto& n : state.reader->tableNames(true)) {
            // Has to be worked out before n is moved into the entry.
            const bool system = std::find(user.begin(), user.end(), n) == user.end();
            out.push_back({std::move(n), system});
        }
    }
    return out;
}
} // namespace

short CDaoDatabase::GetTableDefCount() {
    m_state->requireOpen();
    // Capped because the result is a short: 40000 tables would otherwise come back as -25536.
    return short(std::min<size_t>(tablesOf(*m_state).size(), 32767));
}

void CDaoDatabase::GetTableDefInfo(int index, CDaoTableDefInfo& info, int infoOptions) {
    using namespace jet;
    m_state->requireOpen();
    const auto tables = tablesOf(*m_state);
    if (index < 0 || size_t(index) >= tables.size())
        throwDao(err::ItemNotFound, "Item not found in this collection.");
    const TableEntry& t = tables[size_t(index)];
    GetTableDefInfo(base::CString::fromUtf8(t.name), info, infoOptions);
    // Set after the call by name, which resets the attributes to 0.
    info.m_lAttributes = t.system ? long(dbSystemObject) : 0L;
}

bool CDaoDatabase::IsOpen() const {
    return m_state->mode != jet::DaoMode::Closed;
}

void CDaoDatabase::Close() {
    using namespace jet;
    if (m_state->mode == DaoMode::Closed)
        return;
    bool pending = m_state->mode == DaoMode::Created && m_state->dirty && m_state->writeOnClose;
    // The object becomes closed before the save starts, so a failed save still leaves it closed
    // and a second Close does nothing.
    DaoState closing = std::move(*m_state);
    *m_state = DaoState{};
    if (pending)
        closing.save();
}
