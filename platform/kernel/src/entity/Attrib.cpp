#include "kernel/Attrib.h"

#include "Journal.h"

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

} // namespace kernel
