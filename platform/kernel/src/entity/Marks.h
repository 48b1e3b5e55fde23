// Scratch marks on entities for walks over many of them (numbering for a
// save, reachability after a restore), cheaper than hash maps keyed by pointer.
#pragma once
#include "kernel/Entity.h"

namespace kernel {

struct EntityMarks {
    static unsigned long long& madeIn(ENTITY* e) { return e->m_madeIn; }
    static unsigned long long& savedIn(ENTITY* e) { return e->m_savedIn; }
    // A fresh mark value: entities marked with an older one count as unmarked.
    static unsigned long long newMark();
    static bool marked(const ENTITY* e, unsigned long long mark) { return e->m_mark == mark; }
    static void setMark(const ENTITY* e, unsigned long long mark, long value) {
        auto* m = const_cast<ENTITY*>(e);
        m->m_mark = mark;
        m->m_markValue = value;
    }
    static long value(const ENTITY* e) { return e->m_markValue; }
    // The topology walk's mark, kept apart from the one above.
    static unsigned long long& walked(ENTITY* e) { return e->m_walked; }
};

} // namespace kernel
