// Removing entities that nothing else reaches, without touching what they
// point at (a restore's leftovers): unlike lose(), nothing below goes with them.
#pragma once
#include "kernel/Entity.h"

namespace kernel {

// Detaches e from vertex edge lists and gives up its geometry uses, then
// deletes e alone (deferred while an API block is open).
void discardUnlinked(ENTITY* e);

} // namespace kernel
