// The body cache of an interface object: SAT text -> restored kernel body.
// Restoring is the costly step of every request, so bodies stay here under
// the host's text; a purge at most once a minute drops entries whose hits
// saved too little time for the size of their text.
//
// Entries that the running operation has looked up are pinned: a purge
// started by a later lookup of the same operation spares them, so bodies and
// face or edge handles the operation already holds stay valid. Interface
// operations open a CAsCache::Operation for their duration.
#pragma once
#include "ACIS/AsObject.h"
#include "ACIS/AsTools.h"

#include <host/CDbAcisEntityData.h>

#include <map>

namespace kernel {
class BODY;
}

struct CacheEntry {
    int restoreMs = 0;      // what restoring the body took (0: handed in)
    unsigned satLength = 0; // length of the SAT text (0: handed in)
    int savedMs = 0;        // time hits saved since the last purge; may go negative
    int flags = 0;          // bit 0: a purge has seen the entry
    TAutoPtr<CAsObj, TDelete<CAsObj>> object;
    unsigned pinSerial = 0; // the operation that last looked the entry up
};

// Orders records by their SAT text alone, byte by byte, a prefix first.
struct SatTextLess {
    bool operator()(const CDbAcisEntityData& a, const CDbAcisEntityData& b) const {
        return a.getSat() < b.getSat();
    }
};

using CacheMap = std::map<CDbAcisEntityData, CacheEntry, SatTextLess>;

namespace acis_bridge {

// Milliseconds from any fixed point; the cache measures restores, lookups
// and the purge period with it. Null restores the process's steady clock.
using ClockFunction = long (*)();
void setCacheClock(ClockFunction clock);
long cacheClock();
// Forgets the process-wide purge clock, as at library load (for tests).
void resetPurgeClock();

// Makes a cached object from an entity's SAT text, or null.
using RestoreFunction = CAsObj* (*)(const CDbAcisEntityData& entity);

} // namespace acis_bridge

class CAsCache {
public:
    // Marks the interface operation in progress; lookups inside it pin their entries.
    class Operation {
    public:
        explicit Operation(CAsCache& cache);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        CAsCache& m_cache;
    };

    // restore null: the bridge's own SAT restore.
    explicit CAsCache(acis_bridge::RestoreFunction restore = nullptr);
    CAsCache(const CAsCache&) = delete;
    CAsCache& operator=(const CAsCache&) = delete;
    virtual ~CAsCache();

    // The entry of the key, restored from its text when not cached. Throws
    // std::exception for an empty text, EType None, or a text that does not
    // restore to one body (the key then stays without an object).
    CacheMap::iterator findOrRestore(const CDbAcisEntityData& key);
    // The cached object, left in the cache (for operations that only read).
    CAsObj* getObject(const CDbAcisEntityData& key);
    // findOrRestore, then the entry moves out to the caller.
    CacheEntry take(const CDbAcisEntityData& key);
    CacheEntry remove(CacheMap::iterator position);

    // Hands a new body in. When the key is present that entry stays and the
    // body is deleted.
    void add(const CDbAcisEntityData& key, kernel::BODY* body);
    // Re-inserts an edited body in a fresh object (empty display), keeping
    // the entry's statistics; a present key wins as in add.
    void putBack(const CDbAcisEntityData& key, CacheEntry& entry);
    // Inserts the entry as it is, display included; a present key wins.
    void insert(const CDbAcisEntityData& key, CacheEntry& entry);

    void clear();
    bool setFlag(bool value);
    void clearFlag();
    bool flag() const { return m_cacheFlag; }

    void purge();

    void markClock();
    long elapsed() const;

    std::size_t size() const { return m_map.size(); }
    bool contains(const CDbAcisEntityData& key) const;
    // The entry of a key without lookup, purge or restore; null when absent.
    const CacheEntry* peek(const CDbAcisEntityData& key) const;
    double average() const { return m_average; }

private:
    void purgeSparing(const CDbAcisEntityData* lookupKey);
    void pin(CacheEntry& entry);
    bool pinned(const CacheEntry& entry) const;
    void insertEntry(const CDbAcisEntityData& key, CacheEntry& entry);

    CacheMap m_map;
    double m_average = 0.0;
    unsigned m_flaggedBytes = 0;
    long m_clockMark = 0;
    double m_keepFactor = 0.5;
    int m_purgePeriod = 60;
    bool m_cacheFlag = false;
    acis_bridge::RestoreFunction m_restore;
    unsigned m_operationSerial = 0;
    int m_operationDepth = 0;
};
