// Usage-map rows: an inline bitmap when the pages fit one, otherwise a list
// of bitmap pages, which are allocated and written here.
#pragma once
#include "PageStore.h"

namespace jet {

// The pages a table (or index, or long-value store) owns, ascending.
std::vector<uint8_t> usedPagesMap(PageStore& store, const std::vector<uint32_t>& sorted);
// The global map of free pages: every page past the last one allocated
// (the bitmap pages this allocates included) is free.
std::vector<uint8_t> freePagesMap(PageStore& store);

} // namespace jet
