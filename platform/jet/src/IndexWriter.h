// Writes one index of a table as a tree of index pages, bottom up: leaves
// hold the entries (key, then the row's address) in key order, each node
// level its children's last entries followed by the child page.
#pragma once
#include "RowLayout.h"

namespace jet {

// Answers the root page; pagesOut gets every page of the tree, ascending.
uint32_t writeIndex(PageStore& store, uint32_t tdefPage, const Table& table, const TableLayout& layout,
                    const Index& index, const std::vector<uint32_t>& rowPointers,
                    std::vector<uint32_t>& pagesOut);

} // namespace jet
