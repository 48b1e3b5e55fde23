// The writer's promises about the file itself: whole or absent, never over
// the format's size, and a definition page Jet 4 readers accept.
#include "IndependentReaders.h"
#include "JetWriter.h"

#include "files/SaveFault.h"
#include "testing/TempHome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace jet;

// IDs count from 0, and the blob of row i is filled with the byte i modulo 256. File size is
// therefore steered by rows times blob: 50 rows of 5000 carry 250,000 blob bytes. The table has no
// index.
Database oneTable(size_t rows, size_t blob) {
    Database db;
    db.created = 46000.5;
    Table t;
    t.name = "Data";
    Column id;
    id.name = "ID";
    id.type = ColumnType::Long;
    id.size = 4;
    Column b;
    b.name = "Blob";
    b.type = ColumnType::LongBinary;
    t.columns = {id, b};
    for (size_t i = 0; i < rows; ++i)
        t.rows.push_back({int64_t(i), Bytes(blob, uint8_t(i))});
    db.tables.push_back(t);
    return db;
}

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts direct entries without descending, so a temporary left beside the database raises the
// number.
size_t entries(const std::filesystem::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

// Every system call of the save fails in turn: the old file stays as it
// was, or (a failed folder sync comes after the rename) the new one is in
// place whole; no temporary is left either way.
TEST(Writer, aFailureAtAnyStepOfTheSaveKeepsAWholeFileAndLeavesNothing) {
    testing_support::TempDir dir;
    auto file = dir.path() / "lib.mdb";
    auto reference = dir.path() / "reference" / "lib.mdb";
    std::filesystem::create_directories(reference.parent_path());
    ASSERT_TRUE(writeDatabase(oneTable(50, 5000), reference).ok());
    const std::string after = contents(reference);
    ASSERT_TRUE(writeDatabase(oneTable(3, 10), file).ok());
    const std::string before = contents(file);
    int steps =
        files::failEachStep([&] { return writeDatabase(oneTable(50, 5000), file); },
                            [&](int step, const base::Status& s) {
                                SCOPED_TRACE("system call " + std::to_string(step));
                                EXPECT_FALSE(s.ok());
                                std::string now = contents(file);
                                EXPECT_TRUE(now == before || now == after);
                                EXPECT_EQ(entries(dir.path()), 2u); // the file and the reference folder
                            });
    EXPECT_GE(steps, 4); // create, write, sync, rename at the least
    EXPECT_EQ(contents(file), after);
}

TEST(Writer, refusesAFileOverTheSizeLimitAndWritesNothing) {
    testing_support::TempDir dir;
    auto file = dir.path() / "big.mdb";
    WriteOptions options;
    options.maxFileBytes = 64 * 4096; // stands in for the format's 2 GB
    auto s = writeDatabase(oneTable(1, 300000), file, options);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code, TooLarge);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(entries(dir.path()), 0u);
    EXPECT_TRUE(writeDatabase(oneTable(1, 100000), file, options).ok());
}

TEST(Writer, makesAJet4FileWithTheCatalogueJetKeeps) {
    testing_support::TempDir dir;
    auto file = dir.path() / "a.mdb";
    ASSERT_TRUE(writeDatabase(oneTable(2, 3), file).ok());
    EXPECT_EQ(jet_testing::run("mdb-ver " + jet_testing::quote(file)), "JET4\n");
    EXPECT_EQ(jet_testing::run("mdb-tables -S -1 " + jet_testing::quote(file)),
              "MSysObjects\nMSysACEs\nMSysQueries\nMSysRelationships\nData\n");
    std::string catalogue = jet_testing::run("mdb-export -H -Q " + jet_testing::quote(file) + " MSysObjects");
    // These are prefixes of exported rows, so the columns must come in this order. The search for
    // Data begins at a comma, which leaves the value before it open, unlike in the two rows above.
    EXPECT_NE(catalogue.find("251658241,251658240,Tables,3,"), std::string::npos) << catalogue;
    EXPECT_NE(catalogue.find("268435456,251658242,MSysDb,2,"), std::string::npos) << catalogue;
    EXPECT_NE(catalogue.find(",251658241,Data,1,"), std::string::npos) << catalogue;
    // Jet 4 pages are 4096 bytes, so a remainder would mean a partly written page.
    EXPECT_EQ(std::filesystem::file_size(file) % 4096, 0u);
}

} // namespace
