// A Jet database file. Create starts a new Jet 4 database and keeps it open
// for table definitions and rows; the changes reach the file together, when
// the database is closed or flushed (the file is written beside its place
// and renamed over it, so it is always whole). Open reads an existing Jet 3
// or Jet 4 file; opened files are read-only here.
#pragma once
#include "base/CString.h"
#include "jet/DaoConstants.h"

#include <memory>

namespace files {
class AtomicFile;
}
namespace jet {
struct DaoState;
}

struct CDaoTableDefInfo {
    base::CString m_strName;
    long m_lAttributes = 0;
    long m_lRecordCount = 0;
};

class CDaoDatabase {
public:
    CDaoDatabase();
    ~CDaoDatabase();
    CDaoDatabase(const CDaoDatabase&) = delete;
    CDaoDatabase& operator=(const CDaoDatabase&) = delete;

    // Throws CDaoException: 3204 when a file exists at path, 3024 when its
    // folder is missing, 3035 when it cannot be written. The file appears at
    // the first Flush or at Close. The locale must be
    // the general sort order; options 0 (the default format, no encryption).
    void Create(const base::CString& path, const base::CString& locale = dbLangGeneral, int options = 0);
    // Creates a database that is to replace file's target, which may exist:
    // Flush writes the pages into file and commits it (one sync, one rename),
    // so the caller does not save the file again. Only Flush writes; Close
    // without one leaves the target as it was and removes the temporary.
    // Locale and options as above.
    void Create(files::AtomicFile&& file, const base::CString& locale = dbLangGeneral, int options = 0);
    // Throws 3024 for a missing file, 3343 for one that is not a database.
    void Open(const base::CString& path, bool exclusive = false, bool readOnly = false,
              const base::CString& connect = u"");
    // Runs one of the two DDL shapes the engine knows, and nothing else:
    // ALTER TABLE t ADD PRIMARY KEY (c, ...) and
    // CREATE [UNIQUE] INDEX i ON t (c, ...). Names are plain or [bracketed].
    // Throws 3290/3289 for other text, 3371 for a missing table, 3265 for a
    // missing column, 3283/3284 for an existing key or index, 3022 when rows
    // already break uniqueness.
    void Execute(const base::CString& sql, int options = dbFailOnError);
    // Throws 3265 when there is no such table.
    void GetTableDefInfo(const base::CString& name, CDaoTableDefInfo& info,
                         int infoOptions = AFX_DAO_PRIMARY_INFO);
    // Every table, the engine's own among them (attribute dbSystemObject).
    short GetTableDefCount();
    // Throws 3265 for an index outside 0 .. GetTableDefCount() - 1.
    void GetTableDefInfo(int index, CDaoTableDefInfo& info, int infoOptions = AFX_DAO_PRIMARY_INFO);
    bool IsOpen() const;
    // Writes the changes so far now, for a caller whose last change is made
    // and who needs the file before closing; the database stays open. A
    // failed write throws 3035 and leaves the file as it was.
    void Flush();
    // Pending changes are written first; a failed write throws 3035 and
    // leaves the database closed.
    void Close();

    jet::DaoState& state(); // for the table definition and recordset classes

private:
    std::unique_ptr<jet::DaoState> m_state;
};
