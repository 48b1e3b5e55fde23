// A table definition: made with Create, CreateField and Append on a created
// database, or opened by name on any open database.
#pragma once
#include "base/CString.h"
#include "jet/DaoConstants.h"

#include <memory>

class CDaoDatabase;
namespace jet {
struct TableDefState;
}

class CDaoTableDef {
public:
    explicit CDaoTableDef(CDaoDatabase* database);
    ~CDaoTableDef();
    CDaoTableDef(const CDaoTableDef&) = delete;
    CDaoTableDef& operator=(const CDaoTableDef&) = delete;

    // Starts a new definition; attributes, source table and connect string
    // must be empty (no attached tables). Throws 3125 for an empty or
    // overlong name.
    void Create(const base::CString& name, long attributes = 0, const char16_t* sourceTable = nullptr,
                const char16_t* connect = nullptr);
    // Size counts characters for dbText (1..255) and is ignored for fixed
    // types; dbAutoIncrField is allowed on dbLong only. Throws 3191 for a
    // repeated name, 3259 for an unknown type, 3047 for a bad text size.
    void CreateField(const base::CString& name, short type, long size, long attributes = 0);
    // Throws 3010 when the table exists, 3264 without fields.
    void Append();
    // Throws 3265 when there is no such table.
    void Open(const base::CString& name);
    void Close();
    bool IsOpen() const;

    CDaoDatabase* m_pDatabase;
    jet::TableDefState& state();

private:
    std::unique_ptr<jet::TableDefState> m_state;
};
