/*
 * Walks the rows of one table and adds new ones, over either a TableBuilder addressed by row
 * number or a TableCursor that reads a file forward. RecordsetState hides the difference: its row
 * method supplies the current row to IsEOF, MoveNext and GetFieldValue. A new row passes from
 * AddNew through SetFieldValue, which converts values to the column's type, to Update, which
 * checks sizes and keys before the builder receives it. The recordset holds plain pointers to the
 * database and the builder's table, so the database must stay open while it is in use.
 */
#include "jet/CDaoRecordset.h"

#include "DaoState.h"

#include "jet/CDaoDatabase.h"
#include "jet/CDaoTableDef.h"

#include "base/Text.h"

namespace jet {
// A recordset on a table being written reads its rows back from their
// pages; one on a read-only file walks a cursor. Either holds only the
// current row.
struct RecordsetState {
    bool open = false;
    // Null for a file; the code tests this pointer to tell the two sources apart. While open,
    // either table or cursor is set.
    TableBuilder* table = nullptr;       // a table of the database being written
    std::unique_ptr<TableCursor> cursor; // a table read from a file
    std::vector<Value> fileRow;          // the current row
    bool haveFileRow = false;
    long position = 0; // index of the current record
    // -1 matches no valid position, so the first call of row loads the record.
    long rowAt = -1;   // the row of a table being written that fileRow holds
    bool editing = false;
    // The new row; values stay between rows (NULL unless assigned again), so
    // that a text or byte string reuses the room the last one had.
    std::vector<Value> edit;
    // One flag per column, telling Update which values in edit belong to this row and which are
    // left from the one before.
    std::vector<char> assigned;

    const Table& schema() const { return table ? table->schema() : cursor->schema(); }
    long count() const { return table ? long(table->rowCount()) : long(cursor->count()); }
    // Returns null past the last row, which is how the end is recognised. A builder's row is
    // loaded once per position, so reading several fields does not decode it again. The pointer
    // refers to fileRow and its contents change with the next move.
    const std::vector<Value>* row() {
        if (table) {
            if (position < 0 || position >= count())
                return nullptr;
            if (rowAt != position) {
                fileRow = table->row(size_t(position));
                rowAt = position;
            }
            return &fileRow;
        }
        return haveFileRow && position < count() ? &fileRow : nullptr;
    }
    // Must run once for each change of position, because the cursor advances by one row per call
    // and has no access by number.
    void fetch() {
        haveFileRow = position < count() && cursor->next(fileRow);
        if (cursor->damaged())
            jet::throwDao(3343, "The table holds damaged rows.");
    }
    // Column names as callers pass them, looked up without converting the
    // name; callers mostly name the columns in order, so the search starts
    // after the last one found.
    std::vector<std::u16string> names;
    mutable size_t lastColumn = 0;
    // Keeps names parallel to the schema's columns, so an index found here also fits the columns
    // and the row values.
    void nameColumns() {
        names.clear();
        for (const auto& c : schema().columns)
            names.push_back(base::utf8ToUtf16(c.name));
    }
    // A u16string_view or a NUL-terminated name.
    template <typename Name> int column(const Name& name) const {
        // Starts behind the last hit and wraps round: with four columns and lastColumn 1 the order
        // is 2, 3, 0, 1. Each name is tried once, so an unknown name ends in -1.
        size_t i = lastColumn;
        for (size_t k = 0; k < names.size(); ++k) {
            if (++i >= names.size())
                i = 0;
            if (sameName(names[i], name)) {
                lastColumn = i;
                return int(i);
            }
        }
        return -1;
    }
};
} // namespace jet

using namespace jet;

namespace {
const char* kDuplicate =
    "The changes you requested to the table were not successful because they would create "
    "duplicate values in the index, primary key, or relationship.";

// The types whose values are held as double; other numbers are held as int64_t.
bool isDecimal(ColumnType t) {
    return t == ColumnType::Double || t == ColumnType::Single || t == ColumnType::Currency ||
           t == ColumnType::DateTime;
}

// A whole number for a column of any number type; throws when the variant
// holds none or the column's range refuses it.
int64_t integerOf(const Column& c, const COleVariant& v) {
    int64_t n = 0;
    switch (v.vt) {
    case VT_I4:
        n = v.lVal();
        break;
    case VT_I2:
    case VT_BOOL:
        // Reads the low 16 bits with their sign, so a true VT_BOOL arrives as -1.
        n = v.iVal();
        break;
    case VT_UI1:
        n = v.bVal();
        break;
    default:
        throwDao(err::ConversionError, "Data type conversion error.");
    }
    // Any nonzero number is stored as 1, so -1 becomes 1 here and toVariant turns it back into -1.
    if (c.type == ColumnType::Boolean)
        return int64_t(n != 0);
    // Out-of-range numbers are refused, not cut: 256 for a Byte column throws instead of becoming
    // 0.
    if ((c.type == ColumnType::Byte && (n < 0 || n > 255)) ||
        (c.type == ColumnType::Integer && (n < -32768 || n > 32767)) ||
        (c.type == ColumnType::Long && (n < INT32_MIN || n > INT32_MAX)))
        throwDao(err::ConversionError, "Data type conversion error.");
    return n;
}

// Both VT_EMPTY and VT_NULL become the NULL value. A variant of the wrong kind for text or bytes
// breaks out of the switch to the throw at the end.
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
    default:
        if (isDecimal(c.type)) {
            if (v.vt == VT_R8 || v.vt == VT_DATE)
                return v.dblVal();
            // Whole numbers are accepted for decimal columns, 5 becoming 5.0; text is refused by
            // integerOf.
            return double(integerOf(c, v));
        }
        return integerOf(c, v);
    }
    throwDao(err::ConversionError, "Data type conversion error.");
}

// The stored alternative decides first; the column type only separates those that share one, such
// as dates and doubles.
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
        // Loads the first row at once, so IsEOF is right straight after Open.
        m_state->fetch();
    }
    m_state->nameColumns();
    // Set last, so a cursor that fails or a damaged first row leaves the recordset not open.
    m_state->open = true;
}

void CDaoRecordset::Close() {
    *m_state = RecordsetState{};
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
    size_t n = m_state->table->schema().columns.size();
    // Keeps the last row's values for their memory; clearing the flags on the next line is what
    // makes them count as unassigned. A second AddNew therefore forgets assignments not yet added.
    m_state->edit.resize(n);
    m_state->assigned.assign(n, 0);
}

namespace {
template <typename Name> int editedColumn(const RecordsetState& state, const Name& name) {
    if (!state.editing)
        throwDao(err::UpdateWithoutAddNew, "Update or CancelUpdate without AddNew or Edit.");
    int c = state.column(name);
    if (c < 0)
        throwDao(err::ItemNotFound, "Item not found in this collection.");
    return c;
}
} // namespace

void CDaoRecordset::SetFieldValue(const base::CString& name, const COleVariant& value) {
    setField(editedColumn(*m_state, std::u16string_view(name.str())), value);
}

void CDaoRecordset::SetFieldValue(const char16_t* name, const COleVariant& value) {
    // A null pointer is looked up as an empty name, so the comparison never receives null.
    setField(editedColumn(*m_state, name ? name : u""), value);
}

// Reuses the slot's storage when it already holds the right alternative, and otherwise lets
// toValue build the value or refuse it.
void CDaoRecordset::setField(int c, const COleVariant& value) {
    const Column& col = m_state->table->schema().columns[size_t(c)];
    if (col.autoIncrement)
        throwDao(err::FieldNotUpdatable, "Field cannot be updated.");
    Value& slot = m_state->edit[size_t(c)];
    bool text = col.type == ColumnType::Text || col.type == ColumnType::Memo;
    bool bytes = col.type == ColumnType::Binary || col.type == ColumnType::LongBinary;
    if (text && value.vt == VT_BSTR) {
        if (auto s = std::get_if<std::u16string>(&slot))
            s->assign(value.bstrVal().str());
        else
            slot = value.bstrVal().str();
    } else if (bytes && value.vt == (VT_ARRAY | VT_UI1)) {
        if (auto b = std::get_if<Bytes>(&slot))
            b->assign(value.bytes().begin(), value.bytes().end());
        else
            slot = value.bytes();
    } else if (auto n = std::get_if<int64_t>(&slot);
               n && !value.isNull() && !text && !bytes && !isDecimal(col.type)) {
        *n = integerOf(col, value); // the row before had a number here too
    } else {
        slot = toValue(col, value);
    }
    // Marked last, so a value that fails conversion does not make its column count as assigned.
    m_state->assigned[size_t(c)] = 1;
}

// Does all checks before addRow, and updates key sets and the counter only after it. A refused row
// thus leaves them matching the stored rows and can be corrected and tried again.
void CDaoRecordset::Update() {
    if (!m_state->editing)
        throwDao(err::UpdateWithoutAddNew, "Update or CancelUpdate without AddNew or Edit.");
    TableBuilder& builder = *m_state->table;
    Table& t = builder.schema();
    // Checked and added in place: a refused row stays in edit mode as it is.
    std::vector<Value>& row = m_state->edit;
    // Clears leftovers: if the previous row set A and B and this one only A, B becomes NULL here.
    for (size_t i = 0; i < row.size(); ++i)
        if (!m_state->assigned[i] && row[i].index() != 0)
            row[i] = Value{};
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        // Lengths count UTF-16 units and the limit itself is allowed: a column of size 50 takes 50
        // and refuses 51. Memo columns are not limited here.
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
    // Taken provisionally: after number 7 the row gets 8, and if it is refused the next attempt
    // gets 8 again.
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
    // Keys wait here until the row is stored. Set addresses are kept too, so a set must stay in
    // place while later ones are fetched.
    std::vector<std::pair<std::set<std::string>*, std::string>> inserts;
    for (size_t k = 0; k < t.indexes.size(); ++k) {
        const Index& ix = t.indexes[k];
        if ((!ix.unique && !ix.primary) || uniqueByItself(t, ix))
            continue;
        bool hasNull = false;
        std::string key = encodeKey(t, ix, row, hasNull);
        if (hasNull && ix.primary)
            throwDao(err::NullKey, "Index or primary key cannot contain a Null value.");
        // A NULL exempts the row from a unique index, the same rule Execute applies to existing
        // rows.
        if (hasNull)
            continue;
        auto& set = db.keySet(builder, k);
        if (set.count(key))
            throwDao(err::DuplicateKey, kDuplicate);
        for (auto& pending : inserts)
            if (pending.first == &set && pending.second == key)
                throwDao(err::DuplicateKey, kDuplicate);
        inserts.emplace_back(&set, std::move(key));
    }
    try {
        // The builder reports failure with its own exception type, turned here into the one DAO
        // callers catch.
        builder.addRow(row);
    } catch (const WriteFailure& w) {
        throwDao(err::ResourcesExceeded, w.error.text);
    }
    for (auto& ins : inserts)
        ins.first->insert(std::move(ins.second));
    if (usesAuto)
        t.lastAutoNumber = nextAuto;
    m_state->editing = false;
    // Makes the next Flush save the row, or Close where writeOnClose is set.
    db.dirty = true;
}

// The values stay in edit, but the next AddNew resets their flags, so they cannot reach a later
// row.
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
    // An empty table throws here, so a caller that may meet one tests IsEOF first.
    if (m_state->count() == 0)
        throwDao(err::NoCurrentRecord, "No current record.");
    m_state->position = 0;
    if (m_state->cursor) {
        // The cursor has to go back to the start before fetch, while a builder's row is reloaded
        // by position on demand.
        m_state->cursor->rewind();
        m_state->fetch();
    }
}

void CDaoRecordset::MoveNext() {
    if (!m_state->open)
        throwDao(err::NotOpen, "Object is invalid or not set.");
    // Stepping off the last row is allowed, stepping further is not: with two rows, position goes
    // 0, 1, 2, and at 2 IsEOF is true and another MoveNext throws.
    if (!m_state->row())
        throwDao(err::NoCurrentRecord, "No current record.");
    ++m_state->position;
    if (m_state->cursor)
        m_state->fetch();
}

// A closed recordset counts as at its end, so a reading loop on it stops at once.
bool CDaoRecordset::IsEOF() const {
    return !m_state->open || !m_state->row();
}
bool CDaoRecordset::IsBOF() const {
    return !m_state->open || m_state->count() == 0;
}

COleVariant CDaoRecordset::GetFieldValue(const base::CString& name) const {
    if (!m_state->open)
        throwDao(err::NotOpen, "Object is invalid or not set.");
    int c = m_state->column(name.str());
    if (c < 0)
        throwDao(err::ItemNotFound, "Item not found in this collection.");
    const auto* row = m_state->row();
    if (!row)
        throwDao(err::NoCurrentRecord, "No current record.");
    // Stands in for columns beyond the end of a row that holds fewer values than the schema has
    // columns; they read as NULL.
    static const Value null;
    return toVariant(m_state->schema().columns[size_t(c)],
                     size_t(c) < row->size() ? (*row)[size_t(c)] : null);
}
