// Bounded walks along the chains of the topology (lumps, shells, faces,
// loops, wires, subshell siblings) and around coedge rings, for a range for:
//     for (LOOP* l : chainFrom(face->loop())) ...
//     for (COEDGE* c : ringFrom(l->start())) ...
// A walk takes at most kChainLimit steps, so a damaged cycle ends it; cut()
// tells afterwards whether the limit ended it before the chain did.
#pragma once
#include "kernel/Topology.h"

#include <cstddef>
#include <iterator>

namespace kernel {

namespace walks {

// Steps along a chain by Step(at, start), which gives the next record or
// null at the end.
template <typename T, typename Step> class Walk {
public:
    class iterator {
    public:
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(T* at, bool* cut) : m_start(at), m_at(at), m_cut(cut) {}
        T* operator*() const { return m_at; }
        iterator& operator++() {
            m_at = Step{}(m_at, m_start);
            if (m_at && ++m_steps >= kChainLimit) {
                *m_cut = true;
                m_at = nullptr;
            }
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const iterator& other) const { return m_at == other.m_at; }

    private:
        T* m_start = nullptr;
        T* m_at = nullptr;
        bool* m_cut = nullptr;
        int m_steps = 0;
    };

    explicit Walk(T* first) : m_first(first) {}
    iterator begin() { return {m_first, &m_cut}; }
    iterator end() { return {}; }
    bool cut() const { return m_cut; }

private:
    T* m_first;
    bool m_cut = false;
};

template <typename T, T* (T::*Link)() const> struct Along {
    T* operator()(T* at, T*) const { return (at->*Link)(); }
};

// Around a ring: back at the start, or at a coedge that is its own next (the
// end of an open wire), the ring is done.
struct AroundRing {
    COEDGE* operator()(COEDGE* at, COEDGE* start) const {
        COEDGE* next = at->next();
        return next == at || next == start ? nullptr : next;
    }
};

} // namespace walks

// The records of a next-linked chain from first, to its end.
template <typename T> walks::Walk<T, walks::Along<T, &T::next>> chainFrom(T* first) {
    return walks::Walk<T, walks::Along<T, &T::next>>(first);
}

// A subshell and the siblings after it.
inline walks::Walk<SUBSHELL, walks::Along<SUBSHELL, &SUBSHELL::sibling>> siblingsFrom(SUBSHELL* first) {
    return walks::Walk<SUBSHELL, walks::Along<SUBSHELL, &SUBSHELL::sibling>>(first);
}

// The coedges of a loop's or wire's ring from start round to start.
inline walks::Walk<COEDGE, walks::AroundRing> ringFrom(COEDGE* start) {
    return walks::Walk<COEDGE, walks::AroundRing>(start);
}

// The last record of a chain (null for an empty one).
template <typename T> T* lastOf(T* first) {
    T* last = nullptr;
    for (T* e : chainFrom(first))
        last = e;
    return last;
}

} // namespace kernel
