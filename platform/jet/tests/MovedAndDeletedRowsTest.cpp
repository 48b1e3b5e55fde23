// Rows that the engine moved after they grew, or deleted: a moved row leaves
// a pointer (row number, then a three-byte page number) in its old slot and
// lives on, flagged like a deleted row, in its new one. Sound files read in
// full and in order; crafted pointers are refused as damage.
#include "DaoWriting.h"
#include "IndependentReaders.h"
#include "JetReader.h"

#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <random>

namespace {

// Edits the raw pages of a Jet 4 file in memory and checks what jet::FileReader makes of them.
// Written has DAO write a three-row table, loads the file into JetBytes and finds the table's data
// page and definition page. Each case then changes w.jet, and read() saves the bytes before it
// opens the file, so an edit reaches the reader only through that call or save(). Sound edits must
// give back the ids in slot order, bad pointers the error 3343. The last test moves one row on
// each suitable page of the fixture files and compares the tables before and after.
constexpr size_t kPage = 4096;
constexpr size_t kRowCount = 12;
constexpr size_t kRowTable = 14;
constexpr uint16_t kDeleted = 0x8000;
constexpr uint16_t kMoved = 0x4000;
// The low 13 bits of a slot hold the row's start within its page, the bits above them the flags.
// The mask reaches 8191, past the 4096 bytes of a page, so a slot can name a start outside its
// page; two of the bad cases below rely on that.
constexpr uint16_t kOffset = 0x1fff;
constexpr size_t kDefinitionRowCount = 16;

// A Jet 4 file in memory, edited as the engine edits rows.
struct JetBytes {
    std::string bytes;

    // Little-endian. The casts to uint8_t matter where char is signed: without them a byte of 0x80
    // or more would extend its sign and spoil the bits above it.
    uint16_t get16(size_t at) const { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); }
    void put16(size_t at, uint16_t v) {
        bytes[at] = char(v & 0xff);
        bytes[at + 1] = char(v >> 8);
    }
    uint32_t get32(size_t at) const { return get16(at) | uint32_t(get16(at + 2)) << 16; }
    void put32(size_t at, uint32_t v) {
        put16(at, uint16_t(v));
        put16(at + 2, uint16_t(v >> 16));
    }
    size_t pages() const { return bytes.size() / kPage; }
    size_t rows(size_t page) const { return get16(page * kPage + kRowCount); }
    size_t slot(size_t page, size_t row) const { return page * kPage + kRowTable + 2 * row; }
    size_t start(size_t page, size_t row) const { return get16(slot(page, row)) & kOffset; }
    // Rows fill a page from its end downwards, so a row ends where the one before it starts, and
    // row 0 ends with the page. With starts 4060 and 4020, row 1 covers bytes 4020 to 4059. A
    // changed start therefore also changes the end of the next row.
    size_t end(size_t page, size_t row) const { return row == 0 ? kPage : start(page, row - 1); }
    // Only adds bits: the start and the flags already set stay as they are.
    void flag(size_t page, size_t row, uint16_t flags) {
        put16(slot(page, row), uint16_t(get16(slot(page, row)) | flags));
    }
    uint32_t owner(size_t page) const { return get32(page * kPage + 4); }
    uint32_t rowCount(uint32_t definition) const { return get32(definition * kPage + kDefinitionRowCount); }
    void setRowCount(uint32_t definition, uint32_t n) { put32(definition * kPage + kDefinitionRowCount, n); }

    // The zero fill leaves the row count at 0, so copyRow can use the page at once. The free space
    // starts as 4096 - 14 = 4082 bytes.
    size_t appendDataPage(uint32_t owner) {
        const size_t page = pages();
        bytes.append(kPage, '\0');
        bytes[page * kPage] = 0x01;
        bytes[page * kPage + 1] = 0x01;
        put16(page * kPage + 2, uint16_t(kPage - kRowTable));
        put32(page * kPage + 4, owner);
        return page;
    }

    // The row's bytes as a new row of page to, flagged as the engine flags
    // a moved row's new place.
    size_t copyRow(size_t page, size_t row, size_t to) {
        // Taken as a copy before anything is written, so that page and to may be the same page.
        const std::string data =
            bytes.substr(page * kPage + start(page, row), end(page, row) - start(page, row));
        const size_t n = rows(to);
        size_t lowest = kPage;
        for (size_t r = 0; r < n; ++r)
            lowest = std::min(lowest, start(to, r));
        // The copy goes directly below the lowest row in use; on an empty page a 40-byte row
        // starts at 4056.
        const size_t at = lowest - data.size();
        // Counts n + 1 slots because the new row's own slot makes the table two bytes longer, and
        // that must not run into the row data.
        EXPECT_GE(at, kRowTable + 2 * (n + 1));
        bytes.replace(to * kPage + at, data.size(), data);
        put16(slot(to, n), uint16_t(at | kDeleted));
        put16(to * kPage + kRowCount, uint16_t(n + 1));
        // The page loses room for the row's bytes and for its two-byte slot.
        put16(to * kPage + 2, uint16_t(get16(to * kPage + 2) - data.size() - 2));
        return n;
    }

    // Leaves a pointer to (toPage, toRow) in the row's slot.
    void pointAt(size_t page, size_t row, uint32_t toPage, uint32_t toRow) {
        // The slot keeps its start, since the next row takes its end from there; the pointer fills
        // the first four bytes and the rest of the old row becomes zero. The row needs at least
        // four bytes, or the pointer would run over its neighbour.
        const size_t at = page * kPage + start(page, row);
        std::fill(bytes.begin() + std::ptrdiff_t(at),
                  bytes.begin() + std::ptrdiff_t(page * kPage + end(page, row)), '\0');
        // One byte holds the row number, so a target row can be 255 at most.
        bytes[at] = char(toRow);
        bytes[at + 1] = char(toPage & 0xff);
        bytes[at + 2] = char(toPage >> 8 & 0xff);
        bytes[at + 3] = char(toPage >> 16 & 0xff);
        flag(page, row, kMoved);
    }

    // copyRow is evaluated as an argument, before pointAt wipes the bytes it copies. The row count
    // in the definition stays, because a moved row is still one row of the table.
    void move(size_t page, size_t row, size_t to) {
        pointAt(page, row, uint32_t(to), uint32_t(copyRow(page, row, to)));
    }
};

constexpr const char* kMarker = "moved-row-marker";

// dir has to stay declared before file, as members are initialised in that order and the path of
// file is built from dir.
struct Written {
    testing_support::TempDir dir;
    std::filesystem::path file;
    JetBytes jet;
    size_t dataPage = 0;
    uint32_t definition = 0;

    Written() : file(dir.path() / "rows.mdb") {
        jet::Table t;
        t.name = "Items";
        t.columns = {jet_testing::column("ID", jet::ColumnType::Long, 4),
                     jet_testing::column("Name", jet::ColumnType::Text, 255)};
        for (int64_t i = 1; i <= 3; ++i)
            t.rows.push_back({jet_testing::number(i), jet_testing::text(kMarker)});
        jet_testing::writeWithDao(file, {t});
        std::ifstream in(file, std::ios::binary);
        jet.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The data page that holds the rows, found by the marker in either
        // of the ways Jet 4 stores text.
        std::string wide;
        // The uncompressed form is UTF-16 in little-endian order, so each ASCII letter is followed
        // by a zero byte.
        for (char c : std::string(kMarker))
            wide += std::string{c, '\0'};
        size_t at = jet.bytes.find(kMarker);
        if (at == std::string::npos)
            at = jet.bytes.find(wide);
        EXPECT_NE(at, std::string::npos);
        dataPage = at / kPage;
        EXPECT_EQ(jet.bytes[dataPage * kPage], 0x01);
        EXPECT_EQ(jet.rows(dataPage), 3u);
        // The owner field of a data page holds the number of the table's definition page, which
        // keeps the row count that the deleting cases lower.
        definition = jet.owner(dataPage);
        EXPECT_EQ(jet.rowCount(definition), 3u);
    }

    // The temporary stream is destroyed at the end of the statement, which flushes and closes it,
    // so the file is complete before a reader opens it.
    void save() { std::ofstream(file, std::ios::binary | std::ios::trunc) << jet.bytes; }

    // Damage can come to light on opening or on reading the table. Either error is handed back, so
    // a case need not know which step refuses its edit.
    base::Result<jet::Table> read() {
        save();
        auto reader = jet::FileReader::open(file);
        if (!reader)
            return reader.error();
        return reader.value()->readTable("Items");
    }
};

// Gives the ids in the order read, so that callers check order and duplicates as well as presence.
// Each row must also still carry the marker text, which shows that a pointer led to the whole row.
std::vector<int64_t> ids(const jet::Table& t) {
    std::vector<int64_t> out;
    for (const auto& row : t.rows) {
        out.push_back(std::get<int64_t>(row[0]));
        EXPECT_EQ(std::get<std::u16string>(row[1]), u"moved-row-marker");
    }
    return out;
}

struct SoundEdit {
    const char* name;
    std::function<void(Written&)> edit;
    std::vector<int64_t> ids;
};

class SoundEdits : public ::testing::TestWithParam<SoundEdit> {};

TEST_P(SoundEdits, readEveryLiveRowInItsPlace) {
    Written w;
    GetParam().edit(w);
    auto table = w.read();
    ASSERT_TRUE(table.ok()) << table.error().text;
    EXPECT_EQ(ids(table.value()), GetParam().ids);
}

// A row moved within its page lands in slot 3, after the others, yet the expected order stays 1,
// 2, 3: it has to be read at its old slot, and not a second time at its new one.
INSTANTIATE_TEST_SUITE_P(
    Rows, SoundEdits,
    ::testing::Values(
        SoundEdit{
            "moved_within_its_page", [](Written& w) { w.jet.move(w.dataPage, 0, w.dataPage); }, {1, 2, 3}},
        SoundEdit{"moved_to_another_page",
                  [](Written& w) { w.jet.move(w.dataPage, 1, w.jet.appendDataPage(w.definition)); },
                  {1, 2, 3}},
        SoundEdit{"two_moved",
                  [](Written& w) {
                      const size_t other = w.jet.appendDataPage(w.definition);
                      // Row 0 becomes row 0 of the new page, while row 2 goes to slot 3 of its own
                      // page, so one table holds both kinds of pointer.
                      w.jet.move(w.dataPage, 0, other);
                      w.jet.move(w.dataPage, 2, w.dataPage);
                  },
                  {1, 2, 3}},
        // The engine deletes by setting both flags and counting one row less.
        SoundEdit{"deleted",
                  [](Written& w) {
                      w.jet.flag(w.dataPage, 1, kDeleted | kMoved);
                      w.jet.setRowCount(w.definition, 2);
                  },
                  {1, 3}},
        // A row flagged as deleted alone, as a moved row's new place is, that
        // no pointer names any more.
        SoundEdit{"deleted_flag_alone",
                  [](Written& w) {
                      w.jet.flag(w.dataPage, 2, kDeleted);
                      w.jet.setRowCount(w.definition, 2);
                  },
                  {1, 2}},
        SoundEdit{"moved_then_deleted",
                  [](Written& w) {
                      w.jet.move(w.dataPage, 0, w.dataPage);
                      // Slot 0 now has both flags, and the copy in slot 3 keeps its deleted flag
                      // with no live pointer leading to it, so neither place may yield id 1.
                      w.jet.flag(w.dataPage, 0, kDeleted);
                      w.jet.setRowCount(w.definition, 2);
                  },
                  {2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadPointer {
    const char* name;
    std::function<void(Written&)> edit;
};

class BadPointers : public ::testing::TestWithParam<BadPointer> {};

TEST_P(BadPointers, areRefusedAsDamage) {
    Written w;
    GetParam().edit(w);
    auto table = w.read();
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(table.error().code, 3343);
}

// Each edit breaks one rule for a pointer or a slot. The page holds rows 0 to 2, so a pointer to
// row 3 is the first past its count; a live slot set to kOffset starts at 8191, beyond the page.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadPointers,
    ::testing::Values(
        BadPointer{"beyond_the_file",
                   [](Written& w) { w.jet.pointAt(w.dataPage, 0, uint32_t(w.jet.pages() + 5), 0); }},
        BadPointer{"page_zero", [](Written& w) { w.jet.pointAt(w.dataPage, 0, 0, 0); }},
        BadPointer{"a_table_definition", [](Written& w) { w.jet.pointAt(w.dataPage, 0, w.definition, 0); }},
        BadPointer{"another_tables_page",
                   [](Written& w) {
                       // The target is a real data page, and copyRow puts a proper row on it. Only
                       // the owner, one more than the table's definition page, is wrong.
                       const size_t other = w.jet.appendDataPage(w.definition + 1);
                       w.jet.pointAt(w.dataPage, 0, uint32_t(other),
                                     uint32_t(w.jet.copyRow(w.dataPage, 0, other)));
                   }},
        BadPointer{"row_beyond_the_page_count",
                   [](Written& w) { w.jet.pointAt(w.dataPage, 0, uint32_t(w.dataPage), 3); }},
        BadPointer{"itself", [](Written& w) { w.jet.pointAt(w.dataPage, 1, uint32_t(w.dataPage), 1); }},
        BadPointer{"two_pointing_at_each_other",
                   [](Written& w) {
                       // A reader that followed pointers without a limit would loop here for ever.
                       w.jet.pointAt(w.dataPage, 0, uint32_t(w.dataPage), 1);
                       w.jet.pointAt(w.dataPage, 1, uint32_t(w.dataPage), 0);
                   }},
        BadPointer{"a_chain_of_two",
                   [](Written& w) {
                       w.jet.move(w.dataPage, 0, w.dataPage);
                       // Slot 0 is by now a pointer to slot 3, so row 1 would need two hops. A
                       // pointer must lead to a row's data, not to another pointer.
                       w.jet.pointAt(w.dataPage, 1, uint32_t(w.dataPage), 0);
                   }},
        BadPointer{"target_outside_its_page",
                   [](Written& w) {
                       w.jet.move(w.dataPage, 0, w.dataPage);
                       // Slot 3 is the moved row's new place. It keeps its deleted flag, so its
                       // start of 8191 is the only thing wrong with it.
                       w.jet.put16(w.jet.slot(w.dataPage, 3), kDeleted | kOffset);
                   }},
        BadPointer{"shorter_than_a_pointer",
                   [](Written& w) {
                       // Row 0 ends where the page ends; its slot now starts
                       // three bytes before.
                       w.jet.put16(w.jet.slot(w.dataPage, 0), uint16_t((kPage - 3) | kMoved));
                   }},
        BadPointer{"live_row_outside_its_page",
                   [](Written& w) { w.jet.put16(w.jet.slot(w.dataPage, 1), kOffset); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The slot of the catalogue row that names the table.
size_t catalogueSlot(const JetBytes& jet, size_t& page) {
    std::string wide;
    for (char c : std::string("Items"))
        wide += std::string{c, '\0'};
    // page is the caller's variable, so on a match it is left at the page that holds the returned
    // row.
    for (page = 3; page < jet.pages(); ++page) {
        // Only data pages whose owner is page 2 are searched, so the name turning up in another
        // table's rows cannot match.
        if (jet.bytes[page * kPage] != 0x01 || jet.owner(page) != 2)
            continue;
        for (size_t r = 0; r < jet.rows(page); ++r) {
            const std::string row =
                jet.bytes.substr(page * kPage + jet.start(page, r), jet.end(page, r) - jet.start(page, r));
            // Skips deleted rows and pointers: the caller is about to move the row and needs the
            // one that is live.
            if (!(jet.get16(jet.slot(page, r)) & (kDeleted | kMoved)) &&
                (row.find(wide) != std::string::npos || row.find("Items") != std::string::npos))
                return r;
        }
    }
    ADD_FAILURE() << "no catalogue row";
    return 0;
}

TEST(MovedCatalogueRow, isFollowed) {
    Written w;
    size_t page = 0;
    const size_t row = catalogueSlot(w.jet, page);
    // The new page gets owner 2, like the page the row comes from; with another owner the pointer
    // would be refused.
    w.jet.move(page, row, w.jet.appendDataPage(2));
    auto table = w.read();
    ASSERT_TRUE(table.ok()) << table.error().text;
    EXPECT_EQ(ids(table.value()), (std::vector<int64_t>{1, 2, 3}));
}

TEST(MovedCatalogueRow, pointingOutOfTheFileIsRefused) {
    Written w;
    size_t page = 0;
    const size_t row = catalogueSlot(w.jet, page);
    // Pages count from 0, so pages() is the first number past the end of the file.
    w.jet.pointAt(page, row, uint32_t(w.jet.pages()), 0);
    w.save();
    auto reader = jet::FileReader::open(w.file);
    // The refusal has to come from open itself, before a table is asked for by name.
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error().code, 3343);
}

// Real files with rows moved as the engine moves them, a seeded choice of
// row on every data page that has room: every table reads as before.
class MovedInRealFiles : public ::testing::TestWithParam<const char*> {};

// A table that cannot be read fails the test and is left out of the map; if the file does not
// open, the map is empty.
std::map<std::string, std::vector<std::vector<jet::Value>>> everyTable(const std::filesystem::path& file) {
    std::map<std::string, std::vector<std::vector<jet::Value>>> out;
    auto reader = jet::FileReader::open(file);
    EXPECT_TRUE(reader.ok()) << reader.error().text;
    if (!reader)
        return out;
    for (const auto& name : reader.value()->tableNames(true)) {
        auto table = reader.value()->readTable(name);
        EXPECT_TRUE(table.ok()) << name << ": " << table.error().text;
        if (table)
            out[name] = table.value().rows;
    }
    return out;
}

TEST_P(MovedInRealFiles, readAsBefore) {
    const auto original = testing_support::fixture(GetParam());
    const auto expected = everyTable(original);
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        // The standard fixes the output of mt19937, and the row is taken with a plain remainder,
        // so a seed picks the same rows on each platform.
        std::mt19937 rng(seed);
        JetBytes jet;
        std::ifstream in(original, std::ios::binary);
        jet.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        size_t moved = 0;
        for (size_t page = 3; page < jet.pages(); ++page) {
            const size_t n = jet.rows(page);
            // Rows of tables only: usage maps and long values stay put.
            const uint32_t owner = jet.owner(page);
            // The order of the tests matters: n must not be 0 for the remainder below, and owner
            // has to be checked against the page count before it is used as an index.
            if (jet.bytes[page * kPage] != 0x01 || n == 0 || owner >= jet.pages() ||
                jet.bytes[owner * kPage] != 0x02)
                continue;
            const size_t row = rng() % n;
            size_t lowest = kPage;
            for (size_t r = 0; r < n; ++r)
                lowest = std::min(lowest, jet.start(page, r));
            const size_t size = jet.end(page, row) - jet.start(page, row);
            // Leaves out rows already moved or deleted, rows too short for a four-byte pointer,
            // and pages without room for the copy and one more slot. With 10 rows and a 50-byte
            // row, the lowest start must be at least 14 + 22 + 50 = 86.
            if (jet.get16(jet.slot(page, row)) & (kDeleted | kMoved) || size < 4 ||
                lowest < kRowTable + 2 * (n + 1) + size)
                continue;
            jet.move(page, row, page);
            ++moved;
        }
        // Without this check a file in which no page qualified would pass without testing
        // anything.
        EXPECT_GT(moved, 0u);
        testing_support::TempDir dir;
        const auto file = dir.path() / "moved.mdb";
        std::ofstream(file, std::ios::binary) << jet.bytes;
        // Compared table by table: a failure prints one table, not the file.
        const auto actual = everyTable(file);
        // Equal sizes, together with finding each expected name below, mean that no table was lost
        // and none was added.
        EXPECT_EQ(actual.size(), expected.size());
        for (const auto& [name, rows] : expected) {
            auto it = actual.find(name);
            ASSERT_NE(it, actual.end()) << name;
            EXPECT_TRUE(it->second == rows) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MovedInRealFiles,
                         ::testing::Values("mdb/mdbreader_V2000_test.mdb", "mdb/mdbreader_V2000_numeric.mdb",
                                           "mdb/mdbreader_V2003_empty.mdb"));

} // namespace
