/*
 * Tracks which entities are alive and lets nested blocks of changes be undone. The ENTITY
 * constructor enters the object in the live set and in the innermost open block. Code that changes
 * an entity calls backup() before writing, and the first such call in a block stores a snapshot.
 * Losing an entity inside a block only takes it off the live set; its memory stays until a commit
 * or rollback settles whether it can return. An inner commit passes its records to the enclosing
 * block, so that block can still undo them.
 */
#include "kernel/Entity.h"

#include "Journal.h"
#include "Marks.h"
#include "kernel/Attrib.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kernel {
namespace {

// Open-addressing set of live entity pointers: the registry is touched by
// every construction and deletion, so it must be cheap.
class PointerSet {
public:
    bool contains(const void* p) const {
        if (m_slots.empty() || !p)
            return false;
        // The probe ends at an empty slot, and insert() grows the table early enough that one
        // exists. Tombstones are stepped over, since the pointer may lie beyond them.
        for (std::size_t i = slot(p);; i = (i + 1) & m_mask) {
            const void* at = m_slots[i];
            if (at == p)
                return true;
            if (at == nullptr)
                return false;
        }
    }
    void insert(const void* p) {
        // Keeps the slots in use, tombstones included, below three quarters. The first insert
        // finds no slots at all, so it also grows here.
        if ((m_used + 1) * 4 >= m_slots.size() * 3)
            grow();
        std::size_t tomb = kNone;
        for (std::size_t i = slot(p);; i = (i + 1) & m_mask) {
            const void* at = m_slots[i];
            if (at == p)
                return;
            // Remembers the first tombstone but keeps probing, because the pointer may already be
            // stored further on and must not be entered twice.
            if (at == tombstone() && tomb == kNone)
                tomb = i;
            if (at == nullptr) {
                if (tomb != kNone) {
                    // This slot was already counted in m_used when it was first filled, so only
                    // m_size goes up.
                    m_slots[tomb] = p;
                } else {
                    m_slots[i] = p;
                    ++m_used;
                }
                ++m_size;
                return;
            }
        }
    }
    void erase(const void* p) {
        if (m_slots.empty() || !p)
            return;
        for (std::size_t i = slot(p);; i = (i + 1) & m_mask) {
            const void* at = m_slots[i];
            if (at == p) {
                // Emptying the slot would cut the probe path to pointers stored after it, so a
                // tombstone is left and m_used stays the same.
                m_slots[i] = tombstone();
                --m_size;
                return;
            }
            if (at == nullptr)
                return;
        }
    }

private:
    static constexpr std::size_t kNone = ~std::size_t(0);
    static const void* tombstone() { return reinterpret_cast<const void*>(std::uintptr_t(1)); }
    // Drops the low address bits, which alignment leaves mostly equal, then multiplies so that
    // neighbouring addresses spread out. The mask works as a modulo because the capacity is a
    // power of two.
    std::size_t slot(const void* p) const {
        auto v = reinterpret_cast<std::uintptr_t>(p) >> 4;
        return static_cast<std::size_t>(v * 0x9E3779B97F4A7C15ull >> 20) & m_mask;
    }
    void grow() {
        std::vector<const void*> old = std::move(m_slots);
        // Doubles only when over a quarter of the slots are live; otherwise it rebuilds at the
        // same size just to clear tombstones. With 1024 slots, 300 live pointers lead to 2048,
        // while 200 stay at 1024.
        std::size_t capacity = old.empty() ? 1024 : (m_size * 4 > old.size() ? old.size() * 2 : old.size());
        m_slots.assign(capacity, nullptr);
        m_mask = capacity - 1;
        m_used = 0;
        m_size = 0;
        for (const void* p : old)
            if (p && p != tombstone())
                insert(p);
    }
    std::vector<const void*> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_used = 0; // slots not empty (live + tombstones)
    std::size_t m_size = 0;
};

PointerSet& liveSet() {
    static PointerSet live;
    return live;
}

// The record of one open block. An entity can be in both created and deleted when it was made and
// lost in the same block, and the end of the block has to free it once.
struct Transaction {
    unsigned long long id = 0;
    bool undo = true; // false: deletions only, nothing to put back
    std::vector<ENTITY*> created;
    std::vector<ENTITY*> savedList;
    std::vector<std::function<void()>> restores;
    std::vector<ENTITY*> deleted;
};

thread_local std::vector<Transaction> t_stack;
// Starts at 1 because commit() and rollback() use the mark 0 for an entity that belongs to no
// block.
thread_local unsigned long long t_nextId = 1;

} // namespace

unsigned long long EntityMarks::newMark() {
    static unsigned long long next = 0;
    return ++next;
}

bool ApiJournal::open() {
    return !t_stack.empty();
}

void ApiJournal::begin() {
    t_stack.emplace_back();
    t_stack.back().id = t_nextId++;
}

void ApiJournal::beginWithoutUndo() {
    begin();
    t_stack.back().undo = false;
}

void ApiJournal::commit() {
    if (t_stack.empty())
        return;
    Transaction inner = std::move(t_stack.back());
    // The block leaves the stack before its entities are destroyed, so nothing done meanwhile is
    // recorded in it.
    t_stack.pop_back();
    if (t_stack.empty()) {
        // Marks are cleared before anything is destroyed, since an entity in created may be in
        // deleted too and would be gone by then.
        for (ENTITY* e : inner.created)
            EntityMarks::madeIn(e) = 0;
        for (ENTITY* e : inner.deleted)
            destroyEntity(e);
        return;
    }
    Transaction& outer = t_stack.back();
    // Entities made in the inner block now count as made in the outer one, so rolling that back
    // destroys them.
    for (ENTITY* e : inner.created) {
        EntityMarks::madeIn(e) = outer.id;
        outer.created.push_back(e);
    }
    // What the inner block saved is the state the outer block must come back
    // through, so the outer block need not save those entities again.
    for (ENTITY* e : inner.savedList) {
        EntityMarks::savedIn(e) = outer.id;
        outer.savedList.push_back(e);
    }
    // Appended after the outer block's own snapshots, which keeps the list in time order for the
    // reverse run in rollback().
    for (auto& r : inner.restores)
        outer.restores.push_back(std::move(r));
    for (ENTITY* e : inner.deleted)
        outer.deleted.push_back(e);
}

void ApiJournal::rollback() {
    if (t_stack.empty())
        return;
    Transaction t = std::move(t_stack.back());
    t_stack.pop_back();
    // Runs newest first, so an entity saved twice ends in its oldest state. This must come before
    // any destruction, because the snapshots write into the entities themselves.
    for (auto it = t.restores.rbegin(); it != t.restores.rend(); ++it)
        (*it)();
    // The marks go to 0 and not back to an outer block's id, so that block saves the entity again
    // at its next change. The extra snapshot does no harm, as the older one is applied last.
    for (ENTITY* e : t.savedList)
        EntityMarks::savedIn(e) = 0;
    // Without undo a lost entity does not come back, so rollback frees it just as an outermost
    // commit would.
    if (!t.undo) {
        for (ENTITY* e : t.deleted)
            destroyEntity(e);
        return;
    }
    std::vector<ENTITY*> made;
    made.reserve(t.created.size());
    for (ENTITY* e : t.created)
        if (EntityMarks::madeIn(e) == t.id) {
            EntityMarks::madeIn(e) = ~0ull; // once only
            made.push_back(e);
        }
    // Entities that existed before the block become alive again. Those made in it carry the ~0
    // mark, are passed over here and are destroyed below, once each.
    for (ENTITY* e : t.deleted)
        if (EntityMarks::madeIn(e) != ~0ull)
            liveSet().insert(e);
    for (ENTITY* e : made)
        destroyEntity(e);
}

void ApiJournal::created(ENTITY* e) {
    if (t_stack.empty())
        return;
    Transaction& t = t_stack.back();
    EntityMarks::madeIn(e) = t.id;
    t.created.push_back(e);
}

void ApiJournal::changing(ENTITY* e) {
    if (t_stack.empty())
        return;
    Transaction& t = t_stack.back();
    // A snapshot is needed only for the first change in an undo block. An entity made in this
    // block needs none, since rollback destroys it whole.
    if (!t.undo || EntityMarks::madeIn(e) == t.id || EntityMarks::savedIn(e) == t.id)
        return;
    EntityMarks::savedIn(e) = t.id;
    t.savedList.push_back(e);
    t.restores.push_back(e->snapshot());
}

// Outside a block the entity is deleted at once, so the caller must not touch it afterwards.
// Inside one it just stops being alive, and its memory stays for snapshots and a possible return.
void ApiJournal::retire(ENTITY* e) {
    if (t_stack.empty()) {
        destroyEntity(e);
        return;
    }
    liveSet().erase(e);
    t_stack.back().deleted.push_back(e);
}

// The defaulted destructor does not touch the live set, so the pointer has to be taken out here
// before the delete.
void destroyEntity(ENTITY* e) {
    liveSet().erase(e);
    delete e;
}

ENTITY::ENTITY() {
    liveSet().insert(this);
    ApiJournal::created(this);
}

ENTITY::~ENTITY() = default;

// Knows two groups besides the exact type: a Cone is also a Surface and an Entity. A new curve or
// surface type has to be added to its case here.
bool ENTITY::is_kind(EntityType t) const {
    EntityType id = identity();
    if (id == t || t == EntityType::Entity)
        return true;
    switch (t) {
    case EntityType::Curve:
        return id == EntityType::Straight || id == EntityType::Ellipse || id == EntityType::Intcurve;
    case EntityType::Surface:
        return id == EntityType::Plane || id == EntityType::Cone || id == EntityType::Sphere ||
               id == EntityType::Torus || id == EntityType::Spline;
    default:
        return false;
    }
}

void ENTITY::backup() {
    ApiJournal::changing(this);
}

// A derived class calls this first and adds its own fields. The returned function holds a raw
// this, so the entity must still be allocated when it runs.
std::function<void()> ENTITY::snapshot() {
    ATTRIB* saved = m_attrib;
    return [this, saved] { m_attrib = saved; };
}

void ENTITY::set_attrib(ATTRIB* a) {
    backup();
    m_attrib = a;
}

// Goes through set_owner(), so an attribute that belongs to another entity is unlinked there
// first.
void ENTITY::add_attrib(ATTRIB* a) {
    if (a)
        a->set_owner(this);
}

void ENTITY::loseAttributes() {
    // Each lose() unlinks the attribute from this chain.
    int guard = 0;
    // The count also stops the loop when lose() leaves the head in place, as it does for an
    // attribute that is no longer alive.
    while (m_attrib && guard++ < 1000000)
        m_attrib->lose();
}

// A second call does nothing while the entity is off the live set. Attributes and children go
// first, because retire() may delete this object.
void ENTITY::lose() {
    if (!is_alive(this))
        return;
    loseAttributes();
    loseChildren();
    ApiJournal::retire(this);
}

// Looks up the address without reading the object, so it can be asked about an entity that has
// been destroyed.
bool is_alive(const ENTITY* e) {
    return e && liveSet().contains(e);
}

namespace {
// The is_ functions below all come through here, so each of them answers false for null.
bool isType(const ENTITY* e, EntityType t) {
    return e && e->is_kind(t);
}
} // namespace

bool is_BODY(const ENTITY* e) {
    return isType(e, EntityType::Body);
}
bool is_LUMP(const ENTITY* e) {
    return isType(e, EntityType::Lump);
}
bool is_SHELL(const ENTITY* e) {
    return isType(e, EntityType::Shell);
}
bool is_SUBSHELL(const ENTITY* e) {
    return isType(e, EntityType::Subshell);
}
bool is_FACE(const ENTITY* e) {
    return isType(e, EntityType::Face);
}
bool is_LOOP(const ENTITY* e) {
    return isType(e, EntityType::Loop);
}
bool is_COEDGE(const ENTITY* e) {
    return isType(e, EntityType::Coedge);
}
bool is_EDGE(const ENTITY* e) {
    return isType(e, EntityType::Edge);
}
bool is_VERTEX(const ENTITY* e) {
    return isType(e, EntityType::Vertex);
}
bool is_WIRE(const ENTITY* e) {
    return isType(e, EntityType::Wire);
}
bool is_TRANSFORM(const ENTITY* e) {
    return isType(e, EntityType::Transform);
}
bool is_APOINT(const ENTITY* e) {
    return isType(e, EntityType::Point);
}
// Accepts Straight, Ellipse and Intcurve, but not Pcurve, which is_kind() leaves out of the curve
// group.
bool is_CURVE(const ENTITY* e) {
    return isType(e, EntityType::Curve);
}
bool is_STRAIGHT(const ENTITY* e) {
    return isType(e, EntityType::Straight);
}
bool is_ELLIPSE(const ENTITY* e) {
    return isType(e, EntityType::Ellipse);
}
bool is_INTCURVE(const ENTITY* e) {
    return isType(e, EntityType::Intcurve);
}
bool is_PCURVE(const ENTITY* e) {
    return isType(e, EntityType::Pcurve);
}
bool is_SURFACE(const ENTITY* e) {
    return isType(e, EntityType::Surface);
}
bool is_PLANE(const ENTITY* e) {
    return isType(e, EntityType::Plane);
}
bool is_CONE(const ENTITY* e) {
    return isType(e, EntityType::Cone);
}
bool is_SPHERE(const ENTITY* e) {
    return isType(e, EntityType::Sphere);
}
bool is_TORUS(const ENTITY* e) {
    return isType(e, EntityType::Torus);
}
bool is_SPLINE(const ENTITY* e) {
    return isType(e, EntityType::Spline);
}
bool is_ATTRIB(const ENTITY* e) {
    return isType(e, EntityType::Attrib);
}

void SharedEntity::add_use() {
    backup();
    ++m_useCount;
}

// The count is backed up before it drops, so a rollback can undo the loss: a count of 1 falls to
// 0, the entity is retired, and the snapshot sets it back to 1. lose() may delete this object, so
// nothing may follow it.
void SharedEntity::remove_use() {
    backup();
    if (--m_useCount <= 0)
        lose();
}

std::function<void()> SharedEntity::snapshot() {
    auto base = ENTITY::snapshot();
    int saved = m_useCount;
    return [this, base, saved] {
        base();
        m_useCount = saved;
    };
}

} // namespace kernel
