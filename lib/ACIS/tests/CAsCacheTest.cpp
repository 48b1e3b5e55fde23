/*
 * Drives the cache of restored bodies with a hand-moved clock and a fake restore function, so that
 * hits, savings and purges come out as exact numbers. The clock and the counters are globals that
 * the fixture sets back before each test. Entries are credited on each hit with the restore time
 * they spared, and a purge, run at most once a minute, drops those that fall below the average.
 * Lookups made within an Operation protect their entries from that purge until the Operation ends.
 */
#include "ACIS/CAsCache.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

namespace {

// A clock the test moves by hand; `tick` is added on every reading, so a
// lookup (two readings) can be made to cost time.
long g_now = 0;
long g_tick = 0;
long fakeClock() {
    g_now += g_tick;
    return g_now;
}

// Restores take `g_restoreCost` ms; a text starting with "bad" restores to nothing.
long g_restoreCost = 0;
int g_restores = 0;
// The count and the cost are applied before the text is judged, so failed restores are counted
// too. A returned object belongs to the caller.
CAsObj* fakeRestore(const CDbAcisEntityData& entity) {
    ++g_restores;
    g_now += g_restoreCost;
    if (entity.getSat().rfind("bad", 0) == 0)
        return nullptr;
    return new CAsObj();
}

CDbAcisEntityData record(const std::string& text, CDbAcisEntityData::EType type = CDbAcisEntityData::Solid) {
    return CDbAcisEntityData(text, type);
}

constexpr long minute = 60 * 1000;

class Cache : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        g_tick = 0;
        g_restoreCost = 0;
        g_restores = 0;
        // The clock and the purge time are kept outside the cache object, so each test has to set
        // both; a purge time left by an earlier test would shift the minute.
        acis_bridge::setCacheClock(&fakeClock);
        acis_bridge::resetPurgeClock();
    }
    void TearDown() override {
        // Takes fakeClock out again, so it is not left installed after the test.
        acis_bridge::setCacheClock(nullptr);
        acis_bridge::resetPurgeClock();
    }

    // Restores a text that took `cost` ms.
    void restore(const std::string& text, long cost) {
        // The cost applies only to this lookup and only if the text is not cached yet. It is set
        // back to 0 so that later restores are free unless a test says otherwise.
        g_restoreCost = cost;
        m_cache.findOrRestore(record(text));
        g_restoreCost = 0;
    }

    CAsCache m_cache{&fakeRestore};
};

// The key is the text alone. The second lookup differs only in type, so it is a hit: same object,
// one restore, one entry.
TEST_F(Cache, SameTextWithOtherTypeIsOneEntry) {
    CAsObj* a = m_cache.getObject(record("body", CDbAcisEntityData::Solid));
    CAsObj* b = m_cache.getObject(record("body", CDbAcisEntityData::Sheet));
    EXPECT_EQ(a, b);
    EXPECT_EQ(g_restores, 1);
    EXPECT_EQ(m_cache.size(), 1u);
}

TEST_F(Cache, OrdersByBytesWithPrefixFirst) {
    SatTextLess less;
    EXPECT_TRUE(less(record("ab"), record("abc")));
    // 0x7f is 127 and 0x80 is 128. Compared as signed chars the second would be -128 and the order
    // would flip.
    EXPECT_TRUE(less(record("a\x7f"), record("a\x80"))); // bytes compare unsigned
    EXPECT_FALSE(less(record("x", CDbAcisEntityData::Solid), record("x", CDbAcisEntityData::Sheet)));
}

struct RefusedCase {
    const char* name;
    CDbAcisEntityData key;
    // Tells where the refusal happens: 0 means before the restore function is called, 1 means it
    // ran and returned nothing.
    int restoresTried;
    friend std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }
};

const RefusedCase refusedCases[] = {
    {"empty_text", CDbAcisEntityData("", CDbAcisEntityData::Solid), 0},
    {"type_none", CDbAcisEntityData("body", CDbAcisEntityData::None), 0},
    {"text_that_does_not_restore", CDbAcisEntityData("bad body", CDbAcisEntityData::Solid), 1},
};

class RefusedLookup : public Cache, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLookup, Throws) {
    EXPECT_THROW(m_cache.findOrRestore(GetParam().key), std::exception);
    EXPECT_EQ(g_restores, GetParam().restoresTried);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedLookup, ::testing::ValuesIn(refusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first lookup throws but leaves an entry without an object. The second finds that entry and
// must try the restore again, not hand out the null, hence two restores.
TEST_F(Cache, FailedRestoreLeavesKeyAndRetries) {
    EXPECT_THROW(m_cache.findOrRestore(record("bad")), std::exception);
    ASSERT_NE(m_cache.peek(record("bad")), nullptr);
    EXPECT_FALSE(m_cache.peek(record("bad"))->object);
    EXPECT_THROW(m_cache.findOrRestore(record("bad")), std::exception);
    EXPECT_EQ(g_restores, 2);
}

// With the clock standing still each hit saves the full 40 ms, so two hits give 80. The first
// lookup restores and saves nothing. The length 4 is that of "body".
TEST_F(Cache, HitsAccountSavedTime) {
    restore("body", 40);
    const CacheEntry* entry = m_cache.peek(record("body"));
    EXPECT_EQ(entry->restoreMs, 40);
    EXPECT_EQ(entry->satLength, 4u);
    m_cache.findOrRestore(record("body"));
    m_cache.findOrRestore(record("body"));
    EXPECT_EQ(entry->savedMs, 80);
    EXPECT_EQ(g_restores, 1);
}

// The restore cost 0 ms while the hit costs at least the 5 ms between two readings, so its saving
// is negative. "kept" stands at exactly 0, which is not below the average of 0, and stays.
TEST_F(Cache, SlowHitGoesNegativeAndIsPurgedWhileAverageIsZero) {
    restore("slow", 0);
    restore("kept", 0);
    g_tick = 5; // every reading of the clock now moves it 5 ms
    m_cache.findOrRestore(record("slow"));
    g_tick = 0;
    EXPECT_LT(m_cache.peek(record("slow"))->savedMs, 0);
    g_now += minute;
    m_cache.purge();
    EXPECT_EQ(m_cache.average(), 0.0);
    EXPECT_FALSE(m_cache.contains(record("slow")));
    EXPECT_TRUE(m_cache.contains(record("kept")));
}

// "slow" enters an empty cache and does not start the minute, so the ten minutes that follow do
// not count. If they did, the lookup of "other" would already be due a purge.
TEST_F(Cache, FirstPurgeWaitsAMinuteFromTheFirstLookupInANonEmptyCache) {
    g_tick = 0;
    restore("slow", 0); // empty cache: no purge, the purge clock is not taken
    g_now += 10 * minute;
    restore("other", 0); // takes the purge clock now
    g_tick = 5;
    m_cache.findOrRestore(record("slow")); // savedMs < 0: the next purge drops it
    g_tick = 0;
    long start = g_now;
    // The ticking lookup put start a few milliseconds after the purge clock was taken. The margin
    // of 100 ms outweighs that, so this attempt still falls short of a minute.
    g_now = start + minute - 100;
    m_cache.purge();
    EXPECT_TRUE(m_cache.contains(record("slow")));
    g_now = start + minute;
    m_cache.purge();
    EXPECT_FALSE(m_cache.contains(record("slow")));
}

// Two purges: the first flags everything, the second judges entries against
// the average saving per byte.
TEST_F(Cache, PurgeDropsEntriesThatSavedTooLittle) {
    restore("useful", 100);
    restore("idle", 100);
    g_now += minute;
    m_cache.purge(); // flags both, average 0: nothing goes
    EXPECT_EQ(m_cache.size(), 2u);
    // The hit credits "useful" with 100 ms over its 6 bytes, while "idle" keeps 0 over 4. The
    // average becomes positive, and only "idle" lies below it.
    m_cache.findOrRestore(record("useful"));
    g_now += minute;
    m_cache.purge();
    EXPECT_GT(m_cache.average(), 0.0);
    EXPECT_TRUE(m_cache.contains(record("useful")));
    EXPECT_FALSE(m_cache.contains(record("idle")));
}

// Sets up an entry "held" that the next purge would drop (it saves nothing)
// and an entry "other" that keeps the average positive.
class PurgeWhileHeld : public Cache {
protected:
    // The base set-up must run first, since it resets the clock. The purge here flags both
    // entries, and the hit on "other" then earns 100 ms, so "held" with its 0 ms is due a minute
    // later.
    void SetUp() override {
        Cache::SetUp();
        restore("other", 100);
        restore("held", 0);
        g_now += minute;
        m_cache.purge();
        m_cache.findOrRestore(record("other"));
    }
};

// No Operation is open, so the lookup gives no protection. The purge is set off by findOrRestore
// itself, and the pointer in held must not be used after it.
TEST_F(PurgeWhileHeld, WithoutAnOperationTheEntryGoes) {
    CAsObj* held = m_cache.getObject(record("held"));
    ASSERT_NE(held, nullptr);
    g_now += minute;
    m_cache.findOrRestore(record("other"));
    EXPECT_FALSE(m_cache.contains(record("held")));
}

TEST_F(PurgeWhileHeld, EntryLookedUpInTheRunningOperationIsSpared) {
    // Has to be opened before the lookup, because the entries found while it runs are the ones
    // spared.
    CAsCache::Operation operation(m_cache);
    CAsObj* held = m_cache.getObject(record("held"));
    g_now += minute;
    m_cache.findOrRestore(record("other"));
    ASSERT_TRUE(m_cache.contains(record("held")));
    EXPECT_EQ(m_cache.peek(record("held"))->object.get(), held);
}

// Here the minute passes before the lookup, so looking up "held" itself sets off the purge that
// would drop it. The count stays at the two restores from the set-up, so the entry was kept and
// not dropped and restored again.
TEST_F(PurgeWhileHeld, EntryBeingLookedUpIsSpared) {
    CAsObj* held = m_cache.peek(record("held"))->object.get();
    g_now += minute;
    CAsCache::Operation operation(m_cache);
    EXPECT_EQ(m_cache.getObject(record("held")), held);
    EXPECT_EQ(g_restores, 2);
}

// The second Operation is open when the purge comes, but it has not looked up "held" and does not
// inherit the pin of the first.
TEST_F(PurgeWhileHeld, PinsEndWithTheOperation) {
    {
        CAsCache::Operation operation(m_cache);
        m_cache.getObject(record("held"));
    }
    g_now += minute;
    CAsCache::Operation next(m_cache);
    m_cache.findOrRestore(record("other"));
    EXPECT_FALSE(m_cache.contains(record("held")));
}

// Ownership moves with the entry: the cache forgets the key while the object lives on in the
// returned entry with its statistics.
TEST_F(Cache, TakeMovesTheEntryOut) {
    restore("body", 30);
    CAsObj* object = m_cache.peek(record("body"))->object.get();
    CacheEntry entry = m_cache.take(record("body"));
    EXPECT_FALSE(m_cache.contains(record("body")));
    EXPECT_EQ(entry.object.get(), object);
    EXPECT_TRUE(entry.object.owns());
    EXPECT_EQ(entry.restoreMs, 30);
}

// Follows one entry through three keys. insert stores the very object it is given, and the restore
// time of 30 survives both insert and putBack, so later hits are still credited correctly.
TEST_F(Cache, InsertKeepsTheObjectAndPutBackMakesAFreshOne) {
    restore("a", 30);
    CacheEntry entry = m_cache.take(record("a"));
    CAsObj* object = entry.object.get();
    m_cache.insert(record("b"), entry);
    EXPECT_EQ(m_cache.peek(record("b"))->object.get(), object);
    EXPECT_EQ(m_cache.peek(record("b"))->restoreMs, 30);

    CacheEntry again = m_cache.take(record("b"));
    m_cache.putBack(record("c"), again);
    const CacheEntry* put = m_cache.peek(record("c"));
    ASSERT_NE(put, nullptr);
    EXPECT_TRUE(put->object);
    EXPECT_EQ(put->restoreMs, 30);
    EXPECT_EQ(put->satLength, 1u);
}

// The entry already stored wins, with its own object and its 20 ms. The entry passed in is emptied
// all the same, so the caller cannot go on using its object.
TEST_F(Cache, InsertUnderAPresentKeyKeepsTheOldEntry) {
    restore("a", 10);
    restore("b", 20);
    CAsObj* old = m_cache.peek(record("b"))->object.get();
    CacheEntry entry = m_cache.take(record("a"));
    m_cache.insert(record("b"), entry);
    EXPECT_EQ(m_cache.peek(record("b"))->object.get(), old);
    EXPECT_EQ(m_cache.peek(record("b"))->restoreMs, 20);
    EXPECT_FALSE(entry.object);
}

// Each call returns the state before it, first false, then true. Passing false does not lower the
// flag; only clearFlag does.
TEST_F(Cache, FlagIsSetAndCleared) {
    EXPECT_FALSE(m_cache.setFlag(true));
    EXPECT_TRUE(m_cache.setFlag(false));
    EXPECT_TRUE(m_cache.flag());
    m_cache.clearFlag();
    EXPECT_FALSE(m_cache.flag());
}

} // namespace
