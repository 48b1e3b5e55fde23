// The module's object and lock count, which DllCanUnloadNow reads.
#pragma once
#include "com/Types.h"

#include <string>

namespace numbrel {

void moduleLock();
void moduleUnlock();
long moduleLockCount();
// The module file's full path, for %MODULE%.
std::string modulePath();

} // namespace numbrel
