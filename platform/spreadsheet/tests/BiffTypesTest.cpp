// The reader behind the exact types of old-format files walks sector chains
// and records itself, so it must stop on any damage without reading outside
// the file.
#include "../src/BiffTypes.h"

#include "ZipTestTools.h"
#include "testing/Fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using spreadsheet::readBiffExactTypes;

namespace {

std::string fixtureBytes() {
    return spreadsheet_test::readBytes(testing_support::fixture("xls/libxls_types.xls"));
}

std::uint32_t u32(const std::string& s, size_t at) {
    std::uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

TEST(BiffTypes, FindsBooleansOfTheFixture) {
    const auto types = readBiffExactTypes(fixtureBytes());
    ASSERT_TRUE(types.count("guess_me"));
    const auto& cells = types.at("guess_me");
    ASSERT_TRUE(cells.count({2, 2}));
    EXPECT_EQ(cells.at({2, 2}).type, spreadsheet::CellValue::Type::Boolean);
}

TEST(BiffTypes, EveryTruncationEndsCleanly) {
    const std::string bytes = fixtureBytes();
    for (size_t n = 0; n < bytes.size(); n += 509)
        (void)readBiffExactTypes(std::string_view(bytes).substr(0, n));
}

TEST(BiffTypes, ALoopInTheSectorTableGivesNothing) {
    std::string bytes = fixtureBytes();
    const size_t sector = size_t(1) << bytes[0x1E];
    const std::uint32_t fatSector = u32(bytes, 0x4C);
    // Every table entry points back at itself.
    for (size_t i = 0; i < sector; i += 4) {
        const std::uint32_t self = std::uint32_t(i / 4);
        std::memcpy(bytes.data() + (fatSector + 1) * sector + i, &self, 4);
    }
    EXPECT_TRUE(readBiffExactTypes(bytes).empty());
}

TEST(BiffTypes, ALoopInTheSectorAllocationChainGivesNothing) {
    std::string bytes = fixtureBytes();
    const size_t sector = size_t(1) << bytes[0x1E];
    // The allocation chain starts at a sector whose link names itself, and
    // claims four billion sectors.
    const std::uint32_t self = 1, count = 0xFFFFFFF0u;
    std::memcpy(bytes.data() + 0x44, &self, 4);
    std::memcpy(bytes.data() + 0x48, &count, 4);
    std::memcpy(bytes.data() + (self + 1) * sector + sector - 4, &self, 4);
    EXPECT_TRUE(readBiffExactTypes(bytes).empty());
}

// Inputs the fuzz target found, each once a fault.
TEST(BiffTypes, FuzzFindingsEndCleanly) {
    for (const auto& entry : std::filesystem::directory_iterator(SPREADSHEET_FUZZ_REGRESSIONS)) {
        SCOPED_TRACE(entry.path().string());
        const std::string bytes = spreadsheet_test::readBytes(entry.path());
        (void)readBiffExactTypes(bytes);
    }
}

TEST(BiffTypes, FlippedBytesNeverCrash) {
    const std::string original = fixtureBytes();
    for (size_t at = 0; at < original.size(); at += 97) {
        std::string bytes = original;
        bytes[at] = char(~bytes[at]);
        (void)readBiffExactTypes(bytes);
    }
}

} // namespace
