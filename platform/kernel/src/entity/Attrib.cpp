/*
 * Keeps an entity's attributes in a doubly linked chain whose head is held by the owner. Linking
 * and unlinking go through set_owner(), which backs up the entities it touches so that a rollback
 * can restore the links. Each class snapshots its own fields on top of its base's snapshot. For
 * reading files, a registry maps a full SAT type name to the function that rebuilds the attribute.
 */
#include "kernel/Attrib.h"

#include "AttribRegistry.h"
#include "Journal.h"
#include "kernel/Sat.h"

#include <map>

namespace kernel {

ATTRIB::ATTRIB(ENTITY* owner) {
    if (owner)
        set_owner(owner);
}

std::function<void()> ATTRIB::snapshot() {
    auto base = ENTITY::snapshot();
    Fields saved = m;
    return [this, base, saved] {
        base();
        m = saved;
    };
}

// Appends to the end of the new owner's chain, so attributes keep the order in which they were
// added. Setting the same owner again does not move the attribute.
void ATTRIB::set_owner(ENTITY* owner) {
    if (m.owner == owner)
        return;
    backup();
    // Unlink from the old chain.
    if (m.owner) {
        if (m.previous) {
            m.previous->backup();
            m.previous->m.next = m.next;
        } else {
            // With no previous link this attribute is the head, so the owner's pointer has to move
            // on to the next one.
            m.owner->set_attrib(m.next);
        }
        if (m.next) {
            m.next->backup();
            m.next->m.previous = m.previous;
        }
    }
    m.owner = owner;
    m.next = nullptr;
    m.previous = nullptr;
    if (!owner)
        return;
    ATTRIB* last = owner->attrib();
    if (!last) {
        owner->set_attrib(this);
        return;
    }
    // The count ends the walk even if the links form a ring.
    int guard = 0;
    while (last->m.next && guard++ < 1000000)
        last = last->m.next;
    last->backup();
    last->m.next = this;
    m.previous = last;
}

void ATTRIB::lose() {
    if (!is_alive(this))
        return;
    // Unlinked first so that the chain never leads to a retired attribute. retire() comes last
    // because it deletes this object at once when no block is open.
    set_owner(nullptr);
    loseAttributes();
    ApiJournal::retire(this);
}

void ATTRIB::save_data(SatWriteContext&) const {}

ATTRIB* find_attrib(const ENTITY* owner, const std::string& leafName) {
    if (!owner)
        return nullptr;
    int guard = 0;
    for (ATTRIB* a = owner->attrib(); a && guard++ < 1000000; a = a->next()) {
        // Compares just the first name of the type chain, so asking for a name further along it
        // does not match.
        auto chain = a->sat_type_chain();
        if (!chain.empty() && chain.front() == leafName)
            return a;
    }
    return nullptr;
}

ATTRIB_RGB::ATTRIB_RGB(ENTITY* owner, double red, double green, double blue) : ATTRIB(owner) {
    m.r = red;
    m.g = green;
    m.b = blue;
}

void ATTRIB_RGB::set_color(double red, double green, double blue) {
    backup();
    m = {red, green, blue};
}

void ATTRIB_RGB::save_data(SatWriteContext& out) const {
    out.stream().writeDouble(m.r);
    out.stream().writeDouble(m.g);
    out.stream().writeDouble(m.b);
}

// The copy belongs to no entity until someone calls set_owner() or add_attrib().
ATTRIB* ATTRIB_RGB::copy_attrib() const {
    return new ATTRIB_RGB(nullptr, m.r, m.g, m.b);
}

std::function<void()> ATTRIB_RGB::snapshot() {
    auto base = ATTRIB::snapshot();
    Fields saved = m;
    return [this, base, saved] {
        base();
        m = saved;
    };
}

namespace {

std::map<std::string, AttribRestoreFn>& registry() {
    static std::map<std::string, AttribRestoreFn> r;
    return r;
}

// The reads must keep the order in which save_data() writes: red, green, blue.
ATTRIB* restoreRgb(SatReadContext& in) {
    double r = in.stream().readDouble();
    double g = in.stream().readDouble();
    double b = in.stream().readDouble();
    return new ATTRIB_RGB(nullptr, r, g, b);
}

} // namespace

void register_attrib_restore(const std::string& fullTypeName, AttribRestoreFn fn) {
    registry()[fullTypeName] = fn;
}

void unregister_attrib_restore(const std::string& fullTypeName) {
    registry().erase(fullTypeName);
}

AttribRestoreFn findAttribRestore(const std::string& fullTypeName) {
    // The built-in name is answered before the registry is consulted, so a function registered
    // under it is not used. Unknown names give null.
    if (fullTypeName == "rgb_color-st-attrib")
        return &restoreRgb;
    auto it = registry().find(fullTypeName);
    return it == registry().end() ? nullptr : it->second;
}

} // namespace kernel
