// The record an open API block keeps: entities made, entities changed (with
// how to put their fields back) and entities deleted (kept until the outermost
// block commits, so a rollback can revive them).
#pragma once
#include "kernel/Entity.h"

#include <functional>
#include <unordered_set>
#include <vector>

namespace kernel {

class ApiJournal {
public:
    static bool open();
    static void begin();
    // A block that only deletes: changes are not saved, so it cannot undo.
    static void beginWithoutUndo();
    static void commit();
    static void rollback();

    // Hooks of ENTITY.
    static void created(ENTITY* e);
    static void changing(ENTITY* e);
    // Removes e from the live set; deletes it now or when the outermost block
    // commits.
    static void retire(ENTITY* e);
};

// Frees the object at once (registry and memory); no unlinking.
void destroyEntity(ENTITY* e);

} // namespace kernel
