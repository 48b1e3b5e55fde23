#include "jet/CDaoRecordset.h"

#include "DaoState.h"

#include "jet/CDaoDatabase.h"
#include "jet/CDaoTableDef.h"

namespace jet {
// A recordset on a table being written walks its rows in memory; one on a
// read-only file walks a cursor, holding only the current row.
struct RecordsetState {
    bool open = false;
    Table* table = nullptr;              // a table of the database being written
    std::unique_ptr<TableCursor> cursor; // a table read from a file
    std::vector<Value> fileRow;          // the cursor's current row
    bool haveFileRow = false;
    long position = 0; // index of the current record
    bool editing = false;
    std::vector<Value> edit;
    bool added = false;

    const Table& schema() const { return table ? *table : cursor->schema(); }
    long count() const { return table ? long(table->rows.size()) : long(cursor->count()); }
    const std::vector<Value>* row() const {
        if (table)
            return position >= 0 && position < long(table->rows.size()) ? &table->rows[size_t(position)]
                                                                        : nullptr;
        return haveFileRow && position < count() ? &fileRow : nullptr;
    }
    void fetch() {
        haveFileRow = position < count() && cursor->next(fileRow);
        if (cursor->damaged())
            jet::throwDao(3343, "The table holds damaged rows.");
    }
    int column(std::string_view name) const {
        const Table& t = schema();
        for (size_t i = 0; i < t.columns.size(); ++i)
            if (sameName(t.columns[i].name, name))
                return int(i);
        return -1;
    }
};
} // namespace jet

using namespace jet;

namespace {
const char* kDuplicate =
    "The changes you requested to the table were not successful because they would create "
    "duplicate values in the index, primary key, or relationship.";

Value toValue(const Column& c, const COleVariant& v) {
    if (v.isNull())
        return Value{};
    switch (c.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        if (v.vt != VT_BSTR)
            break;
        return v.bstrVal().str();
    case ColumnType::Binary:
    case ColumnType::LongBinary:
        if (v.vt != (VT_ARRAY | VT_UI1))
            break;
        return v.bytes();
    case ColumnType::Double:
    case ColumnType::Single:
    case ColumnType::Currency:
    case ColumnType::DateTime:
        if (v.vt == VT_R8 || v.vt == VT_DATE)
            return v.dblVal();
        [[fallthrough]];
    default: {
        int64_t n = 0;
        switch (v.vt) {
        case VT_I4:
            n = v.lVal();
            break;
        case VT_I2:
        case VT_BOOL:
            n = v.iVal();
            break;
        case VT_UI1:
            n = v.bVal();
            break;
        default:
            throwDao(err::ConversionError, "Data type conversion error.");
        }
        if (c.type == ColumnType::Boolean)
            return int64_t(n != 0);
        if (c.type == ColumnType::Byte && (n < 0 || n > 255))
            break;
        if (c.type == ColumnType::Integer && (n < -32768 || n > 32767))
            break;
        if (c.type == ColumnType::Long && (n < INT32_MIN || n > INT32_MAX))
            break;
        if (c.type == ColumnType::Double || c.type == ColumnType::Single || c.type == ColumnType::Currency ||
            c.type == ColumnType::DateTime)
            return double(n);
        return n;
    }
    }
    throwDao(err::ConversionError, "Data type conversion error.");
}

COleVariant toVariant(const Column& c, const Value& v) {
    if (std::holds_alternative<std::monostate>(v))
        return COleVariant::null();
    if (auto s = std::get_if<std::u16string>(&v))
        return COleVariant(base::CString(*s));
    if (auto b = std::get_if<Bytes>(&v))
        return COleVariant(*b);
    if (auto d = std::get_if<double>(&v))
        return COleVariant(*d, c.type == ColumnType::DateTime ? VT_DATE : VT_R8);
    int64_t n = std::get<int64_t>(v);
    switch (c.type) {
    case ColumnType::Boolean:
        return COleVariant(long(n != 0), VT_BOOL);
    case ColumnType::Byte:
        return COleVariant(static_cast<unsigned char>(n));
    case ColumnType::Integer:
        return COleVariant(long(n), VT_I2);
    default:
        return COleVariant(long(n));
    }
}
} // namespace

CDaoRecordset::CDaoRecordset(CDaoDatabase* database)
    : m_pDatabase(database), m_state(std::make_unique<RecordsetState>()) {}

CDaoRecordset::~CDaoRecordset() {
    try {
        Close();
    } catch (const CDaoException&) {
        // Nothing to report to from a destructor; the file stays whole.
    }
}

void CDaoRecordset::Open(CDaoTableDef* tableDef, int openType, int options) {
    m_pDatabase->state().requireOpen();
    if (openType != dbOpenTable)
        throwDao(err::InvalidArgument, "Only table-type recordsets are supported.");
    if (!tableDef || !tableDef->IsOpen())
        throwDao(err::NotOpen, "Object is invalid or not set.");
    *m_state = RecordsetState{};
    m_state->table = tableDef->state().table;
    if (!m_state->table) {
        auto cursor = m_pDatabase->state().reader->openCursor(tableDef->state().fileTable);
        if (!cursor)
            throwDao(cursor.error().code, cursor.error().text);
        m_state->cursor = std::move(cursor).value();
        m_state->fetch();
    }
    m_state->open = true;
}

void CDaoRecordset::Close() {
    if (!m_state->open)
        return;
    bool added = m_state->added;
    *m_state = RecordsetState{};
    DaoState& db = m_pDatabase->state();
    if (added && db.mode == DaoMode::Created)
        db.save();
}

bool CDaoRecordset::IsOpen() const {
    return m_state->open;
}

void CDaoRecordset::AddNew() {
    if (!m_state->open)
        throwDao(err::NotOpen, "Object is invalid or not set.");
    if (!m_state->table || m_pDatabase->state().mode != DaoMode::Created)
        throwDao(err::ReadOnly, "Cannot update. Database or object is read-only.");
    m_state->editing = true;
    m_state->edit.assign(m_state->table->columns.size(), Value{});
}

void CDaoRecordset::SetFieldValue(const base::CString& name, const COleVariant& value) {
    if (!m_state->editing)
        throwDao(err::UpdateWithoutAddNew, "Update or CancelUpdate without AddNew or Edit.");
    int c = m_state->column(name.toUtf8());
    if (c < 0)
        throwDao(err::ItemNotFound, "Item not found in this collection.");
    const Column& col = m_state->table->columns[size_t(c)];
    if (col.autoIncrement)
        throwDao(err::FieldNotUpdatable, "Field cannot be updated.");
    m_state->edit[size_t(c)] = toValue(col, value);
}

void CDaoRecordset::Update() {
    if (!m_state->editing)
        throwDao(err::UpdateWithoutAddNew, "Update or CancelUpdate without AddNew or Edit.");
    Table& t = *m_state->table;
    std::vector<Value> row = m_state->edit;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        if (c.type == ColumnType::Text)
            if (auto s = std::get_if<std::u16string>(&row[i]); s && s->size() > size_t(c.size))
                throwDao(err::FieldTooSmall,
                         "The field '" + t.name + "." + c.name +
                             "' is too small to accept the amount of data you attempted to "
                             "add. Try inserting or pasting less data.");
        if (c.type == ColumnType::Binary)
            if (auto b = std::get_if<Bytes>(&row[i]); b && b->size() > size_t(c.size))
                throwDao(err::FieldTooSmall, "The field '" + t.name + "." + c.name + "' is too small.");
    }
    int64_t nextAuto = t.lastAutoNumber + 1;
    bool usesAuto = false;
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].autoIncrement) {
            if (nextAuto > INT32_MAX)
                throwDao(err::ResourcesExceeded, "The auto-increment numbers are used up.");
            row[i] = nextAuto;
            usesAuto = true;
        }
    DaoState& db = m_pDatabase->state();
    std::vector<std::pair<std::set<std::string>*, std::string>> inserts;
    for (size_t k = 0; k < t.indexes.size(); ++k) {
        const Index& ix = t.indexes[k];
        if (!ix.unique && !ix.primary)
            continue;
        bool hasNull = false;
        std::string key = encodeKey(t, ix, row, hasNull);
        if (hasNull && ix.primary)
            throwDao(err::NullKey, "Index or primary key cannot contain a Null value.");
        if (hasNull)
            continue;
        auto& set = db.keySet(t, k);
        if (set.count(key))
            throwDao(err::DuplicateKey, kDuplicate);
        for (auto& pending : inserts)
            if (pending.first == &set && pending.second == key)
                throwDao(err::DuplicateKey, kDuplicate);
        inserts.emplace_back(&set, std::move(key));
    }
    for (auto& ins : inserts)
        ins.first->insert(std::move(ins.second));
    if (usesAuto)
        t.lastAutoNumber = nextAuto;
    t.rows.push_back(std::move(row));
    m_state->editing = false;
    m_state->added = true;
    db.dirty = true;
}

void CDaoRecordset::CancelUpdate() {
    m_state->editing = false;
}

long CDaoRecordset::GetRecordCount() const {
    if (!m_state->open)
        throwDao(err::NotOpen, "Object is invalid or not set.");
    return m_state->count();
}

void CDaoRecordset::MoveFirst() {
    if (!m_state->open)
        throwDao(err::NotOpen, "Object is invalid or not set.");
    if (m_state->count() == 0)
        throwDao(err::NoCurrentRecord, "No current record.");
    m_state->position = 0;
    if (m_state->cursor) {
        m_state->cursor->rewind();
        m_state->fetch();
    }
}

void CDaoRecordset::MoveNext() {
    if (!m_state->open)
        throwDao(err::NotOpen, "Object is invalid or not set.");
    if (!m_state->row())
        throwDao(err::NoCurrentRecord, "No current record.");
    ++m_state->position;
    if (m_state->cursor)
        m_state->fetch();
}

bool CDaoRecordset::IsEOF() const {
    return !m_state->open || !m_state->row();
}
bool CDaoRecordset::IsBOF() const {
    return !m_state->open || m_state->count() == 0;
}

COleVariant CDaoRecordset::GetFieldValue(const base::CString& name) const {
    if (!m_state->open)
        throwDao(err::NotOpen, "Object is invalid or not set.");
    int c = m_state->column(name.toUtf8());
    if (c < 0)
        throwDao(err::ItemNotFound, "Item not found in this collection.");
    const auto* row = m_state->row();
    if (!row)
        throwDao(err::NoCurrentRecord, "No current record.");
    return toVariant(m_state->schema().columns[size_t(c)],
                     size_t(c) < row->size() ? (*row)[size_t(c)] : Value{});
}
