// Settings as the SAT writer reads them.
#pragma once
#include "kernel/Options.h"

#include <string>

namespace kernel {
int currentSaveVersion(); // e.g. 600
bool writableSaveVersion(int version);
const FileInfo& currentFileInfo();
std::string currentSaveDate();
} // namespace kernel
