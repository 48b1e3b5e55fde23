// Reading foreign metafiles: every fixture loads or is refused cleanly, and
// damaged copies of good files are refused, never read out of bounds.
#include "emf/EnhMetaFile.h"

#include "testing/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Checks which metafiles the reader accepts, which it refuses and what it reports about them.
// Fixtures used as they are go through load() by path. For damage tests slurp() reads a good file
// into memory, a Damage entry changes the copy, often through put32(), and fromBytes() must refuse
// it, so the fixtures on disk stay intact.
std::vector<uint8_t> slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes the low byte first, the order metafiles use: 13 becomes 0D 00 00 00. Nothing checks the
// offset, so four bytes must exist there.
void put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[off + i] = uint8_t(v >> (8 * i));
}

TEST(EnhMetaFileTest, EveryGoodFixtureLoads) {
    for (const char* folder : {"emf", "wmf"}) {
        for (const auto& entry : std::filesystem::directory_iterator(testing_support::fixture(folder))) {
            std::string name = entry.path().filename().string();
            // These two are damaged as they stand and have their own test below.
            if (name == "poi_61294.emf" || name == "poi_61338.wmf")
                continue;
            auto file = emf::EnhMetaFile::load(entry.path());
            EXPECT_TRUE(file.ok()) << name << ": " << (file.ok() ? "" : file.error().text);
            if (file.ok()) {
                EXPECT_EQ(file.value().convertedFromWmf(), std::string(folder) == "wmf") << name;
            }
        }
    }
}

TEST(EnhMetaFileTest, BrokenFixturesAreRefused) {
    for (const char* name : {"emf/poi_61294.emf", "wmf/poi_61338.wmf"}) {
        auto file = emf::EnhMetaFile::load(testing_support::fixture(name));
        ASSERT_FALSE(file.ok()) << name;
        // The code matters as well: such a file is recognised as a metafile and then found broken,
        // unlike the PNG below, which is not recognised at all.
        EXPECT_EQ(file.error().code, emf::Malformed) << name;
    }
}

TEST(EnhMetaFileTest, NonMetafileIsRefused) {
    auto file = emf::EnhMetaFile::load(testing_support::fixture("images/pillow_hopper.png"));
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().code, emf::NotAMetafile);
    EXPECT_FALSE(emf::EnhMetaFile::load("/nonexistent/x.emf").ok());
}

TEST(EnhMetaFileTest, HeaderOfAFixture) {
    auto file = emf::EnhMetaFile::load(testing_support::fixture("emf/pillow_drawing.emf"));
    ASSERT_TRUE(file.ok());
    const auto& h = file.value().header();
    EXPECT_EQ(h.bounds, (emf::Rect{-256, -256, 1369, 1369}));
    EXPECT_EQ(h.frame, (emf::Rect{0, 0, 2899, 2899}));
    EXPECT_EQ(h.device, (emf::Size{10205, 13181}));
    EXPECT_EQ(file.value().recordOffsets().size(), 30u);
}

struct Damage {
    // Also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* fixture;
    // Changes the bytes; the result must be refused.
    void (*apply)(std::vector<uint8_t>&);
    // GoogleTest prints the parameter with this when a case fails; otherwise it would dump the raw
    // bytes of the struct.
    friend std::ostream& operator<<(std::ostream& os, const Damage& d) { return os << d.name; }
};

class DamagedEmfTest : public testing::TestWithParam<Damage> {};

TEST_P(DamagedEmfTest, IsRefused) {
    auto bytes = slurp(testing_support::fixture(GetParam().fixture));
    // The damage functions index into the buffer unchecked, so an unreadable fixture has to stop
    // the test here.
    ASSERT_FALSE(bytes.empty());
    GetParam().apply(bytes);
    auto file = emf::EnhMetaFile::fromBytes(bytes);
    EXPECT_FALSE(file.ok());
}

// pillow_drawing.emf: header 208 bytes, then SETMAPMODE at 208 ... a POLYBEZIERTO at 560.
const Damage kDamages[] = {
    {"truncated_in_a_record", "emf/pillow_drawing.emf", [](auto& b) { b.resize(570); }},
    {"truncated_before_eof", "emf/pillow_drawing.emf", [](auto& b) { b.resize(856); }},
    {"record_size_not_multiple_of_4", "emf/pillow_drawing.emf", [](auto& b) { put32(b, 212, 13); }},
    {"record_size_zero", "emf/pillow_drawing.emf", [](auto& b) { put32(b, 212, 0); }},
    {"record_size_past_end", "emf/pillow_drawing.emf", [](auto& b) { put32(b, 212, 0xFFFFFF00u); }},
    {"point_count_past_record", "emf/pillow_drawing.emf", [](auto& b) { put32(b, 560 + 24, 1000000); }},
    {"point_count_overflowing", "emf/pillow_drawing.emf", [](auto& b) { put32(b, 560 + 24, 0x40000000u); }},
    {"header_size_past_end", "emf/pillow_drawing.emf", [](auto& b) { put32(b, 4, 100000); }},
    {"description_past_header", "emf/pillow_drawing.emf", [](auto& b) { put32(b, 60, 5000); }},
    {"bad_signature", "emf/pillow_drawing.emf", [](auto& b) { put32(b, 40, 0); }},
    {"wmf_record_past_end", "wmf/pillow_drawing.wmf", [](auto& b) { put32(b, 22 + 18, 100000); }},
    {"wmf_truncated", "wmf/pillow_drawing.wmf", [](auto& b) { b.resize(300); }},
    {"wmf_polygon_count_past_record", "wmf/libwmf_arrow01.wmf",
     [](auto& b) {
         // The first POLYGON record: its count word made huge.
         for (size_t off = 40; off + 8 < b.size();) {
             // A WMF record starts with its size in 16-bit words, low byte first. The top byte is
             // made unsigned before the shift so that it cannot run into the sign bit of an int.
             uint32_t words = b[off] | b[off + 1] << 8 | b[off + 2] << 16 | uint32_t(b[off + 3]) << 24;
             if ((b[off + 4] | b[off + 5] << 8) == 0x0324) {
                 // Low byte 0xFF and high byte 0x7F make a count of 32767, the largest a signed
                 // 16-bit field holds, so a sign check alone would not catch it.
                 b[off + 6] = 0xFF;
                 b[off + 7] = 0x7F;
                 return;
             }
             // The size includes the record's own header, so a record of 5 words puts the next one
             // 10 bytes further on.
             off += words * 2;
         }
     }},
};

// Each row runs as its own case, named after its damage and not by its index.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedEmfTest, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
