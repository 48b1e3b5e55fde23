// ENTITY_LIST: an ordered set of entity pointers (no duplicates, insertion
// order kept), walked with init/next.
#pragma once
#include "kernel/Entity.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace kernel {

class ENTITY_LIST {
public:
    ENTITY_LIST() = default;

    // Adds e unless present (or null); returns its index (-1 for null).
    int add(ENTITY* e);
    void add(const ENTITY_LIST& other);
    // Position of e, or -1.
    int lookup(const ENTITY* e) const;
    // Removes e; the others keep their order.
    void remove(const ENTITY* e);
    int count() const { return static_cast<int>(m_items.size()); }
    int iteration_count() const { return count(); }
    ENTITY* operator[](int index) const; // null outside the range
    ENTITY* first();
    void init() { m_cursor = 0; }
    ENTITY* next(); // null at the end
    void clear();
    bool empty() const { return m_items.empty(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void reindex(std::size_t slots);

    std::vector<ENTITY*> m_items;
    // Open addressing over positions in m_items (-1: free), at most half
    // full: a list of many thousand entities costs no allocation per entity.
    std::vector<int> m_slots;
    std::size_t m_cursor = 0;
};

} // namespace kernel
