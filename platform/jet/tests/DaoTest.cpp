// The DAO semantics the library store relies on.
#include "IndependentReaders.h"

#include "jet/CDaoDatabase.h"
#include "jet/CDaoException.h"
#include "jet/CDaoRecordset.h"
#include "jet/CDaoTableDef.h"

#include "base/Result.h"
#include "files/AtomicFile.h"
#include "files/SaveFault.h"
#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using base::CString;

CString u(const std::filesystem::path& p) {
    return CString::fromUtf8(p.string());
}

// Answers the code of the CDaoException that f throws, or 0 when it throws nothing, so one
// EXPECT_EQ covers both refusal and success. Another kind of exception is not caught here and
// fails the test.
long errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const CDaoException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

class Dao : public ::testing::Test {
protected:
    // A table like the field list: auto ID, a 20-character text, a flag, a
    // position with a unique index, and a long binary.
    void makeTable(CDaoDatabase& db, CDaoTableDef& def) {
        db.Create(u(file));
        defineTable(db, def);
    }
    // Kept apart from makeTable for the test that creates its database over an AtomicFile and
    // needs only the table. Append comes before the two statements because they find Fields by its
    // name in the database.
    static void defineTable(CDaoDatabase& db, CDaoTableDef& def) {
        def.Create(u"Fields");
        def.CreateField(u"ID", dbLong, 4, dbAutoIncrField | dbFixedField);
        def.CreateField(u"Name", dbText, 20, dbVariableField);
        def.CreateField(u"Flag", dbBoolean, 1, dbFixedField);
        def.CreateField(u"Small", dbByte, 2, dbFixedField);
        def.CreateField(u"ListIndex", dbLong, 4, dbFixedField);
        def.CreateField(u"Blob", dbLongBinary, 255, dbVariableField);
        def.Append();
        db.Execute(u"ALTER TABLE Fields ADD PRIMARY KEY (ID)", dbFailOnError);
        db.Execute(u"CREATE UNIQUE INDEX ListIndex ON Fields (ListIndex)", dbFailOnError);
    }
    // Leaves Flag, Small and Blob unset and lets the engine number the ID. When Update throws, the
    // exception passes through to the caller, and the tests then call CancelUpdate before they add
    // another row.
    static void addRow(CDaoRecordset& rs, const char16_t* name, long index) {
        rs.AddNew();
        rs.SetFieldValue(u"Name", COleVariant(name));
        rs.SetFieldValue(u"ListIndex", COleVariant(index));
        rs.Update();
    }

    // Must stay above file, whose initializer calls dir.path(): members are initialized in the
    // order they are declared. GoogleTest makes a new fixture for each test, so no test sees
    // another's database.
    testing_support::TempDir dir;
    std::filesystem::path file = dir.path() / "db.mdb";
};

// The ListIndex values 5, 1, 3 are out of order on purpose: reading along that index would give a,
// b, c, while insertion order gives c, a, b with the IDs 1, 2, 3.
TEST_F(Dao, autoIncrementCountsFromOneInInsertionOrderAndRowsComeBackInThatOrder) {
    {
        CDaoDatabase db;
        CDaoTableDef def(&db);
        makeTable(db, def);
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        addRow(rs, u"c", 5);
        addRow(rs, u"a", 1);
        addRow(rs, u"b", 3);
        rs.Close();
    }
    // The first database was never closed by name; its destructor at the end of the block has to
    // write the file opened here. The third argument asks for read-only access.
    CDaoDatabase db;
    db.Open(u(file), false, true, u"");
    CDaoTableDef def(&db);
    def.Open(u"Fields");
    CDaoRecordset rs(&db);
    rs.Open(&def, dbOpenTable, 0);
    ASSERT_EQ(rs.GetRecordCount(), 3);
    rs.MoveFirst();
    const char16_t* names[] = {u"c", u"a", u"b"};
    for (long i = 0; i < 3; ++i, rs.MoveNext()) {
        EXPECT_EQ(rs.GetFieldValue(u"ID").lVal(), i + 1);
        EXPECT_EQ(rs.GetFieldValue(u"Name").bstrVal(), CString(names[i]));
    }
    // The third MoveNext steps past the last row. From there both another move and a read of a
    // field must throw instead of answering the last row again.
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), 3021);
    EXPECT_EQ(errorOf([&] { rs.GetFieldValue(u"ID"); }), 3021);
}

// The first text has exactly 20 characters, the column's size, and the second has 21. The length
// is judged at Update, not at SetFieldValue, and the text is not cut to fit.
TEST_F(Dao, aTextLongerThanItsColumnIsRefusedWholeAndEarlierRowsStay) {
    {
        CDaoDatabase db;
        CDaoTableDef def(&db);
        makeTable(db, def);
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        addRow(rs, u"twenty characters ok", 0);
        rs.AddNew();
        rs.SetFieldValue(u"Name", COleVariant(u"twenty-one characters"));
        rs.SetFieldValue(u"ListIndex", COleVariant(1L));
        EXPECT_EQ(errorOf([&] { rs.Update(); }), 3163);
        rs.CancelUpdate();
        rs.Close();
    }
    auto out = jet_testing::run("mdb-export -Q " + jet_testing::quote(file) + " Fields");
    // The unset Flag exports as 0, while the unset Small and Blob come out empty. A single line
    // with ID 1 shows that nothing of the refused row was stored.
    EXPECT_EQ(out, "ID,Name,Flag,Small,ListIndex,Blob\n1,twenty characters ok,0,,0,\n");
}

TEST_F(Dao, charactersBeyondTheBasicPlaneComeBackWhole) {
    // Three characters but five UTF-16 units: a surrogate pair for each of the first two, then x.
    // Splitting a pair or dropping half of one would change the text.
    const char16_t* text = u"\U00020000\U0001F600x"; // a CJK extension B ideograph, an emoji
    {
        CDaoDatabase db;
        CDaoTableDef def(&db);
        makeTable(db, def);
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        addRow(rs, text, 0);
        rs.Close();
    }
    CDaoDatabase db;
    db.Open(u(file), false, true, u"");
    CDaoTableDef def(&db);
    def.Open(u"Fields");
    CDaoRecordset rs(&db);
    rs.Open(&def, dbOpenTable, 0);
    // Read without MoveFirst, so this also relies on Open placing the recordset on the first row.
    EXPECT_EQ(rs.GetFieldValue(u"Name").bstrVal(), CString(text));
    // Reads the name a second time through a Node script, so that a mistake which writing and
    // reading here had in common would still show.
    std::string dump =
        jet_testing::run("node " + jet_testing::quote(std::filesystem::path(JET_NODE_DIR) / "dump.mjs") +
                         " " + jet_testing::quote(file));
    EXPECT_NE(dump.find("\"" + CString(text).toUtf8() + "\""), std::string::npos) << dump;
}

TEST_F(Dao, uniqueIndexAndPrimaryKeyAreEnforced) {
    CDaoDatabase db;
    CDaoTableDef def(&db);
    makeTable(db, def);
    CDaoRecordset rs(&db);
    rs.Open(&def, dbOpenTable, 0);
    addRow(rs, u"a", 7);
    // Only ListIndex repeats; the name differs and the ID is assigned by the engine. The refused
    // row must be cancelled before the next one, and the count of 2 below shows that it was not
    // kept.
    EXPECT_EQ(errorOf([&] { addRow(rs, u"b", 7); }), 3022);
    rs.CancelUpdate();
    addRow(rs, u"c", 8);
    EXPECT_EQ(rs.GetRecordCount(), 2);
    rs.AddNew();
    // The auto number cannot be set by hand, and the refusal comes from SetFieldValue itself,
    // before Update.
    EXPECT_EQ(errorOf([&] { rs.SetFieldValue(u"ID", COleVariant(9L)); }), 3164);
    rs.CancelUpdate();
    rs.Close();

    // A key added over rows that already repeat a value is refused.
    CDaoTableDef other(&db);
    other.Create(u"Other");
    other.CreateField(u"K", dbLong, 4, dbFixedField);
    other.Append();
    CDaoRecordset rs2(&db);
    rs2.Open(&other, dbOpenTable, 0);
    for (int i = 0; i < 2; ++i) {
        rs2.AddNew();
        rs2.SetFieldValue(u"K", COleVariant(1L));
        rs2.Update();
    }
    rs2.Close();
    // The two rows were accepted because K had no index yet; the repeat is found when the key is
    // built. This call leaves out dbFailOnError and must throw all the same.
    EXPECT_EQ(errorOf([&] { db.Execute(u"ALTER TABLE Other ADD PRIMARY KEY (K)"); }), 3022);
}

TEST_F(Dao, nullEmptyBytesBooleansAndBytesReadBackAsWritten) {
    {
        CDaoDatabase db;
        CDaoTableDef def(&db);
        makeTable(db, def);
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        rs.AddNew();
        rs.SetFieldValue(u"ListIndex", COleVariant(0L));
        // A flag keeps only whether the value was zero: 5 goes in, and -1, the variant form of
        // true, is expected back below.
        rs.SetFieldValue(u"Flag", COleVariant(5L, VT_BOOL));
        rs.SetFieldValue(u"Small", COleVariant(static_cast<unsigned char>(1)));
        // Zero bytes are a value, not a null. This row must read back as an empty byte array,
        // while the second row, which never sets Blob, must read back as VT_NULL.
        rs.SetFieldValue(u"Blob", COleVariant(std::vector<uint8_t>{}));
        rs.Update();
        rs.AddNew();
        rs.SetFieldValue(u"ListIndex", COleVariant(1L));
        rs.SetFieldValue(u"Flag", COleVariant(0L, VT_BOOL));
        rs.Update();
        rs.Close();
    }
    CDaoDatabase db;
    db.Open(u(file), false, true, u"");
    CDaoTableDef def(&db);
    def.Open(u"Fields");
    CDaoRecordset rs(&db);
    rs.Open(&def, dbOpenTable, 0);
    rs.MoveFirst();
    COleVariant flag = rs.GetFieldValue(u"Flag");
    EXPECT_EQ(flag.vt, VT_BOOL);
    EXPECT_EQ(flag.boolVal(), -1);
    EXPECT_EQ(rs.GetFieldValue(u"Small").vt, VT_UI1);
    EXPECT_EQ(rs.GetFieldValue(u"Small").bVal(), 1);
    COleVariant blob = rs.GetFieldValue(u"Blob");
    EXPECT_EQ(blob.vt, VT_ARRAY | VT_UI1);
    EXPECT_TRUE(blob.bytes().empty());
    EXPECT_EQ(rs.GetFieldValue(u"Name").vt, VT_NULL);
    rs.MoveNext();
    // A flag set to false reads as 0; Blob and Small were left unset in this row and are null, not
    // empty or 0.
    EXPECT_EQ(rs.GetFieldValue(u"Flag").boolVal(), 0);
    EXPECT_EQ(rs.GetFieldValue(u"Blob").vt, VT_NULL);
    EXPECT_EQ(rs.GetFieldValue(u"Small").vt, VT_NULL);
    EXPECT_EQ(errorOf([&] { rs.GetFieldValue(u"Missing"); }), 3265);
}

// Fields are named in any ASCII case, and only by their whole name.
TEST_F(Dao, aFieldIsFoundByItsWholeNameInAnyCase) {
    struct Case {
        const char16_t* name;
        long error;
    };
    // The literal with \0 in it is passed as a plain pointer, so it ends at the zero and is just
    // Name, which is found. A null pointer counts as an empty name and is refused with the same
    // code.
    const Case cases[] = {{u"Name", 0},    {u"nAME", 0}, {u"Nam", 3265},  {u"Names", 3265},
                          {u"Name\0x", 0}, {u"", 3265},  {nullptr, 3265}, {u"Ñame", 3265}};
    CDaoDatabase db;
    CDaoTableDef def(&db);
    makeTable(db, def);
    CDaoRecordset rs(&db);
    rs.Open(&def, dbOpenTable, 0);
    rs.AddNew();
    for (const Case& c : cases) {
        const CString name(c.name ? c.name : u"");
        SCOPED_TRACE(c.name ? name.toUtf8() : "null");
        // Each name goes in once as a raw pointer and once as a CString, and both must give the
        // same answer. All cases share one row that is never updated, so an accepted value merely
        // replaces the one before.
        EXPECT_EQ(errorOf([&] { rs.SetFieldValue(c.name, COleVariant(u"a")); }), c.error);
        EXPECT_EQ(errorOf([&] { rs.SetFieldValue(name, COleVariant(u"a")); }), c.error);
    }
}

// A number is checked against its column's range whatever the row before
// held in that column.
TEST_F(Dao, aNumberOutsideItsColumnIsRefusedAfterAnAcceptedOne) {
    struct Case {
        const char* name;
        const char16_t* field;
        COleVariant accepted, refused;
        long readBack;
    };
    // The column's type counts as well as its range: 256 is one past a byte, but 9.0 and the text
    // 3 are refused although a long could hold their values. The shift to bit 40 needs a long of
    // 64 bits.
    const Case cases[] = {
        {"byte_above_255", u"Small", COleVariant(200L), COleVariant(256L), 200},
        {"byte_below_0", u"Small", COleVariant(static_cast<unsigned char>(7)), COleVariant(-1L), 7},
        {"long_beyond_32_bits", u"ListIndex", COleVariant(-5L), COleVariant(long(1) << 40), -5},
        {"long_given_a_double", u"ListIndex", COleVariant(9L), COleVariant(9.0), 9},
        {"long_given_text", u"ListIndex", COleVariant(3L), COleVariant(u"3"), 3},
        {"flag_given_text", u"Flag", COleVariant(1L, VT_BOOL), COleVariant(u"yes"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Create refuses a path that already exists, and the database of the previous case wrote
        // this file when it was destroyed at the end of its pass.
        std::filesystem::remove(file);
        CDaoDatabase db;
        CDaoTableDef def(&db);
        makeTable(db, def);
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        rs.AddNew();
        rs.SetFieldValue(c.field, c.accepted);
        rs.Update();
        rs.AddNew();
        // The refusal comes while the value is being set, unlike a text that is too long, which is
        // refused at Update. After the cancel only the accepted row may remain.
        EXPECT_EQ(errorOf([&] { rs.SetFieldValue(c.field, c.refused); }), 3421);
        rs.CancelUpdate();
        EXPECT_EQ(rs.GetRecordCount(), 1);
        rs.MoveFirst();
        // Read through lVal for every column type, so the byte 200 comes back as 200 and the true
        // flag as -1.
        EXPECT_EQ(rs.GetFieldValue(c.field).lVal(), c.readBack);
    }
}

// Lookups still work on a read-only database, and a missing table gives 3265 both from
// GetTableDefInfo and from CDaoTableDef::Open. Changes give 3027, for a row as early as AddNew.
TEST_F(Dao, aReadOnlyDatabaseRefusesChangesAndAnswersMissingTables) {
    {
        CDaoDatabase db;
        CDaoTableDef def(&db);
        makeTable(db, def);
    }
    CDaoDatabase db;
    db.Open(u(file), false, true, u"");
    CDaoTableDefInfo info;
    db.GetTableDefInfo(u"Fields", info, AFX_DAO_PRIMARY_INFO);
    EXPECT_EQ(info.m_strName, CString(u"Fields"));
    EXPECT_EQ(errorOf([&] { db.GetTableDefInfo(u"Declare", info); }), 3265);
    EXPECT_EQ(errorOf([&] { db.Execute(u"CREATE INDEX X ON Fields (Name)"); }), 3027);
    CDaoTableDef def(&db);
    def.Open(u"Fields");
    CDaoRecordset rs(&db);
    rs.Open(&def, dbOpenTable, 0);
    EXPECT_EQ(errorOf([&] { rs.AddNew(); }), 3027);
    CDaoTableDef missing(&db);
    EXPECT_EQ(errorOf([&] { missing.Open(u"Declare"); }), 3265);
}

// The table list by position, of a file we wrote and of ones Jet wrote: the
// user tables and the engine's own, told apart by their attribute.
TEST_F(Dao, tablesAreListedByPositionWithTheEnginesOwnMarked) {
    {
        CDaoDatabase db;
        CDaoTableDef def(&db);
        makeTable(db, def);
    }
    struct Case {
        std::filesystem::path file;
        std::vector<std::string> user;
    };
    const Case cases[] = {
        {file, {"Fields"}},
        {testing_support::fixture("mdb/mdbreader_V1997_test.mdb"), {"Table1", "Table2", "Table3", "Table4"}},
        {testing_support::fixture("mdb/mdbreader_V2003_empty.mdb"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        CDaoDatabase db;
        db.Open(u(c.file), false, true, u"");
        std::vector<std::string> user;
        int system = 0;
        const int count = db.GetTableDefCount();
        for (int i = 0; i < count; ++i) {
            CDaoTableDefInfo info;
            db.GetTableDefInfo(i, info);
            // The attribute alone sorts a table into one group or the other; the MSys prefix is
            // then checked as a consequence. rfind with position 0 matches only at the start of
            // the name.
            if (info.m_lAttributes & dbSystemObject) {
                ++system;
                EXPECT_EQ(info.m_strName.toUtf8().rfind("MSys", 0), 0u) << info.m_strName.toUtf8();
            } else {
                user.push_back(info.m_strName.toUtf8());
            }
        }
        // Sorted because the test promises nothing about which position a table has, only that
        // each one is listed once.
        std::sort(user.begin(), user.end());
        EXPECT_EQ(user, c.user);
        EXPECT_GT(system, 0);
        CDaoTableDefInfo info;
        // Positions run from 0 to count - 1, so count and -1 are the nearest values outside on
        // either side.
        EXPECT_EQ(errorOf([&] { db.GetTableDefInfo(count, info); }), 3265);
        EXPECT_EQ(errorOf([&] { db.GetTableDefInfo(-1, info); }), 3265);
    }
}

TEST_F(Dao, createAndOpenReportTheEngineErrors) {
    CDaoDatabase db;
    EXPECT_EQ(errorOf([&] { db.Open(u(dir.path() / "none.mdb")); }), 3024);
    std::ofstream(dir.path() / "text.mdb") << "not a database";
    EXPECT_EQ(errorOf([&] { db.Open(u(dir.path() / "text.mdb")); }), 3343);
    // Creating never overwrites: the text file is already there. A folder that does not exist
    // gives the same code as opening a missing file.
    EXPECT_EQ(errorOf([&] { db.Create(u(dir.path() / "text.mdb")); }), 3204);
    EXPECT_EQ(errorOf([&] { db.Create(u(dir.path() / "no" / "such" / "a.mdb")); }), 3024);
    // After four failed calls the same object is still closed, and the Create below must work on
    // it.
    EXPECT_FALSE(db.IsOpen());
    db.Create(u(file));
    EXPECT_TRUE(db.IsOpen());
    CDaoTableDef def(&db);
    def.Create(u"T");
    def.CreateField(u"A", dbLong, 4, dbFixedField);
    // Field names that differ only in case clash, and already at CreateField. A repeated table
    // name is found later, when the second definition is appended.
    EXPECT_EQ(errorOf([&] { def.CreateField(u"a", dbText, 10, dbVariableField); }), 3191);
    def.Append();
    CDaoTableDef again(&db);
    again.Create(u"T");
    again.CreateField(u"A", dbLong, 4, dbFixedField);
    EXPECT_EQ(errorOf([&] { again.Append(); }), 3010);
    db.Close();
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(Dao, changesReachTheFileTogetherWhenFlushedOrClosed) {
    CDaoDatabase db;
    CDaoTableDef def(&db);
    makeTable(db, def);
    CDaoRecordset rs(&db);
    rs.Open(&def, dbOpenTable, 0);
    addRow(rs, u"a", 1);
    rs.Close();
    // Closing the recordset writes nothing; the row lives in memory until the database is flushed.
    EXPECT_FALSE(std::filesystem::exists(file));
    db.Flush();
    // The database is still open, as it is after a save, and takes more rows.
    EXPECT_EQ(jet_testing::run("mdb-count " + jet_testing::quote(file) + " Fields"), "1\n");
    rs.Open(&def, dbOpenTable, 0);
    addRow(rs, u"b", 2);
    // The value 1 belongs to the row saved by the earlier flush, so the unique check must still
    // know rows from before a save.
    EXPECT_EQ(errorOf([&] { addRow(rs, u"c", 1); }), 3022);
    rs.CancelUpdate();
    rs.Close();
    // No second Flush: closing a database created from a path writes what is pending, here the row
    // b. The export must hold IDs 1 and 2 and nothing of c.
    db.Close();
    EXPECT_EQ(jet_testing::run("mdb-export " + jet_testing::quote(file) + " Fields"),
              "ID,Name,Flag,Small,ListIndex,Blob\n1,\"a\",0,,1,\n2,\"b\",0,,2,\n");
}

// A save that fails at any system call leaves no file or a whole one and
// nothing else; the database keeps every row for the next attempt.
TEST_F(Dao, aFailedFlushLosesNothingAndLeavesNothingBehind) {
    CDaoDatabase db;
    CDaoTableDef def(&db);
    makeTable(db, def);
    CDaoRecordset rs(&db);
    rs.Open(&def, dbOpenTable, 0);
    for (long i = 0; i < 300; ++i)
        addRow(rs, u"n", i);
    rs.Close();
    // Flush reports failure by throwing, while failEachStep works with a Status, so the exception
    // is turned into one that keeps its code and text.
    auto flush = [&]() -> base::Status {
        try {
            db.Flush();
            return {};
        } catch (const CDaoException& e) {
            return base::Error{int(e.GetErrorCode()), e.what()};
        }
    };
    int steps = files::failEachStep(flush, [&](int step, const base::Status& s) {
        SCOPED_TRACE("system call " + std::to_string(step));
        // ASSERT_FALSE returns from this lambda only, which is enough to keep error() from being
        // read on a success.
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().code, 3035);
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(e.path(), file);
        // Both outcomes are allowed, no file or a file, but one that exists must hold all 300
        // rows. The loop above has already ruled out leftovers beside it.
        if (std::filesystem::exists(file)) {
            EXPECT_EQ(jet_testing::run("mdb-count " + jet_testing::quote(file) + " Fields"), "300\n");
        }
    });
    // A lower bound on the steps tried, since with no failing step the checks above would never
    // run and the test would pass without testing anything.
    EXPECT_GE(steps, 4);
    db.Close();
    EXPECT_EQ(jet_testing::run("mdb-count " + jet_testing::quote(file) + " Fields"), "300\n");
}

// A file that cannot be opened gives an empty string, so a lost target shows up as a mismatch with
// the expected content.
std::string contentOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A database handed an AtomicFile replaces that file's target at Flush, in
// one commit, and only then: closing without a flush or a flush failing at
// any system call leaves the old file and nothing beside it.
TEST_F(Dao, aDatabaseOverAnAtomicFileReplacesItsTargetOnlyWhenFlushed) {
    const std::string old = "the old library";
    auto onlyTheTarget = [&] {
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(e.path(), file);
    };
    // Takes the AtomicFile by value and moves it into the database, so each attempt needs a new
    // one. Unlike Create with a path, this form accepts a target that already exists.
    auto build = [&](CDaoDatabase& db, files::AtomicFile out, long rows) {
        db.Create(std::move(out));
        CDaoTableDef def(&db);
        defineTable(db, def);
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        for (long i = 0; i < rows; ++i)
            addRow(rs, u"n", i);
        rs.Close();
    };
    std::ofstream(file, std::ios::binary) << old;
    {
        CDaoDatabase db;
        auto out = files::AtomicFile::create(file);
        ASSERT_TRUE(out);
        build(db, std::move(out.value()), 3);
        // Here Close must write nothing, although three rows are pending; a database created from
        // a path would save them at this point.
        db.Close();
        EXPECT_EQ(contentOf(file), old);
        onlyTheTarget();
    }
    int steps = files::failEachStep(
        [&]() -> base::Status {
            // Made inside the action so that the system calls of creating the file are among those
            // that fail, not just the ones Flush makes.
            auto out = files::AtomicFile::create(file);
            if (!out)
                return base::Error{3035, out.error().text}; // as the engine reports it
            CDaoDatabase db;
            build(db, std::move(out.value()), 300);
            try {
                db.Flush();
                return {};
            } catch (const CDaoException& e) {
                db.Close(); // writes nothing more
                return base::Error{int(e.GetErrorCode()), e.what()};
            }
        },
        [&](int step, const base::Status& s) {
            SCOPED_TRACE("system call " + std::to_string(step));
            ASSERT_FALSE(s.ok());
            EXPECT_EQ(s.error().code, 3035);
            onlyTheTarget();
            // Changed content after an error means that the new file was already in place when a
            // later step failed. The message must then say so, and the file must be complete with
            // its 300 rows.
            if (contentOf(file) != old) {
                EXPECT_NE(s.error().text.find("saved, but"), std::string::npos) << s.error().text;
                EXPECT_EQ(jet_testing::run("mdb-count " + jet_testing::quote(file) + " Fields"), "300\n");
            }
            // Puts the old content back for the next step; otherwise a target replaced in this one
            // would look like a change made by the next.
            std::ofstream(file, std::ios::binary) << old;
        });
    // Create, write, close, reopen, sync, rename, folder open and sync.
    EXPECT_GE(steps, 8);
    // The checks put the old text back after each failure, so these 300 rows can only come from a
    // run that went through.
    EXPECT_EQ(jet_testing::run("mdb-count " + jet_testing::quote(file) + " Fields"), "300\n");
    onlyTheTarget();
}

// One statement and the code it must give, 0 when it is accepted. The name becomes part of the
// test's name, so it must be unique and made of letters, digits and underscores; the stream
// operator has GoogleTest print it for the case.
struct DdlCase {
    const char* name;
    const char16_t* sql;
    long error;
    friend std::ostream& operator<<(std::ostream& os, const DdlCase& c) { return os << c.name; }
};

// Run against a table T with a long A, a text B and a long binary C. A closing semicolon is
// accepted, but a second statement after it is not, so the DROP TABLE behind a valid key makes the
// whole text fail.
const DdlCase kDdl[] = {
    {"primary_key", u"ALTER TABLE T ADD PRIMARY KEY (A)", 0},
    {"keywords_in_any_case_and_brackets", u"alter table [T] add primary key ([A], B);", 0},
    {"unique_index", u"CREATE UNIQUE INDEX ListIndex ON T (B)", 0},
    {"plain_index_on_two_columns", u"CREATE INDEX Pair ON T (A, B)", 0},
    {"other_statement", u"DROP TABLE T", 3292},
    {"second_statement_after_a_key", u"ALTER TABLE T ADD PRIMARY KEY (A); DROP TABLE T", 3290},
    {"comment_after_an_index", u"CREATE INDEX X ON T (A) -- x", 3292},
    {"key_without_parentheses", u"ALTER TABLE T ADD PRIMARY KEY A", 3290},
    {"index_without_columns", u"CREATE INDEX X ON T ()", 3289},
    {"missing_table", u"ALTER TABLE Nope ADD PRIMARY KEY (A)", 3371},
    {"missing_column", u"CREATE INDEX X ON T (Nope)", 3265},
    {"index_on_long_binary", u"CREATE INDEX X ON T (C)", 3280},
    {"empty_text", u"", 3292},
};

// Dao already derives from ::testing::Test, so only WithParamInterface is added; TestWithParam
// would bring in a second Test base.
class DdlStatements : public Dao, public ::testing::WithParamInterface<DdlCase> {};

TEST_P(DdlStatements, runOnlyTheKnownShapes) {
    CDaoDatabase db;
    db.Create(u(file));
    CDaoTableDef def(&db);
    def.Create(u"T");
    def.CreateField(u"A", dbLong, 4, dbFixedField);
    def.CreateField(u"B", dbText, 10, dbVariableField);
    def.CreateField(u"C", dbLongBinary, 255, dbVariableField);
    def.Append();
    EXPECT_EQ(errorOf([&] { db.Execute(GetParam().sql, dbFailOnError); }), GetParam().error);
    // Holds for accepted and refused statements alike: Execute must not close a table definition
    // that is in use.
    EXPECT_TRUE(def.IsOpen());
}

// The table has no rows, so neither refusal can come from repeated values. The second statement
// indexes another column, which leaves the name ListIndex as the only clash.
TEST_F(Dao, aSecondPrimaryKeyOrARepeatedIndexNameIsRefused) {
    CDaoDatabase db;
    CDaoTableDef def(&db);
    makeTable(db, def);
    EXPECT_EQ(errorOf([&] { db.Execute(u"ALTER TABLE Fields ADD PRIMARY KEY (ListIndex)"); }), 3283);
    EXPECT_EQ(errorOf([&] { db.Execute(u"CREATE INDEX ListIndex ON Fields (Name)"); }), 3284);
}

// Names each instance after its case, as in
// Execute/DdlStatements.runOnlyTheKnownShapes/primary_key, instead of by its position in the
// array.
INSTANTIATE_TEST_SUITE_P(Execute, DdlStatements, ::testing::ValuesIn(kDdl),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
