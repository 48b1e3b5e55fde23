// Files the engine writes must read back the same through every independent
// reader: libmdb's tools and mdb-reader, as well as our own reader.
#include "DaoWriting.h"
#include "IndependentReaders.h"
#include "JetReader.h"

#include "testing/TempHome.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace jet;
using namespace jet_testing;

using jet_testing::column;
using jet_testing::primaryKey;

// Builds tables in memory, has DAO write them to a file and requires that all readers return the
// same contents. Each builder covers one risk: typical library tables, long binaries, many pages,
// text limits or no rows at all. kCases names the sets, and the test passes each set first to
// expectReadersAgree and then to FileReader, comparing value by value. Rows are compared by
// position, so they must come back in the order written.
Table declareTable() {
    Table t;
    t.name = "Declare";
    t.columns = {
        column("DeclareID", ColumnType::Long, 4, true), column("Name", ColumnType::Text, 255),
        column("ValueType", ColumnType::Text, 20),      column("dbByte", ColumnType::Byte, 1),
        column("dbText", ColumnType::Text, 255),        column("dbLongBinary", ColumnType::LongBinary)};
    t.indexes = {primaryKey(0)};
    // Empty braces stand for NULL, while Bytes{} in the fourth row is a binary that is present but
    // has no bytes. The test expects our reader to keep the two apart.
    t.rows = {{number(1), text("Declare"), text("dbText"), {}, text("螺栓库"), {}},
              {number(2), text("Type"), text("dbByte"), number(1), {}, {}},
              {number(3), text("PreviewName"), text("dbText"), {}, {}, {}},
              {number(4), text("Preview"), text("dbLongBinary"), {}, {}, Bytes{}},
              {number(5), text("Format"), text("dbText"), {}, text("[-LibName-][直径]"), {}},
              {number(6), text("作者"), {}, {}, {}, {}}};
    return t;
}

Table dimensionList() {
    Table t;
    t.name = "DimensionList";
    t.columns = {column("ID", ColumnType::Long, 4, true),   column("Name", ColumnType::Text, 255),
                 column("DispName", ColumnType::Text, 255), column("Type", ColumnType::Long, 4),
                 column("Flag", ColumnType::Boolean, 1),    column("Description", ColumnType::Text, 255),
                 column("IsHide", ColumnType::Boolean, 1),  column("ListIndex", ColumnType::Long, 4)};
    // A second unique index beside the primary key. It covers column 7, counted from 0, so the
    // ListIndex values in the rows have to differ.
    Index unique;
    unique.name = "ListIndex";
    unique.columns = {7};
    unique.unique = true;
    t.indexes = {primaryKey(0), unique};
    t.rows = {{number(1), text("d"), text("直径"), number(3), number(1), {}, number(0), number(0)},
              {number(2), text("L"), {}, number(1), number(0), {}, number(1), number(1)}};
    return t;
}

Table pictures(size_t rows, size_t blobSize) {
    Table t;
    t.name = "Pictures";
    t.columns = {
        column("PicturesID", ColumnType::Long, 4, true), column("Rows", ColumnType::Long, 4),
        column("PictureTypeID", ColumnType::Long, 4),    column("PictureName", ColumnType::Text, 255),
        column("Picture", ColumnType::LongBinary),       column("PreviewName", ColumnType::Text, 255),
        column("Preview", ColumnType::LongBinary)};
    t.indexes = {primaryKey(0)};
    // With four rows the pairs of Rows and PictureTypeID are (1,1), (1,2), (2,1) and (2,2). Each
    // blob is one byte longer than the one before, so a reader that mixed up two rows would show a
    // wrong size.
    for (size_t r = 0; r < rows; ++r)
        t.rows.push_back({number(int64_t(r + 1)),
                          number(int64_t(r / 2 + 1)),
                          number(int64_t(r % 2 + 1)),
                          text("a.dwg"),
                          bytes(blobSize + r, uint8_t(r)),
                          {},
                          {}});
    return t;
}

// Long binary values around each storage form's edges: in the row, in one
// long-value page, and chained over pages.
Table longValues() {
    Table t;
    t.name = "Blobs";
    t.columns = {column("ID", ColumnType::Long, 4, true), column("Data", ColumnType::LongBinary),
                 column("Other", ColumnType::LongBinary)};
    t.indexes = {primaryKey(0)};
    // Neighbours such as 256 and 257, 4080 and 4081, or 8152 and 8153 differ by one byte, so that
    // a mistake of one at a limit shows up.
    const size_t sizes[] = {0, 1, 256, 257, 4000, 4080, 4081, 8152, 8153, 300000};
    int64_t id = 1;
    // The second binary has a third of the size, so a row often holds two values of different
    // lengths: 300000 bytes beside 100000, 4000 beside 1333.
    for (size_t s : sizes)
        t.rows.push_back({number(id++), bytes(s, uint8_t(s)), bytes(s / 3, 7)});
    // NULL and an empty binary side by side in one row, so that confusing them fails.
    t.rows.push_back({number(id++), {}, Bytes{}});
    return t;
}

Table manyRows(size_t n) {
    Table t;
    t.name = "DimensionValue";
    t.columns = {column("ID", ColumnType::Long, 4, true), column("Rows", ColumnType::Long, 4),
                 column("ListIndex", ColumnType::Long, 4), column("Value", ColumnType::Text, 255)};
    Index unique;
    unique.name = "Cell";
    unique.columns = {1, 2};
    unique.unique = true;
    t.indexes = {primaryKey(0), unique};
    // Twenty cells to a Rows value keep the pair unique, as the index Cell demands: i = 45 gives
    // Rows 3 and ListIndex 5. The text then is M45× and five x, so row lengths vary and pages do
    // not all hold the same number of rows.
    for (size_t i = 0; i < n; ++i)
        t.rows.push_back({number(int64_t(i + 1)), number(int64_t(i / 20 + 1)), number(int64_t(i % 20)),
                          text(("M" + std::to_string(i) + "×" + std::string(i % 40, 'x')).c_str())});
    return t;
}

Table textLimits() {
    Table t;
    t.name = "Texts";
    t.columns = {column("ID", ColumnType::Long, 4, true), column("Long", ColumnType::Text, 255),
                 column("Short", ColumnType::Text, 20), column("Small", ColumnType::Integer, 2)};
    t.indexes = {primaryKey(0)};
    std::string full(255, 'a');
    std::string wide;
    // 255 characters of three UTF-8 bytes each, 765 bytes in all. The column's size of 255 counts
    // characters, so this text just fits.
    for (int i = 0; i < 255; ++i)
        wide += "视";
    // libmdb shows characters beyond the basic plane as "??", so the texts
    // stay within it.
    std::string twenty = "dbLongBinary12345678";
    // The first two rows hold the smallest and largest 16-bit integer, and the 20-character text
    // fills its column exactly. The third leaves all but the key NULL.
    t.rows = {{number(1), text(full.c_str()), text(twenty.c_str()), number(-32768)},
              {number(2), text(wide.c_str()), text("Ä—ø ok"), number(32767)},
              {number(3), {}, {}, {}}};
    return t;
}

// The tables come from a function, so they are built when their test runs and not while the
// program starts.
struct Case {
    const char* name;
    std::function<std::deque<Table>()> tables;
    // Lets GoogleTest print a failing case by its name instead of the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }
};

const Case kCases[] = {
    {"library_tables",
     [] {
         return std::deque<Table>{declareTable(), dimensionList(), pictures(4, 50000)};
     }},
    {"long_values_in_every_form", [] { return std::deque<Table>{longValues()}; }},
    {"many_rows_over_many_pages", [] { return std::deque<Table>{manyRows(6000)}; }},
    // More data pages than one inline usage map covers.
    {"pages_beyond_an_inline_usage_map", [] { return std::deque<Table>{manyRows(40000)}; }},
    {"texts_at_their_limits", [] { return std::deque<Table>{textLimits()}; }},
    {"empty_table",
     [] {
         // No rows, but the columns and both indexes are still declared, so readers must report
         // the structure of a table without data.
         Table t = manyRows(0);
         return std::deque<Table>{t};
     }},
};

class ReadersAgree : public ::testing::TestWithParam<Case> {};

TEST_P(ReadersAgree, everyReaderSeesWhatWasWritten) {
    testing_support::TempDir dir;
    auto file = dir.path() / "lib.mdb";
    auto tables = GetParam().tables();
    writeWithDao(file, tables);
    expectReadersAgree(file, tables);

    // Our own reader too, down to NULL against empty.
    auto reader = FileReader::open(file);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader.value()->jetVersion(), 4);
    for (const auto& t : tables) {
        auto read = reader.value()->readTable(t.name);
        ASSERT_TRUE(read.ok()) << t.name;
        // Has to be fatal: the loops below index the rows read by the count of the rows written.
        ASSERT_EQ(read.value().rows.size(), t.rows.size());
        for (size_t r = 0; r < t.rows.size(); ++r)
            for (size_t c = 0; c < t.columns.size(); ++c) {
                const Value& want = t.rows[r][c];
                const Value& got = read.value().rows[r][c];
                // Compares only true with false, so whatever nonzero number stands for true is
                // accepted, and a NULL that was written counts as false.
                if (t.columns[c].type == ColumnType::Boolean)
                    EXPECT_EQ(std::get<int64_t>(got) != 0,
                              !std::holds_alternative<std::monostate>(want) && std::get<int64_t>(want) != 0);
                else
                    EXPECT_TRUE(want == got) << t.name << " row " << r << " column " << t.columns[c].name;
            }
    }
}

// Names each test after its case, which is why the names in kCases must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, ReadersAgree, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
