#include "kernel/Entity.h"

#include "Journal.h"
#include "kernel/Attrib.h"

#include <unordered_set>

namespace kernel {
namespace {

std::unordered_set<const ENTITY*>& liveSet() {
    static std::unordered_set<const ENTITY*> live;
    return live;
}

struct Transaction {
    std::vector<ENTITY*> created;
    std::unordered_set<ENTITY*> createdSet;
    std::unordered_set<ENTITY*> backedUp;
    std::vector<std::function<void()>> restores;
    std::vector<ENTITY*> deleted;
};

thread_local std::vector<Transaction> t_stack;

} // namespace

bool ApiJournal::open() {
    return !t_stack.empty();
}

void ApiJournal::begin() {
    t_stack.emplace_back();
}

void ApiJournal::commit() {
    if (t_stack.empty())
        return;
    Transaction inner = std::move(t_stack.back());
    t_stack.pop_back();
    if (t_stack.empty()) {
        for (ENTITY* e : inner.deleted)
            destroyEntity(e);
        return;
    }
    Transaction& outer = t_stack.back();
    for (ENTITY* e : inner.created) {
        outer.created.push_back(e);
        outer.createdSet.insert(e);
    }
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
    for (auto it = t.restores.rbegin(); it != t.restores.rend(); ++it)
        (*it)();
    std::unordered_set<ENTITY*> freed;
    for (ENTITY* e : t.created)
        if (freed.insert(e).second)
            destroyEntity(e);
    for (ENTITY* e : t.deleted)
        if (!t.createdSet.count(e))
            liveSet().insert(e);
}

void ApiJournal::created(ENTITY* e) {
    if (t_stack.empty())
        return;
    t_stack.back().created.push_back(e);
    t_stack.back().createdSet.insert(e);
}

void ApiJournal::changing(ENTITY* e) {
    if (t_stack.empty())
        return;
    Transaction& t = t_stack.back();
    if (t.createdSet.count(e) || !t.backedUp.insert(e).second)
        return;
    t.restores.push_back(e->snapshot());
}

void ApiJournal::retire(ENTITY* e) {
    if (t_stack.empty()) {
        destroyEntity(e);
        return;
    }
    liveSet().erase(e);
    t_stack.back().deleted.push_back(e);
}

void destroyEntity(ENTITY* e) {
    liveSet().erase(e);
    delete e;
}

ENTITY::ENTITY() {
    liveSet().insert(this);
    ApiJournal::created(this);
}

ENTITY::~ENTITY() = default;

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

std::function<void()> ENTITY::snapshot() {
    ATTRIB* saved = m_attrib;
    return [this, saved] { m_attrib = saved; };
}

void ENTITY::set_attrib(ATTRIB* a) {
    backup();
    m_attrib = a;
}

void ENTITY::add_attrib(ATTRIB* a) {
    if (a)
        a->set_owner(this);
}

void ENTITY::loseAttributes() {
    // Each lose() unlinks the attribute from this chain.
    int guard = 0;
    while (m_attrib && guard++ < 1000000)
        m_attrib->lose();
}

void ENTITY::lose() {
    if (!is_alive(this))
        return;
    loseAttributes();
    loseChildren();
    ApiJournal::retire(this);
}

bool is_alive(const ENTITY* e) {
    return e && liveSet().count(e) != 0;
}

namespace {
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
