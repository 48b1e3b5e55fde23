// Library files the store did not write itself, and the ways a save or a
// read can go wrong.
#include "StoreTesting.h"

#include "DaoWriting.h"
#include "files/SaveFault.h"
#include "folders/LibraryFolders.h"
#include "jet/CDaoDatabase.h"
#include "jet/CDaoException.h"
#include "jet/CDaoRecordset.h"
#include "jet/COleVariant.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include "IndependentReaders.h"

#include <gtest/gtest.h>

namespace {

using namespace store_testing;
using namespace jet;
using jet_testing::number;
using jet_testing::text;

using jet_testing::column;

// Each row with its auto-increment number in front.
std::vector<std::vector<Value>> withIds(const std::vector<std::vector<Value>>& rows, int64_t& id) {
    // The rows come in without their id; the counter belongs to the caller and is moved on by one
    // per row.
    std::vector<std::vector<Value>> out;
    for (const auto& r : rows) {
        // One place more than the given row, for the id at the front.
        std::vector<Value> full(r.size() + 1);
        full[0] = id++;
        std::copy(r.begin(), r.end(), full.begin() + 1);
        out.push_back(std::move(full));
    }
    return out;
}

// A Declare table as another program might have written it. Each row gives five values: Name,
// ValueType, dbByte, dbText and dbLongBinary. An empty {} stands for Null.
Table declare(std::vector<std::vector<Value>> rows) {
    Table t;
    t.name = "Declare";
    t.columns = {
        column("DeclareID", ColumnType::Long, 4, true), column("Name", ColumnType::Text, 255),
        column("ValueType", ColumnType::Text, 20),      column("dbByte", ColumnType::Byte, 1),
        column("dbText", ColumnType::Text, 255),        column("dbLongBinary", ColumnType::LongBinary)};
    int64_t id = 1;
    t.rows = withIds(rows, id);
    return t;
}

// Type and flag are the same for all rows, DispName and Description are Null, and IsHide is 0.
// ListIndex is chosen by the caller, so it can disagree with the stored order.
Table dimensionList(std::vector<std::pair<const char*, int64_t>> nameAndIndex, Value type, Value flag) {
    Table t;
    t.name = "DimensionList";
    t.columns = {column("ID", ColumnType::Long, 4, true),   column("Name", ColumnType::Text, 255),
                 column("DispName", ColumnType::Text, 255), column("Type", ColumnType::Long, 4),
                 column("Flag", ColumnType::Boolean, 1),    column("Description", ColumnType::Text, 255),
                 column("IsHide", ColumnType::Boolean, 1),  column("ListIndex", ColumnType::Long, 4)};
    int64_t id = 1;
    for (auto& [n, i] : nameAndIndex)
        t.rows.push_back({id++, text(n), {}, type, flag, {}, number(0), number(i)});
    return t;
}

// Returns the Pictures table and gives types its name and columns but no rows. The caller adds
// those, or leaves them out to get pictures whose type id matches nothing.
Table pictureTables(Table& types, std::vector<std::vector<Value>> pictures) {
    types.name = "PictureType";
    types.columns = {column("PictureTypeID", ColumnType::Long, 4, true),
                     column("PictureType", ColumnType::Text, 255)};
    Table t;
    t.name = "Pictures";
    t.columns = {
        column("PicturesID", ColumnType::Long, 4, true), column("Rows", ColumnType::Long, 4),
        column("PictureTypeID", ColumnType::Long, 4),    column("PictureName", ColumnType::Text, 255),
        column("Picture", ColumnType::LongBinary),       column("PreviewName", ColumnType::Text, 255),
        column("Preview", ColumnType::LongBinary)};
    int64_t id = 1;
    t.rows = withIds(pictures, id);
    return t;
}

// Takes the characters up to the terminating zero, which is not part of the result.
Bytes bytesOf(const char* s) {
    return Bytes(s, s + std::strlen(s));
}

class LibraryFile : public ::testing::Test {
protected:
    std::filesystem::path cache() { return path(GetCacheFolder()); }
    testing_support::TempHome home;
    // Declared after home because its initializer uses home.root().
    std::filesystem::path file = home.root() / "M8.mdb";
};

// Two different cases: a Type row whose dbByte is Null sets Part, while a file with no Type row
// leaves the type as the caller had it.
TEST_F(LibraryFile, aTypeRowWithNullMeansPartAndAMissingOneKeepsTheType) {
    jet_testing::writeWithDao(file, {declare({{text("Type"), text("dbByte"), {}, {}, {}}})});
    LibData a;
    // Std is the value that has to be overwritten here; a fresh record is already Part and would
    // prove nothing.
    a.Type = LibType::Std;
    ASSERT_TRUE(a.OpenDatabase(str(file), 1, 0, 0, 0));
    EXPECT_EQ(a.Type, LibType::Part);

    std::filesystem::remove(file);
    jet_testing::writeWithDao(file, {declare({{text("Version"), text("dbText"), {}, text("3"), {}}})});
    LibData b;
    b.Type = LibType::Std;
    // Put there to show that a missing DimensionList table leaves the existing fields alone, even
    // with the switch for them on.
    b.Fields.Add(new LibDefineItem);
    ASSERT_TRUE(b.OpenDatabase(str(file), 1, 1, 1, 1)); // the other tables are missing and skipped
    EXPECT_EQ(b.Type, LibType::Std);
    EXPECT_EQ(b.Fields.GetSize(), 1);
    EXPECT_EQ(b.Version, CString(u"3"));
}

// The second row names a column that does not exist. The rows after it must still be read, among
// them a, whose name is not a fixed one and which therefore ends up in Custom.
TEST_F(LibraryFile, aRecordNamingNoValueColumnIsSkippedAndReadingGoesOn) {
    jet_testing::writeWithDao(file, {declare({{text("Declare"), text("dbText"), {}, text("d"), {}},
                                              {text("Odd"), text("Nope"), {}, text("x"), {}},
                                              {text("Format"), text("dbText"), {}, text("[-LibName-]"), {}},
                                              {text("a"), text("dbText"), {}, text("1"), {}}})});
    LibData d;
    ASSERT_TRUE(d.OpenDatabase(str(file), 1, 0, 0, 0));
    EXPECT_EQ(d.Declare, CString(u"d"));
    EXPECT_EQ(d.Format, CString(u"[-LibName-]"));
    EXPECT_EQ(d.Custom, CString(u"a,1;"));
}

TEST_F(LibraryFile, aCustomPropertyNamedLikeAFixedOneStaysCustom) {
    LibData d;
    d.Name = u"M8";
    d.Declare = u"real";
    // Saved as ordinary rows behind the fixed ones with the same names. On reading, the fixed
    // properties must keep their own values and these items must return to Custom unchanged.
    d.Custom = u"Type,0;Declare,fake;Preview,x;";
    saveChecked(d, file);
    LibData r;
    r.Name = u"M8";
    ASSERT_TRUE(r.OpenDatabase(str(file), 1, 0, 0, 0));
    EXPECT_EQ(r.Type, LibType::Part);
    EXPECT_EQ(r.Declare, CString(u"real"));
    EXPECT_EQ(r.Custom, CString(u"Type,0;Declare,fake;Preview,x;"));
}

TEST_F(LibraryFile, fieldsAreRenumberedInStoredOrderAndUnknownTypesReadAsString) {
    // The stored ListIndex values 5, 9, 7 would sort to c, b, a. The expected order c, a, b is
    // that of the rows, which shows the stored index is not used for placing the fields.
    jet_testing::writeWithDao(file, {dimensionList({{"c", 5}, {"a", 9}, {"b", 7}}, number(9), number(1))});
    LibData d;
    ASSERT_TRUE(d.OpenDatabase(str(file), 1, 1, 1, 1));
    ASSERT_EQ(d.Fields.GetSize(), 3);
    EXPECT_EQ(d.Fields[0]->Name, CString(u"c"));
    EXPECT_EQ(d.Fields[1]->Name, CString(u"a"));
    EXPECT_EQ(d.Fields[2]->Name, CString(u"b"));
    // The stored type number 9 belongs to no known type, so the field falls back to String.
    EXPECT_EQ(d.Fields[0]->Type, FieldType::String);
    EXPECT_EQ(d.Fields[0]->Flag, -1);
}

// Unlike a missing table, which is skipped, a table that lacks a column the read needs raises an
// engine error, and OpenDatabase lets it through to the caller.
TEST_F(LibraryFile, anEngineErrorInTheFieldListReachesTheCaller) {
    Table broken = dimensionList({{"a", 0}}, number(1), number(0));
    broken.columns.pop_back();                        // no ListIndex, which is not read
    broken.columns.erase(broken.columns.begin() + 6); // no IsHide, which is
    // The rows have to lose the same two values as the column list, so that each remaining value
    // still stands under its own column.
    for (auto& r : broken.rows) {
        r.pop_back();
        r.erase(r.begin() + 6);
    }
    jet_testing::writeWithDao(file, {broken});
    LibData d;
    long code = 0;
    try {
        d.OpenDatabase(str(file), 1, 1, 1, 1);
    } catch (const CDaoException& e) {
        code = e.GetErrorCode();
    }
    EXPECT_EQ(code, 3265);
    // The exception leaves OpenDatabase early, yet the record must not be left holding an open
    // library.
    EXPECT_FALSE(d.Database);
}

// The picture refers to type 7, but the only type row has id 1. The view is still read, with an
// empty name, and its files are still written; the name part of "M8_3_.dwg" is simply blank.
TEST_F(LibraryFile, anUnmatchedPictureTypeGivesAnEmptyViewName) {
    Table types;
    Table pics = pictureTables(
        types, {{number(3), number(7), text("x.dwg"), bytesOf("dwg"), text("x.emf"), bytesOf("emf")}});
    types.rows = {{number(1), text("主视图")}};
    jet_testing::writeWithDao(file, {types, pics});
    LibData d;
    d.Name = u"M8";
    ASSERT_TRUE(d.OpenDatabase(str(file), 0, 0, 0, 1));
    ASSERT_EQ(d.Views.GetSize(), 1);
    EXPECT_TRUE(d.Views[0]->PictureType.IsEmpty());
    EXPECT_EQ(path(d.Views[0]->PictureFile), cache() / "M8_3_.dwg");
    EXPECT_EQ(readFile(cache() / "M8_3_.dwg"), "dwg");
    EXPECT_EQ(readFile(cache() / "M8_3_.emf"), "emf");
}

// A read into the cache first removes temporaries whose process no longer exists and keeps those
// of running ones.
TEST_F(LibraryFile, aReadClearsWhatAKilledReadLeftInTheCache) {
    Table types;
    Table pics = pictureTables(
        types, {{number(3), number(7), text("x.dwg"), bytesOf("dwg"), text("x.emf"), bytesOf("emf")}});
    jet_testing::writeWithDao(file, {types, pics});
    std::filesystem::create_directories(cache());
    // pid 2^22 + 1 is above any Linux pid: its process is surely gone.
    const auto left = cache() / ".M8_3_.dwg.tmp-4194305-0";
    // Carries the id of this test process, which is running, so the file counts as a write in
    // progress and must stay.
    const auto live = cache() / (".M8_3_.dwg.tmp-" + std::to_string(getpid()) + "-0");
    writeFile(left, "half a drawing");
    writeFile(live, "a write under way");
    LibData d;
    d.Name = u"M8";
    ASSERT_TRUE(d.OpenDatabase(str(file), 0, 0, 0, 1));
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(live));
    // The new drawing is complete and not the half one the dead process left.
    EXPECT_EQ(readFile(cache() / "M8_3_.dwg"), "dwg");
}

// A null view stands for a name of 300 letters, and a null cacheFile means the exact file name is
// not checked.
struct ViewNameCase {
    const char* name;
    const char* view;
    const char* cacheFile;
    friend std::ostream& operator<<(std::ostream& os, const ViewNameCase& c) { return os << c.name; }
};
// Slashes, backslashes and control characters each become one underscore in the file name, while
// dots stay: "..\x" becomes ".._x". The leading slash of "/tmp/x" is why two underscores follow
// the 1.
const ViewNameCase kViewNames[] = {
    {"parent_folders", "../../../evil", "M8_1_.._.._.._evil.dwg"},
    {"backslashes", "..\\x", "M8_1_.._x.dwg"},
    {"absolute", "/tmp/x", "M8_1__tmp_x.dwg"},
    {"control_character", "a\tb", "M8_1_a_b.dwg"},
    {"too_long", nullptr, nullptr},
};
class HostileViewNames : public LibraryFile, public ::testing::WithParamInterface<ViewNameCase> {};
// Only the name of the cache file is altered. The view name in the record has to stay exactly as
// stored, otherwise the next save would write a different one.
TEST_P(HostileViewNames, neverLeaveTheCacheFolderAndStayAsStored) {
    std::string view = GetParam().view ? GetParam().view : std::string(300, 'v');
    Table types;
    Table pics = pictureTables(types, {{number(1), number(1), text("x.dwg"), bytesOf("dwg"), {}, {}}});
    types.rows = {{number(1), text(view.c_str())}};
    types.columns[1].size = 255;
    // The column holds 255 characters, so the 300-letter name is cut before it is stored, and the
    // comparison below expects the cut form.
    if (view.size() > 255)
        types.rows[0][1] = text(view.substr(0, 255).c_str());
    jet_testing::writeWithDao(file, {types, pics});
    LibData d;
    d.Name = u"M8";
    ASSERT_TRUE(d.OpenDatabase(str(file), 0, 0, 0, 1));
    ASSERT_EQ(d.Views.GetSize(), 1);
    EXPECT_EQ(d.Views[0]->PictureType.toUtf8(), view.substr(0, 255));
    auto written = path(d.Views[0]->PictureFile);
    // The cache folder path ends in a separator, so its parent_path is the folder itself and not
    // the one above it.
    EXPECT_EQ(written.parent_path(), cache().parent_path());
    if (GetParam().cacheFile) {
        EXPECT_EQ(written.filename().string(), GetParam().cacheFile);
    }
    EXPECT_EQ(readFile(written), "dwg");
    // Counts the files in the whole temporary home, so a cache file written to a wrong folder
    // inside it would be noticed too.
    size_t files = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(home.root()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2u); // the library and its one cache file
}
INSTANTIATE_TEST_SUITE_P(LibraryFile, HostileViewNames, ::testing::ValuesIn(kViewNames),
                         [](const auto& info) { return std::string(info.param.name); });

// The first save succeeds and gives the old library; the second fails on one cell and must leave
// that file byte for byte as it was.
TEST_F(LibraryFile, aFailedSaveNamesTheCellAndKeepsTheOldLibrary) {
    LibData d;
    d.Name = u"M8";
    d.Fields.Add(new LibDefineItem);
    d.Fields[0]->Name = u"d";
    saveChecked(d, file);
    std::string before = readFile(file);

    for (int i = 0; i < 3; ++i) {
        auto* c = new LibContItem;
        c->Rows = i + 1;
        // 256 characters, one more than the Value column takes. It sits in the second of three
        // records, hence record 2 in the expected message.
        c->Value = i == 1 ? CString(std::u16string(256, u'长')) : CString(u"ok");
        d.Entries.Add(c);
    }
    ASSERT_TRUE(d.CreateDatabase(str(file)));
    // True although nothing was saved; the failure shows in StoreFailures alone.
    EXPECT_TRUE(d.CreateTables());
    ASSERT_EQ(d.StoreFailures.size(), 1u);
    std::string why = d.StoreFailures[0].toUtf8();
    EXPECT_NE(why.find("DimensionValue"), std::string::npos) << why;
    EXPECT_NE(why.find("第 2 条记录"), std::string::npos) << why;
    EXPECT_NE(why.find("Value"), std::string::npos) << why;
    // After a failed save CreateTables closes the database itself, which also removes the
    // unfinished temporary looked for below.
    EXPECT_FALSE(d.Database);
    EXPECT_EQ(readFile(file), before);
    for (auto& e : std::filesystem::directory_iterator(home.root()))
        EXPECT_EQ(e.path().filename().string().find(".M8.mdb"), std::string::npos) << e.path();
}

// Reads the library in the middle of a save, between CreateDatabase and CreateTables, and again
// after it.
TEST_F(LibraryFile, aSaveReplacesTheOldLibraryOnlyWhenComplete) {
    LibData d;
    d.Name = u"M8";
    d.Version = u"1";
    saveChecked(d, file);
    d.Version = u"2";
    ASSERT_TRUE(d.CreateDatabase(str(file)));
    // A second record, because d is busy with the new file; it opens the same path and must still
    // find version 1.
    LibData old;
    ASSERT_TRUE(old.OpenDatabase(str(file), 1, 0, 0, 0)); // still the first save
    EXPECT_EQ(old.Version, CString(u"1"));
    ASSERT_TRUE(d.CreateTables());
    EXPECT_TRUE(d.StoreFailures.empty());
    // After a successful save the database stays open until the caller closes it.
    EXPECT_TRUE(d.Database && d.Database->IsOpen());
    d.CloseDatabase();
    LibData now;
    ASSERT_TRUE(now.OpenDatabase(str(file), 1, 0, 0, 0));
    EXPECT_EQ(now.Version, CString(u"2"));
}

// Closing without CreateTables abandons the save: the temporary goes, and the library keeps its
// old bytes.
TEST_F(LibraryFile, aSaveBegunButNotFinishedLeavesNothingBehind) {
    LibData d;
    d.Name = u"M8";
    saveChecked(d, file);
    std::string before = readFile(file);
    ASSERT_TRUE(d.CreateDatabase(str(file)));
    d.CloseDatabase();
    EXPECT_EQ(readFile(file), before);
    for (auto& e : std::filesystem::directory_iterator(home.root()))
        EXPECT_EQ(e.path().filename().string().find(".M8.mdb"), std::string::npos) << e.path();
}

// Temporaries of a save are hidden files named after the library.
int temporariesBeside(const std::filesystem::path& file) {
    int n = 0;
    // rfind with position 0 tests for a prefix. For M8.mdb it counts names that begin with
    // ".M8.mdb"; the library itself has no leading dot and is not counted.
    for (auto& e : std::filesystem::directory_iterator(file.parent_path()))
        n += e.path().filename().string().rfind("." + file.filename().string(), 0) == 0;
    return n;
}

// Repeats the save with a failure at one file step after another. Whatever the step, the save must
// report failure with a reason, leave no temporary, and keep the old library or have the new one
// complete.
TEST_F(LibraryFile, aSaveFailingAtAnyStepKeepsTheOldLibraryAndSaysWhy) {
    LibData d;
    d.Name = u"M8";
    d.Version = u"1";
    saveChecked(d, file);
    const std::string before = readFile(file);
    d.Version = u"2";
    struct Outcome {
        bool saved;
        std::string why;
    };
    const int steps = files::failEachStep(
        [&] {
            // The text for a failure in CreateDatabase, which returns false without adding to
            // StoreFailures. Left empty, it would break the check for a reason below.
            Outcome o{false, "无法创建库文件"};
            if (d.CreateDatabase(str(file))) {
                // Both parts are needed, since CreateTables also returns true after a failed save.
                o.saved = d.CreateTables() && d.StoreFailures.empty();
                o.why.clear();
                for (const CString& failure : d.StoreFailures)
                    o.why += failure.toUtf8();
            }
            // Closes the database on every path, so that the count of temporaries below sees what
            // the save leaves for good.
            d.CloseDatabase();
            return o;
        },
        [&](int step, const Outcome& o) {
            EXPECT_FALSE(o.saved) << "step " << step;
            EXPECT_FALSE(o.why.empty()) << "step " << step;
            // The old library stays, unless only the folder sync after the
            // last rename failed: then the new file is in place whole.
            if (readFile(file) != before) {
                // A changed file is acceptable only together with this wording, which tells the
                // user that the new library is there although the save reported an error.
                EXPECT_NE(o.why.find("saved, but"), std::string::npos) << "step " << step << ": " << o.why;
                LibData now;
                ASSERT_TRUE(now.OpenDatabase(str(file), 1, 0, 0, 0));
                EXPECT_EQ(now.Version, CString(u"2"));
            }
            EXPECT_EQ(temporariesBeside(file), 0) << "step " << step;
        });
    // A lower bound, because the checks above run once per failed step and would pass unseen if no
    // step were ever made to fail.
    EXPECT_GE(steps, 7);
    // The library is readable at the end and holds the new version, so the failed attempts did not
    // block a later save.
    LibData now;
    ASSERT_TRUE(now.OpenDatabase(str(file), 1, 0, 0, 0));
    EXPECT_EQ(now.Version, CString(u"2"));
}

// The same stepwise failures for a single cache file: afterwards it is either missing or holds all
// its bytes.
TEST_F(LibraryFile, aCacheFileFailingAtAnyStepIsWholeOrAbsent) {
    const auto out = home.root() / "view.emf";
    // Longer than the 65536-byte buffer of ReadFileBytes, so the comparison covers a file read in
    // several parts.
    const std::vector<uint8_t> bytes(70000, 7);
    const int steps = files::failEachStep([&] { return WriteBlobToFile(str(out), COleVariant(bytes)); },
                                          [&](int step, bool written) {
                                              EXPECT_FALSE(written) << "step " << step;
                                              std::vector<uint8_t> now;
                                              // False means the file is absent, which is a
                                              // permitted outcome; only a file that exists is
                                              // compared.
                                              if (ReadFileBytes(str(out), now)) {
                                                  EXPECT_EQ(now, bytes) << "step " << step;
                                              }
                                              // Each step has to start without the file, or a
                                              // complete copy from one step could pass for the
                                              // result of the next.
                                              std::filesystem::remove(out);
                                              EXPECT_EQ(temporariesBeside(out), 0) << "step " << step;
                                          });
    EXPECT_GE(steps, 6);
}

TEST_F(LibraryFile, aKilledSaveLeavesNothingForTheNextSave) {
    LibData d;
    d.Name = u"M8";
    saveChecked(d, file);
    // What a save killed mid-way leaves: pid 2^22 + 1 is above any Linux pid.
    const auto left = file.parent_path() / ("." + file.filename().string() + ".tmp-4194305-0");
    writeFile(left, "half a library");
    // CreateDatabase clears stale temporaries of the same library before it makes its own, so a
    // plain second save is enough to remove the file.
    saveChecked(d, file);
    EXPECT_FALSE(std::filesystem::exists(left));
}

// Saves killed at moments spread over their length leave only temporaries
// that name their process, and the next run's cleanup takes every one of
// them; the library is always the old one or a new one, whole.
TEST_F(LibraryFile, temporariesOfKilledSavesAreRemovedByTheNextRun) {
    const auto drawing = home.root() / "big.dwg";
    // 3 MiB, to make each save long enough for a kill to land inside it.
    writeFile(drawing, std::string(3 << 20, 'D'));
    // A folder of its own for the library, so that the drawing does not appear in the listings
    // below.
    const auto folder = home.root() / "lib";
    std::filesystem::create_directories(folder);
    const auto target = folder / "M8.mdb";
    // Builds a new record for each call, so no state passes from one save to the next.
    auto saveOnce = [&](const std::string& version) {
        LibData d;
        d.Name = u"M8";
        d.Version = CString::fromUtf8(version);
        auto* v = new ViewType;
        v->Rows = 1;
        v->PictureType = u"主视图";
        v->PictureName = u"big.dwg";
        v->PictureFile = str(drawing);
        d.Views.Add(v);
        return d.CreateDatabase(str(target)) && d.CreateTables() && d.StoreFailures.empty();
    };
    ASSERT_TRUE(saveOnce("0"));
    // A fixed seed gives the same series of delays in each run, though the point a kill hits still
    // depends on the machine.
    std::mt19937 random(18);
    int leftBehind = 0;
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child saves without end and leaves this loop only by being killed, so it never
            // runs the rest of the test as a second copy.
            for (int i = 1;; ++i)
                saveOnce(std::to_string(i));
        }
        // Waits between 20 and 419 milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 400));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // A temporary may be counted again in a later round if no save has removed it by then.
        // That does no harm, because the total only has to be above zero.
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename().string()[0] == '.')
                ++leftBehind;
        // After each kill the library must open and have a version, whether that is the first one
        // or a later one.
        LibData r;
        ASSERT_TRUE(r.OpenDatabase(str(target), 1, 0, 0, 0)) << "round " << round;
        EXPECT_FALSE(r.Version.IsEmpty());
    }
    EXPECT_GT(leftBehind, 0) << "no save was ever caught midway";
    // Starts from the home folder, so the cleanup has to go down into lib to find the temporaries
    // there.
    folders::removeStaleTemporariesBelow(str(home.root()));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"M8.mdb"});
}

// Goes through the ways to fail before any table is touched: a missing folder, no open database, a
// missing file, and a file that is no database. None may change the properties or leave Database
// set.
TEST_F(LibraryFile, createAndOpenFailuresLeaveTheRecordAsItWas) {
    LibData d;
    d.Declare = u"kept";
    EXPECT_FALSE(d.CreateDatabase(str(home.root() / "no" / "such" / "M8.mdb")));
    EXPECT_FALSE(d.Database);
    // The failed CreateDatabase left no database, so CreateTables refuses to run.
    EXPECT_FALSE(d.CreateTables());
    EXPECT_FALSE(d.OpenDatabase(str(home.root() / "missing.mdb"), 1, 1, 1, 1));
    writeFile(home.root() / "junk.mdb", "not a database");
    EXPECT_FALSE(d.OpenDatabase(str(home.root() / "junk.mdb"), 1, 1, 1, 1));
    EXPECT_FALSE(d.Database);
    EXPECT_EQ(d.Declare, CString(u"kept"));
}

// Tables a save over the file would drop: any but a library's five.
TEST_F(LibraryFile, foreignTablesAreThoseNoLibraryHas) {
    Table orders;
    orders.name = "Orders";
    orders.columns = {column("OrderID", ColumnType::Long, 4, true), column("Item", ColumnType::Text, 50)};
    orders.rows = {{number(1), text("bolt")}};
    const auto mixed = home.root() / "mixed.mdb";
    // Holds a library table and a foreign one; only Orders may be reported.
    jet_testing::writeWithDao(mixed,
                              {declare({{text("Declare"), text("dbText"), {}, text("x"), {}}}), orders});
    LibData library;
    library.Name = u"M8";
    saveChecked(library, file);
    const auto notJet = home.root() / "text.mdb";
    writeFile(notJet, "not a database");
    struct Case {
        std::filesystem::path file;
        std::vector<CString> foreign;
    };
    // A file that is missing or is no database gives an empty list, just like a real library. An
    // empty result therefore does not show that the file is a library.
    const Case cases[] = {
        {file, {}},
        {mixed, {u"Orders"}},
        {testing_support::fixture("mdb/mdbreader_V1997_test.mdb"),
         {u"Table1", u"Table2", u"Table3", u"Table4"}},
        {testing_support::fixture("mdb/mdbreader_V2000_empty.mdb"), {}},
        {notJet, {}},
        {home.root() / "missing.mdb", {}},
    };
    for (const Case& c : cases) {
        auto found = ForeignTables(str(c.file));
        // Sorted so that the comparison does not depend on the order in which the tables are
        // found.
        std::sort(found.begin(), found.end(),
                  [](const CString& a, const CString& b) { return a.str() < b.str(); });
        EXPECT_EQ(found, c.foreign) << c.file.filename().string();
    }
}

// The result tells whether the row exists, apart from the name: id 2 is found with a Null name,
// which reads as empty, and id 3 is not found at all.
TEST_F(LibraryFile, lookupPictureTypeFindsTheFirstMatchingRow) {
    Table types;
    pictureTables(types, {});
    types.rows = {{number(1), text("主视图")}, {number(2), {}}};
    jet_testing::writeWithDao(file, {types});
    LibData d;
    d.Database = std::make_unique<CDaoDatabase>();
    // Opened shared and read-only.
    d.Database->Open(str(file), false, true, u"");
    // Works on the database owned by d. It is declared after d and so destroyed before it, while
    // the database still exists.
    CDaoRecordset rs(d.Database.get());
    ASSERT_TRUE(d.OpenTable(rs, u"PictureType"));
    // Starts with a text of its own, so the checks below show that the lookup replaces it.
    CString name = u"x";
    EXPECT_TRUE(LookupPictureType(rs, 1, name));
    EXPECT_EQ(name, CString(u"主视图"));
    EXPECT_TRUE(LookupPictureType(rs, 2, name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(LookupPictureType(rs, 3, name));
    CDaoRecordset none(d.Database.get());
    // The file has no Pictures table; OpenTable answers false here instead of throwing.
    EXPECT_FALSE(d.OpenTable(none, u"Pictures"));
}

TEST_F(LibraryFile, fileBytesAndBlobsAtTheEdges) {
    // Starts with one byte, so the check below shows that a failed read empties the vector.
    std::vector<uint8_t> bytes{1};
    EXPECT_FALSE(ReadFileBytes(u"", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(ReadFileBytes(str(home.root() / "none"), bytes));
    EXPECT_FALSE(ReadFileBytes(str(home.root()), bytes)); // a folder
    auto out = home.root() / "blob.bin";
    // A Null value must not create even an empty file.
    EXPECT_FALSE(WriteBlobToFile(str(out), COleVariant::null()));
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(WriteBlobToFile(str(out), COleVariant(std::vector<uint8_t>{0, 1, 2})));
    ASSERT_TRUE(ReadFileBytes(str(out), bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 2}));
    // The missing folder is not created on the way; the write just fails.
    EXPECT_FALSE(WriteBlobToFile(str(home.root() / "no" / "x.bin"), COleVariant(std::vector<uint8_t>{1})));
}

} // namespace
