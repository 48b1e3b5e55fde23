// Damaged and crafted files are refused as unreadable, quickly, instead of
// taking libmdb out of the file or round in circles.
#include "JetReader.h"
#include "jet/CDaoDatabase.h"
#include "jet/CDaoException.h"

#include "testing/Fixtures.h"

#include <gtest/gtest.h>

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

} // namespace
