#include "kernel/EntityList.h"

#include <cstdint>

namespace kernel {

namespace {

std::size_t slotOf(const ENTITY* e, std::size_t mask) {
    auto v = reinterpret_cast<std::uintptr_t>(e) >> 4;
    return static_cast<std::size_t>((v * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

} // namespace

void ENTITY_LIST::reindex(std::size_t slots) {
    m_slots.assign(slots, -1);
    const std::size_t mask = slots - 1;
    for (std::size_t at = 0; at < m_items.size(); ++at) {
        std::size_t i = slotOf(m_items[at], mask);
        while (m_slots[i] >= 0)
            i = (i + 1) & mask;
        m_slots[i] = static_cast<int>(at);
    }
}

int ENTITY_LIST::add(ENTITY* e) {
    if (!e)
        return -1;
    if ((m_items.size() + 1) * 2 > m_slots.size())
        reindex(m_slots.empty() ? 16 : m_slots.size() * 2);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = slotOf(e, mask);; i = (i + 1) & mask) {
        const int at = m_slots[i];
        if (at < 0) {
            m_slots[i] = count();
            m_items.push_back(e);
            return m_slots[i];
        }
        if (m_items[static_cast<std::size_t>(at)] == e)
            return at;
    }
}

void ENTITY_LIST::add(const ENTITY_LIST& other) {
    for (ENTITY* e : other.m_items)
        add(e);
}

int ENTITY_LIST::lookup(const ENTITY* e) const {
    if (!e || m_slots.empty())
        return -1;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = slotOf(e, mask);; i = (i + 1) & mask) {
        const int at = m_slots[i];
        if (at < 0)
            return -1;
        if (m_items[static_cast<std::size_t>(at)] == e)
            return at;
    }
}

void ENTITY_LIST::remove(const ENTITY* e) {
    const int found = lookup(e);
    if (found < 0)
        return;
    const auto index = static_cast<std::size_t>(found);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    // The positions after it moved down one.
    reindex(m_slots.size());
    if (m_cursor > index)
        --m_cursor;
}

ENTITY* ENTITY_LIST::operator[](int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

ENTITY* ENTITY_LIST::first() {
    init();
    return next();
}

ENTITY* ENTITY_LIST::next() {
    if (m_cursor >= m_items.size())
        return nullptr;
    return m_items[m_cursor++];
}

void ENTITY_LIST::clear() {
    m_items.clear();
    m_slots.clear();
    m_cursor = 0;
}

} // namespace kernel
