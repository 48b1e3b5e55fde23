// A table-type recordset: rows in stored (insertion) order, a current
// record, and AddNew / SetFieldValue / Update for new rows.
#pragma once
#include "base/CString.h"
#include "jet/COleVariant.h"
#include "jet/DaoConstants.h"

#include <memory>
#include <string_view>

class CDaoDatabase;
class CDaoTableDef;
namespace jet {
struct RecordsetState;
}

class CDaoRecordset {
public:
    explicit CDaoRecordset(CDaoDatabase* database);
    ~CDaoRecordset();
    CDaoRecordset(const CDaoRecordset&) = delete;
    CDaoRecordset& operator=(const CDaoRecordset&) = delete;

    // Only dbOpenTable; the table definition must be open or appended.
    void Open(CDaoTableDef* tableDef, int openType = dbOpenTable, int options = 0);
    // Rows added reach the file when the database is flushed or closed.
    void Close();
    bool IsOpen() const;

    // Throws 3027 on a read-only database.
    void AddNew();
    // Throws 3020 outside AddNew, 3265 for an unknown field, 3164 for an
    // auto-increment field, 3421 for a value the column cannot hold.
    void SetFieldValue(const base::CString& name, const COleVariant& value);
    void SetFieldValue(const char16_t* name, const COleVariant& value);
    // Throws 3163 for a text longer than its column (nothing is cut),
    // 3022 for a duplicate key, 3058 for a NULL key; the row is not added
    // and stays in edit mode.
    void Update();
    void CancelUpdate();

    long GetRecordCount() const;
    void MoveFirst();
    // Throws 3021 when there is no current record.
    void MoveNext();
    bool IsEOF() const;
    bool IsBOF() const;
    // Throws 3021 without a current record, 3265 for an unknown field.
    COleVariant GetFieldValue(const base::CString& name) const;

private:
    void setField(int column, const COleVariant& value);

    CDaoDatabase* m_pDatabase;
    std::unique_ptr<jet::RecordsetState> m_state;
};
