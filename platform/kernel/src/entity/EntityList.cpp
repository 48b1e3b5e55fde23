/*
 * Keeps an insertion-ordered set of entity pointers: a vector holds the order and a map gives the
 * position of an entity. The two must change together, since add() relies on the map to refuse
 * duplicates. first() and next() share one cursor, so two walks over the same list disturb each
 * other.
 */
#include "kernel/EntityList.h"

namespace kernel {

int ENTITY_LIST::add(ENTITY* e) {
    if (!e)
        return -1;
    auto it = m_index.find(e);
    if (it != m_index.end())
        return it->second;
    int index = count();
    m_items.push_back(e);
    m_index.emplace(e, index);
    return index;
}

void ENTITY_LIST::add(const ENTITY_LIST& other) {
    for (ENTITY* e : other.m_items)
        add(e);
}

int ENTITY_LIST::lookup(const ENTITY* e) const {
    auto it = m_index.find(e);
    return it == m_index.end() ? -1 : it->second;
}

void ENTITY_LIST::remove(const ENTITY* e) {
    auto it = m_index.find(e);
    if (it == m_index.end())
        return;
    std::size_t index = static_cast<std::size_t>(it->second);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    m_index.erase(it);
    for (std::size_t i = index; i < m_items.size(); ++i)
        m_index[m_items[i]] = static_cast<int>(i);
    // An entity before the cursor has gone: with the cursor at 3, removing index 1 makes it 2, and
    // next() skips nothing.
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
    m_index.clear();
    m_cursor = 0;
}

} // namespace kernel
