/*
 * Keeps one table definition and takes it from its first column to a table in the database. Create
 * starts an empty definition, CreateField adds a column to it, and Append hands the result to the
 * database's builder; Open looks up a table that is already there instead. The steps share one
 * TableDefState, whose creating flag admits CreateField and Append and whose open flag is set once
 * Append or Open has succeeded. Errors leave as exceptions through throwDao.
 */
#include "jet/CDaoTableDef.h"

#include "DaoState.h"

#include "jet/CDaoDatabase.h"

CDaoTableDef::CDaoTableDef(CDaoDatabase* database)
    : m_pDatabase(database), m_state(std::make_unique<jet::TableDefState>()) {}
CDaoTableDef::~CDaoTableDef() = default;

jet::TableDefState& CDaoTableDef::state() {
    return *m_state;
}

void CDaoTableDef::Create(const base::CString& name, long attributes, const char16_t* sourceTable,
                          const char16_t* connect) {
    using namespace jet;
    m_pDatabase->state().requireOpen();
    if (name.IsEmpty() || name.GetLength() > 64)
        throwDao(err::InvalidName, "'" + name.toUtf8() + "' is not a valid name.");
    if (attributes != 0 || (sourceTable && *sourceTable) || (connect && *connect))
        throwDao(err::InvalidArgument, "Attached tables are not supported.");
    *m_state = TableDefState{};
    m_state->pending.name = name.toUtf8();
    m_state->creating = true;
}

void CDaoTableDef::CreateField(const base::CString& name, short type, long size, long attributes) {
    using namespace jet;
    if (!m_state->creating)
        throwDao(err::InvalidArgument, "The table definition is not being created.");
    std::string n = name.toUtf8();
    if (name.IsEmpty() || name.GetLength() > 64)
        throwDao(err::InvalidName, "'" + n + "' is not a valid name.");
    // Names count as equal when they differ in ASCII case alone, so ID is refused after Id.
    for (const auto& c : m_state->pending.columns)
        if (sameName(c.name, n))
            throwDao(err::DuplicateField, "Cannot define field more than once.");
    // Both bounds together let the cast below yield a listed ColumnType, since the codes run from
    // 1 to 12 without gaps.
    if (type < dbBoolean || type > dbMemo)
        throwDao(err::InvalidFieldType, "Invalid field data type.");
    Column c;
    c.name = n;
    c.type = ColumnType(type);
    if (c.type == ColumnType::Text) {
        if (size < 1 || size > 255)
            throwDao(err::InvalidFieldSize, "Invalid field size.");
        c.size = int(size);
    } else if (c.type == ColumnType::Binary) {
        // An unusable length becomes the maximum here instead of an error as for text: 0 and 300
        // both give 255, 16 stays 16.
        c.size = int(size < 1 || size > 255 ? 255 : size);
    } else {
        c.size = fixedSize(c.type);
    }
    if (attributes & dbAutoIncrField) {
        if (c.type != ColumnType::Long)
            throwDao(err::InvalidArgument, "Invalid setting in the Attributes property.");
        c.autoIncrement = true;
    }
    m_state->pending.columns.push_back(c);
}

void CDaoTableDef::Append() {
    using namespace jet;
    DaoState& db = m_pDatabase->state();
    db.requireOpen();
    if (!m_state->creating)
        throwDao(err::InvalidArgument, "The table definition is not being created.");
    if (db.mode != DaoMode::Created)
        throwDao(err::ReadOnly, "Cannot update. Database or object is read-only.");
    if (db.hasTable(m_state->pending.name))
        throwDao(err::TableExists, "Table '" + m_state->pending.name + "' already exists.");
    if (m_state->pending.columns.empty())
        throwDao(err::NoFields, "No field defined--cannot append TableDef or Index.");
    try {
        // The table lives in a deque that addTable extends at its end, so this pointer stays valid
        // while more tables are added.
        m_state->table = &db.builder->addTable(m_state->pending);
    } catch (const WriteFailure& w) {
        throwDao(err::ResourcesExceeded, w.error.text);
    }
    db.dirty = true;
    m_state->creating = false;
    m_state->open = true;
}

void CDaoTableDef::Open(const base::CString& name) {
    using namespace jet;
    DaoState& db = m_pDatabase->state();
    db.requireOpen();
    std::string n = name.toUtf8();
    *m_state = TableDefState{};
    if (db.mode == DaoMode::Created) {
        m_state->table = db.builderTable(n);
        if (!m_state->table)
            throwDao(err::ItemNotFound, "Item not found in this collection.");
    } else {
        std::string found;
        // The file's own spelling is kept, not the caller's: opening orders can store Orders.
        for (const auto& t : db.reader->tableNames(true))
            if (sameName(t, n))
                found = t;
        if (found.empty())
            throwDao(err::ItemNotFound, "Item not found in this collection.");
        m_state->fileTable = found;
    }
    m_state->open = true;
}

// Drops an unfinished definition too; a table already appended stays in the builder, which owns
// it.
void CDaoTableDef::Close() {
    *m_state = jet::TableDefState{};
}

bool CDaoTableDef::IsOpen() const {
    return m_state->open;
}
