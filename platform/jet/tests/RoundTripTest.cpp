// Generated libraries written through the DAO classes read back the same:
// from the database still being written, through our reader, libmdb's tools
// and mdb-reader. Each seed makes tables of random field types with NULLs,
// texts up to their limits, memos and binaries of every storage form,
// dates, many rows and keys and indexes.
#include "DaoWriting.h"
#include "IndependentReaders.h"
#include "JetReader.h"

#include "jet/CDaoDatabase.h"
#include "jet/CDaoRecordset.h"
#include "jet/CDaoTableDef.h"

#include "testing/TempHome.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

using namespace jet;
using jet_testing::column;

// Generates random tables from a seed and checks that they survive being written to a file.
// Generator.library() makes the tables; writeWithDao writes them and calls expectDaoReadsBack on
// the open database; expectReadersAgree and expectOurReaderAgrees then read the finished file. All
// random choices come from the one generator m_rng, so a seed stands for a fixed library, and one
// more or one fewer draw changes everything that follows it. Values are kept to what all the
// readers can show without loss, so a difference means an error and not a matter of format.
class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    std::deque<Table> library() {
        std::deque<Table> tables;
        int count = 1 + pick(3);
        for (int i = 0; i < count; ++i)
            tables.push_back(table("T" + std::to_string(i)));
        return tables;
    }

private:
    // Gives 0 to n - 1; n must be greater than 0. The remainder is taken unsigned, so that a large
    // draw cannot turn negative.
    int pick(int n) { return int(m_rng() % unsigned(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    Table table(const std::string& name) {
        Table t;
        t.name = name;
        // About seven tables in ten get a counting ID as primary key. The rest may take a Long
        // column as their key further down, or have none.
        bool autoId = chance(70);
        if (autoId) {
            t.columns.push_back(column("ID", ColumnType::Long, 4, true));
            t.indexes.push_back(jet_testing::primaryKey(0));
        }
        const ColumnType kinds[] = {ColumnType::Boolean,    ColumnType::Byte,   ColumnType::Integer,
                                    ColumnType::Long,       ColumnType::Text,   ColumnType::Memo,
                                    ColumnType::LongBinary, ColumnType::Double, ColumnType::DateTime};
        int columns = 1 + pick(10);
        int textBudget = 1500; // characters, so that a row fits its page
        for (int c = 0; c < columns; ++c) {
            ColumnType type = kinds[pick(int(std::size(kinds)))];
            int size = 0;
            if (type == ColumnType::Text) {
                // A column gets what is left of the budget if that is less than the size drawn.
                // After sizes that add up to 1500 nothing is left, and the column becomes a Long
                // instead of a text of size 0.
                size = std::min(textBudget, 1 + pick(255));
                if (size < 1)
                    type = ColumnType::Long;
                textBudget -= size;
            }
            t.columns.push_back(column(("C" + std::to_string(c)).c_str(), type, size));
        }
        // Row counts from none to several thousand, over many pages.
        const size_t sizes[] = {0, 1, 2 + size_t(pick(40)), 200 + size_t(pick(300)),
                                2000 + size_t(pick(3000))};
        // One of five row counts, from 0 up to 4999. The random entries are all drawn before one
        // is chosen, so the choice does not change how many draws were made.
        size_t rows = sizes[pick(int(std::size(sizes)))];
        int uniqueColumn = -1, textIndexColumn = -1;
        // Starts after the ID where there is one. At most one Long column and one Text column are
        // taken for an index, and each candidate has a chance of 60 percent.
        for (size_t c = autoId ? 1 : 0; c < t.columns.size(); ++c) {
            ColumnType type = t.columns[c].type;
            if (uniqueColumn < 0 && type == ColumnType::Long && chance(60))
                uniqueColumn = int(c);
            else if (textIndexColumn < 0 && type == ColumnType::Text && chance(60))
                textIndexColumn = int(c);
        }
        if (uniqueColumn >= 0) {
            Index ix;
            ix.columns = {uniqueColumn};
            // Only a table without the counting ID may use this column as primary key, so that no
            // table gets two.
            if (!autoId && chance(50)) {
                ix = jet_testing::primaryKey(uniqueColumn);
            } else {
                ix.name = "Unique" + std::to_string(uniqueColumn);
                ix.unique = true;
            }
            t.indexes.push_back(ix);
        }
        // This index is not unique, so the texts in its column may repeat.
        if (textIndexColumn >= 0) {
            Index ix;
            ix.name = "ByText";
            ix.columns = {textIndexColumn};
            t.indexes.push_back(ix);
        }
        std::set<int64_t> used;
        for (size_t r = 0; r < rows; ++r) {
            std::vector<Value> row(t.columns.size());
            for (size_t c = 0; c < t.columns.size(); ++c) {
                const Column& col = t.columns[c];
                // Counts from 1 in row order, as the engine numbers the rows it is given.
                if (col.autoIncrement)
                    row[c].emplace<int64_t>(int64_t(r + 1));
                else if (int(c) == uniqueColumn)
                    row[c] = distinct(used, !t.indexes.back().primary);
                else
                    row[c] = value(col, int(c) == textIndexColumn);
            }
            t.rows.push_back(std::move(row));
        }
        return t;
    }

    // The set holds the values already used in this column. NULLs are not entered, so several rows
    // may have one. The loop ends quickly, as a few thousand rows take up very little of the
    // 32-bit range.
    Value distinct(std::set<int64_t>& used, bool nullable) {
        if (nullable && chance(10))
            return Value{};
        while (true) {
            int64_t v = int64_t(int32_t(m_rng()));
            if (used.insert(v).second)
                return v;
        }
    }

    // asciiKey restricts the text to letters and digits, for the column that has an index. Other
    // texts mix scripts with commas, quotes, tabs and line breaks, which a tool that prints tables
    // as text has to quote correctly.
    std::u16string text(size_t units, bool asciiKey) {
        // Within the basic plane: libmdb's tools turn other characters into "??".
        static const char16_t kPool[] = u"abcXYZ019 ,.;'\"-_\t\n螺栓库主视图αβγЖ€";
        std::u16string s;
        while (s.size() < units) {
            if (asciiKey) {
                static const char16_t kKey[] = u"abcdefghijklmnopqrstuvyABCDEFGHIJKLMNOPQRSTUVY0123456789";
                // The - 1 leaves out the zero that ends the literal. Each character in both pools
                // is one UTF-16 unit, so the loop stops at exactly the length asked for.
                s += kKey[pick(int(std::size(kKey) - 1))];
            } else {
                s += kPool[pick(int(std::size(kPool) - 1))];
            }
        }
        return s;
    }

    // A size in bytes: 0, up to 119, 200 to 1999, or 5000 to 24999.
    size_t longSize() {
        // Inline, one page, a chain of pages.
        const size_t sizes[] = {0, size_t(pick(120)), 200 + size_t(pick(1800)), 5000 + size_t(pick(20000))};
        return sizes[pick(int(std::size(sizes)))];
    }

    Value value(const Column& c, bool asciiKey) {
        // Stands before the draw for NULL because a Boolean field in Jet cannot hold NULL.
        if (c.type == ColumnType::Boolean)
            return int64_t(chance(50));
        if (chance(15))
            return Value{};
        switch (c.type) {
        case ColumnType::Byte:
            return int64_t(pick(256));
        case ColumnType::Integer:
            return int64_t(pick(65536) - 32768);
        case ColumnType::Long:
            return int64_t(int32_t(m_rng()));
        // One text in five fills its column to the limit; the others have 1 to c.size characters.
        // c.size must be at least 1, which table() sees to.
        case ColumnType::Text: {
            // Never empty either, for the same reason.
            size_t units = chance(20) ? size_t(c.size) : size_t(1 + pick(c.size));
            return text(units, asciiKey);
        }
        // Halved because a character takes two bytes: 24999 bytes become 12499 characters.
        case ColumnType::Memo:
            // Never empty: libmdb's tools show an empty text or memo as NULL.
            return text(std::max<size_t>(1, longSize() / 2), false);
        case ColumnType::LongBinary: {
            Bytes b(longSize());
            for (auto& x : b)
                x = uint8_t(m_rng());
            return b;
        }
        // From -250000 to 250000. Quarters are exact in binary, so the checks can compare with ==
        // and need no tolerance.
        case ColumnType::Double:
            // Quarters print the same in every reader.
            return double(int64_t(m_rng() % 2000001) - 1000000) / 4.0;
        // Quarter days are 0, 6, 12 and 18 o'clock, also exact in binary.
        case ColumnType::DateTime:
            // Days from 1900 to 2100 at whole quarter days.
            return double(2 + pick(73000)) + double(pick(4)) / 4.0;
        default:
            return Value{};
        }
    }

    std::mt19937 m_rng;
};

// The type of the variant has to match as well as its value, so a Byte that came back as a Long
// would fail. Boolean comes first, as DAO gives true as -1 while the generator writes 1.
bool sameValue(const Column& c, const Value& want, const COleVariant& got) {
    if (c.type == ColumnType::Boolean)
        return got.vt == VT_BOOL && got.boolVal() == (std::get<int64_t>(want) ? -1 : 0);
    if (std::holds_alternative<std::monostate>(want))
        return got.vt == VT_NULL;
    switch (c.type) {
    case ColumnType::Byte:
        return got.vt == VT_UI1 && got.bVal() == std::get<int64_t>(want);
    case ColumnType::Integer:
        return got.vt == VT_I2 && got.iVal() == std::get<int64_t>(want);
    case ColumnType::Long:
        return got.vt == VT_I4 && got.lVal() == std::get<int64_t>(want);
    case ColumnType::Text:
    case ColumnType::Memo:
        return got.vt == VT_BSTR && got.bstrVal().str() == std::get<std::u16string>(want);
    case ColumnType::LongBinary:
        // An empty binary must still be a byte array; VT_NULL would not pass for it.
        return got.vt == (VT_ARRAY | VT_UI1) && got.bytes() == std::get<Bytes>(want);
    case ColumnType::Double:
    case ColumnType::DateTime:
        // Either floating type passes for both columns, but the number itself has to be exactly
        // equal.
        return (got.vt == VT_R8 || got.vt == VT_DATE) && got.dblVal() == std::get<double>(want);
    default:
        return false;
    }
}

// The rows as the database still being written gives them back.
void expectDaoReadsBack(CDaoDatabase& db, const std::deque<Table>& tables) {
    for (const auto& t : tables) {
        CDaoTableDef def(&db);
        def.Open(base::CString::fromUtf8(t.name));
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        // Fatal checks leave only this function. The test goes on afterwards and still runs the
        // other readers.
        ASSERT_EQ(rs.GetRecordCount(), long(t.rows.size())) << t.name;
        for (size_t r = 0; r < t.rows.size(); ++r) {
            for (size_t c = 0; c < t.columns.size(); ++c)
                ASSERT_TRUE(sameValue(t.columns[c], t.rows[r][c],
                                      rs.GetFieldValue(base::CString::fromUtf8(t.columns[c].name))))
                    << t.name << " row " << r << " column " << t.columns[c].name;
            rs.MoveNext();
        }
        // After as many steps as there are rows the recordset must be at its end; an empty table
        // must be there right after Open.
        EXPECT_TRUE(rs.IsEOF());
    }
}

// Our reader: every value as written, dates as days.
void expectOurReaderAgrees(const std::filesystem::path& file, const std::deque<Table>& tables) {
    auto reader = FileReader::open(file);
    ASSERT_TRUE(reader.ok());
    for (const auto& t : tables) {
        auto read = reader.value()->readTable(t.name);
        ASSERT_TRUE(read.ok()) << t.name;
        ASSERT_EQ(read.value().rows.size(), t.rows.size()) << t.name;
        for (size_t r = 0; r < t.rows.size(); ++r)
            for (size_t c = 0; c < t.columns.size(); ++c) {
                const Value& want = t.rows[r][c];
                const Value& got = read.value().rows[r][c];
                // Plain equality covers Booleans too: they are generated as 0 or 1, so the reader
                // has to report true as 1. NULL and an empty binary are different alternatives of
                // the variant and never compare equal.
                ASSERT_TRUE(want == got) << t.name << " row " << r << " column " << t.columns[c].name;
            }
    }
}

class RoundTrip : public ::testing::TestWithParam<unsigned> {};

TEST_P(RoundTrip, generatedLibrariesReadBackThroughEveryReader) {
    testing_support::TempDir dir;
    auto file = dir.path() / "lib.mdb";
    auto tables = Generator(GetParam()).library();
    // The callback gets the database before the file is finished, so reading back is also tested
    // on an open database.
    jet_testing::writeWithDao(file, tables, [&](CDaoDatabase& db) { expectDaoReadsBack(db, tables); });
    jet_testing::expectReadersAgree(file, tables);
    expectOurReaderAgrees(file, tables);
}

// The end of the range is left out, so the seeds are 1 to 12.
INSTANTIATE_TEST_SUITE_P(Seeds, RoundTrip, ::testing::Range(1u, 13u));

} // namespace
