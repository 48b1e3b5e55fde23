// The transfer engine: carries attributes from the entities an algorithm
// consumed to the entities of its result, following the algorithm's history.
#pragma once
#include <vector>

namespace kernel {

class ENTITY;

// One old entity and its images in the result, in the algorithm's order:
// none (deleted), one (kept or modified), several (split).
struct HistoryEntry {
    ENTITY* old = nullptr;
    std::vector<ENTITY*> images;
};

// Applies the history: the first image of an old entity takes its attributes
// unless another old entity already landed there (a merge: merge_owner on
// both sides); every further image is a split piece (split_owner); deleted
// entities keep theirs and lose them with themselves. Edges go first, so a
// face split already sees which edges carry what. An attribute callback that
// throws ends the transfer with a KernelError.
void transferAttributes(const std::vector<HistoryEntry>& vertices, const std::vector<HistoryEntry>& edges,
                        const std::vector<HistoryEntry>& faces);

} // namespace kernel
