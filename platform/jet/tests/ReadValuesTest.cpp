// Values that libmdb's own text conversion would spoil: memos longer than
// its bind buffer, characters beyond the basic plane, dates.
#include "JetReader.h"
#include "jet/CDaoDatabase.h"
#include "jet/CDaoRecordset.h"
#include "jet/CDaoTableDef.h"

#include "testing/TempHome.h"

#include <gtest/gtest.h>

namespace {

using base::CString;

// Writes memos and dates through the DAO classes, then reads them back twice: with
// jet::FileReader, and with DAO after opening the file again. memoText builds memos of an exact
// length in UTF-16 units, so lengths and contents can be compared directly. The writing objects
// live in a block of their own and are closed before the first reader opens the file.
std::u16string memoText(size_t units) {
    // Mixed widths, and a pair of surrogates every few characters.
    std::u16string s;
    // One round of the four pieces is 2 + 2 + 2 + 1 = 7 units, so pairs of surrogates fall at both
    // odd and even positions.
    const std::u16string pieces[] = {u"ab", u"视图", u"\U0001F600", u"\u00e9"};
    for (size_t i = 0; s.size() < units; ++i)
        s += pieces[i % 4];
    s.resize(units);
    // The cut may split a pair: at 5 units the last one would be the first half of the emoji. Such
    // a half is no valid text, so a plain letter replaces it.
    if (!s.empty() && s.back() >= 0xD800 && s.back() < 0xDC00)
        s.back() = u'x';
    return s;
}

struct Row {
    std::u16string memo;
    double date;
};

// Dates are days with the time as a fraction. -657434 and 2958465 are the first and last day that
// VT_DATE allows, and .999988426 is the last second of a day, 86399 / 86400.
TEST(ReadValues, memosComeBackWholeAndDatesAsDates) {
    // Sizes around each way a long value is stored: in the row, on one
    // page, chained over pages; and far beyond 64 KiB.
    const Row rows[] = {{u"", 0.0},
                        {memoText(10), 36526.5},
                        {memoText(1900), -657434.0},
                        {memoText(5000), 2958465.999988426},
                        {memoText(90000), 45658.25}};
    testing_support::TempDir dir;
    auto file = dir.path() / "values.mdb";
    {
        CDaoDatabase db;
        db.Create(CString::fromUtf8(file.string()));
        CDaoTableDef def(&db);
        def.Create(u"Notes");
        def.CreateField(u"ID", short(jet::ColumnType::Long), 4, dbAutoIncrField | dbFixedField);
        def.CreateField(u"Memo", short(jet::ColumnType::Memo), 0, dbVariableField);
        def.CreateField(u"When", short(jet::ColumnType::DateTime), 8, dbFixedField);
        def.Append();
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        for (const auto& r : rows) {
            rs.AddNew();
            rs.SetFieldValue(u"Memo", COleVariant(CString(r.memo)));
            rs.SetFieldValue(u"When", COleVariant(r.date, VT_DATE));
            rs.Update();
        }
        rs.Close();
        def.Close();
        db.Close();
    }
    auto reader = jet::FileReader::open(file);
    ASSERT_TRUE(reader.ok()) << reader.error().text;
    auto table = reader.value()->readTable("Notes");
    ASSERT_TRUE(table.ok()) << table.error().text;
    ASSERT_EQ(table.value().rows.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const auto& got = table.value().rows[i];
        // An empty memo may come back as NULL or as empty text. The NULL test stands first because
        // std::get would throw on a NULL.
        if (rows[i].memo.empty())
            EXPECT_TRUE(std::holds_alternative<std::monostate>(got[1]) ||
                        std::get<std::u16string>(got[1]).empty());
        else
            EXPECT_TRUE(std::get<std::u16string>(got[1]) == rows[i].memo)
                << std::get<std::u16string>(got[1]).size() << " units read";
        EXPECT_EQ(std::get<double>(got[2]), rows[i].date);
    }

    CDaoDatabase db;
    db.Open(CString::fromUtf8(file.string()), false, true, u"");
    CDaoTableDef def(&db);
    def.Open(u"Notes");
    CDaoRecordset rs(&db);
    rs.Open(&def, dbOpenTable, 0);
    // The recordset opens on the first row, so four steps reach rows[4], the longest memo.
    for (int i = 0; i < 4; ++i)
        rs.MoveNext();
    COleVariant when = rs.GetFieldValue(u"When");
    EXPECT_EQ(when.vt, VT_DATE);
    EXPECT_EQ(when.dblVal(), rows[4].date);
    // The length counts UTF-16 units, not characters, which is why it equals the argument of
    // memoText.
    EXPECT_EQ(rs.GetFieldValue(u"Memo").bstrVal().GetLength(), 90000);
}

} // namespace
