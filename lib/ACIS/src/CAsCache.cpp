/*
 * Caches restored kernel objects under their SAT data, so that asking for the same entity again
 * skips the costly restore, and drops the entries that repay their size least. A lookup lets a due
 * purge run first, then finds or makes the map slot and restores the object only if the slot holds
 * none; the times measured on both paths are what the purge weighs. While an Operation is alive,
 * the entries it touches are pinned and outlast a purge. The purge clock is shared by all caches
 * of the process, the entries and figures are not.
 */
#include "ACIS/CAsCache.h"

#include "ACIS/AsKernelOwners.h"
#include "ACIS/CAsViewer.h"

#include <kernel/Topology.h>

#include <chrono>
#include <stdexcept>

namespace acis_bridge {

namespace {

long steadyMilliseconds() {
    using namespace std::chrono;
    return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

ClockFunction g_clock = &steadyMilliseconds;

// One purge clock for every cache of the process.
bool g_purgeClockSet = false;
long g_lastPurgeClock = 0;

} // namespace

// Null brings back the steady clock. The last purge reading is kept, so a clock with another
// origin also needs resetPurgeClock.
void setCacheClock(ClockFunction clock) {
    g_clock = clock ? clock : &steadyMilliseconds;
}

long cacheClock() {
    return g_clock();
}

void resetPurgeClock() {
    g_purgeClockSet = false;
    g_lastPurgeClock = 0;
}

namespace {

// A true answer starts the next period, so ask only when a purge will follow. The first call
// merely sets the starting point. Whole seconds count: with a period of 60, 59999 ms is not due
// and 60000 ms is.
bool purgeDue(int period) {
    if (!g_purgeClockSet) {
        g_purgeClockSet = true;
        g_lastPurgeClock = cacheClock();
    }
    long now = cacheClock();
    if ((now - g_lastPurgeClock) / 1000 < period)
        return false;
    g_lastPurgeClock = now;
    return true;
}

} // namespace

} // namespace acis_bridge

// Only the outermost operation takes a new serial; nested ones share it, and with it the pins.
CAsCache::Operation::Operation(CAsCache& cache) : m_cache(cache) {
    if (m_cache.m_operationDepth++ == 0)
        ++m_cache.m_operationSerial;
}

CAsCache::Operation::~Operation() {
    --m_cache.m_operationDepth;
}

CAsCache::CAsCache(acis_bridge::RestoreFunction restore)
    : m_restore(restore ? restore : &CAsViewer::restoreFromSat) {}

CAsCache::~CAsCache() {
    try {
        clear();
    } catch (...) {
    }
}

void CAsCache::pin(CacheEntry& entry) {
    if (m_operationDepth > 0)
        entry.pinSerial = m_operationSerial;
}

bool CAsCache::pinned(const CacheEntry& entry) const {
    return m_operationDepth > 0 && entry.pinSerial == m_operationSerial;
}

CacheMap::iterator CAsCache::findOrRestore(const CDbAcisEntityData& key) {
    if (key.getSat().empty() || key.getType() == CDbAcisEntityData::None)
        throw std::exception();
    // This runs before the slot is made, and spares the entry being asked for, so a hit can't be
    // purged just before its use.
    purgeSparing(&key);
    markClock();
    auto position = m_map.try_emplace(key).first;
    CacheEntry& entry = position->second;
    long lookup = elapsed();
    pin(entry);
    if (entry.object) {
        // A restore of 120 ms found again in 1 ms adds 119; a lookup slower than the restore
        // lowers the figure.
        entry.savedMs += int(entry.restoreMs - lookup);
        return position;
    }
    markClock();
    CAsObj* restored = m_restore(key);
    long restore = elapsed();
    // The slot stays in the map without an object, so the next lookup tries the restore again.
    if (!restored)
        throw std::exception();
    entry.object.reset(restored);
    entry.restoreMs = int(restore);
    entry.satLength = unsigned(key.getSat().size());
    entry.savedMs = 0;
    return position;
}

CAsObj* CAsCache::getObject(const CDbAcisEntityData& key) {
    return findOrRestore(key)->second.object.get();
}

CacheEntry CAsCache::take(const CDbAcisEntityData& key) {
    return remove(findOrRestore(key));
}

CacheEntry CAsCache::remove(CacheMap::iterator position) {
    CacheEntry entry = position->second;
    m_map.erase(position);
    return entry;
}

void CAsCache::insertEntry(const CDbAcisEntityData& key, CacheEntry& entry) {
    auto [position, inserted] = m_map.try_emplace(key);
    if (!inserted) {
        // The entry already cached under this text wins; the newcomer ends
        // here with its body.
        entry.object.reset();
        return;
    }
    position->second = entry;
    pin(position->second);
}

void CAsCache::add(const CDbAcisEntityData& key, kernel::BODY* body) {
    // The body is owned from here on, also when making its object fails.
    TAutoPtr<kernel::BODY, CDeleteEntity> held(body);
    CacheEntry entry;
    entry.object.reset(new CAsObj(held.get()));
    held.release();
    insertEntry(key, entry);
}

void CAsCache::putBack(const CDbAcisEntityData& key, CacheEntry& entry) {
    TAutoPtr<kernel::BODY, CDeleteEntity> held(entry.object ? entry.object->getBody() : nullptr);
    // The body is detached first, or the old object would still hold it when it is destroyed.
    if (entry.object)
        entry.object->setBody(nullptr);
    // The old object goes with its display before the body finds a new one.
    entry.object.reset();
    entry.object.reset(new CAsObj(held.get()));
    held.release();
    insertEntry(key, entry);
}

void CAsCache::insert(const CDbAcisEntityData& key, CacheEntry& entry) {
    insertEntry(key, entry);
}

void CAsCache::clear() {
    m_map.clear();
}

// Passing false only reads the flag; lowering it takes clearFlag.
bool CAsCache::setFlag(bool value) {
    bool previous = m_cacheFlag;
    if (value)
        m_cacheFlag = true;
    return previous;
}

void CAsCache::clearFlag() {
    m_cacheFlag = false;
}

void CAsCache::purge() {
    purgeSparing(nullptr);
}

void CAsCache::purgeSparing(const CDbAcisEntityData* lookupKey) {
    if (m_map.empty())
        return;
    // An empty cache has returned already, so it doesn't use up the shared period.
    if (!acis_bridge::purgeDue(m_purgePeriod))
        return;
    m_average = 0.0;
    m_flaggedBytes = 0;
    for (const auto& [key, entry] : m_map) {
        if (entry.flags & 1) {
            m_average += entry.savedMs;
            m_flaggedBytes += entry.satLength;
        }
    }
    // The sum becomes milliseconds saved per byte. Entries of 300 ms and 0 ms, 1000 bytes each,
    // give 0.15; with a keep factor of 0.5 the bar is 75 ms, so the first stays and the second
    // goes.
    m_average = m_flaggedBytes != 0 ? m_average / m_flaggedBytes : 0.0;
    if (m_average < 0.0)
        m_average = 0.0;
    auto spared = lookupKey ? m_map.find(*lookupKey) : m_map.end();
    for (auto it = m_map.begin(); it != m_map.end();) {
        CacheEntry& entry = it->second;
        entry.flags |= 1;
        bool keep = it == spared || pinned(entry) ||
                    !(double(entry.savedMs) < m_keepFactor * m_average * double(entry.satLength));
        if (keep) {
            // Survivors start again from zero and must earn their place in each period.
            entry.savedMs = 0;
            ++it;
        } else {
            it = m_map.erase(it);
        }
    }
}

void CAsCache::markClock() {
    m_clockMark = acis_bridge::cacheClock();
}

long CAsCache::elapsed() const {
    return acis_bridge::cacheClock() - m_clockMark;
}

bool CAsCache::contains(const CDbAcisEntityData& key) const {
    return m_map.count(key) != 0;
}

const CacheEntry* CAsCache::peek(const CDbAcisEntityData& key) const {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
}
