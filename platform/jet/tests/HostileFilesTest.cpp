// Damaged and crafted files are refused as unreadable, quickly, instead of
// taking libmdb out of the file or round in circles.
#include "DaoWriting.h"
#include "IndependentReaders.h"
#include "JetReader.h"
#include "JetStructure.h"
#include "jet/CDaoDatabase.h"
#include "jet/CDaoException.h"

#include "testing/Fixtures.h"
#include "testing/TempHome.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

const char* const kHostile[] = {
    "hostile/jet-segv-mdb_map_find_next.mdb", // usage map outside its page
    "hostile/jet-catalog-hang-1.mdb",         // property blocks that never end
    "hostile/jet-hang-2.mdb",
};

class Hostile : public ::testing::TestWithParam<const char*> {};

TEST_P(Hostile, isUnreadableNotACrashOrAHang) {
    auto path = testing_support::fixture(GetParam());
    // Reading every table must end; whatever can be read is no crash.
    auto reader = jet::FileReader::open(path);
    if (reader)
        for (const auto& name : reader.value()->tableNames(true))
            (void)reader.value()->readTable(name);
    CDaoDatabase db;
    try {
        db.Open(base::CString::fromUtf8(path.string()), false, true, u"");
        FAIL() << "opened";
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.GetErrorCode(), 3343);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, ::testing::ValuesIn(kHostile));

// A row whose offset says it was moved elsewhere holds only a pointer;
// read as the row it would give garbage.
TEST(MovedRow, isRefusedAsDamaged) {
    testing_support::TempDir dir;
    const auto file = dir.path() / "moved.mdb";
    jet::Table t;
    t.name = "Items";
    t.columns = {jet_testing::column("ID", jet::ColumnType::Long, 4),
                 jet_testing::column("Name", jet::ColumnType::Text, 255)};
    for (int64_t i = 1; i <= 3; ++i)
        t.rows.push_back({jet_testing::number(i), jet_testing::text("moved-row-marker")});
    jet_testing::writeWithDao(file, {t});
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The data page that holds the rows, found by the marker in either of
    // the ways Jet 4 stores text.
    std::string wide;
    for (char c : std::string("moved-row-marker"))
        wide += std::string{c, '\0'};
    size_t at = bytes.find("moved-row-marker");
    if (at == std::string::npos)
        at = bytes.find(wide);
    ASSERT_NE(at, std::string::npos);
    const size_t page = at / 4096 * 4096;
    ASSERT_EQ(bytes[page], 0x01);
    bytes[page + 14 + 1] = char(uint8_t(bytes[page + 14 + 1]) | 0x40); // row 0's offset
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    auto reader = jet::FileReader::open(file);
    ASSERT_TRUE(reader.ok()) << reader.error().text;
    auto table = reader.value()->readTable("Items");
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(table.error().code, 3343);
}

// An inline usage map whose start page lies near the top of the range:
// libmdb's page numbers wrap round and it reads the same pages forever.
TEST(UsageMap, startingBeyondTheFileIsRefused) {
    std::string bytes;
    {
        std::ifstream in(testing_support::fixture("mdb/mdbreader_V2000_test.mdb"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const jet::structure::Bytes all(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    auto layout = jet::structure::checkHeader(all);
    ASSERT_TRUE(layout);
    const uint8_t* catalogue = all.data() + 2 * layout->pageSize;
    const uint32_t pointer = uint32_t(catalogue[layout->usageMapOffset]) |
                             uint32_t(catalogue[layout->usageMapOffset + 1]) << 8 |
                             uint32_t(catalogue[layout->usageMapOffset + 2]) << 16 |
                             uint32_t(catalogue[layout->usageMapOffset + 3]) << 24;
    auto map = jet::structure::findRow(*layout, all, pointer);
    ASSERT_TRUE(map);
    ASSERT_EQ((*map)[0], 0) << "an inline map";
    const size_t at = size_t(map->data() - all.data()) + 1;
    const uint32_t start = 0xFFFFFF00u;
    std::memcpy(bytes.data() + at, &start, 4);
    testing_support::TempDir dir;
    const auto file = dir.path() / "wrapping.mdb";
    std::ofstream(file, std::ios::binary) << bytes;
    auto reader = jet::FileReader::open(file);
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error().code, 3343);
}

// Counts in the catalogue's own definition beyond Jet's limits: libmdb
// allocates as many columns or indexes as they say.
struct CountCase {
    const char* name;
    size_t jet4Offset;
    uint32_t value;
    size_t width;
};
class DefinitionCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(DefinitionCounts, beyondJetsLimitsAreRefused) {
    std::string bytes;
    {
        std::ifstream in(testing_support::fixture("mdb/mdbreader_V2000_test.mdb"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::memcpy(bytes.data() + 2 * 4096 + GetParam().jet4Offset, &GetParam().value, GetParam().width);
    testing_support::TempDir dir;
    const auto file = dir.path() / "counts.mdb";
    std::ofstream(file, std::ios::binary) << bytes;
    auto reader = jet::FileReader::open(file);
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error().code, 3343);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DefinitionCounts,
                         ::testing::Values(CountCase{"columns", 45, 256, 2},
                                           CountCase{"indexes", 47, 0x7fffffff, 4},
                                           CountCase{"real_indexes", 51, 33, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Inputs the fuzz target found, each once a fault: every table reads to its
// end or stops at damage.
TEST(FuzzFindings, readToTheirEndOrAreRefused) {
    for (const auto& entry : std::filesystem::directory_iterator(JET_FUZZ_REGRESSIONS)) {
        SCOPED_TRACE(entry.path().string());
        auto reader = jet::FileReader::open(entry.path());
        if (!reader)
            continue;
        for (const auto& name : reader.value()->tableNames(true)) {
            auto table = reader.value()->readTable(name);
            if (!table) {
                EXPECT_EQ(table.error().code, 3343);
            }
        }
    }
}

} // namespace
