// Lookup of attribute restore functions by full SAT type name.
#pragma once
#include "kernel/Attrib.h"

#include <string>

namespace kernel {
AttribRestoreFn findAttribRestore(const std::string& fullTypeName);
}
