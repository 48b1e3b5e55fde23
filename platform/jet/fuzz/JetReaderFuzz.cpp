// libFuzzer target for the Jet reader: any bytes open as a database or are
// refused; every table of one that opens reads to its end or stops at a
// damaged row, and the library's tables read through the DAO classes.
#include "JetReader.h"
#include "jet/CDaoDatabase.h"
#include "jet/CDaoException.h"
#include "jet/CDaoRecordset.h"
#include "jet/CDaoTableDef.h"

#include "testing/FuzzInput.h"

// Run with -close_fd_mask=2: libmdb's warnings about what it skips would
// flood the log (libFuzzer keeps its own reports).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto path = testing_support::fuzzInputFile(data, size, "input.mdb");
    auto reader = jet::FileReader::open(path);
    if (!reader)
        return 0;
    (void)reader.value()->jetVersion();
    for (const auto& name : reader.value()->tableNames(true)) {
        auto cursor = reader.value()->openCursor(name);
        if (!cursor)
            continue;
        std::vector<jet::Value> row;
        while (cursor.value()->next(row)) {
        }
    }
    CDaoDatabase db;
    try {
        db.Open(base::CString::fromUtf8(path.string()), false, true, u"");
        for (const char16_t* table : {u"Declare", u"DimensionList", u"Pictures"}) {
            try {
                CDaoTableDef def(&db);
                def.Open(table);
                CDaoRecordset rs(&db);
                rs.Open(&def, dbOpenTable, 0);
                for (; !rs.IsEOF(); rs.MoveNext())
                    (void)rs.GetFieldValue(u"Name");
            } catch (const CDaoException&) {
            }
        }
    } catch (const CDaoException&) {
    }
    return 0;
}
