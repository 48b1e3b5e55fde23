// Real Jet 3 and Jet 4 files open through the DAO classes and list the same
// tables, columns and rows as mdbtools does.
#include "IndependentReaders.h"

#include "JetReader.h"
#include "jet/CDaoDatabase.h"
#include "jet/CDaoException.h"
#include "jet/CDaoRecordset.h"
#include "jet/CDaoTableDef.h"

#include "base/Text.h"
#include "testing/Fixtures.h"

#include <gtest/gtest.h>

namespace {

// The name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores; version is what jetVersion() must answer.
struct FixtureCase {
    const char* name;
    const char* file;
    int version;
    friend std::ostream& operator<<(std::ostream& os, const FixtureCase& c) { return os << c.name; }
};

const FixtureCase kFixtures[] = {
    {"jet3_test", "mdb/mdbreader_V1997_test.mdb", 3},
    {"jet4_empty", "mdb/mdbreader_V2000_empty.mdb", 4},
    {"jet4_numeric", "mdb/mdbreader_V2000_numeric.mdb", 4},
    {"jet4_test", "mdb/mdbreader_V2000_test.mdb", 4},
    {"jet4_2003_empty", "mdb/mdbreader_V2003_empty.mdb", 4},
};

// Drops empty lines and keeps a last line that has no newline: "a\n\nb" gives {"a", "b"}.
std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < s.size()) {
        size_t nl = s.find('\n', at);
        if (nl == std::string::npos)
            nl = s.size();
        if (nl > at)
            out.push_back(s.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

class Fixture : public ::testing::TestWithParam<FixtureCase> {};

// Compares three views of one file: FileReader, the DAO classes and the mdbtools commands. The
// names mdbtools prints drive the loop, and they are compared as a vector, so the order of tables
// counts too.
TEST_P(Fixture, listsTablesAndRowsAsMdbtoolsDoes) {
    auto path = testing_support::fixture(GetParam().file);
    auto reader = jet::FileReader::open(path);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader.value()->jetVersion(), GetParam().version);
    auto names = lines(jet_testing::run("mdb-tables -1 " + jet_testing::quote(path)));
    EXPECT_EQ(reader.value()->tableNames(), names);

    CDaoDatabase db;
    db.Open(base::CString::fromUtf8(path.string()), false, true, u"");
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        CDaoTableDefInfo info;
        db.GetTableDefInfo(base::CString::fromUtf8(name), info);
        CDaoTableDef def(&db);
        def.Open(base::CString::fromUtf8(name));
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        // stol stops at the newline that ends the command's output.
        long count = std::stol(jet_testing::run("mdb-count " + jet_testing::quote(path) + " '" + name + "'"));
        EXPECT_EQ(rs.GetRecordCount(), count);
        auto header =
            lines(jet_testing::run("mdb-export " + jet_testing::quote(path) + " '" + name + "' | head -1"));
        auto table = reader.value()->readTable(name);
        ASSERT_TRUE(table.ok());
        std::string ours;
        for (const auto& c : table.value().columns)
            ours += (ours.empty() ? "" : ",") + c.name;
        ASSERT_FALSE(header.empty());
        EXPECT_EQ(ours, header[0]);
        // Text as mdb-export gives it, row for row.
        std::string exported =
            jet_testing::run("mdb-export -Q -H -d \"$(printf '\\037')\" -R \"$(printf '\\036')\" " +
                             jet_testing::quote(path) + " '" + name + "'");
        std::vector<std::string> records;
        // Records end with 0x1E and cells are parted by 0x1F, so commas and line breaks inside
        // texts do no harm. A separator at the very end adds no empty record, because the loop
        // stops once at reaches the size.
        for (size_t at = 0, end; at < exported.size(); at = end + 1) {
            end = exported.find('\x1e', at);
            if (end == std::string::npos)
                end = exported.size();
            records.push_back(exported.substr(at, end - at));
        }
        ASSERT_EQ(records.size(), table.value().rows.size());
        for (size_t r = 0; r < records.size(); ++r) {
            std::vector<std::string> cells;
            // Unlike the record loop, this one keeps an empty last cell: a record ending in 0x1F
            // still yields a cell after it. Without that, a row whose last column is empty would
            // fail the column count below.
            for (size_t at = 0;;) {
                size_t end = records[r].find('\x1f', at);
                cells.push_back(
                    records[r].substr(at, end == std::string::npos ? std::string::npos : end - at));
                if (end == std::string::npos)
                    break;
                at = end + 1;
            }
            ASSERT_EQ(cells.size(), table.value().columns.size());
            for (size_t c = 0; c < cells.size(); ++c)
                if (table.value().columns[c].type == jet::ColumnType::Text) {
                    const auto& v = table.value().rows[r][c];
                    // mdb-export prints NULL as nothing when no -0 option is given, so NULL and
                    // empty text are both taken as "" here. Columns of other types are checked by
                    // their number alone, not by their cells.
                    std::string ours = std::holds_alternative<std::u16string>(v)
                                           ? base::utf16ToUtf8(std::get<std::u16string>(v))
                                           : "";
                    EXPECT_EQ(ours, cells[c]) << "row " << r << " column " << table.value().columns[c].name;
                }
        }
        // DAO raises an error on MoveFirst when there are no records, so an empty table goes
        // straight to the IsEOF test. The walk reads the first column of each record and must meet
        // as many records as mdb-count reported.
        long seen = 0;
        if (count > 0)
            rs.MoveFirst();
        for (; !rs.IsEOF(); rs.MoveNext()) {
            rs.GetFieldValue(base::CString::fromUtf8(table.value().columns[0].name));
            ++seen;
        }
        EXPECT_EQ(seen, count);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Fixture, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
